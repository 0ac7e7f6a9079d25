// Reading CSV quotes: fields in quotes keep their separators and line ends, and the lines are
// stored with one field separator that the grid, the export and the column count split at.
#include "conversion/ConversionSettings.h"
#include "csv_input/SourceLoader.h"
#include "template_export/TemplateExport.h"
#include "text/TextRules.h"

#include "PiecedLoad.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zaldora {
namespace {

using Fields = std::vector<std::string>;

// Splits each line at the separator with text::splitFields. The fields come back as views into the
// line, so they are copied into strings; the views vector is reused for each line.
std::vector<Fields> recordsOf(const SourceLines& lines, std::string_view separator)
{
    std::vector<Fields> out;
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text::splitFields(lines[i], separator, fields);
        out.emplace_back(fields.begin(), fields.end());
    }
    return out;
}

// columns is the column count the load must report: the most fields of any line, and 0 for the
// empty file. unclosed marks a quote still open at the end of the file.
struct QuoteCase {
    const char* name;
    std::string_view bytes;
    std::string_view separator;
    std::vector<Fields> records;
    std::int64_t columns;
    bool unclosed = false;
};

const std::vector<QuoteCase>& quoteCases()
{
    // Line ends inside quotes become one blank each, with CR LF counted as one, as in "x\r\ny"
    // giving "x y". Quotes within a field are deleted. A field separator byte found in the file
    // becomes a blank. In "separator across a deleted quote", the quote after "a;" is deleted, so
    // the two semicolons around it meet, form ";;" and split the line.
    static const std::vector<QuoteCase> cases = {
        {"quoted separator", "a;\"b;c\";d\n", ";", {{"a", "b;c", "d"}}, 3},
        {"comma separator and decimal commas",
         "\"Meier\",\"100,00\",\"x\"\r\n\"Schulz\",\"2,50\",\"y\"\r\n",
         ",",
         {{"Meier", "100,00", "x"}, {"Schulz", "2,50", "y"}},
         3},
        {"doubled quotes",
         "\"Abschlag \"\"Dezember\"\"\";1\n",
         ";",
         {{"Abschlag \"Dezember\"", "1"}},
         2},
        {"only a doubled quote", "\"\"\"\";x\n", ";", {{"\"", "x"}}, 2},
        {"empty quoted fields", "\"\";\"\";\"\"\n", ";", {{"", "", ""}}, 3},
        {"empty quoted field alone", "\"\"\nx\n", ";", {{""}, {"x"}}, 1},
        {"LF inside quotes",
         "a;\"Zeile 1\nZeile 2\";b\nc;d;e\n",
         ";",
         {{"a", "Zeile 1 Zeile 2", "b"}, {"c", "d", "e"}},
         3},
        {"CR LF inside quotes",
         "a;\"x\r\ny\";b\r\nc;d\r\n",
         ";",
         {{"a", "x y", "b"}, {"c", "d"}},
         3},
        {"CR inside quotes", "\"x\ry\";b\rc\r", ";", {{"x y", "b"}, {"c"}}, 2},
        {"two line ends inside quotes", "\"x\n\ny\r\n\r\nz\";1\n", ";", {{"x  y  z", "1"}}, 2},
        {"quotes in the middle of a field are deleted",
         "ab\"c;d\"e;f\n",
         ";",
         {{"abc", "de", "f"}},
         3},
        {"text after the closing quote", "\"ab\"c\"d\";e\n", ";", {{"abcd", "e"}}, 2},
        {"a blank before the opening quote", " \"a;b\";c\n", ";", {{" a", "b", "c"}}, 3},
        {"unclosed quote takes the rest of the file",
         "a;\"b;c\nd;e\n",
         ";",
         {{"a", "b;c d;e"}},
         2,
         true},
        {"unclosed quote in the last line", "x;y\n\"offen", ";", {{"x", "y"}, {"offen"}}, 2, true},
        {"closing quote at the end of the file", "x;\"y\"", ";", {{"x", "y"}}, 2},
        {"white space inside quotes stays, after them it goes",
         "\"a \";\" b \"  \n",
         ";",
         {{"a ", " b "}},
         2},
        {"tab separator with quoted tabs", "\"a\tb\"\tc\n", "\t", {{"a\tb", "c"}}, 2},
        {"two-character separator", "a;;\"b;;c\";;d;e\n", ";;", {{"a", "b;;c", "d;e"}}, 3},
        {"a separator does not reach into quotes", "\"a;\";b\n", ";;", {{"a;;b"}}, 1},
        {"separator across a deleted quote", "a;\";b\n", ";;", {{"a", "b"}}, 2},
        {"field separator byte in the file becomes a blank",
         "a\x1F"
         "b;\"c\x1F"
         "d\"\n",
         ";",
         {{"a b", "c d"}},
         2},
        {"no separator: only line ends join", "\"a;b\nc\"\nd\n", "", {{"a;b c"}, {"d"}}, 1},
        {"UTF-8 letters and a non-ASCII separator",
         "\"Müller§Anna\"§ä\n",
         "§",
         {{"Müller§Anna", "ä"}},
         2},
        {"quoted field after an empty one", ";\"a;b\"\n", ";", {{"", "a;b"}}, 2},
        {"a quote after a blank from the field separator byte is deleted",
         "x\x1F\"a;b\"\n",
         ";",
         {{"x a", "b"}},
         2},
        {"empty file", "", ";", {{""}}, 0},
        {"blank line between records",
         "a;b\n\n\"c\n\";d\n",
         ";",
         {{"a", "b"}, {""}, {"c ", "d"}},
         2},
    };
    return cases;
}

