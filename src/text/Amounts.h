// Amounts as bank exports write them ("-1.234,56", "100,00 €", "12,50-") turned into the
// form the templates file wants: an optional minus, digits, a point and two decimals.
#pragma once

#include <string>
#include <string_view>

namespace zaldora::text {

// The amount in `text` as "1234.56", or `text` unchanged when it cannot be read as one.
//
// - Currency signs and codes (€, EUR, CHF, $) and white space (also no-break spaces) go at
//   either end. Inside the number a currency is never passed over ("5 EUR 3" stays), and a
//   blank only groups thousands, like a "'" ("1 234,56"; "12 34,56" and "1 2" stay).
// - A leading "+" or "-", or a trailing "-" ("12,50-"), is the sign; a zero has none.
// - When both "." and "," occur, the later one is the decimal mark and the other groups
//   thousands ("1,234.5" and "1.234,5" both give "1234.50"); "'" also groups ("1'234.50").
// - A "," alone is a decimal comma, a "." alone a decimal point. Several of the same mark
//   group thousands ("1.234.567"). A lone mark before exactly three digits ("1.230",
//   "1,230") is left unchanged: German exports group thousands with the point, English ones
//   with the comma, and no amount has three decimals, so either reading is a guess.
// - The groups after the first hold three digits each; decimals beyond the second must
//   be zeros.
// - Brackets around an amount ("(12,50)") are left unchanged: reading them as a minus
//   is a guess that would turn a payment around.
std::string convertedAmount(std::string_view text);

} // namespace zaldora::text
