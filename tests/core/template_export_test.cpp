// The export: start row, column checks, the records and the templates file.
#include "conversion/ConversionSettings.h"
#include "template_export/TemplateExport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <string>
#include <sys/resource.h>

namespace zaldora {
namespace {

// Appends each text as one complete line, in the given order. An empty list gives no lines at all,
// while an empty text still counts as a line of its own.
SourceLines linesOf(std::initializer_list<std::string_view> texts)
{
    SourceLines lines;
    for (const auto text : texts)
        lines.appendLine(text);
    return lines;
}

// The twelve mapping texts, all empty but the ones given (index in record order).
ConversionSettings formWith(std::initializer_list<std::pair<std::size_t, std::string>> columns,
                            std::string account = "Giro")
{
    // Starts from a default form and sets only the listed positions. Each text is the column
    // number as a user would type it, read later by prepareExport. A repeated index keeps the last
    // text given.
    ConversionSettings form;
    for (const auto& [index, textOf] : columns)
        form.columns[index] = QString::fromStdString(textOf);
    form.account = QString::fromStdString(std::move(account));
    return form;
}

// One record: the account and the twelve mapped fields, joined by tabs, with its LF.
std::string record(std::string_view account, std::initializer_list<std::string_view> mapped)
{
    // The account comes first, then one tab before each value. For example, record("Giro", {"V1"})
    // gives "Giro\tV1" followed by the padding below and the LF.
    std::string out(account);
    std::size_t n = 0;
    for (const auto value : mapped) {
        out += '\t';
        out += value;
        ++n;
    }
    // Pads the fields not given, so every expected record carries exactly fieldCount tabs, the
    // same count the tab test checks line by line.
    for (; n < fieldCount; ++n)
        out += '\t';
    out += '\n';
    return out;
}

// When prepareExport reports an error, output stays empty and written stays false, because the
// writer is then never called.
struct ExportRun {
    QString error;
    std::string output;
    bool written = false;
};

ExportRun exportTo(const SourceLines& lines, std::string_view separator, std::int64_t columnCount,
                   const ConversionSettings& form)
{
    ExportRun run;
    // The column numbers are checked against columnCount before anything is written. A non-empty
    // error ends the run here, before any record exists.
    const PreparedExport prepared = prepareExport(form, lines, separator, columnCount);
    run.error = prepared.error;
    if (!run.error.isEmpty())
        return run;
    // The records go into an in-memory QBuffer opened for writing, so the output can be compared
    // byte for byte.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::size_t count = 0;
    // count receives the number of records the writer reports, and written holds its return value.
    run.written = writeTemplateRecords(prepared.plan, lines, buffer, &count);
    run.output = buffer.data().toStdString();
    // Every record written ends in the one line feed the writer puts there.
    EXPECT_EQ(count,
              static_cast<std::size_t>(std::count(run.output.begin(), run.output.end(), '\n')));
    return run;
}

// A heading line and two data lines, each split by ";" into two columns.
const SourceLines exampleLines = linesOf({"Vorlage;Kunde", "V1;Meier", "V2;Schulz"});

TEST(TemplateRecords, headingLineIsLeftOutAndEveryLaterLineGivesOneRecord)
{
    // The typed numbers are 1-based: "1" puts source column 1 into record field 0, and "2" puts
    // column 2 into field 1.
    const ExportRun run = exportTo(exampleLines, ";", 2, formWith({{0, "1"}, {1, "2"}}));
    ASSERT_TRUE(run.error.isEmpty());
    EXPECT_TRUE(run.written);
    EXPECT_EQ(run.output, record("Giro", {"V1", "Meier"}) + record("Giro", {"V2", "Schulz"}));
}

TEST(TemplateRecords, recordFieldsFollowTheOrderOfTheMappingFields)
{
    // Column k of the line goes to mapped field 13 - k: the record shows the line reversed.
    const SourceLines lines = linesOf({"head", "l;k;j;i;h;g;f;e;d;c;b;a"});
    // Every field is mapped here: field i takes column fieldCount - i. So field 0 reads column 12
    // ("a") and field 11 reads column 1 ("l").
    ConversionSettings form;
    for (std::size_t i = 0; i < fieldCount; ++i)
        form.columns[i] = QString::fromStdString(std::to_string(fieldCount - i));
    form.account = QStringLiteral("Konto");
    EXPECT_EQ(exportTo(lines, ";", 12, form).output,
              record("Konto", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}));
}

TEST(TemplateRecords, noMappedColumnGivesNoRecordOfTheAccountAlone)
{
    // The data lines exist, but each record would hold only the account. None is expected, and the
    // run still counts as written.
    const ExportRun run = exportTo(exampleLines, ";", 2, formWith({}));
    EXPECT_TRUE(run.error.isEmpty());
    EXPECT_TRUE(run.written);
    EXPECT_EQ(run.output, "");
}

TEST(TemplateRecords, aLineWhoseMappedFieldsAreAllEmptyOrBlankGivesNoRecord)
{
    // Columns 1 and 3 are mapped; column 2 holds what a bank writes beside its data.
    const ConversionSettings form = formWith({{0, "1"}, {5, "3"}});
    // Field 0 comes from column 1 and field 5 from column 3, so values appear at record positions
    // 0 and 5.
    const std::string v1 = record("Giro", {"V1", "", "", "", "", "1,00"});
    const std::string v2 = record("Giro", {"V2", "", "", "", "", "2,00"});
    struct Case {
        std::string_view name;
        SourceLines lines;
        std::string expected;
    };
    // In these cases text sits only in the unmapped column 2, or the mapped columns hold nothing
    // but separators or whitespace. Such lines drop out without hiding the lines around them.
    const Case cases[] = {
        {"blank line between data", linesOf({"Kopf", "V1;;1,00", "", "V2;;2,00"}), v1 + v2},
        {"blank lines after data", linesOf({"Kopf", "V1;;1,00", "", ""}), v1},
        {"separators only", linesOf({"Kopf", "V1;;1,00", ";;", "V2;;2,00"}), v1 + v2},
        {"blanks, tabs, no-break spaces",
         linesOf({"Kopf", " ;x; \t", "\xC2\xA0;;\xE2\x80\xAF", "V1;;1,00"}), v1},
        {"note line in an unmapped column",
         linesOf({"Kopf", "V1;;1,00", ";Kontostand am 31.12.: 1.234,56 EUR;", "V2;;2,00"}),
         v1 + v2},
        {"one mapped field filled is enough", linesOf({"Kopf", "V1;;", ";;2,00"}),
         record("Giro", {"V1"}) + record("Giro", {"", "", "", "", "", "2,00"})},
        {"a visible character among blanks", linesOf({"Kopf", " . ;;"}), record("Giro", {" . "})},
    };
    // columnCount 3 matches the three ";"-split columns that the form refers to.
    for (const Case& c : cases) {
        const ExportRun run = exportTo(c.lines, ";", 3, form);
        EXPECT_TRUE(run.written) << c.name;
        EXPECT_EQ(run.output, c.expected) << c.name;
    }
}

TEST(TemplateRecords, noLineOrOnlyTheHeadingGivesAnEmptyOutput)
{
    // Three inputs: no lines at all, only the heading, and a single empty line. None gives a
    // record, and none gives an error.
    for (const SourceLines& lines : {SourceLines{}, linesOf({"Vorlage;Kunde"}), linesOf({""})}) {
        const ExportRun run = exportTo(lines, ";", 2, formWith({{0, "1"}}));
        EXPECT_TRUE(run.error.isEmpty());
        EXPECT_TRUE(run.written);
        EXPECT_EQ(run.output, "");
    }
}

// ---- The start row -------------------------------------------------------------------------

TEST(StartRow, isTheLastLineThatContainsTheMarker)
{
    // Rows are counted from 0: "Start b" is row 5 and "u" is row 7.
    const SourceLines lines = linesOf({"Start a", "x", "y", "z", "w", "Start b", "v", "u"});
    struct Case {
        std::string_view marker;
        std::size_t startRow;
    };
    // A marker found nowhere, and the empty marker, both give row 0, the same as a match in the
    // first row. The result alone cannot tell the two apart.
    for (const Case c : {Case{"Start", 5}, Case{"Start a", 0}, Case{"u", 7}, Case{"x", 1},
                         Case{"nirgends", 0}, Case{"", 0},
                         // Letter case counts, as in the loader's search for the separator.
                         Case{"start", 0}, Case{"U", 0}}) {
        EXPECT_EQ(findStartRow(lines, c.marker), c.startRow) << c.marker;
    }
    // An input with no lines gives row 0 as well.
    EXPECT_EQ(findStartRow(SourceLines{}, "Start"), 0U);
}

TEST(StartRow, aMarkerRunningAcrossALineEndIsInNoLine)
{
    // The lines stand back to back in one buffer; text across a border belongs to neither.
    const SourceLines lines = linesOf({"Start a", "x", "", "yz", "Start"});
    struct Case {
        std::string_view marker;
        std::size_t startRow;
    };
    for (const Case c : {Case{"ax", 0}, Case{"xy", 0}, Case{"zS", 0}, Case{"x", 1}, Case{"yz", 3},
                         Case{"Start", 4}, Case{"tart", 4}}) {
        EXPECT_EQ(findStartRow(lines, c.marker), c.startRow) << c.marker;
    }
    // Text read after the last complete line is not a line yet.
    SourceLines reading = linesOf({"Kopf", "Daten"});
    // buffer() gives direct access to the stored text. Appending "Kopf" without appendLine leaves
    // an unfinished line, so the result stays 0 and not 2.
    reading.buffer() += "Kopf";
    EXPECT_EQ(findStartRow(reading, "Kopf"), 0U);
}

TEST(StartRow, onlyLinesAfterTheStartRowGiveRecords)
{
    struct Case {
        std::string marker;
        std::string expected;
    };
    // "Kopf" occurs in rows 0 and 5, so the start row is 5 and only the last two lines follow it.
    const SourceLines markedTwice =
        linesOf({"Kopf;Liste", "a;1", "b;2", "c;3", "d;4", "Kopf;Daten", "e;5", "f;6"});
    // "Meier" is in row 1, so only row 2 follows it. "Schulz" is in the last row, so nothing
    // follows. A missing or empty marker gives row 0, the heading.
    const Case cases[] = {
        {"Meier", record("Giro", {"V2", "Schulz"})},
        {"Schulz", ""},
        {"fehlt", record("Giro", {"V1", "Meier"}) + record("Giro", {"V2", "Schulz"})},
        {"", record("Giro", {"V1", "Meier"}) + record("Giro", {"V2", "Schulz"})},
    };
    for (const Case& c : cases) {
        ConversionSettings form = formWith({{0, "1"}, {1, "2"}});
        form.startMarker = QString::fromStdString(c.marker);
        EXPECT_EQ(exportTo(exampleLines, ";", 2, form).output, c.expected) << c.marker;
    }
    ConversionSettings form = formWith({{0, "1"}, {1, "2"}});
    form.startMarker = QStringLiteral("Kopf");
    EXPECT_EQ(exportTo(markedTwice, ";", 2, form).output,
              record("Giro", {"e", "5"}) + record("Giro", {"f", "6"}));
}

// ---- Lines that give no record --------------------------------------------------------------

TEST(TemplateRecords, onlyABicOfExactlyEightZerosLeavesALineOut)
{
    // BIC is field 3, read from column 2. Only "A" and "F", whose BIC is exactly eight zeros, are
    // left out. Seven zeros, nine zeros, an empty BIC and a trailing blank all keep their lines.
    const SourceLines lines = linesOf({"Name;BIC", "A;00000000", "B;0000000", "C;000000000", "D;",
                                       "E;00000000 ", "F;00000000", "G;DEUTDEFF"});
    const ExportRun run = exportTo(lines, ";", 2, formWith({{0, "1"}, {3, "2"}}));
    EXPECT_EQ(run.output,
              record("Giro", {"B", "", "", "0000000"}) + record("Giro", {"C", "", "", "000000000"})
                  + record("Giro", {"D", "", "", ""}) + record("Giro", {"E", "", "", "00000000 "})
                  + record("Giro", {"G", "", "", "DEUTDEFF"}));
}

TEST(TemplateRecords, aStartRowWithoutRecordDoesNotCostTheNextLineItsRecord)
{
    // The start row's BIC is "00000000"; the first real payment after it is still written.
    const SourceLines lines =
        linesOf({"Vorspann", "Daten;00000000", "A;DEUTDEFF", "B;00000000", "C;COBADEFF"});
    // The start row is row 1, which has the zero BIC itself. "A" after it is written, "B" is
    // dropped for its BIC, and "C" is written.
    ConversionSettings form = formWith({{0, "1"}, {3, "2"}});
    form.startMarker = QStringLiteral("Daten");
    EXPECT_EQ(exportTo(lines, ";", 2, form).output,
              record("Giro", {"A", "", "", "DEUTDEFF"})
                  + record("Giro", {"C", "", "", "COBADEFF"}));
}

TEST(TemplateRecords, aLineContainingTheIgnoreTextGivesNoRecord)
{
    // The ignore text is looked for anywhere in the line, with letter case counted. "summe"
    // therefore drops "Zwischensumme;9" but keeps "Summe;3". "Kopf" matches only the heading,
    // which gives no record anyway.
    const SourceLines lines = linesOf({"Kopf;Summe", "A;1", "Summe;3", "B;2", "Zwischensumme;9"});
    struct Case {
        std::string ignore;
        std::string expected;
    };
    const Case cases[] = {
        // Letter case counts: "Summe" is not in "Zwischensumme".
        {"Summe", record("Giro", {"A", "1"}) + record("Giro", {"B", "2"})
                      + record("Giro", {"Zwischensumme", "9"})},
        {"summe",
         record("Giro", {"A", "1"}) + record("Giro", {"Summe", "3"}) + record("Giro", {"B", "2"})},
        {"Kopf", record("Giro", {"A", "1"}) + record("Giro", {"Summe", "3"})
                     + record("Giro", {"B", "2"}) + record("Giro", {"Zwischensumme", "9"})},
        {"", record("Giro", {"A", "1"}) + record("Giro", {"Summe", "3"})
                 + record("Giro", {"B", "2"}) + record("Giro", {"Zwischensumme", "9"})},
    };
    for (const Case& c : cases) {
        ConversionSettings form = formWith({{0, "1"}, {1, "2"}});
        form.ignoreText = QString::fromStdString(c.ignore);
        EXPECT_EQ(exportTo(lines, ";", 2, form).output, c.expected) << c.ignore;
    }
}

// ---- Column numbers and their checks ------------------------------------------------------

TEST(ColumnNumbers, areReadByTheTextToNumberRule)
{
    // One data line with three columns, so columnCount is 3.
    const SourceLines lines = linesOf({"Kopf", "eins;zwei;drei"});
    struct Case {
        std::string typed;
        std::int64_t column;
        std::string_view field;
    };
    // The cases show a leading blank or sign accepted and a fraction cut off ("3.7" gives 3).
    // Trailing text is ignored ("1x" gives 1). No leading digits, or "-0.5", gives 0, which maps
    // nothing and leaves field 1 empty.
    for (const Case& c : {Case{"3", 3, "drei"}, Case{"3.7", 3, "drei"}, Case{" 2", 2, "zwei"},
                          Case{"+1", 1, "eins"}, Case{"1x", 1, "eins"}, Case{"x", 0, ""},
                          Case{"", 0, ""}, Case{"-0.5", 0, ""}}) {
        // The Vorlage column is mapped too: a record of the account alone is never written.
        const ConversionSettings form = formWith({{0, "3"}, {1, c.typed}});
        const PreparedExport prepared = prepareExport(form, lines, ";", 3);
        ASSERT_TRUE(prepared.error.isEmpty()) << c.typed;
        // plan.columns holds the number read for each field, in record order.
        EXPECT_EQ(prepared.plan.columns[1], c.column) << c.typed;
        EXPECT_EQ(exportTo(lines, ";", 3, form).output, record("Giro", {"drei", c.field}))
            << c.typed;
    }
}

TEST(ColumnChecks, eachFieldHasItsOwnMessageInCheckOrder)
{
    // The messages are listed in field order. Their field names match fieldTable[i].messageName,
    // which the negative message below uses.
    const char* const tooLarge[fieldCount] = {
        "Eintrag in Vorlage zu groß, so viele Spalten gibt es nicht",
        "Eintrag in Klient zu groß, so viele Spalten gibt es nicht",
        "Eintrag in IBAN zu groß, so viele Spalten gibt es nicht",
        "Eintrag in BIC zu groß, so viele Spalten gibt es nicht",
        "Eintrag in Betreff zu groß, so viele Spalten gibt es nicht",
        "Eintrag in Betrag zu groß, so viele Spalten gibt es nicht",
        "Eintrag in Typ zu groß, so viele Spalten gibt es nicht",
        "Eintrag in End2End-ID zu groß, so viele Spalten gibt es nicht",
        "Eintrag in Mandats-Referenz zu groß, so viele Spalten gibt es nicht",
        "Eintrag in Mandats-Datum zu groß, so viele Spalten gibt es nicht",
        "Eintrag in Lastschriftfolge zu groß, so viele Spalten gibt es nicht",
        "Eintrag in Creditor-ID zu groß, so viele Spalten gibt es nicht",
    };
    // Fields before i stay valid at 4, and i and every later field are one too large. The message
    // must name field i, which shows the fields are checked in order.
    for (std::size_t i = 0; i < fieldCount; ++i) {
        // Every field at the largest allowed number, this one and all later ones one beyond.
        std::array<std::int64_t, fieldCount> columns{};
        columns.fill(4);
        for (std::size_t k = i; k < fieldCount; ++k)
            columns[k] = 5;
        EXPECT_EQ(checkColumns(columns, 4), QString::fromUtf8(tooLarge[i])) << i;
        // Field i is now negative while the later fields are still too large. Its negative message
        // wins, so both checks of one field run before the next field is looked at.
        columns[i] = -1;
        EXPECT_EQ(checkColumns(columns, 4),
                  QStringLiteral("Eintrag in %1 ist negativ, so eine Spalte gibt es nicht")
                      .arg(QString::fromUtf8(fieldTable[i].messageName.data())))
            << i;
    }
}

TEST(ColumnChecks, theColumnCountItselfPassesAndOneMoreFails)
{
    struct Case {
        std::int64_t columnCount;
        std::string typed;
        bool passes;
    };
    // A number equal to columnCount passes and one more fails. An empty text or "0" leaves the
    // field unmapped and passes. With columnCount 0, any positive number fails. "7.9" is read as 7
    // and passes. A twenty-digit number is rejected.
    for (const Case& c : {Case{2, "2", true}, Case{2, "3", false}, Case{2, "0", true},
                          Case{0, "1", false}, Case{0, "", true}, Case{7, "7.9", true},
                          Case{7, "8", false}, Case{2, "99999999999999999999", false}}) {
        const PreparedExport prepared =
            prepareExport(formWith({{4, c.typed}}), exampleLines, ";", c.columnCount);
        EXPECT_EQ(prepared.error.isEmpty(), c.passes) << c.columnCount << " " << c.typed;
    }
}

TEST(ColumnChecks, onlyTheFirstFailingFieldIsReported)
{
    struct Case {
        std::initializer_list<std::pair<std::size_t, std::string>> columns;
        const char* message;
    };
    // The report follows field index, not list order. Field 0 comes before field 1, and field 5
    // before field 11. Field 2 is reported, negative or too large, before field 7's problem.
    const Case cases[] = {
        {{{1, "3"}, {0, "9"}}, "Eintrag in Vorlage zu groß, so viele Spalten gibt es nicht"},
        {{{11, "4"}, {5, "3"}}, "Eintrag in Betrag zu groß, so viele Spalten gibt es nicht"},
        {{{2, "-2"}, {7, "5"}}, "Eintrag in IBAN ist negativ, so eine Spalte gibt es nicht"},
        {{{2, "5"}, {7, "-1"}}, "Eintrag in IBAN zu groß, so viele Spalten gibt es nicht"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prepareExport(formWith(c.columns), exampleLines, ";", 2).error,
                  QString::fromUtf8(c.message));
    }
}

// ---- Field contents ---------------------------------------------------------------------

TEST(TemplateRecords, sourceFieldsArePassedThroughUnchanged)
{
    // Column 1 feeds both fields 0 and 1, so one column may fill several fields. Blanks around "
    // Müller " are kept. Column 4 is empty, so field 8 is empty like the unmapped fields 2, 3 and
    // 7.
    const SourceLines lines =
        linesOf({"Kopf", " Müller ;1.234,56;01.02.2023;;Łódź ő €;SEPA-Ueberweisung"});
    const ExportRun run =
        exportTo(lines, ";", 6,
                 formWith({{1, "1"}, {5, "2"}, {9, "3"}, {4, "5"}, {6, "6"}, {8, "4"}, {0, "1"}},
                          "Girokonto Ä"));
    // UTF-8 throughout, also for characters outside Mac OS Roman, and no byte order mark.
    EXPECT_EQ(run.output, record("Girokonto \xC3\x84",
                                 {" M\xC3\xBCller ", " M\xC3\xBCller ", "", "",
                                  "\xC5\x81\xC3\xB3"
                                  "d\xC5\xBA "
                                  "\xC5\x91 \xE2\x82\xAC",
                                  "1.234,56", "SEPA-Ueberweisung", "", "", "01.02.2023"}));
}

TEST(TemplateRecords, aTabInsideAFieldIsWrittenAsOneBlank)
{
    // Each tab inside a field or in the account becomes one blank, so "\t\t" gives two blanks and
    // the record's field borders stay where they are.
    const SourceLines lines =
        linesOf({"Kopf", "V\t1;Mei\t\ter\t;x", "V2;Schulz", "V3;Sch", "V4\t;\tmidt"});
    const ExportRun run = exportTo(lines, ";", 3, formWith({{0, "1"}, {1, "2"}}, "Gi\tro"));
    EXPECT_EQ(run.output, record("Gi ro", {"V 1", "Mei  er "}) + record("Gi ro", {"V2", "Schulz"})
                              + record("Gi ro", {"V3", "Sch"}) + record("Gi ro", {"V4 ", " midt"}));
    // Every record line must have exactly 12 tabs: the account plus the fieldCount fields.
    for (const auto& lineOut : QByteArray::fromStdString(run.output).split('\n')) {
        if (!lineOut.isEmpty()) {
            EXPECT_EQ(lineOut.count('\t'), 12);
        }
    }
}

TEST(TemplateRecords, theSeparatorOfTheLoadSplitsTheLines)
{
    struct Case {
        std::string_view separator;
        std::string_view line;
        std::string_view first;
        std::string_view second;
    };
    // Separators may be longer than one character. With ";;" a single ";" stays inside a field.
    // With ";" the empty text between ";;" is column 2. ", " splits only where a blank follows the
    // comma.
    for (const Case& c : {Case{"\t", "a\tb;c", "a", "b;c"}, Case{";;", "a;;b;c", "a", "b;c"},
                          Case{";", "a;;b", "a", ""}, Case{", ", "a, b,c", "a", "b,c"}}) {
        SourceLines lines;
        lines.appendLine("Kopf");
        lines.appendLine(c.line);
        EXPECT_EQ(exportTo(lines, c.separator, 2, formWith({{0, "1"}, {1, "2"}})).output,
                  record("Giro", {c.first, c.second}))
            << c.line;
    }
}

TEST(TemplateRecords, fieldCountsOtherThanTheColumnCountNeitherLeakNorOverflow)
{
    // A column beyond a short line's end is empty, never the value of an earlier line; a
    // line with more fields than the column count keeps them all.
    const SourceLines lines = linesOf({"Kopf", "a;b;c", "d", "", "e;f;g;h;i;j", "k;l"});
    // The short line "d" gives empty fields for columns 2 and 3, not values from "a;b;c". The
    // empty line gives no record. "e;f;g;h;i;j" uses its first three columns. "k;l" has no column
    // 3.
    const ExportRun run = exportTo(lines, ";", 3, formWith({{0, "1"}, {1, "3"}, {2, "2"}}));
    EXPECT_EQ(run.output, record("Giro", {"a", "c", "b"}) + record("Giro", {"d", "", ""})
                              + record("Giro", {"e", "g", "f"}) + record("Giro", {"k", "", "l"}));
}

// ---- Output through the buffer -------------------------------------------------------------

TEST(TemplateRecords, manyRecordsAndARecordLargerThanTheBufferArriveWhole)
{
    SourceLines lines;
    lines.appendLine("Kopf");
    std::string expected;
    // 40000 lines make a large output, so any record lost or doubled at a write boundary shows up
    // in the size or content check.
    for (int i = 0; i < 40000; ++i) {
        const std::string name = "Vorlage " + std::to_string(i);
        const std::string amount = std::to_string(i * 7) + ",50";
        lines.appendLine(name + ";" + amount + ";DE0012345678");
        expected += record("Giro", {name, "", "", "", "", amount});
    }
    // The oversized field is 3 MiB plus 17 bytes, with tabs at offset 5 and at 2 MiB. The expected
    // field has blanks there, and one more record follows to catch anything lost after it.
    std::string huge(3 * 1024 * 1024 + 17, 'z');
    huge[5] = huge[2 * 1024 * 1024] = '\t';
    lines.appendLine("Riesig;" + huge);
    std::replace(huge.begin(), huge.end(), '\t', ' ');
    expected += record("Giro", {"Riesig", "", "", "", "", huge});
    lines.appendLine("Danach;1");
    expected += record("Giro", {"Danach", "", "", "", "", "1"});

    const ExportRun run = exportTo(lines, ";", 3, formWith({{0, "1"}, {5, "2"}}));
    EXPECT_TRUE(run.written);
    // The size is compared first, and EXPECT_TRUE is used on ==. A mismatch then prints two sizes
    // instead of megabytes of text.
    EXPECT_EQ(run.output.size(), expected.size());
    EXPECT_TRUE(run.output == expected);
}

TEST(TemplateRecords, aDeviceThatRefusesWritesIsReported)
{
    const PreparedExport prepared = prepareExport(formWith({{0, "1"}}), exampleLines, ";", 2);
    // A buffer opened read-only refuses every write, so the writer must return false. The count
    // pointer is left out here.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(writeTemplateRecords(prepared.plan, exampleLines, readOnly));
}

// ---- The templates file ----------------------------------------------------------------------

class TemplatesFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt's test mode points standard locations at test folders, so no real user settings are
        // touched. The fixture's QTemporaryDir is removed with its contents afterwards.
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
    }

    QByteArray readAll(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A short write fails the setup here, so the test never runs on a half-written file.
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    PreparedExport example()
    {
        return prepareExport(formWith({{0, "1"}, {1, "2"}}), exampleLines, ";", 2);
    }

    QTemporaryDir dir;
};

