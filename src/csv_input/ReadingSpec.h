// How a source file is read: its encoding, the separator in effect, the separator that divides
// its lines as they are stored, and the rule for double quotes. One value, worked out once from
// a conversion's settings, taken by every entry point of the loader and kept with the lines it
// read, so that whatever splits or searches those lines later does it as they were read.
#pragma once

#include "csv_input/TextDecoder.h"

#include <string>
#include <string_view>

namespace zaldora {

// The separator in effect for a typed one: "\t" (either letter case) stands for one tab,
// anything else is used as typed.
std::string separatorInEffect(std::string_view typed);

// The separator as it is typed into the form: a tab as "\t".
std::string separatorAsTyped(std::string_view inEffect);

// How the double quotes of a source line are read.
enum class QuoteRule {
    // Every quote is deleted; a separator between quotes divides all the same.
    DeleteAll,
    // CSV (RFC 4180): a field that begins with a quote runs to its closing quote, and holds
    // the separators and line ends before it; a doubled quote inside stands for one. Every
    // other quote is deleted. A line end inside quotes becomes a blank and joins the lines;
    // a quote left open takes the rest of the file. A separator that holds a quote or a line
    // end leaves the quotes to the first rule.
    Csv,
};

// With CSV quotes, the stored lines hold their fields joined by this byte, so that a
// separator inside a field no longer divides it (one in the file becomes a blank).
inline constexpr char csvFieldSeparator = '\x1F';

// The separator that divides the stored lines into fields: the one in effect, or
// csvFieldSeparator for CSV quotes (none for an empty separator, which divides nothing).
std::string storedSeparator(std::string_view separator, QuoteRule quotes);

class ReadingSpec {
public:
    // `separator` is the one in effect (a tab itself, not "\t"); empty: lines are not divided.
    ReadingSpec(SourceEncoding encoding, std::string_view separator,
                QuoteRule quotes = QuoteRule::DeleteAll);

    SourceEncoding encoding() const noexcept { return m_encoding; }
    // The separator in effect, as the file has it.
    const std::string& separator() const noexcept { return m_separator; }
    // The separator that divides the stored lines (storedSeparator()).
    const std::string& storedSeparator() const noexcept { return m_stored; }
    QuoteRule quotes() const noexcept { return m_quotes; }
    // Whether the quotes are read as CSV: asked for, and the separator allows it.
    bool readsCsvQuotes() const noexcept;

    friend bool operator==(const ReadingSpec&, const ReadingSpec&) = default;

private:
    SourceEncoding m_encoding;
    std::string m_separator;
    QuoteRule m_quotes;
    std::string m_stored;
};

} // namespace zaldora
