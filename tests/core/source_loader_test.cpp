// Loading a source file: encodings, line ends, cleaning, field counts, and the failures
// that leave nothing half-loaded.
#include "conversion/Fields.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/TextDecoder.h"

#include "PiecedLoad.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zaldora {
using namespace testfiles;

namespace {

using namespace std::string_view_literals;

// Copies each line by index into a plain string so that EXPECT_EQ can compare whole loads and
// print both sides on failure; it needs only size() and operator[] from SourceLines.
std::vector<std::string> linesOf(const SourceLines& lines)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.emplace_back(lines[i]);
    return out;
}

// ---- The separator ----------------------------------------------------------------------

TEST(SeparatorInEffect, backslashTInEitherCaseIsATabAndAnythingElseStaysAsTyped)
{
    // Each pair is what was typed and the separator the loader then uses. Only the exact two
    // characters backslash plus t or T become a tab. A leading blank, a trailing extra letter, a
    // lone backslash and backslash n all stay as typed, and an empty entry stays empty.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {";", ";"},     {"\\t", "\t"},    {"\\T", "\t"}, {";;", ";;"},
        {" | ", " | "}, {"", ""},         {"\\", "\\"},  {"\\tt", "\\tt"},
        {"t", "t"},     {" \\t", " \\t"}, {"\t", "\t"},  {"\\n", "\\n"},
    };
    // The message repeats the typed text so a failing pair can be found in the table.
    for (const auto& [typed, effect] : cases)
        EXPECT_EQ(separatorInEffect(typed), effect) << "typed \"" << typed << '"';
}

// ---- Lines, cleaning and field counts -----------------------------------------------------

struct LoadCase {
    // Printed with every failed expectation to name the case.
    const char* name;
    // Raw UTF-8 input, before any line splitting or cleaning.
    std::string_view bytes;
    std::string_view separator; // the separator in effect
    // The expected lines after cleaning: line ends gone, quotes removed by the default rule,
    // trailing white space cut.
    std::vector<std::string> lines;
    // The expected field count of the widest line, which is one more than its separator count:
    // "x;y;;z" has three semicolons, so 4.
    std::int64_t columns;
};