TEST_F(TemplatesFile, replacesAnExistingFileWithTheRecordsInUtf8AndLf)
{
    const QString path = dir.filePath(QStringLiteral("Vorlagen.txt"));
    // The old content with CRLF endings must be replaced, not appended to. count starts at 99 so
    // the test shows it is overwritten.
    writeFile(path, "alter Inhalt\r\nnoch mehr\r\n");
    std::size_t count = 99;
    EXPECT_EQ(saveTemplatesFile(example().plan, exampleLines, path, &count), QString());
    EXPECT_EQ(readAll(path).toStdString(),
              record("Giro", {"V1", "Meier"}) + record("Giro", {"V2", "Schulz"}));
    EXPECT_EQ(count, 2U);
    // Only the target file remains in the folder, with no leftover side file from the save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Vorlagen.txt")});
}

TEST_F(TemplatesFile, isCreatedEmptyWhenNoLineGivesARecord)
{
    const QString path = dir.filePath(QStringLiteral("leer.txt"));
    // Only the heading, so the file is created but holds zero records.
    const SourceLines heading = linesOf({"Vorlage;Kunde"});
    std::size_t count = 99;
    EXPECT_EQ(saveTemplatesFile(example().plan, heading, path, &count), QString());
    EXPECT_EQ(count, 0U);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(readAll(path), QByteArray());
}

