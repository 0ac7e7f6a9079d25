// Fuzzing the loader, its lines taken in pieces, and the field splitter. The input's first byte
// picks the encoding row, the second the separator's length and the size of the pieces the bytes
// are fed in; the separator's bytes follow, then the file.
#include "csv_input/PiecedLines.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/TextDecoder.h"
#include "text/TextRules.h"

#include "LoaderInput.h"
#include "Require.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isValidUtf8(std::string_view text)
{
    // A decoder given "x" first has no mark to drop; valid text comes back unchanged.
    const std::string probe = "x" + std::string(text);
    zaldora::TextDecoder decoder(zaldora::SourceEncoding::Utf8);
    std::size_t used = 0;
    return decoder.decode(probe, true, used) == probe && used == probe.size();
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

    const zaldora::LoadedSource whole = zaldora::loadSourceText(file, {encoding, separator});
    const zaldora::LoadedSource pieces =
        zaldora::loadSourceText(file, {encoding, separator}, piece);

    require(whole.lines.size() >= 1);
    require(whole.lines.size() == pieces.lines.size());
    require(whole.columnCount == pieces.columnCount);
    require(whole.separator == separator);

    // As the window's load in the background: the completed lines taken as a piece of their
    // own after every feed, a line still open carried over into the next buffer.
    zaldora::SourceLoader loader({encoding, separator});
    zaldora::PiecedLines taken;
    for (std::size_t at = 0; at < file.size(); at += piece) {
        loader.feed(file.substr(at, piece));
        taken.append(loader.takeCompletedLines(piece));
    }
    zaldora::LoadedSource rest = loader.finish();
    require(rest.columnCount == whole.columnCount);
    taken.append(std::move(rest.lines));
    require(taken.size() == whole.lines.size());
    for (std::size_t i = 0; i < whole.lines.size(); ++i)
        require(taken[i] == whole.lines[i]);

    std::int64_t widest = separator.empty() ? 1 : 0;
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < whole.lines.size(); ++i) {
        const std::string_view line = whole.lines[i];
        require(line == pieces.lines[i]);
        require(line.find_first_of("\r\n\"") == std::string_view::npos);
        require(isValidUtf8(line));

        const std::size_t count = zaldora::text::fieldCount(line, separator);
        zaldora::text::splitFields(line, separator, fields);
        require(fields.size() == count);
        std::string rejoined;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            require(zaldora::text::field(line, separator, static_cast<std::int64_t>(k + 1))
                    == fields[k]);
            if (k > 0)
                rejoined += separator;
            rejoined += fields[k];
        }
        require(rejoined == line);
        require(
            zaldora::text::field(line, separator, static_cast<std::int64_t>(count + 1)).empty());
        require(zaldora::text::containsText(line, separator) == (count > 1));
        // A line without the separator is one column; only empty lines count none.
        if (count > 1 || !line.empty())
            widest = std::max(widest, static_cast<std::int64_t>(count));
    }
    require(whole.columnCount == widest);
    return 0;
}
