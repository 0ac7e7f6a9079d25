// How the loader's fuzz targets read their input: the first byte picks the encoding row, the
// second the separator's length and the size of the pieces the bytes are fed in; the
// separator's bytes follow, then the file.
#pragma once

#include "conversion/Fields.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/TextDecoder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct LoaderInput {
    zaldora::SourceEncoding encoding;
    std::string separator; // in effect
    std::size_t piece;
    std::string_view file;
};

inline std::optional<LoaderInput> loaderInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return std::nullopt;
    const int row = static_cast<int>(data[0] % 8) - 1; // -1 to 6
    const std::size_t separatorBytes = data[1] % 4;
    const std::size_t piece = 1 + (data[1] >> 2);
    if (size < 2 + separatorBytes)
        return std::nullopt;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);

    // The separator comes from a text field, so it is valid UTF-8.
    zaldora::TextDecoder separatorDecoder(zaldora::SourceEncoding::Latin1);
    std::size_t used = 0;
    std::string separator = zaldora::separatorInEffect(
        separatorDecoder.decode(raw.substr(2, separatorBytes), true, used));
    return LoaderInput{zaldora::encodingForRow(row), std::move(separator), piece,
                       raw.substr(2 + separatorBytes)};
}