const std::vector<LoadCase>& loadCases()
{
    // Built once as a function-local static and shared by three tests. Worked cases: an empty file
    // still yields one empty line with 0 columns, but with an empty separator it yields 1 column.
    // LF followed by CR is two line ends, so "a\n\rb" gives "a", "", "b", while CR LF is one.
    // Quotes are deleted wherever they stand, and doubled quotes vanish completely. A quote
    // between the two semicolons of ";;" is removed before splitting, so the pair still divides
    // the fields.
    static const std::vector<LoadCase> cases = {
        {"semicolon", "a;b;c\nd;e\n", ";", {"a;b;c", "d;e"}, 3},
        {"empty fields inside and at the end", "x;y;;z\nx;y;\n", ";", {"x;y;;z", "x;y;"}, 4},
        {"tab keeps empty trailing fields", "a\tb\t\t\nc\n", "\t", {"a\tb\t\t", "c"}, 4},
        {"tab and blanks at the end", "a\tb \t \n", "\t", {"a\tb \t"}, 3},
        {"double semicolon divides only at the pair", "a;;b;c\n", ";;", {"a;;b;c"}, 2},
        {"separator with blanks keeps its blanks at the end", "x | y | \n", " | ", {"x | y | "}, 3},
        {"blank separator keeps trailing blanks", "a b  \n", " ", {"a b  "}, 4},
        {"letters in the separator count their case", "aXbxc\n", "X", {"aXbxc"}, 2},
        {"LF", "a;b\nc;d", ";", {"a;b", "c;d"}, 2},
        {"CR", "a;b\rc;d\r", ";", {"a;b", "c;d"}, 2},
        {"CR LF", "a;b\r\nc;d\r\n", ";", {"a;b", "c;d"}, 2},
        {"LF CR is two line ends", "a\n\rb", ";", {"a", "", "b"}, 1},
        {"mixed line ends", "a\r\n\r\nb\nc\rd", ";", {"a", "", "b", "c", "d"}, 1},
        {"missing last line end", "a;b\nc;d;e", ";", {"a;b", "c;d;e"}, 3},
        {"empty file", "", ";", {""}, 0},
        {"one line end only", "\n", ";", {""}, 0},
        {"CR LF only", "\r\n", ";", {""}, 0},
        {"empty line in the middle", "a;b\n\nc;d\n", ";", {"a;b", "", "c;d"}, 2},
        {"empty lines at the end", "a\n\n\n", ";", {"a", "", ""}, 1},
        {"heading line is a line",
         "Name;Betrag\nMeier;12.50\n",
         ";",
         {"Name;Betrag", "Meier;12.50"},
         2},
        {"quotes give no protection",
         "x;\"M\xC3\xBCller; Anna\";z\n",
         ";",
         {"x;M\xC3\xBCller; Anna;z"},
         4},
        {"doubled quotes vanish", "a\"\"b;\"\"\"\"\n", ";", {"ab;"}, 2},
        {"quote between the characters of a separator", "a;\";b\n", ";;", {"a;;b"}, 2},
        {"trailing blanks removed, leading kept", "  a ; b  \t \n", ";", {"  a ; b"}, 2},
        {"blanks before a closing quote stay", "a;\"b  \"  \n", ";", {"a;b  "}, 2},
        {"quote after white space only", "a  \" \t\n", ";", {"a  "}, 1},
        {"line of blanks becomes empty", "   \na\n", ";", {"", "a"}, 1},
        {"last line of blanks without line end", "a\n  ", ";", {"a", ""}, 1},
        {"unicode white space at the end", "a;b\xC2\xA0\xE3\x80\x80 \n", ";", {"a;b"}, 2},
        {"unicode white space of the separator stays",
         "a\xC2\xA0"
         "b\xC2\xA0\n",
         "\xC2\xA0",
         {"a\xC2\xA0"
          "b\xC2\xA0"},
         3},
        // A line without the separator is one field: the file is one column.
        {"no line contains the separator", "abc\ndef\n", ";", {"abc", "def"}, 1},
        {"lines without the separator do not count", "a;b\nc\n", ";", {"a;b", "c"}, 2},
        {"widest line counts", "a\nb;c;d;e\nf;g\n", ";", {"a", "b;c;d;e", "f;g"}, 4},
        {"empty separator: every line is one field", "a;b\nc\n", "", {"a;b", "c"}, 1},
        {"empty separator and empty file", "", "", {""}, 1},
    };
    // A reference to the static stays valid for the rest of the run, so callers may keep it.
    return cases;
}

// Checks for every case the cleaned lines, the column count and that the result carries the
// separator it was given.
TEST(SourceLoader, cleansSplitsAndCountsEveryCase)
{
    for (const auto& c : loadCases()) {
        // The separators in the table are already in effect, so no backslash-t translation is
        // involved here.
        const LoadedSource loaded = loadSourceText(c.bytes, {SourceEncoding::Utf8, c.separator});
        EXPECT_EQ(linesOf(loaded.lines), c.lines) << c.name;
        EXPECT_EQ(loaded.columnCount, c.columns) << c.name;
        EXPECT_EQ(loaded.separator, c.separator) << c.name;
    }
}

// The same copy as linesOf, but templated so it also accepts PiecedLines, which offers the same
// size() and indexed access.
template <class Lines> std::vector<std::string> linesOfAny(const Lines& lines)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.emplace_back(lines[i]);
    return out;
}

// A load in the background hands the lines over in pieces, each in its own buffer, while a
// line may still be open: joined, they are the lines of a load at once.
TEST(SourceLoader, linesTakenAsPiecesJoinToTheWholeLoad)
{
    // Each case is compared against its own whole load for feed values 1 to 5, so that both load
    // paths must agree on lines and on column count.
    for (const auto& c : loadCases()) {
        const LoadedSource whole = loadSourceText(c.bytes, {SourceEncoding::Utf8, c.separator});
        for (std::size_t feed = 1; feed <= 5; ++feed) {
            const auto pieced =
                piecedload::loadInTakenPieces(c.bytes, SourceEncoding::Utf8, c.separator, feed);
            // The pieced lines are a different type from SourceLines, hence linesOfAny, and the
            // column count is read from the end result rather than from the lines.
            EXPECT_EQ(linesOfAny(pieced.lines), linesOf(whole.lines)) << c.name << ", " << feed;
            EXPECT_EQ(pieced.end.columnCount, whole.columnCount) << c.name << ", " << feed;
        }
    }
}

