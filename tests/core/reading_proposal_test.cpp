// The reading proposed for a file: encoding, separator, quotes, heading line, preamble and
// the lines after the data, over small files in the shapes bank exports have.
#include "conversion/Fields.h"
#include "conversion/ReadingProposal.h"
#include "csv_input/SourceSniffer.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <string_view>

namespace zaldora {
namespace {

std::string nameOf(SourceEncoding e)
{
    for (const EncodingInfo& info : encodingTable) {
        if (info.encoding == e)
            return std::string(info.name);
    }
    return "?";
}

// ISO 8859-1 and Windows ANSI bytes of the few letters the files below hold.
std::string latin1(std::string_view utf8)
{
    std::string out;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (const QChar c : text) {
        if (c == QChar(0x20AC))
            out += '\x80'; // € in Windows ANSI
        else if (c == QChar(0x201E))
            out += '\x84'; // „
        else if (c == QChar(0x201C))
            out += '\x93'; // “
        else
            out += static_cast<char>(c.unicode());
    }
    return out;
}

// The bytes of a code page whose German letters stand elsewhere: ä ö ü ß Ü in that order.
std::string recoded(std::string_view utf8, const char (&letters)[6])
{
    std::string out;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const std::u16string_view german = u"äöüßÜ";
    for (const QChar c : text) {
        const std::size_t at = german.find(c.unicode());
        out += at == std::u16string_view::npos ? static_cast<char>(c.unicode()) : letters[at];
    }
    return out;
}

std::string macRoman(std::string_view utf8) { return recoded(utf8, "\x8A\x9A\x9F\xA7\x86"); }
std::string dosLatin1(std::string_view utf8) { return recoded(utf8, "\x84\x94\x81\xE1\x9A"); }

std::string utf16(std::string_view utf8)
{
    return testfiles::utf16Bytes(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String());
}

// A German giro export: heading, umlauts, decimal commas, no quotes.
constexpr std::string_view giro = "Buchungstag;Empfänger;Verwendungszweck;Betrag\r\n"
                                  "02.01.2024;Bäckerei Müller;Brötchen für Büro;-12,50\r\n"
                                  "03.01.2024;Ärztekammer Süd;Gebühr Übergröße;-1.234,56\r\n"
                                  "04.01.2024;Straßenbau Köhler;Erstattung Schäden;980,00\r\n"
                                  "05.01.2024;Fußpflege Jürgens;Behandlung März;-45,00\r\n";

struct ProposalCase {
    std::string_view name;
    std::string bytes;
    std::string encoding;
    std::string separator;
    bool csvQuotes;
    std::optional<std::size_t> headingRow; // 0-based; none: no heading line
    std::size_t firstDataRow;
    std::string startMarker;
    std::size_t trailingLines;
    std::string ignoreText;
};

const ProposalCase proposalCases[] = {
    {"plain heading in line 1", std::string(giro), "UTF-8", ";", false, 0, 1, "", 0, ""},
    {"ISO 8859-1 reads as Windows ANSI", latin1(giro), "WindowsANSI", ";", false, 0, 1, "", 0, ""},
    {"Windows ANSI with the euro sign",
     latin1("Datum;Name;Betrag\n01.02.2024;Müller;12,50 €\n02.02.2024;Jäger;„Bonus“ 3,00 €\n"
            "03.02.2024;Größer;7,00 €\n"),
     "WindowsANSI", ";", false, 0, 1, "", 0, ""},
    {"Mac OS Roman", macRoman(giro), "MacRoman", ";", false, 0, 1, "", 0, ""},
    {"DOS Latin 1", dosLatin1(giro), "DOSLatin1", ";", false, 0, 1, "", 0, ""},
    {"UTF-16 with its mark", utf16(giro), "UTF-16", ";", false, 0, 1, "", 0, ""},
    {"UTF-8 with its mark", "\xEF\xBB\xBF" + std::string(giro), "UTF-8", ";", false, 0, 1, "", 0,
     ""},
    {"tab separated", "Datum\tName\tIBAN\tBetrag\n01.02.2024\tMeier\tDE89370400440532013000\t5.00\n"
                      "02.02.2024\tSchulz\tDE02120300000000202051\t7.50\n",
     "UTF-8", "\t", false, 0, 1, "", 0, ""},
    // A Swiss statement: the account's details, blank lines of separators, an address, then
    // the heading; the first field of the heading is in no other line.
    {"preamble before the heading",
     "Kontoauszug bis: 31.12.2023 ;;;\n;;;\nKontonummer: 110123-4567;;;\nSaldo: CHF 30920.51;;;\n"
     ";;;\nGenossenschaft ABC;;;\nHauptstrasse 25;;;\n;;;\nDatum;Buchungstext;Betrag;Valuta\n"
     "28.02.23;Kaffee;-0.50;28.02.23\n27.02.23;Abendessen;-116.30;27.02.23\n"
     "30.01.23;Miete;-1482.50;30.01.23\n",
     "UTF-8", ";", false, 8, 9, "Datum", 0, ""},
    // Commas inside quoted texts, a heading after a preamble, and a line of totals at the end.
    {"quoted commas and a line of totals",
     "Auszug vom 15.11.2012,,,,,\nKonto,\"1234-56 Muster, Hans\",Privat,CHF 6660.78,,\n"
     "Buchungsdatum,Text,Belastung,Gutschrift,Valutadatum,Saldo\n"
     "12.11.2012,\"Miete, November\",1000.00,,12.11.2012,4965.05\n"
     "05.11.2012,\"Lohn, Oktober\",,5000.00,05.11.2012,5965.05\n"
     "01.11.2012,\"Strom, Gas\",120.00,,01.11.2012,965.05\n"
     "Total Umsatz,,1120.00,5000.00,,\n",
     "UTF-8", ",", true, 2, 3, "Buchungsdatum", 1, "Total Umsatz"},
    // Amounts with decimal commas in quotes, the separator a comma: split, they would shift
    // every later column.
    {"quoted decimal commas",
     "Datum,Empfänger,Betrag,Zweck\n01.02.2024,Müller,\"-6,19\",Brot\n"
     "02.02.2024,Schulz,\"-1.000,00\",Miete\n03.02.2024,Meier,\"12,00\",Rückgabe\n",
     "UTF-8", ",", true, 0, 1, "", 0, ""},
    // One decimal comma a line gives two fields on every line; the semicolons give six or
    // seven fields, as a free text holds one more now and then.
    {"decimal commas do not win over semicolons",
     "Datum;Name;Zweck;Betrag;Saldo;Info\n01.02.2024;A;Brot;-6,19;100;x\n"
     "02.02.2024;B;Miete; Teil 1;-800,00;200;y\n03.02.2024;C;Strom;-12,00;300;z\n"
     "04.02.2024;D;Gas; Teil 2;-1,00;400;w\n05.02.2024;E;Lohn;2000,00;500;v\n",
     "UTF-8", ";", false, 0, 1, "", 0, ""},
    // A quoted purpose over several lines.
    {"line ends inside quotes",
     "Buchungsdatum;Text;Belastung;Gutschrift\n31.12.2025;\"QR-Rechnung\nPers. Ref.: 7\";1008.00;\n"
     "30.12.2025;\"Gutschrift\nLohn\";;101.20\n29.12.2025;Kaffee;3.00;\n",
     "UTF-8", ";", true, 0, 1, "", 0, ""},
    // No heading: the first line already holds a date and an amount like every other.
    {"no heading line",
     "02.01.2023;Abbuchung Strom;02.01.2023;-56,9;TOM\n02.01.2023;Abbuchung Gas;02.01.2023;"
     "-24,83;TOM\n12.01.2023;Gutschrift;12.01.2023;500;TOM\n",
     "UTF-8", ";", false, std::nullopt, 0, "", 0, ""},
    {"no heading, IBANs and names only",
     "Meier Hans;DE89370400440532013000;Beitrag 2024\n"
     "Schulz Eva;DE02120300000000202051;Beitrag 2024\n"
     "Krause Jan;DE02100100100006820101;Beitrag 2024\n",
     "UTF-8", ";", false, std::nullopt, 0, "", 0, ""},
    // A balance line and a note after the data.
    {"balance and a note at the end",
     "Buchung;Valuta;Buchungstext;Belastung;Gutschrift;Saldo CHF;\n"
     "30.06.2022;30.06.2022;Karte;3.00;;60498.16;\n30.06.2022;30.06.2022;Lohn;;3840.00;60501.16;\n"
     "29.06.2022;29.06.2022;Miete;1200.00;;56661.16;\n29.06.2022;29.06.2022;Strom;97.80;;57861.16;\n"
     "Saldo per 30.06.2022;;;;;60498.16;\n\nDiese Liste ist kein Kontoauszug.\n",
     "UTF-8", ";", false, 0, 1, "", 2, "Saldo per 30.06.2022"},
    // Nothing looks like a heading or like data: line 1 stays the heading.
    {"free text", "Liebe Kundin,\nanbei die Liste.\nGruß\n", "UTF-8", ";", false, 0, 1, "", 0,
     ""},
};

TEST(ReadingProposal, bankShapedFilesAreReadAsTheyAreMeant)
{
    for (const ProposalCase& c : proposalCases) {
        SCOPED_TRACE(std::string(c.name));
        const ReadingProposal p = proposeReading(SourceSample{c.bytes, {}, true});
        EXPECT_EQ(nameOf(p.encoding), c.encoding) << p.encodingReason.toStdString();
        EXPECT_EQ(p.separator, c.separator) << p.separatorReason.toStdString();
        EXPECT_EQ(p.csvQuotes, c.csvQuotes) << p.quotesReason.toStdString();
        EXPECT_EQ(p.headingRow, c.headingRow) << p.headingReason.toStdString();
        EXPECT_EQ(p.noHeading, !c.headingRow.has_value());
        EXPECT_EQ(p.firstDataRow, c.firstDataRow);
        EXPECT_EQ(p.startMarker.toStdString(), c.startMarker);
        EXPECT_EQ(p.trailingLines, c.trailingLines) << p.trailingReason.toStdString();
        EXPECT_EQ(p.ignoreText.toStdString(), c.ignoreText) << p.trailingReason.toStdString();
        for (const QString& reason : {p.encodingReason, p.separatorReason, p.quotesReason,
                                      p.headingReason, p.trailingReason})
            EXPECT_FALSE(reason.isEmpty());
    }
}

TEST(ReadingProposal, whatIsGivenIsKeptAndTheRestJudgedByIt)
{
    const std::string bytes = "Datum,Name,Betrag\n01.02.2024,Meier,\"1,50\"\n02.02.2024,Jäger,2\n";
    ReadingChoices given;
    given.encoding = SourceEncoding::Latin1;
    given.noHeading = true;
    const ReadingProposal p = proposeReading(SourceSample{bytes, {}, true}, given);
    EXPECT_EQ(p.encoding, SourceEncoding::Latin1);
    EXPECT_EQ(p.separator, ",");
    EXPECT_TRUE(p.csvQuotes);
    EXPECT_TRUE(p.noHeading);
    EXPECT_EQ(p.headingRow, std::nullopt);
    EXPECT_EQ(p.firstDataRow, 0U);
    EXPECT_EQ(p.startMarker, QString());

    // A separator given that the file has not: the quotes are judged by it.
    given = {};
    given.separator = ";";
    given.csvQuotes = std::nullopt;
    const ReadingProposal semicolon = proposeReading(SourceSample{bytes, {}, true}, given);
    EXPECT_EQ(semicolon.separator, ";");
    EXPECT_FALSE(semicolon.csvQuotes);
}

TEST(ReadingProposal, reasonsNameEveryChoiceAndSayWhatStaysOpen)
{
    const ReadingProposal found = proposeReading(SourceSample{proposalCases[9].bytes, {}, true});
    EXPECT_EQ(found.separatorReason.toStdString(), "Es teilt 7 von 7 Zeilen in je 6 Felder.");
    EXPECT_EQ(found.quotesReason.toStdString(),
              "4 Felder in Anführungszeichen enthalten das Trennzeichen.");
    EXPECT_EQ(found.headingReason.toStdString(),
              "Die Überschrift steht in Zeile 3: „Buchungsdatum | Text | Belastung | Gutschrift "
              "| Valutadatum | Saldo“. Davor steht Vorspann (Zeilen 1 bis 2).");
    EXPECT_EQ(found.trailingReason.toStdString(),
              "Die letzte Zeile ist keine Buchung: „Total Umsatz |  | 1120.00 | 5000.00 |  | “. "
              "Ignorieren: „Total Umsatz“.");

    const ReadingProposal open =
        proposeReading(SourceSample{"Liebe Kundin,\nanbei die Liste.\nGruß\n", {}, true});
    EXPECT_FALSE(open.separatorDecided);
    EXPECT_FALSE(open.headingDecided);
    EXPECT_EQ(open.separatorReason.toStdString(),
              "Kein Trennzeichen teilt die meisten Zeilen in gleich viele Felder; jede Zeile, in "
              "der „;“ nicht vorkommt, ist eine Spalte.");
    EXPECT_EQ(open.encodingReason.toStdString(),
              "Die Datei ist gültiges UTF-8 mit Umlauten oder anderen Zeichen außerhalb von ASCII.");
}

TEST(ReadingProposal, theLinesAfterTheDataAreSoughtInTheFilesEnd)
{
    // A long file: the head shows the heading and the data, the tail the totals.
    std::string head = "Datum;Text;Betrag\n";
    std::string body;
    for (int i = 0; i < 4000; ++i)
        body += "01.02.2024;Eintrag " + std::to_string(i) + ";" + std::to_string(i) + ",00\n";
    const std::string whole = head + body + "Summe;;123456,00\nStand: 01.03.2024\n";
    ASSERT_GT(whole.size(), sniffSampleBytes);
    const SourceSample sample{whole.substr(0, sniffSampleBytes),
                              whole.substr(whole.size() - sniffTailBytes), false};
    const ReadingProposal p = proposeReading(sample);
    EXPECT_EQ(p.headingRow, std::optional<std::size_t>(0));
    EXPECT_EQ(p.trailingLines, 2U) << p.trailingReason.toStdString();
    EXPECT_EQ(p.ignoreText.toStdString(), "Summe");

    // A marker for a heading after a preamble, with only part of the file at hand, is the
    // whole heading line: a single field could stand in a later line beyond the sample.
    const std::string preamble = "Konto: 4711;;\n" + head + body;
    const SourceSample partial{preamble.substr(0, sniffSampleBytes),
                               preamble.substr(preamble.size() - sniffTailBytes), false};
    const ReadingProposal q = proposeReading(partial);
    EXPECT_EQ(q.headingRow, std::optional<std::size_t>(1));
    EXPECT_EQ(q.startMarker.toStdString(), "Datum;Text;Betrag");
    EXPECT_EQ(q.trailingLines, 0U);
}

TEST(ReadingProposal, theSampleOfAFileIsItsStartAndItsEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath(QStringLiteral("klein.csv"));
    ASSERT_TRUE(testfiles::writeBytes(small, "a;b\n1;2\n"));
    const SourceSample a = readSourceStartAndEnd(small);
    EXPECT_EQ(a.head, "a;b\n1;2\n");
    EXPECT_TRUE(a.whole);
    EXPECT_EQ(a.tail, "");

    const QString big = dir.filePath(QStringLiteral("gross.csv"));
    std::string content(sniffSampleBytes + sniffTailBytes + 101, 'x');
    content.back() = 'z';
    ASSERT_TRUE(testfiles::writeBytes(big, QByteArray::fromStdString(content)));
    const SourceSample b = readSourceStartAndEnd(big);
    EXPECT_FALSE(b.whole);
    EXPECT_EQ(b.head.size(), sniffSampleBytes);
    ASSERT_FALSE(b.tail.empty());
    EXPECT_EQ(b.tail.back(), 'z');
    EXPECT_LE(b.tail.size(), sniffTailBytes + 1);

    const SourceSample missing = readSourceStartAndEnd(dir.filePath(QStringLiteral("fehlt")));
    EXPECT_EQ(missing.head, "");
}

} // namespace
} // namespace zaldora
