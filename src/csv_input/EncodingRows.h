// The rows of the encoding menu, in order: the window shows them, the settings file keeps
// the chosen row's index, and the converter's --encoding names one of them.
#pragma once

#include <array>
#include <string_view>

namespace zaldora {

inline constexpr std::array<std::string_view, 6> encodingRowNames = {
    "ISOLatin1", "MacRoman", "UTF-8", "UTF-16", "DOSLatin1", "WindowsANSI"};

inline constexpr int encodingRowCount = static_cast<int>(encodingRowNames.size());

} // namespace zaldora
