// The shared text rules: numbers typed into the form, fields of a line, search, and
// comparison without letter case.
#include "text/TextRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zaldora::text {
namespace {

// These are the values textToInteger clamps to when the digits run past the int64 range, as the
// last six cases show.
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

struct NumberCase {
    std::string_view text;
    std::int64_t value;
};

TEST(TextToInteger, readsTheNumberATextBeginsWithCutTowardsZero)
{
    // Leading blanks and tabs are skipped and one sign is taken. The digits that follow are read
    // up to the first other character, and any fraction is cut towards zero: "-12.9" gives -12 and
    // "-0.5" gives 0. A sign not followed at once by a digit gives 0, as in "- 5", and so does
    // text with no leading digit, as in ".5". "9223372036854775808" is one past the largest int64
    // and gives `most` rather than wrapping.
    const NumberCase cases[] = {
        {"", 0},
        {"0", 0},
        {"7", 7},
        {"12", 12},
        {"+12", 12},
        {"-12", -12},
        {"0012", 12},
        {"12.9", 12},
        {"-12.9", -12},
        {"0.99", 0},
        {"-0.5", 0},
        {"  5", 5},
        {"\t-3", -3},
        {"12abc", 12},
        {"3;4", 3},
        {"1 2", 1},
        {"abc", 0},
        {"-", 0},
        {"+", 0},
        {"- 5", 0},
        {".5", 0},
        {"Spalte 3", 0},
        {"9223372036854775807", most},
        {"9223372036854775808", most},
        {"123456789012345678901234567890", most},
        {"-9223372036854775808", least},
        {"-9223372036854775809", least},
        {"-123456789012345678901234567890", least},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textToInteger(c.text), c.value) << "text: \"" << c.text << '"';
}

TEST(IntegerToText, writesPlainDecimalDigitsWithALeadingMinus)
{
    // The written form has no plus sign and no leading zeros. `least` is written in full, although
    // its negation does not fit in an int64.
    const NumberCase cases[] = {
        {"0", 0},
        {"7", 7},
        {"-7", -7},
        {"1234567", 1234567},
        {"9223372036854775807", most},
        {"-9223372036854775808", least},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integerToText(c.value), c.text);
}

TEST(IntegerToText, roundTripsThroughTextToInteger)
{
    // The round trip covers both extremes, where negating `least` would overflow.
    for (const std::int64_t v : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1},
                                 std::int64_t{42}, std::int64_t{-100000}, most, least})
        EXPECT_EQ(textToInteger(integerToText(v)), v);
}

struct FieldsCase {
    std::string_view text;
    std::string_view separator;
    std::vector<std::string_view> fields;
};

const std::vector<FieldsCase>& fieldCases()
{
    // The three field functions share this table. A separator may be several bytes or a multi-byte
    // UTF-8 character, and it is matched left to right without overlap. So "a;;;b" split on ";;"
    // gives "a" and ";b", and "a;;;;b" gives "a", "", "b". N separators give N+1 fields, so a
    // trailing separator adds an empty last field and an empty text is one empty field. Matching
    // is exact: "x" does not split "aXbxc" on "X", and "Ort |" keeps its bar because the separator
    // " | " needs the trailing blank.
    static const std::vector<FieldsCase> cases = {
        {"a;b;c", ";", {"a", "b", "c"}},
        {"d;e", ";", {"d", "e"}},
        {"x;y;;z", ";", {"x", "y", "", "z"}},
        {"x;y;", ";", {"x", "y", ""}},
        {";x", ";", {"", "x"}},
        {";", ";", {"", ""}},
        {";;", ";", {"", "", ""}},
        {"", ";", {""}},
        {"abc", ";", {"abc"}},
        {" a ; b ", ";", {" a ", " b "}},
        {"a;;b;c", ";;", {"a", "b;c"}},
        {"a;;;b", ";;", {"a", ";b"}},
        {"a;;;;b", ";;", {"a", "", "b"}},
        {";;", ";;", {"", ""}},
        {";", ";;", {";"}},
        {"a\tb\t\t", "\t", {"a", "b", "", ""}},
        {"Name | Ort |", " | ", {"Name", "Ort |"}},
        {"Name | Ort | ", " | ", {"Name", "Ort", ""}},
        {"aXbxc", "X", {"a", "bxc"}},
        {"Müller§Straße§Köln", "§", {"Müller", "Straße", "Köln"}},
        {"1€2€€3", "€", {"1", "2", "", "3"}},
        {"a, b, c", ", ", {"a", "b", "c"}},
        {"a,b, c", ", ", {"a,b", "c"}},
        // An empty separator divides nothing.
        {"a;b", "", {"a;b"}},
        {"", "", {""}},
    };
    return cases;
}

