// Looking at lines as they will be written: the texts the writer writes, their findings, and
// the counts of a check, whether the lines come at once or in chunks.
#include "record_checks/RecordFindings.h"

#include "template_export/TemplateExport.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <string>
#include <vector>

namespace zaldora::checks {
namespace {

using P = Problem;

// Vorlage 1, Klient 2, IBAN 3, Betrag 4; heading on line 2 (row 1); "Saldo" ignored.
ExportPlan paymentsPlan(bool convertAmounts)
{
    ExportPlan plan;
    plan.columns[indexOf(Field::TemplateName)] = 1;
    plan.columns[indexOf(Field::ClientName)] = 2;
    plan.columns[indexOf(Field::Iban)] = 3;
    plan.columns[indexOf(Field::Amount)] = 4;
    plan.startRow = 1;
    plan.separator = ";";
    plan.ignoreText = "Saldo";
    plan.accountName = "Giro";
    plan.convertAmounts = convertAmounts;
    return plan;
}

SourceLines linesOf(const std::vector<std::string>& texts)
{
    SourceLines lines;
    for (const std::string& text : texts)
        lines.appendLine(text);
    return lines;
}

const std::vector<std::string> paymentLines = {
    "Export vom 01.12.",                                // 0 before the heading
    "Vorlage;Name;IBAN;Betrag",                         // 1 heading
    "V1;Meier;DE89370400440532013000;12.50",            // 2 clean
    "V2;Schulz;DE88370400440532013000;-3.00",           // 3 wrong check digits, negative
    "V3;Kr\tause;DE89 3704 0044 0532 0130 00;1.234,56", // 4 tab in the name, German amount
    "Saldo;;;99.00",                                    // 5 ignored
    ";;;",                                              // 6 empty
    "V4;Schmidt;DE89370400440532013000;-1.00",          // 7 negative only
};

struct Look {
    std::size_t row;
    LineRole role;
    std::vector<Finding> findings;
};

// Every line looked at on its own.
std::vector<Look> lookedAtOneByOne(const ExportPlan& plan, const SourceLines& lines)
{
    RecordFindings findings(plan);
    std::vector<Look> looks;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const LineRole role = findings.look(row, lines[row]);
        looks.push_back({row, role, {findings.findings().begin(), findings.findings().end()}});
    }
    return looks;
}

TEST(RecordFindings, rolesAndFindingsOfEachLine)
{
    const std::vector<Look> looks = lookedAtOneByOne(paymentsPlan(false), linesOf(paymentLines));
    const std::vector<std::pair<LineRole, std::vector<Finding>>> expected = {
        {LineRole::BeforeHeading, {}},
        {LineRole::Heading, {}},
        {LineRole::Record, {}},
        {LineRole::Record, {{Field::Iban, P::IbanChecksum}, {Field::Amount, P::AmountNegative}}},
        {LineRole::Record, {{Field::Amount, P::AmountComma}}},
        {LineRole::Ignored, {}},
        {LineRole::Empty, {}},
        {LineRole::Record, {{Field::Amount, P::AmountNegative}}},
    };
    ASSERT_EQ(looks.size(), expected.size());
    for (std::size_t row = 0; row < looks.size(); ++row) {
        EXPECT_EQ(looks[row].role, expected[row].first) << "row " << row;
        EXPECT_EQ(looks[row].findings, expected[row].second) << "row " << row;
    }
}

// The converted amount is what is written, so it is what is checked.
TEST(RecordFindings, checksTheAmountAsWrittenWhenAmountsAreConverted)
{
    RecordFindings findings(paymentsPlan(true));
    const SourceLines lines = linesOf(paymentLines);
    ASSERT_EQ(findings.look(4, lines[4]), LineRole::Record);
    EXPECT_EQ(findings.values()[indexOf(Field::Amount)], "1234.56");
    EXPECT_TRUE(findings.findings().empty());
}

// Each record's values, joined as the writer joins them, are the writer's line for it.
TEST(RecordFindings, valuesAreTheTextsTheWriterWrites)
{
    for (const bool convert : {false, true}) {
        const ExportPlan plan = paymentsPlan(convert);
        const SourceLines lines = linesOf(paymentLines);
        QBuffer written;
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writeTemplateRecords(plan, lines, written));

        std::string looked;
        RecordFindings findings(plan);
        for (std::size_t row = 0; row < lines.size(); ++row) {
            if (findings.look(row, lines[row]) != LineRole::Record)
                continue;
            looked += plan.accountName;
            for (const std::string_view value : findings.values())
                looked.append("\t").append(value);
            looked += '\n';
        }
        EXPECT_EQ(looked, written.data().toStdString()) << "convert amounts: " << convert;
        EXPECT_NE(looked.find("Kr ause"), std::string::npos);
    }
}