TEST(CsvQuotes, fieldsInQuotesKeepSeparatorsQuotesAndLineEnds)
{
    for (const QuoteCase& c : quoteCases()) {
        const LoadedSource loaded =
            loadSourceText(c.bytes, {SourceEncoding::Utf8, c.separator, QuoteRule::Csv});
        // Lines read with CSV quotes are stored with storedSeparator's separator, not with the one
        // typed for the file.
        EXPECT_EQ(loaded.separator, storedSeparator(c.separator, QuoteRule::Csv)) << c.name;
        EXPECT_EQ(recordsOf(loaded.lines, loaded.separator), c.records) << c.name;
        EXPECT_EQ(loaded.columnCount, c.columns) << c.name;
        EXPECT_EQ(loaded.unclosedQuote, c.unclosed) << c.name;
    }
}

TEST(CsvQuotes, piecesOfEverySizeGiveTheSameLines)
{
    for (const QuoteCase& c : quoteCases()) {
        const LoadedSource whole =
            loadSourceText(c.bytes, {SourceEncoding::Utf8, c.separator, QuoteRule::Csv});
        // Every piece size from one byte to the whole length is tried, so each split falls at a
        // different point in quotes, CR LF pairs and multibyte letters. For the empty file the
        // loop never runs.
        for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
            const LoadedSource pieces =
                loadSourceText(c.bytes, {SourceEncoding::Utf8, c.separator, QuoteRule::Csv}, piece);
            ASSERT_EQ(pieces.lines.size(), whole.lines.size()) << c.name << ", pieces of " << piece;
            for (std::size_t i = 0; i < whole.lines.size(); ++i)
                EXPECT_EQ(pieces.lines[i], whole.lines[i]) << c.name << ", pieces of " << piece;
            EXPECT_EQ(pieces.columnCount, whole.columnCount) << c.name << ", pieces of " << piece;
            EXPECT_EQ(pieces.unclosedQuote, whole.unclosedQuote) << c.name;
            EXPECT_EQ(pieces.unclosedQuoteLine, whole.unclosedQuoteLine) << c.name;

            // Taken as pieces of their own after every feed: the same lines in order.
            const auto taken = piecedload::loadInTakenPieces(c.bytes, SourceEncoding::Utf8,
                                                             c.separator, piece, QuoteRule::Csv);
            ASSERT_EQ(taken.lines.size(), whole.lines.size()) << c.name << ", taken " << piece;
            for (std::size_t i = 0; i < whole.lines.size(); ++i)
                EXPECT_EQ(taken.lines[i], whole.lines[i]) << c.name << ", taken " << piece;
            EXPECT_EQ(taken.end.columnCount, whole.columnCount) << c.name;
            EXPECT_EQ(taken.end.unclosedQuote, whole.unclosedQuote) << c.name;

            // Streamed and forgotten after every piece: the same lines in order.
            std::vector<std::string> streamed;
            // Lines are streamed and copied out of each piece, then forgotten; returning true lets
            // the stream go on.
            const StreamedSource result = streamSourceText(
                c.bytes, {SourceEncoding::Utf8, c.separator, QuoteRule::Csv},
                [&](const SourceLines& lines) {
                    for (std::size_t i = 0; i < lines.size(); ++i)
                        streamed.emplace_back(lines[i]);
                    return true;
                },
                piece);
            ASSERT_EQ(streamed.size(), whole.lines.size()) << c.name << ", streamed " << piece;
            for (std::size_t i = 0; i < streamed.size(); ++i)
                EXPECT_EQ(streamed[i], whole.lines[i]) << c.name << ", streamed " << piece;
            EXPECT_EQ(result.columnCount, whole.columnCount) << c.name;
            EXPECT_EQ(result.separator, whole.separator) << c.name;
            EXPECT_EQ(result.unclosedQuote, whole.unclosedQuote) << c.name;
            EXPECT_EQ(result.unclosedQuoteLine, whole.unclosedQuoteLine) << c.name;
        }
    }
}