// The file is read in pieces: wherever a piece ends, the result is the same.
TEST(SourceLoader, givesTheSameResultWhereverAPieceEnds)
{
    for (const auto& c : loadCases()) {
        const LoadedSource whole = loadSourceText(c.bytes, {SourceEncoding::Utf8, c.separator});
        // Piece size 1 already puts a boundary between every two bytes, so a CR LF pair, the two
        // characters of ";;" and every multi-byte sequence get split at each possible place.
        for (std::size_t piece = 1; piece <= 5; ++piece) {
            const LoadedSource pieces =
                loadSourceText(c.bytes, {SourceEncoding::Utf8, c.separator}, piece);
            EXPECT_EQ(linesOf(pieces.lines), linesOf(whole.lines)) << c.name << ", piece " << piece;
            EXPECT_EQ(pieces.columnCount, whole.columnCount) << c.name << ", piece " << piece;
        }
    }
}

// ---- Encodings ---------------------------------------------------------------------------

struct EncodingCase {
    const char* name;
    SourceEncoding encoding;
    std::string_view bytes;
    // The lines are joined by LF whatever line end the source used, because joined() inserts '\n'.
    std::string_view text; // UTF-8 of the lines joined by LF
};

// The expected UTF-8 for umlautsUnits; the CR LF inside the units becomes a single LF here after
// splitting and joining.
const std::string umlauts16 = "M\xC3\xBCller;Stra\xC3\x9F"
                              "e;\xE2\x82\xAC"
                              "5\n\xC3\x84\xC3\x96\xC3\x9C;\xF0\x9F\x98\x80";
// The last character needs a surrogate pair in UTF-16, so every UTF-16 case below also covers pair
// decoding.
const std::u16string umlautsUnits = u"Müller;Straße;€5\r\nÄÖÜ;😀";
// The four byte strings take both byte orders, each with and without a byte order mark, and all
// must decode to umlauts16.
const std::string le = utf16Bytes(umlautsUnits, false, true);
const std::string be = utf16Bytes(umlautsUnits, true, true);
const std::string leBare = utf16Bytes(umlautsUnits, false, false);
const std::string beBare = utf16Bytes(umlautsUnits, true, false);