// Chunks of any size give the counts and the rows of the lines taken at once.
TEST(RecordFindings, walkingInChunksCountsAndReportsAsAWholeWalk)
{
    const ExportPlan plan = paymentsPlan(false);
    const SourceLines all = linesOf(paymentLines);
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, paymentLines.size()}) {
        RecordFindings findings(plan);
        std::vector<std::size_t> rows;
        for (std::size_t first = 0; first < paymentLines.size(); first += chunk) {
            const std::size_t last = std::min(first + chunk, paymentLines.size());
            const SourceLines part =
                linesOf({paymentLines.begin() + first, paymentLines.begin() + last});
            findings.walk(part, [&](std::size_t row) {
                EXPECT_FALSE(findings.findings().empty());
                EXPECT_EQ(findings.values()[indexOf(Field::TemplateName)], all[row].substr(0, 2));
                rows.push_back(row);
            });
        }
        EXPECT_EQ(rows, (std::vector<std::size_t>{3, 4, 7})) << "chunk " << chunk;
        const RecordTally& tally = findings.tally();
        EXPECT_EQ(tally.records, (CheckSummary{4, 2, 1})) << "chunk " << chunk;
        EXPECT_EQ(tally.skippedLines, 2U) << "chunk " << chunk;
    }
}

TEST(RecordFindings, theSummarySentenceNamesEachCount)
{
    RecordTally tally;
    tally.records = {12, 3, 4};
    tally.skippedLines = 5;
    EXPECT_EQ(summarySentence(tally).toStdString(),
              "12 Vorlagen, davon 3 mit Fehlern, 4 mit Hinweisen; 5 Zeilen übersprungen");
}

TEST(RecordFindings, theSummarySentenceSpeaksOfOneInTheSingular)
{
    RecordTally tally;
    tally.records = {1, 1, 0};
    tally.skippedLines = 1;
    EXPECT_EQ(summarySentence(tally).toStdString(),
              "1 Vorlage, davon 1 mit Fehlern, 0 mit Hinweisen; 1 Zeile übersprungen");
    tally.records = {0, 0, 0};
    tally.skippedLines = 0;
    EXPECT_EQ(summarySentence(tally).toStdString(),
              "0 Vorlagen, davon 0 mit Fehlern, 0 mit Hinweisen; 0 Zeilen übersprungen");
}

// Vorlage 1, Klient 2, IBAN 3, Betrag 4, Betreff 5, End2End-ID 6, Mandats-Referenz 7,
// Creditor-ID 8; the heading is line 1.
ExportPlan repeatsPlan()
{
    ExportPlan plan = paymentsPlan(false);
    plan.columns[indexOf(Field::Purpose)] = 5;
    plan.columns[indexOf(Field::EndToEndId)] = 6;
    plan.columns[indexOf(Field::MandateReference)] = 7;
    plan.columns[indexOf(Field::CreditorId)] = 8;
    plan.startRow = 0;
    plan.ignoreText.clear();
    return plan;
}

