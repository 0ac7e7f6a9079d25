// The block-at-a-time scans behind the loader and the field splitter agree with a byte-by-byte
// reading: both block kinds, every position in a block and the last bytes of a text.
#include "text/ByteBlocks.h"
#include "text/TextRules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora::text {
namespace {

// Bytes that the scans look for, and their neighbours, so that a carry or a borrow across
// bytes would show.
constexpr std::string_view alphabet = "\n\r\"\t;:<ab\x7F\x80\xC3\xBC\xFF\x1F \x01";

// Each byte is drawn evenly from the alphabet. The fixed seeds in the callers make every run draw
// the same texts.
std::string randomText(std::mt19937& rng, std::size_t size)
{
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(size, ' ');
    for (char& c : text)
        c = alphabet[pick(rng)];
    return text;
}

// For each random block, every alphabet byte's match mask is checked three ways: its marked
// positions, read lowest first, its count, and its count over each prefix of the block. The
// nonAscii and below masks are checked by prefix counts as well.
template <class Blocks> void checkBlocks()
{
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        const std::string block = randomText(rng, Blocks::size);
        for (const char c : alphabet) {
            const auto mask = Blocks::equal(Blocks::load(block.data()), c);
            std::vector<std::size_t> marked;
            // firstMarked gives the lowest marked position and withoutFirst clears it, so the walk
            // yields positions in the same ascending order as expected.
            for (auto m = mask; m != 0; m = withoutFirst<Blocks>(m))
                marked.push_back(firstMarked<Blocks>(m));
            std::vector<std::size_t> expected;
            for (std::size_t i = 0; i < Blocks::size; ++i) {
                if (block[i] == c)
                    expected.push_back(i);
            }
            ASSERT_EQ(marked, expected) << "byte " << int(static_cast<unsigned char>(c));
            ASSERT_EQ(markedCount<Blocks>(mask), expected.size());
            // firstBytes(mask, n) keeps only the marks of bytes 0 to n-1. With n = 0 it must count
            // none.
            for (std::size_t n = 0; n < Blocks::size; ++n) {
                const auto before = std::count_if(expected.begin(), expected.end(),
                                                  [n](std::size_t i) { return i < n; });
                ASSERT_EQ(markedCount<Blocks>(firstBytes<Blocks>(mask, n)),
                          static_cast<std::size_t>(before));
            }
        }
        // Bytes from 0x80 up must be marked.
        const auto high = Blocks::nonAscii(Blocks::load(block.data()));
        std::size_t highBefore = 0;
        for (std::size_t i = 0; i < Blocks::size; ++i) {
            ASSERT_EQ(markedCount<Blocks>(firstBytes<Blocks>(high, i)), highBefore);
            highBefore += static_cast<unsigned char>(block[i]) >= 0x80;
        }
        ASSERT_EQ(markedCount<Blocks>(high), highBefore);
        // Bytes below a bound: around the control characters and the ASCII end.
        for (const unsigned bound : {1U, 0x09U, 0x20U, 0x7FU, 0x80U}) {
            const auto below = Blocks::below(Blocks::load(block.data()),
                                             static_cast<unsigned char>(bound));
            std::size_t belowBefore = 0;
            for (std::size_t i = 0; i < Blocks::size; ++i) {
                ASSERT_EQ(markedCount<Blocks>(firstBytes<Blocks>(below, i)), belowBefore)
                    << "below " << bound;
                belowBefore += static_cast<unsigned char>(block[i]) < bound;
            }
            ASSERT_EQ(markedCount<Blocks>(below), belowBefore) << "below " << bound;
        }
    }
}

// Word blocks are always tested; the SSE2 blocks only where the compiler targets SSE2.
TEST(ByteBlocks, wordBlocksMarkExactlyTheMatchingBytes) { checkBlocks<WordBlocks>(); }

#if defined(__SSE2__)
TEST(ByteBlocks, sse2BlocksMarkExactlyTheMatchingBytes) { checkBlocks<Sse2Blocks>(); }
#endif

// Field splitting the slow way, as the rule reads: each occurrence of the separator ends a field.
std::vector<std::string_view> fieldsByteByByte(std::string_view text, char separator)
{
    // n separators give n+1 fields, so the empty text gives one empty field.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            fields.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    fields.push_back(text.substr(start));
    return fields;
}

TEST(ByteBlocks, longLinesSplitAndCountAsByteByByte)
{
    std::mt19937 rng(11);
    std::vector<std::string_view> split;
    // Lengths from 0 to 79 cover several whole blocks and every shorter tail after them.
    for (std::size_t size = 0; size < 80; ++size) {
        for (int round = 0; round < 20; ++round) {
            const std::string line = randomText(rng, size);
            // All four separators occur in the alphabet, so the random lines contain them.
            for (const char separator : {';', '\t', ':', '\x7F'}) {
                const std::string sep(1, separator);
                const auto expected = fieldsByteByByte(line, separator);
                ASSERT_EQ(fieldCount(line, sep), expected.size()) << line;
                splitFields(line, sep, split);
                ASSERT_EQ(split, expected) << line;
                // Only as many fields as asked for, each exactly as in the whole split.
                for (std::size_t want = 0; want <= expected.size() + 1; ++want) {
                    std::vector<std::string_view> some(want);
                    const std::size_t got = leadingFields(line, sep, some);
                    ASSERT_EQ(got, std::min(want, expected.size())) << line;
                    for (std::size_t k = 0; k < got; ++k)
                        ASSERT_EQ(some[k], expected[k]) << line << " field " << k + 1;
                }
            }
        }
    }
}

TEST(ByteBlocks, leadingFieldsWithLongerOrEmptySeparators)
{
    struct Case {
        std::string_view text;
        std::string_view separator;
        std::vector<std::string_view> fields;
    };
    // A separator of several bytes is matched left to right without overlap: in 'a;;;b' the first
    // ';;' splits, which leaves ';b'. '€' is a separator of several bytes, an empty separator
    // leaves the whole text one field, and an empty text gives one empty field.
    const std::vector<Case> cases = {
        {"a;;b;;c;;d", ";;", {"a", "b", "c", "d"}},
        {"a;;;b", ";;", {"a", ";b"}},
        {"1€2€€3", "€", {"1", "2", "", "3"}},
        {"a;b", "", {"a;b"}},
        {"", ";;", {""}},
    };
    for (const auto& c : cases) {
        for (std::size_t want = 0; want <= c.fields.size() + 1; ++want) {
            std::vector<std::string_view> some(want);
            const std::size_t got = leadingFields(c.text, c.separator, some);
            ASSERT_EQ(got, std::min(want, c.fields.size())) << c.text;
            for (std::size_t k = 0; k < got; ++k)
                EXPECT_EQ(some[k], c.fields[k]) << c.text << " field " << k + 1;
        }
    }
}

} // namespace
} // namespace zaldora::text