const std::vector<EncodingCase>& encodingCases()
{
    // Invalid UTF-8 is replaced byte by byte when the bytes cannot form a sequence: the overlong
    // pair gives two replacements, the surrogate three, and the out-of-range four. A valid but
    // cut-off prefix gives one replacement for the whole prefix. For UTF-16, each lone surrogate
    // and an odd last byte each give one replacement. Without zero bytes to judge from, UTF-16 is
    // read little-endian. The UTF-8 mark is dropped only at the very start and only for UTF-8.
    static const std::vector<EncodingCase> cases = {
        {"ISO 8859-1", SourceEncoding::Latin1,
         "M\xFCller;Stra\xDF"
         "e;\xA4\n\xC4\xD6\xDC",
         "M\xC3\xBCller;Stra\xC3\x9F"
         "e;\xC2\xA4\n\xC3\x84\xC3\x96\xC3\x9C"},
        {"ISO 8859-1 keeps C1 bytes", SourceEncoding::Latin1, "\x80\x9F", "\xC2\x80\xC2\x9F"},
        {"ISO 8859-1 does not drop a UTF-8 mark", SourceEncoding::Latin1, "\xEF\xBB\xBFx",
         "\xC3\xAF\xC2\xBB\xC2\xBFx"},
        {"Mac OS Roman", SourceEncoding::MacRoman,
         "M\x9Fller;Stra\xA7"
         "e;\xDB"
         "5\r\x80\x85\x86",
         "M\xC3\xBCller;Stra\xC3\x9F"
         "e;\xE2\x82\xAC"
         "5\n\xC3\x84\xC3\x96\xC3\x9C"},
        {"UTF-8", SourceEncoding::Utf8,
         "M\xC3\xBCller;\xE2\x82\xAC;\xC5\x81ukasz;Dvo\xC5\x99\xC3\xA1k",
         "M\xC3\xBCller;\xE2\x82\xAC;\xC5\x81ukasz;Dvo\xC5\x99\xC3\xA1k"},
        {"UTF-8 mark dropped", SourceEncoding::Utf8,
         "\xEF\xBB\xBF"
         "a;b",
         "a;b"},
        {"UTF-8 mark only", SourceEncoding::Utf8, "\xEF\xBB\xBF", ""},
        {"UTF-8 mark later is kept", SourceEncoding::Utf8, "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"UTF-8 invalid byte", SourceEncoding::Utf8,
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"UTF-8 lone continuation", SourceEncoding::Utf8, "\x80", "\xEF\xBF\xBD"},
        {"UTF-8 overlong", SourceEncoding::Utf8, "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 surrogate", SourceEncoding::Utf8, "\xED\xA0\x80",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 beyond U+10FFFF", SourceEncoding::Utf8, "\xF4\x90\x80\x80",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 cut-off sequence in a line", SourceEncoding::Utf8, "\xE2\x82;x", "\xEF\xBF\xBD;x"},
        {"UTF-8 cut-off sequence at the end", SourceEncoding::Utf8, "x\xF0\x9F\x98",
         "x\xEF\xBF\xBD"},
        {"UTF-16 little-endian with mark", SourceEncoding::Utf16, le, umlauts16},
        {"UTF-16 big-endian with mark", SourceEncoding::Utf16, be, umlauts16},
        {"UTF-16 little-endian without mark", SourceEncoding::Utf16, leBare, umlauts16},
        {"UTF-16 big-endian without mark", SourceEncoding::Utf16, beBare, umlauts16},
        {"UTF-16 without zeros reads little-endian", SourceEncoding::Utf16, "\xAC\x20\xAC\x20",
         "\xE2\x82\xAC\xE2\x82\xAC"},
        {"UTF-16 lone high surrogate", SourceEncoding::Utf16,
         "\xFF\xFE\x3D\xD8"
         "a\0"sv,
         "\xEF\xBF\xBD"
         "a"},
        {"UTF-16 lone low surrogate", SourceEncoding::Utf16,
         "\xFF\xFE\x00\xDC"
         "a\0"sv,
         "\xEF\xBF\xBD"
         "a"},
        {"UTF-16 high surrogate at the end", SourceEncoding::Utf16,
         "\xFF\xFE"
         "a\0\x3D\xD8"sv,
         "a\xEF\xBF\xBD"},
        {"UTF-16 odd last byte", SourceEncoding::Utf16,
         "\xFF\xFE"
         "a\0b"sv,
         "a\xEF\xBF\xBD"},
        {"UTF-16 empty", SourceEncoding::Utf16, "", ""},
        {"code page 850", SourceEncoding::Cp850,
         "M\x81ller;Stra\xE1"
         "e\r\n\x8E\x99\x9A",
         "M\xC3\xBCller;Stra\xC3\x9F"
         "e\n\xC3\x84\xC3\x96\xC3\x9C"},
        {"code page 1252", SourceEncoding::Cp1252,
         "M\xFCller;Stra\xDF"
         "e;\x80"
         "5\n\xC4\xD6\xDC",
         "M\xC3\xBCller;Stra\xC3\x9F"
         "e;\xE2\x82\xAC"
         "5\n\xC3\x84\xC3\x96\xC3\x9C"},
        {"code page 1252 undefined bytes", SourceEncoding::Cp1252, "\x81\x8D\x8F\x90\x9D",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    return cases;
}

// The lines are joined with LF and no LF is added after the last one. Both an empty result and a
// single empty line therefore give "", which matches the empty-input cases.
std::string joined(const SourceLines& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += lines[i];
    }
    return out;
}

// Every case is decoded both whole and with piece sizes 1 to 5. The decoders must therefore carry
// a split UTF-16 unit, a surrogate pair or a partial UTF-8 sequence over to the next piece.
TEST(SourceLoader, decodesEachEncodingIntoUtf8)
{
    for (const auto& c : encodingCases()) {
        EXPECT_EQ(joined(loadSourceText(c.bytes, {c.encoding, ";"}).lines), c.text) << c.name;
        for (std::size_t piece = 1; piece <= 5; ++piece)
            EXPECT_EQ(joined(loadSourceText(c.bytes, {c.encoding, ";"}, piece).lines), c.text)
                << c.name << ", piece " << piece;
    }
}

// Big-endian without a mark. The first two units contain no zero byte, so with one-byte pieces the
// first pieces alone give no hint; the order has to come from the zeros of the ASCII letters
// further into the stream.
TEST(SourceLoader, findsTheUtf16ByteOrderFromZerosBeyondTheFirstPiece)
{
    // Bytes of the first few pieces alone could not tell; the start of the stream as a whole does.
    const std::string text = utf16Bytes(u"\u2020\u2020abcdefgh", true, false);
    EXPECT_EQ(joined(loadSourceText(text, {SourceEncoding::Utf16, ";"}, 1).lines),
              "\xE2\x80\xA0\xE2\x80\xA0"
              "abcdefgh");
}

// Builds byteOrderSampleBytes of little-endian 'a' units followed by 8000 big-endian 'b' units.
// Only the start may decide the order: every piece size, including 1, 36 and 4097 which end
// mid-unit and away from the sample end, must match the whole load.
TEST(SourceLoader, guessesTheUtf16ByteOrderAlikeForAnyPieceSize)
{
    // The start reads as little-endian, the rest as big-endian: only the start decides.
    std::string bytes;
    // Each pass adds two bytes until the sample size is reached, and every 64th unit is a line
    // end.
    for (std::size_t i = 0; bytes.size() < byteOrderSampleBytes; ++i)
        bytes += i % 64 == 63 ? std::string("\n\0", 2) : std::string("a\0", 2);
    // As "\0b" these units are big-endian; read with the order chosen from the start, they decode
    // to something other than b.
    for (int i = 0; i < 8000; ++i)
        bytes += std::string("\0b", 2);
    // With an empty separator each line is one field, so only the decoding is tested.
    const std::string whole = joined(loadSourceText(bytes, {SourceEncoding::Utf16, ""}).lines);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{36}, std::size_t{4097}}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(joined(loadSourceText(bytes, {SourceEncoding::Utf16, ""}, piece).lines), whole);
    }
    // Starting with "aaa" shows that little-endian, the order of the start, was chosen.
    EXPECT_EQ(whole.substr(0, 3), "aaa");
}

