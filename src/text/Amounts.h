// Amounts as bank exports write them ("-1.234,56", "100,00 €", "12,50-") turned into the
// form the templates file wants: an optional minus, digits, a point and two decimals.
#pragma once

#include <string>
#include <string_view>

namespace zaldora::text {

// The amount in `text` as "1234.56", or `text` unchanged when it cannot be read as one.
//
// - Currency signs and codes (€, EUR, CHF, $) and white space (also no-break spaces) go.
// - A leading "+" or "-", or a trailing "-" ("12,50-"), is the sign; a zero has none.
// - When both "." and "," occur, the later one is the decimal mark and the other groups
//   thousands ("1,234.5" and "1.234,5" both give "1234.50"); "'" also groups ("1'234.50").
// - A "," alone is a decimal comma. A "." alone is a decimal point, except when exactly
//   three digits follow it: German exports group thousands with it ("1.234" is 1234.00),
//   and no amount has three decimals. Several of the same mark group thousands.
// - The groups after the first hold three digits each; decimals beyond the second must
//   be zeros. A "," alone before exactly three digits ("1,234") is left unchanged: a
//   decimal comma gives three decimals, a grouping comma is no German form.
// - Brackets around an amount ("(12,50)") are left unchanged: reading them as a minus
//   is a guess that would turn a payment around.
std::string convertedAmount(std::string_view text);

} // namespace zaldora::text
