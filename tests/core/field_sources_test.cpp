// Mapping fields that name several columns ("8+9") or a fixed value ("=RCUR"): how the typed
// text is read, what the records then hold, and how the column checks treat them.
#include "conversion/ConversionSettings.h"
#include "conversion/FieldSource.h"
#include "record_checks/RecordFindings.h"
#include "template_export/TemplateExport.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <initializer_list>
#include <string>

namespace zaldora {
namespace {

TEST(FieldSources, theTypedTextNamesColumnsOrAFixedValue)
{
    struct Case {
        const char* typed;
        std::vector<std::int64_t> columns;
        std::optional<std::string> fixed;
    };
    // The number at the start is read and the rest ignored: " 3.7" gives 3 and "8+x" gives 8. A
    // text after "=" is kept whole, so "=1+2" is a fixed value and is not split. A lone "=" gives
    // neither columns nor a fixed value.
    const Case cases[] = {
        // Plain numbers read as they always did.
        {"", {0}, {}},
        {"9", {9}, {}},
        {" 3.7", {3}, {}},
        {"+5", {5}, {}},
        {"-2", {-2}, {}},
        {"x", {0}, {}},
        {"8+x", {8}, {}},
        {"8+", {8}, {}},
        // Several columns.
        {"8+9", {8, 9}, {}},
        {" 4 + 5 +6 ", {4, 5, 6}, {}},
        {"8+9+8", {8, 9, 8}, {}},
        // Fixed values, as typed after the "=".
        {"=RCUR", {}, "RCUR"},
        {" =sepadebit", {}, "sepadebit"},
        {"=DE98ZZZ09999999999", {}, "DE98ZZZ09999999999"},
        {"=Mitgliedsbeitrag 2025", {}, "Mitgliedsbeitrag 2025"},
        {"=1+2", {}, "1+2"},
        {"=Gebühr", {}, "Gebühr"},
        {"=", {}, {}},
    };
    for (const Case& c : cases) {
        const FieldSource source = parseFieldSource(QString::fromUtf8(c.typed));
        EXPECT_EQ(source.columns, c.columns) << c.typed;
        EXPECT_EQ(source.fixedValue, c.fixed) << c.typed;
    }
}

TEST(FieldSources, theHeadingMenuAddsAndRemovesColumns)
{
    struct Case {
        const char* typed;
        std::int64_t column;
        const char* added;
        const char* removed;
    };
    // Adding a column that is already there changes nothing, while "" or "0" becomes the column
    // alone. Removing the last column leaves "". A fixed value is replaced when a column is added
    // and kept when one is removed.
    const Case cases[] = {
        {"", 4, "4", ""},           {"0", 4, "4", ""}, {"3", 4, "3+4", "3"},
        {"3+4", 4, "3+4", "3"},     {"4", 4, "4", ""}, {"3+4+5", 4, "3+4+5", "3+5"},
        {"=RCUR", 4, "4", "=RCUR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withColumnAdded(QString::fromUtf8(c.typed), c.column), QString::fromUtf8(c.added))
            << c.typed;
        EXPECT_EQ(withColumnRemoved(QString::fromUtf8(c.typed), c.column),
                  QString::fromUtf8(c.removed))
            << c.typed;
    }
}

SourceLines linesOf(std::initializer_list<std::string_view> texts)
{
    SourceLines lines;
    for (const auto text : texts)
        lines.appendLine(text);
    return lines;
}

// Each pair sets the text typed for its field. The account is always "Giro" and every field not
// named stays empty.
ConversionSettings formWith(std::initializer_list<std::pair<Field, const char*>> fields)
{
    ConversionSettings form;
    for (const auto& [field, typed] : fields)
        form.column(field) = QString::fromUtf8(typed);
    form.account = QStringLiteral("Giro");
    return form;
}

// Prepares with ";" and the given column count, writes the records to memory and returns them. A
// preparing error or a failed write is recorded as a failed expectation.
std::string written(const ConversionSettings& form, const SourceLines& lines, std::int64_t columns)
{
    const PreparedExport prepared = prepareExport(form, lines, ";", columns);
    EXPECT_TRUE(prepared.error.isEmpty()) << prepared.error.toStdString();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeTemplateRecords(prepared.plan, lines, buffer));
    return buffer.data().toStdString();
}

// A club's payment list: first and last name apart, purpose in two lines, debit and credit
// in two columns; type, sequence and creditor ID the same for every member.
const SourceLines clubList = linesOf({
    "Vorname;Nachname;IBAN;VWZ1;VWZ2;Soll;Haben",
    "Anna;Maier;DE02120300000000202051;Beitrag;2025;12,50;",
    "  Jörg ; Schulz ;DE02120300000000202051;Beitrag;;;30,00",
    ";Verein e.V.;DE02120300000000202051;;Spende; ;5,00",
    ";;;;;;",
});

TEST(FieldSources, recordsJoinTextsTakeTheFilledAmountAndRepeatFixedValues)
{
    const ConversionSettings form = formWith({
        {Field::ClientName, "1+2"},
        {Field::Iban, "3"},
        {Field::Purpose, "4+5"},
        {Field::Amount, "6+7"},
        {Field::Type, "=sepadebit"},
        {Field::SequenceType, "=RCUR"},
        {Field::CreditorId, "=DE98ZZZ09999999999"},
    });
    // The fixed values end each record the same way.
    const std::string tail = "\tsepadebit\t\t\t\tRCUR\tDE98ZZZ09999999999\n";
    // Joined texts are trimmed and joined with one blank, so "  Jörg " and " Schulz " give "Jörg
    // Schulz", and an empty first name adds no blank. The amount is the filled one of columns 6
    // and 7, a lone blank counting as empty, so row 3 gets "5,00". The all-empty last line gives
    // no record.
    EXPECT_EQ(written(form, clubList, 7),
              "Giro\t\tAnna Maier\tDE02120300000000202051\t\tBeitrag 2025\t12,50" + tail
                  + "Giro\t\tJörg Schulz\tDE02120300000000202051\t\tBeitrag\t30,00" + tail
                  + "Giro\t\tVerein e.V.\tDE02120300000000202051\t\tSpende\t5,00" + tail);
}

TEST(FieldSources, aPlainNumberKeepsItsFieldByteForByte)
{
    // One column is written as the line holds it, blanks and all: only joined values are
    // trimmed.
    const ConversionSettings form = formWith({{Field::ClientName, "2"}, {Field::Amount, "6"}});
    // Row 2 keeps " Schulz " with its blanks and has no amount in column 6. Row 3 writes the lone
    // blank as its amount.
    EXPECT_EQ(written(form, clubList, 7), "Giro\t\tMaier\t\t\t\t12,50\t\t\t\t\t\t\n"
                                          "Giro\t\t Schulz \t\t\t\t\t\t\t\t\t\t\n"
                                          "Giro\t\tVerein e.V.\t\t\t\t \t\t\t\t\t\t\n");
}

TEST(FieldSources, aFixedValueAloneMakesNoTemplateAndItsTabsBecomeBlanks)
{
    const ConversionSettings form =
        formWith({{Field::Purpose, "=Beitrag\t2025"}, {Field::ClientName, "2"}});
    // Only "x;Maier" gives a record: "Kopf", "x;" and the empty line do not, though the fixed
    // Purpose would fill them. The tab in the fixed value is written as a blank.
    EXPECT_EQ(written(form, linesOf({"Kopf", "x;Maier", "x;", ""}), 2),
              "Giro\t\tMaier\t\t\tBeitrag 2025\t\t\t\t\t\t\t\n");
}

TEST(FieldSources, everyColumnOfAFieldIsChecked)
{
    const SourceLines lines = linesOf({"a;b;c"});
    struct Case {
        const char* typed;
        const char* error;
    };
    // "2+4" fails on column 4 of 3, and "9+1" fails on column 9 even though column 1 exists. "=99"
    // is a fixed value, so no column check applies.
    const Case cases[] = {
        {"2+3", ""},
        {"2+4", "Eintrag in Betrag zu groß, so viele Spalten gibt es nicht"},
        {"9+1", "Eintrag in Betrag zu groß, so viele Spalten gibt es nicht"},
        {"=99", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prepareExport(formWith({{Field::Amount, c.typed}}), lines, ";", 3).error,
                  QString::fromUtf8(c.error))
            << c.typed;
    }
    // Fields are still reported in record order, the first failing one alone.
    EXPECT_EQ(prepareExport(formWith({{Field::Amount, "1+7"}, {Field::Iban, "1+5"}}), lines, ";", 3)
                  .error,
              QStringLiteral("Eintrag in IBAN zu groß, so viele Spalten gibt es nicht"));
}

TEST(FieldSources, theChecksSeeTheJoinedAmountAndTheFixedValues)
{
    const PreparedExport prepared =
        prepareExport(formWith({{Field::TemplateName, "1+2"},
                                {Field::ClientName, "1+2"},
                                {Field::Iban, "3"},
                                {Field::Amount, "6+7"},
                                {Field::Type, "=sepadebit"},
                                {Field::CreditorId, "=DE00ZZZ09999999999"}}),
                      clubList, ";", 7);
    checks::RecordFindings findings(prepared.plan);
    // Row 2 is Jörg's line: Soll is empty and Haben holds 30,00.
    ASSERT_EQ(findings.look(2, clubList[2]), LineRole::Record);
    // The value is the filled one of the two amount columns, not the two joined.
    EXPECT_EQ(findings.values()[indexOf(Field::Amount)], "30,00");
    std::vector<std::pair<Field, checks::Problem>> found;
    for (const checks::Finding& f : findings.findings())
        found.emplace_back(f.field, f.problem);
    // The amount is found with its comma, and the fixed creditor ID fails its checksum.
    const std::vector<std::pair<Field, checks::Problem>> expected = {
        {Field::Amount, checks::Problem::AmountComma},
        {Field::CreditorId, checks::Problem::CreditorIdChecksum},
    };
    // The creditor ID is checked because a fixed value maps it; the mandate fields, which
    // nothing maps, are not asked for.
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace zaldora
