// The text rules that every part of the program shares: numbers typed into the form,
// splitting a line into fields, searching, and comparing without letter case.
// All texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora::text {

// The integer that a text begins with: optional blanks, an optional sign, digits and an
// optional decimal fraction, cut towards zero. An empty text, or one that does not begin
// with a number, gives 0; a number beyond the 64-bit range is clamped to it.
std::int64_t textToInteger(std::string_view text);

// Plain decimal digits, with a leading minus sign for negative numbers.
std::string integerToText(std::int64_t value);

// Number of fields of a text divided by a separator of one or more characters: the
// occurrences are sought from left to right without overlap, and m occurrences make
// m + 1 fields, empty ones included. An empty separator divides nothing: one field.
std::size_t fieldCount(std::string_view text, std::string_view separator);

// Field k (counted from 1) of a text; the empty text for k < 1 or beyond the field count.
std::string_view field(std::string_view text, std::string_view separator, std::int64_t k);

// All fields of a text in order, written into `fields` (which is cleared first), so that
// a caller splitting many lines reuses one vector.
void splitFields(std::string_view text, std::string_view separator,
                 std::vector<std::string_view>& fields);

// The first fields of a text as splitFields gives them, but at most `fields.size()` of them:
// returns how many were written (at least one when `fields` is not empty). A caller that needs
// only the first few fields of a long line stops looking there.
std::size_t leadingFields(std::string_view text, std::string_view separator,
                          std::span<std::string_view> fields);

// Whether `needle` occurs in `text`; an empty needle is found nowhere. Letter case counts.
bool containsText(std::string_view text, std::string_view needle);

// The 1-based character position of the first occurrence of `needle` in `text`; 0 when
// there is none or the needle is empty. Letter case counts.
std::size_t findText(std::string_view text, std::string_view needle);

// The number of characters of a UTF-8 text: every byte but a continuation byte starts one.
std::size_t characterCount(std::string_view utf8);

// Equality in which letter case does not count (Unicode simple case folding).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// White space other than the line ends, as Unicode defines it (blank, tab, no-break space …).
bool isWhiteSpace(char32_t codePoint);

// The code point of one complete UTF-8 sequence (one to four bytes).
char32_t codePointOf(std::string_view utf8);

// Whether a text is empty or holds nothing but white space.
bool isBlank(std::string_view text);

// Control characters that must not reach the templates file: a reader that splits lines by
// Unicode takes some of them for a line end (VT, FF, NEL, U+2028, U+2029), and a terminal
// acts on others (ESC). They are every C0 control but the tab, DEL, every C1 control
// (U+0080 to U+009F) and the two Unicode separators U+2028 and U+2029.
bool holdsControlCharacter(std::string_view text);

// Where in [p, end) a tab or a control character may begin, found a block at a time: the
// first byte below 0x20, DEL, or a lead byte 0xC2 or 0xE2; `end` when there is none.
const char* firstControlCandidate(const char* p, const char* end);

// Rewrites the `size` bytes at `text` with each tab and each control character as one
// blank, as the templates file holds them; returns the new size (at most `size`).
std::size_t blankControlCharacters(char* text, std::size_t size);

// The text for a terminal: each control character as the escape \u001B (four hex digits),
// a tab as the blank that is written for it.
std::string escapedControlCharacters(std::string_view text);

// The text without the ASCII white space (blank, tab, line ends) at its start and end.
std::string_view trimmed(std::string_view text);

} // namespace zaldora::text