const std::vector<std::string> repeatedLines = {
    "Vorlage;Name;IBAN;Betrag;Betreff;E2E;Mandat;Glaeubiger",       // 1
    "A;Meier;DE89370400440532013000;12.50;Miete;;;",                // 2
    "B;Meier;DE89 3704 0044 0532 0130 00;12.50;Miete;;;",           // 3 as line 2
    "C;Meier;DE89370400440532013000;12.50;Miete Mai;;;",            // 4 other subject
    "D;Meier;DE89370400440532013000;12.51;Miete;;;",                // 5 other amount
    "E;Schulz;DE89370400440532013000;9.00;Beitrag;E-1;;",           // 6
    "F;Schulz;DE89370400440532013000;8.00;Beitrag;E-1;;",           // 7 End2End-ID of 6
    "G;Roth;DE89370400440532013000;7.00;x;;M-1;DE98ZZZ09999999999", // 8
    "H;Roth;DE89370400440532013000;6.00;y;;M-1;DE98ZZZ09999999999", // 9 mandate of 8
    "I;Roth;DE89370400440532013000;5.00;z;;M-1;DE87ZZZ09999999998", // 10 other creditor
    "J;Meier;de89370400440532013000;12.50;Miete;;;",                // 11 as line 2
};

// The repeats found, as (line, finding) with lines counted from 1.
std::vector<std::pair<std::size_t, Finding>>
repeatsOf(RecordFindings& findings, const SourceLines& lines, const std::vector<std::size_t>& rows)
{
    std::vector<std::pair<std::size_t, Finding>> found;
    for (const std::size_t row : rows) {
        findings.look(lines, row);
        for (const Finding& finding : findings.findings()) {
            if (finding.sameAsLine != 0)
                found.emplace_back(row + 1, finding);
        }
    }
    return found;
}

TEST(RecordFindings, aRepeatedTemplateIsAHintNamingTheLineOfTheFirst)
{
    const SourceLines lines = linesOf(repeatedLines);
    const std::vector<std::pair<std::size_t, Finding>> expected = {
        {3, {Field::Iban, P::RepeatedPayment, 2}},
        {7, {Field::EndToEndId, P::RepeatedEndToEndId, 6}},
        {9, {Field::MandateReference, P::RepeatedMandate, 8}},
        {11, {Field::Iban, P::RepeatedPayment, 2}},
    };
    std::vector<std::size_t> inOrder(lines.size());
    for (std::size_t row = 0; row < lines.size(); ++row)
        inOrder[row] = row;
    RecordFindings walked(repeatsPlan());
    EXPECT_EQ(repeatsOf(walked, lines, inOrder), expected);

    // Rows asked out of order, as a view asks for them, find the same: the lines above a
    // row are looked at first.
    RecordFindings jumping(repeatsPlan());
    EXPECT_EQ(repeatsOf(jumping, lines, {8, 10, 2, 6, 0, 1}),
              (std::vector<std::pair<std::size_t, Finding>>{expected[2], expected[3], expected[0],
                                                            expected[1]}));
    // A looker that shares the index knows what the first found.
    RecordFindings sharing(repeatsPlan(), walked.repeats());
    EXPECT_EQ(sharing.look(2, lines[2]), LineRole::Record);
    EXPECT_EQ(sharing.findings().back(), expected[0].second);
    EXPECT_EQ(severityOf(P::RepeatedPayment), Severity::Hint);

    // A template is never dropped for repeating another.
    RecordFindings counted(repeatsPlan());
    counted.walk(lines, {});
    EXPECT_EQ(counted.tally().records.records, lines.size() - 1);

    // After a later heading the templates before it are forgotten.
    walked.restartAfter(1, 8);
    walked.look(2, lines[2]);
    EXPECT_TRUE(walked.findings().empty());
}

