// Proposals of a mapping over small files in the shapes bank exports and payment lists have:
// the counterparty chosen over the own account, debit and credit columns joined, headings in
// four languages, files without a heading, and "could not decide" told apart from a choice.
#include "proposals/MappingProposal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zaldora {
namespace {

// Splits text at each '\n' into SourceLines. A final newline adds no empty last line, because
// start then equals the size and the loop stops. An empty line between two newlines is kept as an
// empty line, which the blank-line sample test relies on. Empty text gives no lines.
SourceLines linesOf(std::string_view text)
{
    SourceLines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // For a last piece with no newline after it, end is npos, so end - start is a huge count
        // that substr clamps to the rest of the text.
        lines.appendLine(text.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// "U" in an expectation: the field is undecided (several columns fit), so it stays empty.
constexpr const char* undecided = "U";

// One sample file, how sampleColumns should read it, and the proposal expected from
// proposeMapping.
struct ProposalCase {
    const char* name;
    const char* file;
    const char* separator;
    // Zero-based index of the heading line among the lines, or nullopt for a file without a
    // heading.
    std::optional<std::size_t> headingRow;
    // The fields that get a proposal, as they would be typed; every other field gets none.
    std::map<Field, const char*> expected;
    // Compared with proposal.germanAmounts. In this table it is true only where a chosen amount
    // column writes decimals with a comma, such as "-850,00". The balance case expects false
    // although its values use commas, since no amount column is chosen there.
    bool germanAmounts;
};

// Column numbers in expectations count from 1, so in the first case the fourth heading, the
// counterparty name, gives "4" and the own account in column 1 gets nothing. A "+" joins columns.
// "4+5" in the first Swiss case is debit then credit. In the last case the credit column 4 comes
// before the debit column 5 in the file, yet "5+4" still puts debit first. "1+2" joins first and
// last name, and "8+9" joins the two purpose parts.
const ProposalCase cases[] = {
    {"German export: the own account first, the counterparty by name",
     "Auftragskonto;Buchungstag;Verwendungszweck;Beguenstigter/Zahlungspflichtiger;"
     "Kontonummer/IBAN;BIC (SWIFT-Code);Betrag;Waehrung\n"
     "DE44500105175407324931;02.01.2025;Miete Januar;Hausverwaltung Nord;"
     "DE89370400440532013000;COBADEFFXXX;-850,00;EUR\n"
     "DE44500105175407324931;03.01.2025;Strom;Stadtwerke;DE02120300000000202051;BYLADEM1001;"
     "-1.234,56;EUR\n"
     "DE44500105175407324931;05.01.2025;Erstattung;Anna Maier;DE02100100100006820101;"
     "PBNKDEFF;12,50;EUR\n",
     ";",
     0,
     {{Field::TemplateName, "4"},
      {Field::ClientName, "4"},
      {Field::Iban, "5"},
      {Field::Bic, "6"},
      {Field::Purpose, "3"},
      {Field::Amount, "7"}},
     true},
    {"Swiss export: a leading IBAN of the own account, debit and credit in two columns",
     "IBAN;Buchungsdatum;Buchungstext;Belastung;Gutschrift;Saldo CHF\n"
     "CH5604835012345678009;29.03.2025;Vergütung Miete;1475.00;;19496.65\n"
     "CH5604835012345678009;29.03.2025;Vergütung Parkplatz;100.00;;18021.65\n"
     "CH5604835012345678009;28.03.2025;Gutschrift Kunde;;274.85;18121.65\n",
     ";",
     0,
     {{Field::Purpose, "3"}, {Field::Amount, "4+5"}},
     false},
    {"Italian headings",
     "Data;Beneficiario;IBAN beneficiario;BIC;Causale;Importo\n"
     "02/01/2025;Rossi Srl;IT60X0542811101000000123456;BPMOIT22XXX;Fattura 12;120,00\n"
     "03/01/2025;Bianchi SpA;IT60X0542811101000000123456;BPMOIT22XXX;Fattura 13;80,50\n",
     ";",
     0,
     {{Field::TemplateName, "2"},
      {Field::ClientName, "2"},
      {Field::Iban, "3"},
      {Field::Bic, "4"},
      {Field::Purpose, "5"},
      {Field::Amount, "6"}},
     true},
    {"English headings, comma separated",
     "Date,Creditor Name,Creditor_IBAN,Creditor BIC,Remittance_Info,Amount\n"
     "2025-01-02,Acme Ltd,GB82WEST12345698765432,NWBKGB2L,Invoice 4711,99.80\n"
     "2025-01-03,Widget plc,GB82WEST12345698765432,NWBKGB2L,Invoice 4712,5.00\n",
     ",",
     0,
     {{Field::TemplateName, "2"},
      {Field::ClientName, "2"},
      {Field::Iban, "3"},
      {Field::Bic, "4"},
      {Field::Purpose, "5"},
      {Field::Amount, "6"}},
     false},
    {"French headings",
     "Date;Bénéficiaire;IBAN;Montant;Motif\n"
     "02.01.2025;Dupont SARL;FR1420041010050500013M02606;45,00;Facture 7\n"
     "03.01.2025;Martin;FR1420041010050500013M02606;12,00;Facture 8\n",
     ";",
     0,
     {{Field::TemplateName, "2"},
      {Field::ClientName, "2"},
      {Field::Iban, "3"},
      {Field::Purpose, "5"},
      {Field::Amount, "4"}},
     true},
    {"A club's direct-debit list: names in two columns, mandate fields, creditor ID",
     "Vorname;Nachname;IBAN;Betrag;Mandatsreferenz;Mandatsdatum;Gläubiger-ID;VWZ1;VWZ2\n"
     "Anna;Maier;DE89370400440532013000;12.50;M-001;2019-04-01;DE98ZZZ09999999999;Beitrag;2025\n"
     "Jörg;Schulz;DE02120300000000202051;30.00;M-002;2020-05-01;DE98ZZZ09999999999;Beitrag;2025\n",
     ";",
     0,
     {{Field::TemplateName, "1+2"},
      {Field::ClientName, "1+2"},
      {Field::Iban, "3"},
      {Field::Purpose, "8+9"},
      {Field::Amount, "4"},
      {Field::MandateReference, "5"},
      {Field::MandateDate, "6"},
      {Field::CreditorId, "7"}},
     false},
    {"No heading line: the values tell IBAN, amount, name and the long text",
     "Hausverwaltung Nord;DE89370400440532013000;-850,00;Miete Januar Wohnung 3 links\n"
     "Stadtwerke;DE02120300000000202051;-62,3;Abschlag Strom Kundennummer 4711\n"
     "Anna Maier;DE02100100100006820101;12,50-;Erstattung Auslagen Sommerfest\n",
     ";",
     std::nullopt,
     {{Field::TemplateName, "1"},
      {Field::ClientName, "1"},
      {Field::Iban, "2"},
      {Field::Purpose, "4"},
      {Field::Amount, "3"}},
     true},
    {"No heading line, debit and credit in two columns: one of them filled per line",
     "02.01.2025;Kartenzahlung Supermarkt Filiale 12;17,22;\n"
     "03.01.2025;Gehalt Januar Arbeitgeber GmbH;;2.500,00\n"
     "04.01.2025;Lastschrift Versicherung Hausrat;45,10;\n",
     ";",
     std::nullopt,
     {{Field::Purpose, "2"}, {Field::Amount, "3+4"}},
     true},
    {"No heading line: an amount and a running balance cannot be told apart",
     "02.01.2025;Kartenzahlung Supermarkt Filiale 12;-17,22;1.982,78\n"
     "03.01.2025;Gehalt Januar Arbeitgeber GmbH;2.500,00;4.482,78\n",
     ";",
     std::nullopt,
     {{Field::Purpose, "2"}, {Field::Amount, undecided}},
     false},
    {"Two name columns with the same weight: undecided, not the first one",
     "Name;Name;IBAN;Betrag\n"
     "Maier;Anna;DE89370400440532013000;1.00\n"
     "Schulz;Jörg;DE02120300000000202051;2.00\n",
     ";",
     0,
     {{Field::ClientName, undecided}, {Field::Iban, "3"}, {Field::Amount, "4"}},
     false},
    {"Swiss export: notice text, credit before debit, each with its currency",
     "Datum;Bewegungstyp;Avisierungstext;Gutschrift in CHF;Lastschrift in CHF;Label\n"
     "31.12.2023;Belastung;GEBUEHREN KONTOFUEHRUNG;;-5;\n"
     "29.12.2023;Gutschrift;ZAHLUNG KUNDE MUELLER RECHNUNG 12;250.00;;\n"
     "28.12.2023;Belastung;DAUERAUFTRAG MIETE WOHNUNG;;-1200;\n",
     ";",
     0,
     {{Field::Purpose, "3"}, {Field::Amount, "5+4"}},
     false},
};

// Each case is checked against every field in fieldTable, not just the expected ones, so a
// proposal for an unlisted field fails just as a missing one does.
TEST(MappingProposals, fitTheShapesOfRealExports)
{
    for (const ProposalCase& c : cases) {
        const SourceLines lines = linesOf(c.file);
        // proposeMapping sees only the ColumnSample, so headings and values reach it only through
        // sampleColumns with the case's separator and heading row.
        const MappingProposal proposal =
            proposeMapping(sampleColumns(lines, c.separator, c.headingRow));
        for (const FieldInfo& info : fieldTable) {
            const auto wanted = c.expected.find(info.field);
            const FieldProposal& got = proposal.of(info.field);
            // The readable description of the proposal is attached to each failure, showing what
            // was decided and why.
            const std::string said = describeFieldProposal(info.field, got).toStdString();
            if (wanted == c.expected.end()) {
                // A field not in the expectation must be NotFound, which is a different outcome
                // from Undecided.
                EXPECT_EQ(got.state, ProposalState::NotFound) << c.name << "\n" << said;
            } else if (std::string_view(wanted->second) == undecided) {
                EXPECT_EQ(got.state, ProposalState::Undecided) << c.name << "\n" << said;
                // An undecided field carries no column at all, so it is never quietly filled with
                // the first column that fits.
                EXPECT_TRUE(got.columns.empty()) << c.name;
            } else {
                EXPECT_EQ(got.state, ProposalState::Chosen) << c.name << "\n" << said;
                // typed renders the chosen columns as a user would type them, e.g. "1+2" for the
                // club list's names, and the result is compared as text.
                EXPECT_EQ(proposal.typed(info.field).toStdString(), wanted->second)
                    << c.name << "\n"
                    << said;
            }
            // Every proposal says why, chosen or not.
            EXPECT_FALSE(got.reason.isEmpty() && got.state != ProposalState::NotFound) << said;
        }
        // Checked once per case, after all fields.
        EXPECT_EQ(proposal.germanAmounts, c.germanAmounts) << c.name;
    }
}

// Uses the German export (cases[0]) and the amount-and-balance file (cases[8]) to fix the exact
// wording of three descriptions.
TEST(MappingProposals, nameTheHeadingAndTheReasonAndTellUndecidedFromNotFound)
{
    const SourceLines lines = linesOf(cases[0].file);
    const MappingProposal proposal = proposeMapping(sampleColumns(lines, ";", 0));
    // A chosen field names its column with the heading text and the reason, and also why column 1
    // was passed over.
    EXPECT_EQ(describeFieldProposal(Field::Iban, proposal.of(Field::Iban)).toStdString(),
              "IBAN: Spalte 5 („Kontonummer/IBAN“) – Überschrift; Spalte 1 "
              "(„Auftragskonto“) gehört zum eigenen Konto");
    // Type is absent from the German expectation, so it is NotFound, and it is worded differently
    // from the undecided amount below.
    EXPECT_EQ(describeFieldProposal(Field::Type, proposal.of(Field::Type)).toStdString(),
              "Typ: keine passende Spalte; bleibt leer");

    const SourceLines balance = linesOf(cases[8].file);
    const MappingProposal open = proposeMapping(sampleColumns(balance, ";", std::nullopt));
    // The undecided description names both columns that fit, 3 and 4, and still ends by saying the
    // field stays empty.
    EXPECT_EQ(describeFieldProposal(Field::Amount, open.of(Field::Amount)).toStdString(),
              "Betrag: nicht entschieden: Die Werte passen in Spalte 3 oder Spalte 4; "
              "bleibt leer");
}

TEST(MappingProposals, theSampleLeavesOutBlankLinesAndShortFooters)
{
    const SourceLines lines = linesOf("Vorspann\n"
                                      "Name;IBAN;Betrag;Zweck\n"
                                      "A;DE89370400440532013000;1.00;x\n"
                                      "\n"
                                      "Summe;1.00\n"
                                      "B;DE02120300000000202051;2.00;y\n");
    const ColumnSample sample = sampleColumns(lines, ";", 1);
    EXPECT_EQ(sample.heading, (std::vector<std::string>{"Name", "IBAN", "Betrag", "Zweck"}));
    // ASSERT stops the test here if the count is wrong, so rows[1] below is never read out of
    // range.
    ASSERT_EQ(sample.rows.size(), 2U);
    EXPECT_EQ(sample.rows[1][0], "B");
    // The column count follows the heading's four names.
    EXPECT_EQ(sample.columnCount, 4);

    // A first line of values is data, whatever line is taken as the heading.
    const SourceLines noHeading = linesOf(cases[6].file);
    // cases[6] begins with values, yet heading row 0 is asked for here. The sample still takes
    // that line as data, which gives three rows.
    const ColumnSample values = sampleColumns(noHeading, ";", 0);
    EXPECT_TRUE(values.heading.empty());
    EXPECT_EQ(values.rows.size(), 3U);
    // Without a heading, the IBAN column is still found from its values, as column 2.
    EXPECT_EQ(proposeMapping(values).typed(Field::Iban), QStringLiteral("2"));
}

} // namespace
} // namespace zaldora
