/*
 * Finds rows of the encoding table by name or by encoding, searching the rows in order so that the
 * first match wins. encodingName goes through encodingRowOf, so an encoding missing from the table
 * gives an empty text.
 */
#include "conversion/Encodings.h"

#include "text/TextRules.h"

#include <cstddef>

namespace zaldora {

std::optional<int> encodingRowNamed(std::string_view name)
{
    for (std::size_t row = 0; row < encodingTable.size(); ++row) {
        // Letter case is ignored: "utf-8" finds row 2.
        if (text::equalsIgnoringCase(name, encodingTable[row].name))
            return static_cast<int>(row);
    }
    return std::nullopt;
}

int encodingRowOf(SourceEncoding encoding)
{
    for (std::size_t row = 0; row < encodingTable.size(); ++row) {
        if (encodingTable[row].encoding == encoding)
            return static_cast<int>(row);
    }
    return -1;
}

QString encodingName(SourceEncoding encoding)
{
    const int row = encodingRowOf(encoding);
    if (row < 0)
        return {};
    const std::string_view name = encodingTable[static_cast<std::size_t>(row)].name;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace zaldora