TEST_F(TemplatesFile, aPlaceThatCannotBeCreatedGivesAMessageWithThePath)
{
    // A folder below a regular file cannot exist, also not for the superuser.
    const QString blocker = dir.filePath(QStringLiteral("keinOrdner"));
    // A regular file named like a folder blocks the path beneath it. The message must start with a
    // fixed line, then the path and a newline, and give the reason. The blocking file stays
    // unchanged.
    writeFile(blocker, "x");
    const QString path = blocker + QStringLiteral("/Vorlagen.txt");
    const QString message = saveTemplatesFile(example().plan, exampleLines, path);
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("Die Vorlagendatei konnte nicht gespeichert werden:\n")
                           + path + QLatin1Char('\n')))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Ein Teil des Pfades ist kein Ordner.")))
        << message.toStdString();
    EXPECT_EQ(readAll(blocker), QByteArray("x"));
}

TEST_F(TemplatesFile, aFailedWriteLeavesTheExistingFileAsItWas)
{
    const QString path = dir.filePath(QStringLiteral("Vorlagen.txt"));
    const QByteArray before = "bisherige Vorlagen\n";
    writeFile(path, before);

    SourceLines lines;
    lines.appendLine("Kopf");
    // 100000 records make the file far larger than the 64 KiB limit set below.
    for (int i = 0; i < 100000; ++i)
        lines.appendLine("Vorlage " + std::to_string(i) + ";Kunde;DE00");
    const PreparedExport prepared = prepareExport(formWith({{0, "1"}, {1, "2"}}), lines, ";", 3);

    // A file-size limit makes the disk look full, also for the superuser.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString message = saveTemplatesFile(prepared.plan, lines, path);
    // Both the limit and the handler are restored right after the call, before any ASSERT could
    // leave the test early with the small limit still in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Die Datei würde größer, als hier erlaubt ist.")))
        << message.toStdString();
    // The earlier file is unchanged, byte for byte, and no partial file is left beside it in the
    // folder.
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Vorlagen.txt")});
}