TEST(EncodingForRow, followsTheRowsOfTheEncodingMenu)
{
    // Rows 0 to 5 map in menu order; out-of-range rows such as -1 and 6 fall back to UTF-8.
    EXPECT_EQ(encodingForRow(0), SourceEncoding::Latin1);
    EXPECT_EQ(encodingForRow(1), SourceEncoding::MacRoman);
    EXPECT_EQ(encodingForRow(2), SourceEncoding::Utf8);
    EXPECT_EQ(encodingForRow(3), SourceEncoding::Utf16);
    EXPECT_EQ(encodingForRow(4), SourceEncoding::Cp850);
    EXPECT_EQ(encodingForRow(5), SourceEncoding::Cp1252);
    EXPECT_EQ(encodingForRow(-1), SourceEncoding::Utf8);
    EXPECT_EQ(encodingForRow(6), SourceEncoding::Utf8);
}

// The code page tables agree with the system's converter on every byte, apart from the
// places where Apple's current Mac OS Roman differs from the older one the system knows.
TEST(TextDecoder, codePagesAgreeWithIconv)
{
    struct Page {
        SourceEncoding encoding;
        const char* iconvName;
        // The bytes at which the decoder must differ from the system's converter instead of
        // matching it.
        std::vector<unsigned> appleBytes; // bytes where the system's table is older
    };
    const Page pages[] = {
        {SourceEncoding::Latin1, "ISO-8859-1", {}},
        {SourceEncoding::MacRoman, "MACINTOSH", {0xC6, 0xF0}},
        {SourceEncoding::Cp850, "CP850", {}},
        {SourceEncoding::Cp1252, "CP1252", {}},
    };
    for (const auto& page : pages) {
        // Converts from the page to UTF-8; iconv_open signals failure with (iconv_t)-1, and the
        // ASSERT then ends the test.
        iconv_t cd = iconv_open("UTF-8", page.iconvName);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << page.iconvName;
        for (unsigned b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[8] = {};
            char* inPtr = &in;
            char* outPtr = out;
            std::size_t inLeft = 1;
            std::size_t outLeft = sizeof out;
            // Exactly one input byte per call; a byte with no mapping makes iconv return
            // (size_t)-1, and the expected output is then the same three-byte sequence the decoder
            // emits for undefined bytes.
            const bool defined = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1);
            // Calling with null buffers resets the conversion state, so a failed byte cannot
            // affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const std::string expected = defined ? std::string(out, outPtr) : "\xEF\xBF\xBD";
            // A fresh decoder per byte keeps any state from earlier bytes out of the comparison.
            TextDecoder decoder(page.encoding);
            std::size_t used = 0;
            const std::string got(decoder.decode(std::string_view(&in, 1), true, used));
            // The listed bytes must differ from the converter, and every other byte must match it
            // exactly.
            if (std::find(page.appleBytes.begin(), page.appleBytes.end(), b)
                != page.appleBytes.end())
                EXPECT_NE(got, expected) << page.iconvName << " byte " << b;
            else
                EXPECT_EQ(got, expected) << page.iconvName << " byte " << b;
        }
        // Closed after each page so that the four descriptors are not held open together.
        iconv_close(cd);
    }
    // Apple's mapping of the two bytes: the increment sign and the Apple logo.
    TextDecoder mac(SourceEncoding::MacRoman);
    std::size_t used = 0;
    // Both listed bytes decoded in one call must give this fixed output.
    EXPECT_EQ(mac.decode("\xC6\xF0", true, used), "\xE2\x88\x86\xEF\xA3\xBF");
}

