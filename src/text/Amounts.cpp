#include "text/Amounts.h"

#include "text/TextRules.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace zaldora::text {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isMark(char c) { return c == '.' || c == ',' || c == '\'' || c == ' '; }

// Stands for a currency sign or code in the text as withCurrencyAndBlanksMarked gives it.
constexpr char currencyMark = '\x01';

// The text with each currency sign or code as currencyMark, each white space (also no-break
// spaces) as one blank, and the typographic apostrophe and minus sign in their ASCII forms;
// none when anything else stands in it that is not ASCII.
std::optional<std::string> withCurrencyAndBlanksMarked(std::string_view text)
{
    constexpr std::array<std::string_view, 4> currencies = {"\xE2\x82\xAC", "EUR", "CHF", "$"};
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto found =
            std::find_if(currencies.begin(), currencies.end(),
                         [&](std::string_view c) { return text.substr(at).starts_with(c); });
        if (found != currencies.end()) {
            at += found->size();
            out += currencyMark;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        if (lead >= 0x80) {
            while (at + length < text.size()
                   && (static_cast<unsigned char>(text[at + length]) & 0xC0U) == 0x80U)
                ++length;
        }
        const char32_t cp = codePointOf(text.substr(at, length));
        at += length;
        if (isWhiteSpace(cp))
            out += ' ';
        else if (cp == U'\u2019')
            out += '\'';
        else if (cp == U'\u2212')
            out += '-';
        else if (cp < 0x80 && cp != static_cast<unsigned char>(currencyMark))
            out += static_cast<char>(cp);
        else
            return std::nullopt;
    }
    return out;
}

// Digits divided into groups of three by `mark` after a first group of one to three; the
// digits alone, or none when the groups are wrong.
std::optional<std::string> ungrouped(std::string_view digits, char mark)
{
    std::string out;
    std::size_t group = 0;
    bool first = true;
    for (const char c : digits) {
        if (isDigit(c)) {
            out += c;
            ++group;
            continue;
        }
        if (c != mark || group == 0 || group > 3 || (!first && group != 3))
            return std::nullopt;
        first = false;
        group = 0;
    }
    if (!first && group != 3)
        return std::nullopt;
    return out;
}

} // namespace

std::string convertedAmount(std::string_view text)
{
    const std::string unchanged(text);
    const std::optional<std::string> marked = withCurrencyAndBlanksMarked(text);
    if (!marked)
        return unchanged;
    std::string_view body = *marked;

    // Currency and blanks only at either end, with the sign among them: inside the number a
    // currency would join two numbers into one ("5 EUR 3" is no 53.00).
    const auto isEdge = [](char c) { return c == ' ' || c == currencyMark; };
    bool negative = false;
    bool hasSign = false;
    while (!body.empty() && (isEdge(body.front()) || (!hasSign && (body.front() == '-'
                                                                   || body.front() == '+')))) {
        if (!isEdge(body.front())) {
            hasSign = true;
            negative = body.front() == '-';
        }
        body.remove_prefix(1);
    }
    while (!body.empty() && (isEdge(body.back()) || (!hasSign && body.back() == '-'))) {
        if (!isEdge(body.back())) {
            hasSign = true;
            negative = true;
        }
        body.remove_suffix(1);
    }
    if (body.empty()
        || !std::all_of(body.begin(), body.end(), [](char c) { return isDigit(c) || isMark(c); }))
        return unchanged;
    if (std::none_of(body.begin(), body.end(), isDigit))
        return unchanged;

    const std::size_t lastDot = body.rfind('.');
    const std::size_t lastComma = body.rfind(',');
    const auto count = [&](char c) { return std::count(body.begin(), body.end(), c); };
    const auto digitsAfter = [&](std::size_t at) { return body.size() - at - 1; };
    char decimal = 0; // none: every mark groups
    if (lastDot != std::string_view::npos && lastComma != std::string_view::npos) {
        decimal = lastDot > lastComma ? '.' : ',';
    } else if (lastComma != std::string_view::npos) {
        if (count(',') == 1) {
            if (digitsAfter(lastComma) == 3 && lastComma > 0)
                return unchanged;
            decimal = ',';
        }
    } else if (lastDot != std::string_view::npos) {
        if (count('.') == 1) {
            // "1.230" is 1230 in a German export and 1.23 in an English one: no guess.
            if (digitsAfter(lastDot) == 3 && lastDot > 0)
                return unchanged;
            decimal = '.';
        }
    }

    std::string_view wholePart = body;
    std::string_view fraction;
    if (decimal != 0) {
        const std::size_t at = body.rfind(decimal);
        if (body.find(decimal) != at || digitsAfter(at) == 0)
            return unchanged;
        wholePart = body.substr(0, at);
        fraction = body.substr(at + 1);
        if (!std::all_of(fraction.begin(), fraction.end(), isDigit))
            return unchanged;
    }
    // Every mark left in the whole part groups, and all of them are the same one.
    const auto groupMark = std::find_if(wholePart.begin(), wholePart.end(), isMark);
    std::optional<std::string> whole = groupMark == wholePart.end()
                                           ? std::optional<std::string>(std::string(wholePart))
                                           : ungrouped(wholePart, *groupMark);
    if (!whole)
        return unchanged;
    if (fraction.size() > 2
        && !std::all_of(fraction.begin() + 2, fraction.end(), [](char c) { return c == '0'; }))
        return unchanged;

    const std::size_t firstNonZero = whole->find_first_not_of('0');
    std::string digits = firstNonZero == std::string::npos ? "0" : whole->substr(firstNonZero);
    std::string cents(fraction.substr(0, 2));
    cents.resize(2, '0');
    const bool zero = digits == "0" && cents == "00";
    std::string out;
    if (negative && !zero)
        out += '-';
    out += digits;
    out += '.';
    out += cents;
    return out;
}

} // namespace zaldora::text