// A value of megabytes costs the checks no more than one of a megabyte: it is too long, its
// characters are checked in its first megabyte, and its repeat key takes its length and both
// ends, so that two values that differ at the end are still told apart.
TEST(RecordFindings, aValueOfMegabytesIsTooLongAndStillToldFromAnother)
{
    const std::string big((std::size_t{2} << 20U) + 3, 'x');
    std::string otherEnd = big;
    otherEnd.back() = 'y';
    std::string withEscape = big;
    withEscape[10] = '\x1B';
    const std::string longIban(std::size_t{2} << 20U, '8');
    const SourceLines lines = linesOf({
        "Vorlage;Name;IBAN;Betrag;Betreff;E2E;Mandat;Glaeubiger",
        "A;Meier;DE89370400440532013000;1.00;" + big + ";;;",
        "B;Meier;DE89370400440532013000;1.00;" + big + ";;;",
        "C;Meier;DE89370400440532013000;1.00;" + otherEnd + ";;;",
        "D;Meier;DE89370400440532013000;2.00;" + withEscape + ";;;",
        "E;Meier;DE" + longIban + ";3.00;x;;;",
    });
    const std::vector<std::vector<Finding>> expected = {
        {{Field::Purpose, P::SubjectTooLong}},
        {{Field::Iban, P::RepeatedPayment, 2}, {Field::Purpose, P::SubjectTooLong}},
        {{Field::Purpose, P::SubjectTooLong}},
        {{Field::Purpose, P::SubjectTooLong}, {Field::Purpose, P::ControlCharacters}},
        {{Field::Iban, P::IbanLength}},
    };
    RecordFindings findings(repeatsPlan());
    for (std::size_t row = 1; row < lines.size(); ++row) {
        ASSERT_EQ(findings.look(lines, row), LineRole::Record) << row;
        const std::vector<Finding> found(findings.findings().begin(), findings.findings().end());
        EXPECT_EQ(found, expected[row - 1]) << "line " << row + 1;
    }
}

TEST(RecordFindings, aLineWithFewerFieldsThanTheHeadingIsAHintAtTheLastColumnsField)
{
    ExportPlan plan = paymentsPlan(false);
    plan.columns[indexOf(Field::Purpose)] = 5;
    plan.startRow = 0;
    plan.ignoreText.clear();
    plan.headingFields = 6;
    const SourceLines lines = linesOf({
        "Vorlage;Name;IBAN;Betrag;Betreff;Waehrung",
        "V1;Meier;DE89370400440532013000;12.50;Miete;EUR",
        "V2;Roth;DE89370400440532013000;Miete;EUR", // the amount is missing: all moved left
        "V3;Roth;DE89370400440532013000;3.00;Miete;EUR;",
    });
    RecordFindings findings(plan);
    ASSERT_EQ(findings.look(1, lines[1]), LineRole::Record);
    EXPECT_TRUE(findings.findings().empty());
    findings.look(2, lines[2]);
    EXPECT_EQ(std::vector<Finding>(findings.findings().begin(), findings.findings().end()),
              (std::vector<Finding>{{Field::Purpose, P::FewerFieldsThanHeading},
                                    {Field::Amount, P::AmountForm}}));
    findings.look(3, lines[3]);
    EXPECT_TRUE(findings.findings().empty());

    // Without a heading line to go by, nothing is compared.
    plan.headingFields = 0;
    RecordFindings headless(plan);
    headless.look(2, lines[2]);
    EXPECT_EQ(headless.findings().size(), 1U);
}

TEST(FieldNames, areTheSettingsKeysWithoutTheColon)
{
    const std::pair<Field, std::string_view> names[] = {
        {Field::TemplateName, "Vorlagenname"},
        {Field::ClientName, "Klientenname"},
        {Field::Iban, "IBAN"},
        {Field::Bic, "BIC"},
        {Field::Purpose, "Betreff"},
        {Field::Amount, "Betrag"},
        {Field::Type, "Typ"},
        {Field::EndToEndId, "End2End-ID"},
        {Field::MandateReference, "Mandats-Referenz"},
        {Field::MandateDate, "Mandats-Datum"},
        {Field::SequenceType, "Lastschriftfolge"},
        {Field::CreditorId, "Creditor-ID"},
    };
    for (const auto& [field, name] : names)
        EXPECT_EQ(fieldName(field), name);
}

} // namespace
} // namespace zaldora::checks
