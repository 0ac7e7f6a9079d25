// The rows of the encoding menu and everything that names or finds an encoding by them: the
// one table every other list of encodings derives from.
#pragma once

#include "csv_input/TextDecoder.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace zaldora {

struct EncodingInfo {
    std::string_view name; // as the menu shows it and --encoding takes it
    SourceEncoding encoding;
};

// The encoding menu's rows in order; the settings file keeps the chosen row's index.
inline constexpr std::array<EncodingInfo, 6> encodingTable = {{
    {"ISOLatin1", SourceEncoding::Latin1},
    {"MacRoman", SourceEncoding::MacRoman},
    {"UTF-8", SourceEncoding::Utf8},
    {"UTF-16", SourceEncoding::Utf16},
    {"DOSLatin1", SourceEncoding::Cp850},
    {"WindowsANSI", SourceEncoding::Cp1252},
}};

inline constexpr int encodingRowCount = static_cast<int>(encodingTable.size());

// The encoding of a row of the encoding menu. No row (-1) or an unknown one reads as UTF-8,
// which keeps every byte that is valid there and marks the rest with U+FFFD.
constexpr SourceEncoding encodingForRow(int row)
{
    return row >= 0 && row < encodingRowCount
               ? encodingTable[static_cast<std::size_t>(row)].encoding
               : SourceEncoding::Utf8;
}

// The row of the encoding called `name`, in any letter case; none for an unknown name.
std::optional<int> encodingRowNamed(std::string_view name);

// The row of `encoding` in the encoding table; -1 for none.
int encodingRowOf(SourceEncoding encoding);

// How texts name an encoding: its row's name ("UTF-8"); empty for none.
QString encodingName(SourceEncoding encoding);

} // namespace zaldora