// The line named is the file's line as an editor counts it: line ends inside quotes count,
// CR LF is one.
TEST(CsvQuotes, aQuoteLeftOpenIsReportedWithTheFileLineWhereItOpened)
{
    struct OpenQuote {
        const char* name;
        std::string bytes;
        std::uint64_t line; // 0: every quote closed
    };
    const OpenQuote cases[] = {
        {"in the first line", "\"01.12.2026;Meier\nx;y\n", 1},
        {"after the heading", "Datum;Name\n\"01.12.2026;Meier\n02.12.2026;Schulz\n", 2},
        {"after a quoted field over two lines, CR LF",
         "Datum;Name\r\n\"a\r\nb\";X\r\n\r\nc;\"01.12;Meier\r\nd;e\r\n", 5},
        {"a doubled quote inside stays open", "a;\"b\"\"c\nd\n", 1},
        {"closed at the end of the file", "a;\"b\nc\"", 0},
    };
    for (const OpenQuote& c : cases) {
        // Every piece size must report the same open quote and the same line as a whole read.
        for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
            const LoadedSource loaded =
                loadSourceText(c.bytes, {SourceEncoding::Utf8, ";", QuoteRule::Csv}, piece);
            EXPECT_EQ(loaded.unclosedQuote, c.line != 0) << c.name << ", pieces of " << piece;
            EXPECT_EQ(loaded.unclosedQuoteLine, c.line) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(CsvQuotes, aQuotedFieldInUtf16IsReadAsInUtf8)
{
    // Little-endian with its mark: the quotes and line ends are bytes apart from their zeros.
    const std::string_view text = "\"Müller; Anna\";\"1.234,56\"\r\n\"x\ny\";2\r\n";
    const std::string utf16 = testfiles::utf16Bytes(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU16String());
    // A step of 7 makes the pieces end both between the two bytes of a character and after a whole
    // one.
    for (std::size_t piece = 1; piece <= utf16.size(); piece += 7) {
        const LoadedSource loaded =
            loadSourceText(utf16, {SourceEncoding::Utf16, ";", QuoteRule::Csv}, piece);
        EXPECT_EQ(recordsOf(loaded.lines, loaded.separator),
                  (std::vector<Fields>{{"Müller; Anna", "1.234,56"}, {"x y", "2"}}))
            << "pieces of " << piece;
    }
}

TEST(CsvQuotes, withoutQuotesTheLinesAreSplitAsByTheFirstRule)
{
    // The bytes hold no quotes but include trailing blanks, CR LF, an empty line and the invalid
    // byte 0xFF. Pieces of 5 bytes with the CSV rule must give the same records and column count
    // as the rule without quotes.
    const std::string_view bytes = "Kopf;x;y  \r\na;b;;c\n\n;\t;\r\nä ö;ü\xFF\n";
    // Among the separators are a tab, two characters, a blank and none at all.
    for (const std::string_view separator : {";", "\t", ";;", " ", ""}) {
        const LoadedSource deleted = loadSourceText(bytes, {SourceEncoding::Utf8, separator});
        const LoadedSource csv =
            loadSourceText(bytes, {SourceEncoding::Utf8, separator, QuoteRule::Csv}, 5);
        EXPECT_EQ(recordsOf(csv.lines, csv.separator), recordsOf(deleted.lines, deleted.separator))
            << '"' << separator << '"';
        EXPECT_EQ(csv.columnCount, deleted.columnCount) << '"' << separator << '"';
    }
}

// When the separator is a quote, the CSV rule keeps that separator instead of the field separator
// and splits as the rule without quotes does.
TEST(CsvQuotes, aSeparatorHoldingAQuoteLeavesTheQuotesToTheFirstRule)
{
    const std::string_view bytes = "a\"b\"c\n\"x\";y\n";
    const LoadedSource deleted = loadSourceText(bytes, {SourceEncoding::Utf8, "\""});
    const LoadedSource csv = loadSourceText(bytes, {SourceEncoding::Utf8, "\"", QuoteRule::Csv}, 3);
    EXPECT_EQ(csv.separator, "\"");
    EXPECT_EQ(recordsOf(csv.lines, csv.separator), recordsOf(deleted.lines, deleted.separator));
}

TEST(CsvQuotes, theExportSplitsTheStoredLinesAtTheirFieldSeparator)
{
    // The commas in "Müller, Anna" and "1.234,56" sit inside quotes. After the load they are part
    // of their fields, because the stored lines split at the field separator and not at the comma.
    const std::string_view bytes = "Name,Betrag,Zweck\r\n"
                                   "\"Müller, Anna\",\"1.234,56\",\"Miete\tDezember\"\r\n"
                                   "\"Schulz\",\"2,50\",\"zwei\r\nZeilen\"\r\n";
    const LoadedSource loaded = loadSourceText(bytes, {SourceEncoding::Utf8, ",", QuoteRule::Csv});
    ASSERT_EQ(loaded.columnCount, 3);
    ConversionSettings settings;
    settings.column(Field::ClientName) = QStringLiteral("1");
    settings.column(Field::Purpose) = QStringLiteral("3");
    settings.column(Field::Amount) = QStringLiteral("2");
    settings.account = QStringLiteral("Giro");
    const PreparedExport prepared =
        prepareExport(settings, loaded.lines, loaded.separator, loaded.columnCount);
    ASSERT_TRUE(prepared.error.isEmpty());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // writeTemplateRecords writes into a memory buffer, so the records can be compared as text.
    ASSERT_TRUE(writeTemplateRecords(prepared.plan, loaded.lines, out));
    // The tab inside a field is a blank in the record, as is the line end.
    EXPECT_EQ(out.data().toStdString(),
              "Giro\t\tMüller, Anna\t\t\tMiete Dezember\t1.234,56\t\t\t\t\t\t\n"
              "Giro\t\tSchulz\t\t\tzwei Zeilen\t2,50\t\t\t\t\t\t\n");
}

TEST(CsvQuotes, filesAreReadAndStreamedByTheSameRule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("umsaetze.csv"));
    // The file starts with a UTF-8 byte order mark, and its last quote is never closed.
    const std::string_view bytes = "\xEF\xBB\xBF\"Datum\";\"Betrag\"\r\n"
                                   "\"01.02.2024\";\"-1.234,56\"\r\n\"02.02.2024\";\"offen";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    // The first field is "Datum" without the mark, and the open quote takes the rest of the file
    // as "offen".
    const std::vector<Fields> expected = {
        {"Datum", "Betrag"}, {"01.02.2024", "-1.234,56"}, {"02.02.2024", "offen"}};

    LoadResult result = loadSourceFile(path, {SourceEncoding::Utf8, ";", QuoteRule::Csv});
    const auto* loaded = std::get_if<LoadedSource>(&result);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(recordsOf(loaded->lines, loaded->separator), expected);
    EXPECT_EQ(loaded->columnCount, 2);
    EXPECT_TRUE(loaded->unclosedQuote);

    std::vector<Fields> streamed;
    const StreamResult scan = streamSourceFile(
        path, {SourceEncoding::Utf8, ";", QuoteRule::Csv}, [&](const SourceLines& lines) {
            for (const Fields& fields : recordsOf(lines, storedSeparator(";", QuoteRule::Csv)))
                streamed.push_back(fields);
            return true;
        });
    const auto* scanned = std::get_if<StreamedSource>(&scan);
    ASSERT_NE(scanned, nullptr);
    EXPECT_EQ(streamed, expected);
    EXPECT_EQ(scanned->lineCount, 3U);
    EXPECT_EQ(scanned->columnCount, 2);
    EXPECT_EQ(scanned->separator, loaded->separator);
    EXPECT_TRUE(scanned->unclosedQuote);
}

TEST(SeparatorAsTyped, aTabIsTypedAsBackslashTAndAnythingElseAsItIs)
{
    // A single tab is typed as the two characters "\t". Two tabs, and every other separator, are
    // typed as they are, and separatorInEffect turns each typed text back into the separator in
    // effect.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\t", "\\t"}, {";", ";"}, {"", ""}, {"\t\t", "\t\t"}, {"|", "|"}};
    for (const auto& [inEffect, typed] : cases) {
        EXPECT_EQ(separatorAsTyped(inEffect), typed);
        EXPECT_EQ(separatorInEffect(separatorAsTyped(inEffect)), inEffect);
    }
}

} // namespace
} // namespace zaldora
