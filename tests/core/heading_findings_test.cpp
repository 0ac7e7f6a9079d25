// The search for the heading line and what it tells the user: the line found and why, a
// Datenanfang in no line (an error), in several lines, and data before the heading (hints);
// and the checks of a whole source as the window's save and the converter see them.
#include "record_checks/CheckOutcome.h"
#include "record_checks/HeadingFindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zaldora::checks {
namespace {

// Builds a SourceLines by appending each text in order, so row i holds texts[i]; the cases below
// share `export_` and `dataFirst` through it.
SourceLines linesOf(const std::vector<std::string>& texts)
{
    SourceLines lines;
    for (const std::string& text : texts)
        lines.appendLine(text);
    return lines;
}

// A bank export: a preamble with the balance, the heading on line 4, three payments.
const std::vector<std::string> export_ = {
    "Kontoauszug Girokonto",
    "Saldo;150,00;EUR",
    "",
    "Name;IBAN;Betrag;Zweck",
    "Meier;DE89370400440532013000;12.50;Miete",
    "Schulz;DE89370400440532013000;7.00;IBAN-Wechsel",
    "Roth;DE89370400440532013000;3.00;Beitrag",
};

// One row of the heading table. `startRow` is zero-based, while the expected texts count lines
// from 1. `findings` lists the expected severities and texts in order, and an empty vector expects
// none. With `noHeading` set, `startRow` names the row where the first template begins.
struct HeadingCase {
    const char* what;
    std::vector<std::string> lines;
    std::string marker;
    std::size_t startRow;
    QString explanation;
    std::vector<std::pair<Severity, QString>> findings;
    bool noHeading = false; // "Datei hat keine Überschriftszeile"
};

TEST(HeadingFindings, nameTheHeadingLineWhyAndWhatLooksWrong)
{
    // Two payment lines, then `export_` from its heading on. "Name;" therefore sits at row 2
    // (Zeile 3), with two data-like lines before it.
    std::vector<std::string> dataFirst = {"Meier;DE89370400440532013000;12.50;Miete",
                                          "Roth;DE89370400440532013000;3.00;Beitrag"};
    dataFirst.insert(dataFirst.end(), export_.begin() + 3, export_.end());
    // In the "IBAN" case the marker occurs in row 3, the heading, and in row 5, Schulz's purpose
    // "IBAN-Wechsel". The later row 5 (Zeile 6) is taken, so Meier's row 4 (Zeile 5) becomes a
    // data-like line before the heading, which the second hint names. In the "IBNA" cases row 0 is
    // still used, but an Error says so.
    const HeadingCase cases[] = {
        {"no Datenanfang: line 1", export_, "", 0,
         "Überschrift: Zeile 1 (ohne Datenanfang gilt die erste Zeile)", {}},
        {"found once", export_, "Name;", 3,
         "Überschrift: Zeile 4, die Zeile mit „Name;“ (Datenanfang)", {}},
        {"found nowhere: an error, not a silent line 1", export_, "IBNA", 0,
         "Datenanfang „IBNA“ steht in keiner Zeile; als Überschrift gilt Zeile 1",
         {{Severity::Error, "Datenanfang „IBNA“ steht in keiner Zeile der Datei; als "
                            "Überschrift gilt Zeile 1. Bitte den Text unter Datenanfang "
                            "prüfen."}}},
        {"also in a data line: the last one wins, and the lines before it are dropped",
         export_, "IBAN", 5,
         "Überschrift: Zeile 6, die letzte von 2 Zeilen mit „IBAN“ (Datenanfang)",
         {{Severity::Hint, "„IBAN“ (Datenanfang) steht in 2 Zeilen (4, 6); "
                           "Überschrift ist die letzte, die Zeilen davor ergeben keine "
                           "Vorlage."},
          {Severity::Hint, "1 Zeile vor der Überschrift sieht wie Daten aus (Zeile 5) und "
                           "ergibt keine Vorlage."}}},
        {"data before the heading", dataFirst, "Name;", 2,
         "Überschrift: Zeile 3, die Zeile mit „Name;“ (Datenanfang)",
         {{Severity::Hint, "2 Zeilen vor der Überschrift sehen wie Daten aus (Zeile 1, 2) und "
                           "ergeben keine Vorlage."}}},
        {"no heading line: line 1 is the first template", export_, "", 0,
         "Keine Überschriftszeile: die Vorlagen beginnen in Zeile 1", {}, true},
        {"no heading line, Datenanfang finds the first template", dataFirst, "Name;", 2,
         "Keine Überschriftszeile: die Vorlagen beginnen in Zeile 3, der Zeile mit „Name;“ "
         "(Datenanfang)",
         {{Severity::Hint, "2 Zeilen vor der ersten Vorlage sehen wie Daten aus (Zeile 1, 2) und "
                           "ergeben keine Vorlage."}},
         true},
        {"no heading line, Datenanfang found nowhere", export_, "IBNA", 0,
         "Datenanfang „IBNA“ steht in keiner Zeile; die Vorlagen beginnen in Zeile 1",
         {{Severity::Error, "Datenanfang „IBNA“ steht in keiner Zeile der Datei; die Vorlagen "
                            "beginnen in Zeile 1. Bitte den Text unter Datenanfang prüfen."}},
         true},
    };
    for (const HeadingCase& c : cases) {
        // Labels every failure below with the case's `what` text, since all cases run in one test.
        SCOPED_TRACE(c.what);
        // The separator ";" splits the fields. The marker goes to `findHeading` as std::string and
        // to the texts as the QString the user typed.
        const HeadingReport report = findHeading(linesOf(c.lines), c.marker, ";", c.noHeading);
        const QString typed = QString::fromStdString(c.marker);
        EXPECT_EQ(report.startRow, c.startRow);
        EXPECT_EQ(headingExplanation(report, typed), c.explanation);
        std::vector<std::pair<Severity, QString>> found;
        // Collects the findings into (severity, text) pairs, so that one EXPECT_EQ checks their
        // number, order, severity and wording together.
        for (const HeadingFinding& finding : headingFindings(report, typed))
            found.emplace_back(finding.severity, finding.text);
        EXPECT_EQ(found, c.findings);
    }
}

// Feeding rows one at a time to HeadingSearch must give the same report as `findHeading` over all
// lines, including the rows where the marker was seen and the data-like rows.
TEST(HeadingFindings, linesHandedOverOneByOneFindWhatTheWholeLinesFind)
{
    const SourceLines lines = linesOf(export_);
    HeadingSearch search("IBAN", ";");
    for (std::size_t row = 0; row < lines.size(); ++row)
        search.look(lines[row]);
    const HeadingReport whole = findHeading(lines, "IBAN", ";");
    EXPECT_EQ(search.report().startRow, whole.startRow);
    EXPECT_EQ(search.report().markerRows, whole.markerRows);
    EXPECT_EQ(search.report().dataLikeRows, whole.dataLikeRows);
    // With "IBAN" the heading is row 5, "Schulz;DE89…;7.00;IBAN-Wechsel", which splits on ";" into
    // 4 fields.
    EXPECT_EQ(search.report().headingFields, 4U);
}

// Vorlage 1, Klient 1, IBAN 2, Betrag 3, Betreff 4.
ConversionSettings exportSettings(const QString& marker)
{
    ConversionSettings settings;
    settings.column(Field::TemplateName) = QStringLiteral("1");
    settings.column(Field::ClientName) = QStringLiteral("1");
    settings.column(Field::Iban) = QStringLiteral("2");
    settings.column(Field::Amount) = QStringLiteral("3");
    settings.column(Field::Purpose) = QStringLiteral("4");
    // An empty QString here means no Datenanfang at all; the other markers test a single match, a
    // later match and no match.
    settings.startMarker = marker;
    settings.account = QStringLiteral("Giro");
    return settings;
}

// What the converter finds while it reads a source once is what the window finds in the
// lines it keeps, also when a later line turns out to be the heading.
TEST(CheckOutcome, aSourceCheckedLineByLineGivesTheOutcomeOfTheWholeLines)
{
    // Two faulty payments are appended, amount 0.00 and the comma amount -62,3, so both sides have
    // errors to compare.
    std::vector<std::string> texts = export_;
    texts.emplace_back("Meier;DE89370400440532013000;0.00;Miete");
    texts.emplace_back("Meier;DE89370400440532013000;-62,3;Miete");
    const SourceLines lines = linesOf(texts);
    // The four markers cover no Datenanfang, one match (row 3), a last match that appears only
    // later (row 5), and no match.
    for (const QString& marker : {QString(), QStringLiteral("Name;"), QStringLiteral("IBAN"),
                                 QStringLiteral("IBNA")}) {
        SCOPED_TRACE(marker.toStdString());
        const ConversionSettings settings = exportSettings(marker);
        // A marker found nowhere still gives an empty `prepared.error`: it yields a heading
        // finding, not a refusal to prepare.
        const PreparedExport prepared = prepareExport(settings, lines, ";", 4);
        ASSERT_TRUE(prepared.error.isEmpty());
        const CheckOutcome whole =
            checkLines(prepared.plan, lines, prepared.heading, settings.startMarker);

        // The streamed check is built from the settings and separator alone and sees each line
        // only once. `finish()` must then match what `checkLines` finds over the kept lines with
        // the prepared plan.
        StreamedChecks streamed(settings, ";");
        for (std::size_t row = 0; row < lines.size(); ++row)
            streamed.take(lines[row]);
        const CheckOutcome byLine = streamed.finish();
        EXPECT_EQ(byLine.tally, whole.tally);
        ASSERT_EQ(byLine.firstErrors.size(), whole.firstErrors.size());
        // First errors are compared through their German description, row and field included.
        for (std::size_t i = 0; i < whole.firstErrors.size(); ++i)
            EXPECT_EQ(describeError(byLine.firstErrors[i]), describeError(whole.firstErrors[i]));
        EXPECT_EQ(byLine.headingLine, whole.headingLine);
        EXPECT_EQ(byLine.hasErrors(), whole.hasErrors());
    }
}

TEST(CheckOutcome, theQuestionAndTheSummaryNameTheCountAndTheFirstErrors)
{
    std::vector<std::string> texts = export_;
    texts.emplace_back("Meier;DE89370400440532013000;0.00;Miete");
    texts.emplace_back("Meier;DE89370400440532013000;-62,3;Miete");
    texts.emplace_back("Roth;DE88370400440532013000;1.00;Miete");
    texts.emplace_back("Roth;DE89370400440532013000;2.00;Miete");
    const SourceLines lines = linesOf(texts);
    const ConversionSettings settings = exportSettings(QStringLiteral("Name;"));
    const PreparedExport prepared = prepareExport(settings, lines, ";", 4);
    const CheckOutcome outcome =
        checkLines(prepared.plan, lines, prepared.heading, settings.startMarker);
    // With the heading at row 3, rows 4 to 10 give 7 templates. Three of them have errors: 0.00 at
    // row 7, -62,3 at row 8 and the check digit of DE88… at row 9, which the messages call Zeilen
    // 8, 9 and 10.
    EXPECT_EQ(outcome.tally.records, (CheckSummary{7, 3, 0}));

    // The question gives the count and cites only the first of the first errors as an example.
    EXPECT_EQ(saveQuestion(outcome),
              "3 von 7 Vorlagen haben Fehler (z. B. Zeile 8, Betrag „0.00“: Betrag ist 0; eine "
              "Zahlung braucht mindestens 0.01).");
    // The summary puts each first error on its own indented line after the count and ends with the
    // pointer to --pruefen.
    EXPECT_EQ(errorSummary(outcome),
              "3 von 7 Vorlagen haben Fehler:\n"
              "  Zeile 8, Betrag „0.00“: Betrag ist 0; eine Zahlung braucht mindestens 0.01\n"
              "  Zeile 9, Betrag „-62,3“: Betrag mit Komma; erwartet wird die Form 1234.56 mit "
              "Punkt und ohne Tausendertrennzeichen\n"
              "  Zeile 10, IBAN „DE88370400440532013000“: Prüfziffer der IBAN stimmt nicht\n"
              "--pruefen zeigt alle.");

    // One error, and a Datenanfang in no line, which comes first.
    CheckOutcome one = outcome;
    // The tally is set by hand: 1 of 12 switches the sentence to the singular "hat".
    one.tally.records = {12, 1, 0};
    one.firstErrors.resize(1);
    // An Error finding about the heading is placed before the count sentence, separated by a blank
    // line, and on its own makes the outcome count as having errors.
    one.heading = {{Severity::Error, QStringLiteral("Datenanfang „X“ steht in keiner Zeile.")}};
    EXPECT_EQ(saveQuestion(one), "Datenanfang „X“ steht in keiner Zeile.\n\n"
                                 "1 von 12 Vorlagen hat Fehler (z. B. Zeile 8, Betrag „0.00“: "
                                 "Betrag ist 0; eine Zahlung braucht mindestens 0.01).");
    EXPECT_TRUE(one.hasErrors());

    // Without errors there is nothing to ask and nothing to sum up.
    CheckOutcome clean;
    // Zero records with errors give `hasErrors()` false, and both the summary and the count
    // sentence come back empty.
    clean.tally.records = {12, 0, 4};
    EXPECT_FALSE(clean.hasErrors());
    EXPECT_EQ(errorSummary(clean), QString());
    EXPECT_EQ(errorCountSentence(clean.tally.records), QString());
}

} // namespace
} // namespace zaldora::checks
