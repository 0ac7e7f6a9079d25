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

// How much of a file's end is looked at for the lines after the data (sums, notes).
inline constexpr std::size_t sniffTailBytes = 16U << 10U;

// A file's start and, where the start does not reach it, its end.
struct SourceSample {
    std::string head;  // the first sniffSampleBytes
    std::string tail;  // the last sniffTailBytes (one more for an even start), when the head
                       // is not the whole file
    bool whole = true; // the head is the whole file
};

// The sample of the regular file at `path`; an empty one for a file that cannot be read,
// and only the head (not whole) for anything else, whose end cannot be sought.
SourceSample readSourceStartAndEnd(const QString& path);

// The encoding that fits the sample plainly better than `chosen`; none when `chosen` fits,
// or when the bytes do not tell.
// - A UTF-8 byte-order mark, or valid UTF-8 with characters beyond ASCII: UTF-8.
// - A UTF-16 byte-order mark, or the zero bytes of UTF-16: UTF-16.
// - Bytes that are no UTF-8 and no UTF-16: one of the four single-byte code pages, where
//   the German letters, "€" and the characters around them make one clearly the best;
//   Windows ANSI before ISO 8859-1 where the sample reads the same in both. Under UTF-8 or
//   UTF-16 such bytes always get a suggestion: Windows ANSI where no code page is clearly
//   the best.
// - Pure ASCII fits every encoding but UTF-16, where it gives UTF-8.
std::optional<SourceEncoding> suggestedEncoding(std::string_view sample, SourceEncoding chosen);

// Why an encoding is the likely one, for the reason given with it.
enum class EncodingEvidence {
    Nothing,         // an empty sample
    Utf8Mark,        // the byte-order mark of UTF-8
    Utf16,           // the byte-order mark or the zero bytes of UTF-16
    ValidUtf8,       // valid UTF-8 with characters beyond ASCII
    PureAscii,       // ASCII only, which every encoding but UTF-16 reads alike
    ClearCodePage,   // no UTF-8; one code page reads the German letters plainly best
    UnclearCodePage, // no UTF-8, and the code pages cannot be told apart
};

struct EncodingGuess {
    SourceEncoding encoding = SourceEncoding::Utf8;
    EncodingEvidence evidence = EncodingEvidence::Nothing;
};

// The likely encoding with the reason for it.
EncodingGuess guessEncoding(std::string_view sample);

// The encoding the sample is most likely in, for a reader that has not chosen one: as
// suggestedEncoding from UTF-8, and UTF-8 where that has no suggestion.
SourceEncoding likelyEncoding(std::string_view sample);

// The one of ";", ",", Tab and "|" that gives the same number of fields (more than one) on
// the most lines of the sample (read in `encoding`), of two such the one with more fields;
// none when no candidate divides most of the lines it divides alike, or only one line.
// Lines of nothing but separators do not count. Separators between double quotes are part
// of a field, and so is a decimal comma ("-6,19", "1.234,56"): commas of amounts do not win
// over the semicolons between them. The result is the separator in effect ("\t" a tab).
std::optional<std::string> likelySeparator(std::string_view sample, SourceEncoding encoding);

// The likely separator with what speaks for it: the lines it divides alike, into how many
// fields, among how many lines it divides at all and how many hold more than white space.
struct SeparatorGuess {
    std::optional<std::string> separator;
    std::size_t alikeLines = 0;
    std::size_t dividedLines = 0;
    std::size_t fields = 0;
    std::size_t lines = 0;
};
SeparatorGuess guessSeparator(std::string_view sample, SourceEncoding encoding);

// The separator to suggest instead of `separator` (in effect): the likely one, when no line
// of the sample holds `separator` (quotes deleted, as the loader reads without CSV quotes),
// or when `separator` divides at most a quarter as many lines alike as the likely one, as
// one that stands only inside a few fields does. None when `separator` is empty (the whole
// line is wanted), when it is the likely one, or when there is no likely one.
std::optional<std::string> suggestedSeparator(std::string_view sample, SourceEncoding encoding,
                                              std::string_view separator);

// Quoted fields of the sample (read in `encoding`) that hold the separator or a line end, as
// CSV reads quotes: those fields are split or broken when quotes are simply deleted.
struct QuotedFields {
    std::size_t separatorInside = 0;
    std::size_t lineEndInside = 0;
    bool any() const { return separatorInside + lineEndInside > 0; }
};
QuotedFields quotedFieldsHolding(std::string_view sample, SourceEncoding encoding,
                                 std::string_view separator);

// Whether the sample is plainly no text in any of the encodings: the start of a program, an
// archive, a compressed file or an image, or control bytes (NUL among them) that no text has
// in that number. UTF-16, which is full of zero bytes, is text.
bool isPlainlyNotText(std::string_view sample);

struct SourceHints {
    std::optional<SourceEncoding> encoding;
    std::optional<std::string> separator; // judged in the suggested encoding, if any
};

// Both suggestions at once.
SourceHints checkSource(std::string_view sample, SourceEncoding encoding,
                        std::string_view separator);

} // namespace zaldora
