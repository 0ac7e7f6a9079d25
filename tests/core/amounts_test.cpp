// Amounts as bank exports write them, turned into the templates file's form.
#include "text/Amounts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zaldora::text {
namespace {

struct AmountCase {
    std::string_view text;
    std::string_view converted; // the text itself where it is left unchanged
};

TEST(ConvertedAmount, givesAPointAndTwoDecimalsOrLeavesTheTextAsItIs)
{
    const AmountCase cases[] = {
        // Already in the templates file's form, or plain digits.
        {"1234.56", "1234.56"},
        {"120", "120.00"},
        {"0", "0.00"},
        {"007", "7.00"},
        {"12.5", "12.50"},
        {"12.500", "12.500"}, // three digits after a lone point: thousands or decimals
        {"98765432109876543210,99", "98765432109876543210.99"},
        // German decimal comma and thousands points.
        {"1.234,5", "1234.50"},
        {"-1.234,56", "-1234.56"},
        {"1.234.567,89", "1234567.89"},
        {"100,00", "100.00"},
        {"0,5", "0.50"},
        {",50", "0.50"},
        {"12,500", "12,500"}, // a lone comma before three digits: neither reading is an amount
        {"1,234", "1,234"},
        // English grouping commas and a decimal point.
        {"1,234.5", "1234.50"},
        {"1,234,567.89", "1234567.89"},
        {"1,234,567", "1234567.00"},
        // Both marks: the later one is the decimal mark.
        {"1.234,567", "1.234,567"}, // three decimals that are not zeros
        {"1.234,500", "1234.50"},
        {"1,23.4", "1,23.4"}, // a group of two after the first
        {"1.2.3,00", "1.2.3,00"},
        {"1.234,5,6", "1.234,5,6"}, // two decimal marks
        // "1.230" alone: German thousands or English decimals; no guess either way.
        {"1.230", "1.230"},
        {"1.000", "1.000"},
        {"-1.234 \xE2\x82\xAC", "-1.234 \xE2\x82\xAC"},
        {"1.234.567", "1234567.00"},
        {".234", ".234"}, // nothing before the point: a decimal point with three decimals
        {"1'234.50", "1234.50"},
        {"1\xE2\x80\x99"
         "234,50",
         "1234.50"},
        {"1'234", "1234.00"},
        {"1'234.567,00", "1'234.567,00"}, // two different grouping marks
        // Currency signs, codes and blanks go.
        {"100,00 \xE2\x82\xAC", "100.00"},
        {"\xE2\x82\xAC"
         "12,50",
         "12.50"},
        {"EUR 1.234,56", "1234.56"},
        {"1.234,56 EUR", "1234.56"},
        {"CHF 1'234.50", "1234.50"},
        {"$1,234.50", "1234.50"},
        {"12\xC2\xA0"
         "345,67",
         "12345.67"}, // no-break space
        {"12\xE2\x80\xAF"
         "345,67\t",
         "12345.67"}, // narrow no-break space
        {" 5 ", "5.00"},
        {"1 234,56", "1234.56"},
        {"1 234 567", "1234567.00"},
        {"EUR -1 234,56", "-1234.56"},
        // Inside the number a currency or a blank that groups no thousands joins two numbers:
        // left as it is, for the record checks to find.
        {"5 EUR 3", "5 EUR 3"},
        {"1 2", "1 2"},
        {"100 $ 50", "100 $ 50"},
        {"1$000", "1$000"},
        {"12 34,56", "12 34,56"},
        {"1  234", "1  234"},
        {"1 234.567,00", "1 234.567,00"},
        // Signs.
        {"+5", "5.00"},
        {"-5", "-5.00"},
        {"12,50-", "-12.50"},
        {"12,50 \xE2\x82\xAC-", "-12.50"},
        {"-\xE2\x82\xAC"
         "12,50",
         "-12.50"},
        {"\xE2\x88\x92"
         "3,00",
         "-3.00"}, // the minus sign U+2212
        {"- 12,50", "-12.50"},
        {"-0,00", "0.00"},
        {"0,00-", "0.00"},
        {"--5", "--5"},
        {"-5-", "-5-"},
        {"+-5", "+-5"},
        {"5+", "5+"},
        // Not an amount: left as it is for the record checks.
        {"", ""},
        {"   ", "   "},
        {"EUR", "EUR"},
        {"-", "-"},
        {",", ","},
        {"12,", "12,"},
        {"12,-", "12,-"}, // "12 euros" in price notation, not minus twelve
        {"(12,50)", "(12,50)"},
        {"12,50 S", "12,50 S"},
        {"1e5", "1e5"},
        {"zwölf", "zwölf"},
        {"12,50 \xC2\xA3", "12,50 \xC2\xA3"}, // pound sign: not a currency this program knows
        {"eur 12,50", "eur 12,50"},
    };
    for (const AmountCase& c : cases)
        EXPECT_EQ(convertedAmount(c.text), c.converted) << '"' << c.text << '"';
}

} // namespace
} // namespace zaldora::text