TEST(Fields, countSplitAndPickAgreeOnEveryCase)
{
    std::vector<std::string_view> split;
    for (const auto& c : fieldCases()) {
        SCOPED_TRACE(testing::Message()
                     << "text \"" << c.text << "\" separator \"" << c.separator << '"');
        EXPECT_EQ(fieldCount(c.text, c.separator), c.fields.size());
        splitFields(c.text, c.separator, split);
        EXPECT_EQ(split, c.fields);
        // Field numbers count from 1 and are int64, so field k must equal split element k-1.
        for (std::size_t k = 1; k <= c.fields.size(); ++k)
            EXPECT_EQ(field(c.text, c.separator, static_cast<std::int64_t>(k)), c.fields[k - 1])
                << "field " << k;
    }
}

TEST(Fields, aFieldNumberOutsideTheLineGivesTheEmptyText)
{
    for (const auto& c : fieldCases()) {
        const auto count = static_cast<std::int64_t>(c.fields.size());
        // Numbers below 1, numbers past the count and both int64 extremes all give the empty text,
        // with no failure.
        for (const std::int64_t k :
             {least, std::int64_t{-1}, std::int64_t{0}, count + 1, count + 100, most})
            EXPECT_TRUE(field(c.text, c.separator, k).empty())
                << "text \"" << c.text << "\" field " << k;
    }
}

TEST(Fields, splittingReusesTheVectorWithoutKeepingOldFields)
{
    // splitFields replaces the vector's contents, so five stale entries shrink to the two new
    // fields.
    std::vector<std::string_view> split{"old", "old", "old", "old", "old"};
    splitFields("a;b", ";", split);
    EXPECT_EQ(split, (std::vector<std::string_view>{"a", "b"}));
}

struct SearchCase {
    std::string_view text;
    std::string_view needle;
    std::size_t position; // 1-based in characters, 0 when absent
};

TEST(Search, findsTheFirstOccurrenceCountingCharacters)
{
    // Positions count UTF-8 characters, not bytes. In "Müller;Anna" the ";" is character 7 but
    // byte 8, since "ü" takes two bytes. An empty needle is never found, and the search keeps
    // letter case, so "b" is not in "ABC".
    const SearchCase cases[] = {
        {"abc", "a", 1},
        {"abc", "c", 3},
        {"abc", "bc", 2},
        {"abcabc", "bc", 2},
        {"abc", "d", 0},
        {"abc", "abcd", 0},
        {"abc", "", 0},
        {"", "", 0},
        {"", "a", 0},
        {"ABC", "b", 0},
        {"Müller;Anna", ";", 7},
        {"äöü€x", "x", 5},
        {"€€", "€", 1},
        {"Bezeichnung;Betrag", "Betrag", 13},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findText(c.text, c.needle), c.position)
            << "\"" << c.needle << "\" in \"" << c.text << '"';
        EXPECT_EQ(containsText(c.text, c.needle), c.position != 0)
            << "\"" << c.needle << "\" in \"" << c.text << '"';
    }
}

// Characters, not bytes, counted eight bytes at a time: sequences that cross the border of
// eight and a rest shorter than eight count alike.
TEST(TextRules, characterCountCountsEveryCharacterOnce)
{
    // In "1234567€" the three-byte "€" starts at byte 7, across the eight-byte border. In the next
    // case the four-byte emoji does the same, giving 7+1+2 = 10 characters. The 1000 x's followed
    // by "ß" test a long run with a two-byte character at the end.
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"abc", 3},
        {"abcdefgh", 8},
        {"äöü€x", 5},
        {"1234567€", 8},
        {"1234567\xF0\x9F\x98\x80" "ab", 10},
        {std::string(1000, 'x') + "ß", 1001},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(characterCount(text), count) << text;
}