// ---- Files ---------------------------------------------------------------------------------

class SourceFile : public testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because ASSERT macros only work in functions returning void.
    // The path is returned even if opening failed, and the later load then reports the error.
    QString write(const QString& name, std::string_view bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    // The temporary folder and everything in it is removed with the fixture, so each test starts
    // empty.
    QTemporaryDir dir;
};

TEST_F(SourceFile, loadsAFileLikeTheSameBytesInMemory)
{
    // 40000 Latin-1 lines with CR LF and a quoted field; the file load must equal the in-memory
    // load of the same bytes.
    std::string bytes;
    for (int i = 0; i < 40000; ++i)
        bytes += "M\xFCller;\"Anna\";" + std::to_string(i) + ";\xC4\r\n";
    const QString path = write(QStringLiteral("Liste.csv"), bytes);
    const LoadResult result = loadSourceFile(path, {SourceEncoding::Latin1, ";"});
    ASSERT_TRUE(std::holds_alternative<LoadedSource>(result));
    const auto& loaded = std::get<LoadedSource>(result);
    const LoadedSource memory = loadSourceText(bytes, {SourceEncoding::Latin1, ";"});
    EXPECT_EQ(loaded.lines.size(), 40000U);
    EXPECT_EQ(linesOf(loaded.lines), linesOf(memory.lines));
    // The last line with its quotes removed and its Latin-1 bytes converted to UTF-8.
    EXPECT_EQ(loaded.lines[39999], "M\xC3\xBCller;Anna;39999;\xC3\x84");
    // Three semicolons per line give 4 columns.
    EXPECT_EQ(loaded.columnCount, 4);
    EXPECT_EQ(loaded.separator, ";");
}

// Over 8 MiB: the first lines come before most of the file is read, the rest in pieces of
// their own; together they are a whole load's lines.
TEST_F(SourceFile, loadsInPiecesTheLinesOfAWholeLoadAndTheFirstAtOnce)
{
    // The quoted field holds "; B", so the two quote rules below may split it differently; each is
    // compared only to its own whole load.
    std::string bytes;
    for (int i = 0; i < 400000; ++i)
        bytes += "M\xFCller;\"Anna; B\";" + std::to_string(i) + ";\xC4\r\n";
    // The file must exceed 9 MiB so that the load goes past the 8 MiB limit described above.
    ASSERT_GT(bytes.size(), 9U << 20U);
    const QString path = write(QStringLiteral("Liste.csv"), bytes);
    for (const QuoteRule quotes : {QuoteRule::DeleteAll, QuoteRule::Csv}) {
        const LoadResult whole = loadSourceFile(path, {SourceEncoding::Latin1, ";", quotes});
        ASSERT_TRUE(std::holds_alternative<LoadedSource>(whole));
        const auto& expected = std::get<LoadedSource>(whole);

        PiecedLines lines;
        // Records how far progress had reached when each piece was handed over.
        std::vector<std::uint64_t> readWhenTaken;
        std::uint64_t read = 0;
        const PiecedLoadResult end = loadSourceFileInPieces(
            path, {SourceEncoding::Latin1, ";", quotes},
            [&](SourceLines&& piece, std::int64_t) {
                readWhenTaken.push_back(read);
                lines.append(std::move(piece));
            },
            [&](std::uint64_t done, std::uint64_t) {
                read = done;
                return true;
            });
        ASSERT_TRUE(std::holds_alternative<PiecedLoadEnd>(end));
        EXPECT_EQ(std::get<PiecedLoadEnd>(end).columnCount, expected.columnCount);
        EXPECT_EQ(std::get<PiecedLoadEnd>(end).separator, expected.separator);
        EXPECT_EQ(linesOfAny(lines), linesOf(expected.lines));
        // At least three pieces, so that the first, a middle one and the last are all exercised.
        ASSERT_GE(lines.pieces().size(), 3U);
        // read is still 0 because no progress report came before the first piece.
        EXPECT_EQ(readWhenTaken.front(), 0U); // taken before the first progress
        // The first piece holds less than 1 MiB of text, far below the file size.
        EXPECT_LT(lines.pieces().front().textBytes(), 1U << 20U);
    }
}

