// Looking at a source file's first bytes for plain signs that the chosen encoding or
// separator does not fit it, and for what would fit. A hint, never a decision: where the
// bytes do not tell clearly, there is no suggestion.
#pragma once

#include "csv_input/TextDecoder.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zaldora {

// How much of a file's start is looked at: enough for many lines, little to read.
inline constexpr std::size_t sniffSampleBytes = 64U << 10U;

// The first sniffSampleBytes of the file at `path` (less for a shorter file); empty when it
// cannot be read.
std::string readSourceSample(const QString& path);

// The encoding that fits the sample plainly better than `chosen`; none when `chosen` fits,
// or when the bytes do not tell.
// - A UTF-8 byte-order mark, or valid UTF-8 with characters beyond ASCII: UTF-8.
// - A UTF-16 byte-order mark, or the zero bytes of UTF-16: UTF-16.
// - Bytes that are no UTF-8 and no UTF-16: one of the four single-byte code pages, where
//   the German letters, "€" and the characters around them make one clearly the best;
//   ISO 8859-1 before Windows ANSI where the sample reads the same in both. UTF-16 chosen
//   for such bytes gives ISO 8859-1 when no code page is clearly the best.
// - Pure ASCII fits every encoding but UTF-16, where it gives UTF-8.
std::optional<SourceEncoding> suggestedEncoding(std::string_view sample, SourceEncoding chosen);

// The encoding the sample is most likely in, for a reader that has not chosen one: as
// suggestedEncoding from UTF-8, and the best-scoring code page where none is clearly best.
SourceEncoding likelyEncoding(std::string_view sample);

// When no line of the sample (read in `encoding`) holds `separator`, the one of ";", ",",
// Tab and "|" that divides most of its lines into the same number of fields (more than
// one), counting separators between double quotes as part of a field. None when a line
// holds `separator`, when `separator` is empty (the whole line is wanted), or when no
// candidate divides most lines alike. The result is the separator in effect ("\t" a tab).
std::optional<std::string> suggestedSeparator(std::string_view sample, SourceEncoding encoding,
                                              std::string_view separator);

// The one of ";", ",", Tab and "|" that divides most lines of the sample (read in `encoding`)
// into the same number of fields (more than one), as suggestedSeparator() chooses it, for a
// reader that has not chosen a separator; none when no candidate divides most lines alike.
std::optional<std::string> likelySeparator(std::string_view sample, SourceEncoding encoding);

struct SourceHints {
    std::optional<SourceEncoding> encoding;
    std::optional<std::string> separator; // judged in the suggested encoding, if any
};

// Both suggestions at once.
SourceHints checkSource(std::string_view sample, SourceEncoding encoding,
                        std::string_view separator);

} // namespace zaldora
