// Fuzzing the loader's CSV quotes. The input's first byte picks the encoding row, the second
// the separator's length and the size of the pieces the bytes are fed in; the separator's
// bytes follow, then the file. Whole, in pieces, taken as pieces and streamed, the lines
// must agree; without quotes they must split as under the rule that deletes every quote.
#include "conversion/Fields.h"
#include "csv_input/PiecedLines.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/TextDecoder.h"
#include "text/TextRules.h"

#include "LoaderInput.h"
#include "Require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::vector<std::string>> fieldsOf(const zaldora::SourceLines& lines,
                                               std::string_view separator)
{
    std::vector<std::vector<std::string>> out;
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        zaldora::text::splitFields(lines[i], separator, fields);
        out.emplace_back(fields.begin(), fields.end());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<LoaderInput> input = loaderInput(data, size);
    if (!input)
        return 0;
    const std::string& separator = input->separator;
    const std::string_view file = input->file;
    const std::size_t piece = input->piece;
    const zaldora::SourceEncoding encoding = input->encoding;
    constexpr auto csv = zaldora::QuoteRule::Csv;

    const zaldora::LoadedSource whole = zaldora::loadSourceText(file, {encoding, separator, csv});
    const zaldora::LoadedSource pieces =
        zaldora::loadSourceText(file, {encoding, separator, csv}, piece);
    std::vector<std::string> streamed;
    const zaldora::StreamedSource scanned = zaldora::streamSourceText(
        file, {encoding, separator, csv},
        [&](const zaldora::SourceLines& lines) {
            for (std::size_t i = 0; i < lines.size(); ++i)
                streamed.emplace_back(lines[i]);
            return true;
        },
        piece);

    const std::string stored = zaldora::storedSeparator(separator, csv);
    require(whole.separator == stored && scanned.separator == stored);
    require(whole.lines.size() >= 1);
    require(whole.lines.size() == pieces.lines.size() && whole.lines.size() == streamed.size());
    require(whole.columnCount == pieces.columnCount && whole.columnCount == scanned.columnCount);
    require(whole.unclosedQuote == pieces.unclosedQuote
            && whole.unclosedQuote == scanned.unclosedQuote);

    // Taken as pieces of their own after every feed, as the window's load does.
    zaldora::SourceLoader loader({encoding, separator, csv});
    zaldora::PiecedLines taken;
    for (std::size_t at = 0; at < file.size(); at += piece) {
        loader.feed(file.substr(at, piece));
        taken.append(loader.takeCompletedLines(piece));
    }
    zaldora::LoadedSource rest = loader.finish();
    require(rest.columnCount == whole.columnCount && rest.unclosedQuote == whole.unclosedQuote);
    taken.append(std::move(rest.lines));
    require(taken.size() == whole.lines.size());

    // A line without the separator is one field, an empty line counts for nothing, and an
    // empty separator divides nothing: one column.
    std::int64_t widest = stored.empty() ? 1 : 0;
    for (std::size_t i = 0; i < whole.lines.size(); ++i) {
        const std::string_view line = whole.lines[i];
        require(line == pieces.lines[i] && line == streamed[i] && line == taken[i]);
        require(line.find_first_of("\r\n") == std::string_view::npos);
        const auto count = static_cast<std::int64_t>(zaldora::text::fieldCount(line, stored));
        if (count > 1 || !line.empty())
            widest = std::max(widest, count);
    }
    require(whole.columnCount == widest);

    // Without a quote or a field separator byte in the file, the rules split alike.
    if (encoding != zaldora::SourceEncoding::Utf16
        && file.find_first_of(std::string_view("\"\x1F", 2)) == std::string_view::npos) {
        const zaldora::LoadedSource deleted = zaldora::loadSourceText(file, {encoding, separator});
        require(fieldsOf(whole.lines, whole.separator)
                == fieldsOf(deleted.lines, deleted.separator));
        require(whole.columnCount == deleted.columnCount);
        require(!whole.unclosedQuote);
    }
    return 0;
}