TEST_F(SourceFile, aLoadInPiecesEndsCancelledWhenTheProgressSaysSo)
{
    // 3,000,000 bytes with no line end, and a progress callback that always refuses.
    const QString path = write(QStringLiteral("gross.txt"), std::string(3'000'000, 'x'));
    const PiecedLoadResult end = loadSourceFileInPieces(
        path, {SourceEncoding::Utf8, ";"}, [](SourceLines&&, std::int64_t) {},
        [](std::uint64_t, std::uint64_t) { return false; });
    ASSERT_TRUE(std::holds_alternative<LoadError>(end));
    // Cancellation is reported as a LoadError with cancelled set, not as a partial result.
    EXPECT_TRUE(std::get<LoadError>(end).cancelled);
}

TEST_F(SourceFile, reportsProgressUpToTheFileSize)
{
    const std::string bytes(3'000'000, 'x');
    const QString path = write(QStringLiteral("gross.txt"), bytes);
    std::vector<std::uint64_t> done;
    const LoadResult result = loadSourceFile(path, {SourceEncoding::Utf8, ";"},
                                             [&](std::uint64_t d, std::uint64_t total) {
                                                 // Every report gives the full file size as the
                                                 // total.
                                                 EXPECT_EQ(total, bytes.size());
                                                 done.push_back(d);
                                                 return true;
                                             });
    ASSERT_TRUE(std::holds_alternative<LoadedSource>(result));
    ASSERT_GE(done.size(), 2U);
    // Progress never goes backwards, and the last report equals the file size.
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), bytes.size());
}

TEST_F(SourceFile, stopsWhenTheProgressSaysSo)
{
    const QString path = write(QStringLiteral("gross.txt"), std::string(3'000'000, 'x'));
    int calls = 0;
    const LoadResult result =
        loadSourceFile(path, {SourceEncoding::Utf8, ";"}, [&](std::uint64_t, std::uint64_t) {
            ++calls;
            return false;
        });
    ASSERT_TRUE(std::holds_alternative<LoadError>(result));
    EXPECT_TRUE(std::get<LoadError>(result).cancelled);
    // Exactly one call: the load stops at the first false.
    EXPECT_EQ(calls, 1);
}

TEST_F(SourceFile, failuresNameThePathAndTheReasonInGerman)
{
    // A path whose file has been deleted.
    const QString deleted = write(QStringLiteral("weg.csv"), "a;b\n");
    ASSERT_TRUE(QFile::remove(deleted));
    // A folder whose name looks like a CSV file.
    const QString folder = dir.filePath(QStringLiteral("Ordner.csv"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A path whose parent is a regular file; it is reported the same way as a missing file.
    const QString underAFile = write(QStringLiteral("datei"), "x") + QStringLiteral("/a.csv");

    const std::pair<QString, QString> cases[] = {
        {deleted, QStringLiteral("Die Datei ist nicht vorhanden.")},
        {folder, QStringLiteral("Das ist ein Ordner, keine Datei.")},
        {underAFile, QStringLiteral("Die Datei ist nicht vorhanden.")},
    };
    for (const auto& [path, reason] : cases) {
        const LoadResult result = loadSourceFile(path, {SourceEncoding::Utf8, ";"});
        ASSERT_TRUE(std::holds_alternative<LoadError>(result)) << path.toStdString();
        const auto& error = std::get<LoadError>(result);
        EXPECT_FALSE(error.cancelled);
        // Each message is a fixed sentence naming the path, followed by the specific reason, and
        // none of them counts as cancelled.
        EXPECT_EQ(error.message, QStringLiteral("Datei ") + path
                                     + QStringLiteral(" kann nicht gelesen werden. ") + reason);
    }
}

} // namespace
} // namespace zaldora