struct CaseCase {
    std::string_view a;
    std::string_view b;
    bool equal;
};

TEST(EqualsIgnoringCase, comparesWithoutLetterCase)
{
    // The "\\t" cases hold the two characters backslash and t, not a tab. So "\\t" and "\\T" match
    // by case, while "\\t" against a real tab does not. Folding also covers letters outside ASCII
    // such as Ü, Ł, Ř and Á, and texts of different length never match.
    const CaseCase cases[] = {
        {"", "", true},
        {"\\t", "\\t", true},
        {"\\t", "\\T", true},
        {"abc", "ABC", true},
        {"Müller", "MÜLLER", true},
        {"Łukasz", "łUKASZ", true},
        {"Dvořák", "DVOŘÁK", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"\\t", "\t", false},
        {"a", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST(IsBlank, onlyWhiteSpaceOtherThanLineEndsIsBlank)
{
    // Blank covers Unicode spaces beyond ASCII, such as U+00A0, U+202F, U+3000 and U+200A, and the
    // empty text is blank. A line feed, a carriage return and the zero width space are not blank.
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {" ", true},
        {"\t \t", true},
        {"\xC2\xA0", true},                  // no-break space
        {"\xE2\x80\xAF \xE3\x80\x80", true}, // narrow no-break space, ideographic space
        {"\xE2\x80\x8A", true},              // hair space
        {"\xE2\x80\x8B", false},             // zero width space is no white space
        {"\n", false},
        {"\r", false},
        {" x ", false},
        {"\xC3\xA4", false},       // ä
        {"  \xE2\x82\xAC", false}, // €
        {"\xEF\xBF\xBD", false},   // the replacement character
        {"0", false},
    };
    for (const auto& [textOf, blank] : cases)
        EXPECT_EQ(isBlank(textOf), blank) << '"' << textOf << '"';
}

struct ControlCase {
    const char* name;
    std::string text;
    bool holds;              // a control character other than the tab
    std::string blanked;     // as the templates file holds it
    std::string escaped;     // as the check run shows it
};

// Each case at several offsets, so that the block-wise search meets it in every lane and in
// the tail after the last whole block.
TEST(ControlCharacters, areFoundBlankedAndEscapedWhereverTheyStand)
{
    const ControlCase cases[] = {
        {"plain text", "Müller € „Miete“", false, "Müller € „Miete“", "Müller € „Miete“"},
        {"a tab is written as a blank but is no control", "a\tb", false, "a b", "a b"},
        {"escape sequences", "DE\x1B[2J\x1B[31mX", true, "DE [2J [31mX",
         "DE\\u001B[2J\\u001B[31mX"},
        {"vertical tab and form feed", "a\x0B" "b\x0C" "c", true, "a b c",
         "a\\u000Bb\\u000Cc"},
        {"NUL and DEL", std::string("a\0b\x7F", 4), true, "a b ", "a\\u0000b\\u007F"},
        {"NEL and another C1 control", "a\xC2\x85" "b\xC2\x9F", true, "a b ",
         "a\\u0085b\\u009F"},
        {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", true,
         "a b c", "a\\u2028b\\u2029c"},
        {"no-break space and dashes stay", "a\xC2\xA0" "b\xE2\x80\x93" "c", false,
         "a\xC2\xA0" "b\xE2\x80\x93" "c", "a\xC2\xA0" "b\xE2\x80\x93" "c"},
        {"a lead byte cut off at the end", "a\xC2", false, "a\xC2", "a\xC2"},
    };
    for (const ControlCase& c : cases) {
        for (std::size_t offset : {0, 5, 15, 16, 17, 40}) {
            // The padding is plain ASCII, which blanking and escaping leave as it is, so each
            // expected value is just prefixed with it.
            const std::string padding(offset, 'x');
            const std::string text = padding + c.text;
            EXPECT_EQ(holdsControlCharacter(text), c.holds) << c.name << " at " << offset;
            std::string blanked = text;
            blanked.resize(blankControlCharacters(blanked.data(), blanked.size()));
            EXPECT_EQ(blanked, padding + c.blanked) << c.name << " at " << offset;
            EXPECT_EQ(escapedControlCharacters(text), padding + c.escaped)
                << c.name << " at " << offset;
        }
    }
}

} // namespace
} // namespace zaldora::text