TEST(TemplateRecords, convertedAmountsAreWrittenOnlyWhenAskedFor)
{
    // Short and long amounts, so the converted text is copied however long it is.
    const SourceLines lines = linesOf({"Vorlage;Betrag", "V1;1.234,56 €", "V2;12,50-",
                                       "V3;keine Zahl", "V4;1.234.567.890,1 EUR"});
    ConversionSettings form = formWith({{0, "1"}, {5, "2"}});
    EXPECT_EQ(exportTo(lines, ";", 2, form).output,
              record("Giro", {"V1", "", "", "", "", "1.234,56 €"})
                  + record("Giro", {"V2", "", "", "", "", "12,50-"})
                  + record("Giro", {"V3", "", "", "", "", "keine Zahl"})
                  + record("Giro", {"V4", "", "", "", "", "1.234.567.890,1 EUR"}));
    form.convertAmounts = true;
    EXPECT_EQ(exportTo(lines, ";", 2, form).output,
              record("Giro", {"V1", "", "", "", "", "1234.56"})
                  + record("Giro", {"V2", "", "", "", "", "-12.50"})
                  + record("Giro", {"V3", "", "", "", "", "keine Zahl"})
                  + record("Giro", {"V4", "", "", "", "", "1234567890.10"}));
}

} // namespace
} // namespace zaldora
