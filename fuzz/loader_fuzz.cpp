// Fuzzing the loader and the field splitter. The input's first byte picks the encoding row,
// the second the separator's length and the size of the pieces the bytes are fed in; the
// separator's bytes follow, then the file.
#include "csv_input/SourceLoader.h"
#include "csv_input/TextDecoder.h"
#include "text/TextRules.h"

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
    if (size < 2)
        return 0;
    const int row = static_cast<int>(data[0] % 8) - 1; // -1 to 6
    const std::size_t separatorBytes = data[1] % 4;
    const std::size_t piece = 1 + (data[1] >> 2);
    if (size < 2 + separatorBytes)
        return 0;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);

    // The separator comes from a text field, so it is valid UTF-8.
    zaldora::TextDecoder separatorDecoder(zaldora::SourceEncoding::Latin1);
    std::size_t used = 0;
    const std::string separator = zaldora::separatorInEffect(
        separatorDecoder.decode(raw.substr(2, separatorBytes), true, used));
    const std::string_view file = raw.substr(2 + separatorBytes);
    const auto encoding = zaldora::encodingForRow(row);

    const zaldora::LoadedSource whole = zaldora::loadSourceText(file, encoding, separator);
    const zaldora::LoadedSource pieces = zaldora::loadSourceText(file, encoding, separator, piece);

    require(whole.lines.size() >= 1);
    require(whole.lines.size() == pieces.lines.size());
    require(whole.columnCount == pieces.columnCount);
    require(whole.separator == separator);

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
        if (count > 1)
            widest = std::max(widest, static_cast<std::int64_t>(count));
    }
    require(whole.columnCount == widest);
    return 0;
}
