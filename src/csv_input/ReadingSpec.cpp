#include "csv_input/ReadingSpec.h"

#include "text/TextRules.h"

namespace zaldora {

namespace {

// A separator that holds a quote, a line end or the field separator leaves the quotes to the
// rule that deletes them.
bool csvQuotesApply(std::string_view separator, QuoteRule quotes)
{
    return quotes == QuoteRule::Csv
           && separator.find_first_of(std::string_view("\"\r\n\x1F", 4)) == std::string_view::npos;
}

} // namespace

std::string separatorInEffect(std::string_view typed)
{
    if (text::equalsIgnoringCase(typed, "\\t"))
        return "\t";
    return std::string(typed);
}

std::string separatorAsTyped(std::string_view inEffect)
{
    if (inEffect == "\t")
        return "\\t";
    return std::string(inEffect);
}

std::string storedSeparator(std::string_view separator, QuoteRule quotes)
{
    if (csvQuotesApply(separator, quotes) && !separator.empty())
        return std::string(1, csvFieldSeparator);
    return std::string(separator);
}

ReadingSpec::ReadingSpec(SourceEncoding encoding, std::string_view separator, QuoteRule quotes)
    : m_encoding(encoding), m_separator(separator), m_quotes(quotes),
      m_stored(zaldora::storedSeparator(separator, quotes))
{
}

bool ReadingSpec::readsCsvQuotes() const noexcept { return csvQuotesApply(m_separator, m_quotes); }

} // namespace zaldora
