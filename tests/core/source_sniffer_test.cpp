// The hints after a load: an encoding or separator that fits a file's first bytes plainly
// better than the chosen one.
#include "conversion/Fields.h"
#include "csv_input/SourceSniffer.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora {
namespace {

// How the tests write a file in each encoding: the bytes of the few characters beyond ASCII
// that the samples hold, written out here from the code pages' published tables.
enum class Form {
    Latin1,
    MacRoman,
    Utf8,
    Utf8WithMark,
    Utf16Le,
    Utf16BeWithMark,
    Utf16LeWithMark,
    Cp850,
    Cp1252
};

const std::map<char32_t, char>& upperHalf(Form form)
{
    static const std::map<char32_t, char> latin1 = {{U'ä', '\xE4'}, {U'ö', '\xF6'}, {U'ü', '\xFC'},
                                                    {U'Ä', '\xC4'}, {U'Ö', '\xD6'}, {U'Ü', '\xDC'},
                                                    {U'ß', '\xDF'}, {U'é', '\xE9'}};
    static const std::map<char32_t, char> cp1252 = [] {
        auto table = latin1;
        table[U'€'] = '\x80';
        table[U'„'] = '\x84';
        table[U'“'] = '\x93';
        return table;
    }();
    static const std::map<char32_t, char> macRoman = {
        {U'ä', '\x8A'}, {U'ö', '\x9A'}, {U'ü', '\x9F'}, {U'Ä', '\x80'}, {U'Ö', '\x85'},
        {U'Ü', '\x86'}, {U'ß', '\xA7'}, {U'€', '\xDB'}, {U'é', '\x8E'}};
    static const std::map<char32_t, char> cp850 = {{U'ä', '\x84'}, {U'ö', '\x94'}, {U'ü', '\x81'},
                                                   {U'Ä', '\x8E'}, {U'Ö', '\x99'}, {U'Ü', '\x9A'},
                                                   {U'ß', '\xE1'}, {U'é', '\x82'}};
    switch (form) {
    case Form::MacRoman:
        return macRoman;
    case Form::Cp850:
        return cp850;
    case Form::Cp1252:
        return cp1252;
    default:
        return latin1;
    }
}

// The UTF-8 text in the given form; "€" becomes "EUR" where the code page has no euro sign.
std::string encoded(std::string_view utf8, Form form)
{
    switch (form) {
    case Form::Utf8WithMark:
        return "\xEF\xBB\xBF" + std::string(utf8);
    case Form::Utf8:
        return std::string(utf8);
    case Form::Utf16Le:
    case Form::Utf16LeWithMark:
    case Form::Utf16BeWithMark:
        return testfiles::utf16Bytes(
            QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String(),
            form == Form::Utf16BeWithMark, form != Form::Utf16Le);
    default:
        break;
    }
    std::string out;
    const auto& table = upperHalf(form);
    for (const auto cp :
         QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4()) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (const auto found = table.find(cp); found != table.end()) {
            out += found->second;
        } else if (cp == U'€') {
            out += "EUR";
        } else {
            ADD_FAILURE() << "no byte for U+" << std::hex << static_cast<unsigned>(cp);
        }
    }
    return out;
}

// A bank export in German: a preamble line, a heading, amounts with decimal commas (quoted
// where the separator is a comma), umlauts, ß and "€", CR LF, a blank line at the end.
std::string germanSample(char separator)
{
    const std::string s(1, separator);
    const auto amount = [&](std::string_view a) {
        return separator == ',' ? "\"" + std::string(a) + "\"" : std::string(a);
    };
    std::string text = "Umsätze Girokonto Jürgen Größ\r\n";
    text += "Buchungstag" + s + "Empfänger" + s + "Verwendungszweck" + s + "Betrag\r\n";
    text += "02.01.2024" + s + "Bäckerei Müller" + s + "Brötchen für Büro" + s + amount("-12,50 €")
            + "\r\n";
    text += "03.01.2024" + s + "Ärztekammer Süd" + s + "Gebühr Übergröße" + s
            + amount("-1.234,56 €") + "\r\n";
    text += "04.01.2024" + s + "Öko-Straßenbau GmbH" + s + "Erstattung Schäden" + s
            + amount("980,00 €") + "\r\n";
    text += "05.01.2024" + s + "Fußpflege Köhler" + s + "Behandlung März" + s + amount("-45,00 €")
            + "\r\n";
    text += "06.01.2024" + s + "Möbelhaus Rübezahl" + s + "Anzahlung Küche" + s
            + amount("-2.000,00 €") + "\r\n\r\n";
    return text;
}

struct FormCase {
    std::string_view name;
    Form form;
    SourceEncoding encoding; // the row that reads it
    // What a reader with each other row is offered; equal readings offer nothing.
    std::optional<SourceEncoding> offered;
};

// Every row of the encoding menu, by its name there.
std::string nameOf(SourceEncoding e)
{
    for (const EncodingInfo& info : encodingTable) {
        if (info.encoding == e)
            return std::string(info.name);
    }
    return "?";
}

std::string nameOf(const std::optional<SourceEncoding>& e) { return e ? nameOf(*e) : "nothing"; }

const FormCase formCases[] = {
    // Windows ANSI reads every letter of ISO 8859-1 alike, and the bytes beyond the sample
    // that ISO 8859-1 makes control characters as "€" and quotes.
    {"ISO 8859-1", Form::Latin1, SourceEncoding::Latin1, SourceEncoding::Cp1252},
    {"Mac OS Roman", Form::MacRoman, SourceEncoding::MacRoman, SourceEncoding::MacRoman},
    {"UTF-8", Form::Utf8, SourceEncoding::Utf8, SourceEncoding::Utf8},
    {"UTF-8 with mark", Form::Utf8WithMark, SourceEncoding::Utf8, SourceEncoding::Utf8},
    {"UTF-16 LE without mark", Form::Utf16Le, SourceEncoding::Utf16, SourceEncoding::Utf16},
    {"UTF-16 LE with mark", Form::Utf16LeWithMark, SourceEncoding::Utf16, SourceEncoding::Utf16},
    {"UTF-16 BE with mark", Form::Utf16BeWithMark, SourceEncoding::Utf16, SourceEncoding::Utf16},
    {"DOS Latin 1", Form::Cp850, SourceEncoding::Cp850, SourceEncoding::Cp850},
    {"Windows ANSI", Form::Cp1252, SourceEncoding::Cp1252, SourceEncoding::Cp1252},
};

TEST(SuggestedEncoding, aGermanExportInEachEncodingIsRecognisedUnderEveryOtherRow)
{
    for (const FormCase& c : formCases) {
        for (const char separator : {';', ',', '\t', '|'}) {
            const std::string bytes = encoded(germanSample(separator), c.form);
            for (const auto& [name, chosen] : encodingTable) {
                std::optional<SourceEncoding> expected = c.offered;
                // ISO 8859-1 text reads the same in Windows ANSI: nothing to offer.
                if (chosen == c.encoding
                    || (c.form == Form::Latin1 && chosen == SourceEncoding::Cp1252))
                    expected.reset();
                EXPECT_EQ(nameOf(suggestedEncoding(bytes, chosen)), nameOf(expected))
                    << c.name << ", separator " << int(separator) << ", chosen " << nameOf(chosen);
            }
            EXPECT_EQ(nameOf(likelyEncoding(bytes)), nameOf(c.offered)) << c.name;
        }
    }
}

TEST(SuggestedEncoding, aShortCutOfTheSampleDoesNotChangeTheAnswer)
{
    // A multi-byte character cut by the sample's end is no sign of invalid UTF-8.
    const std::string bytes = encoded(germanSample(';'), Form::Utf8);
    const std::size_t cut = bytes.find("\xC3\xBC") + 1;
    EXPECT_EQ(nameOf(suggestedEncoding(bytes.substr(0, cut), SourceEncoding::Latin1)), "UTF-8");
    EXPECT_EQ(nameOf(suggestedEncoding(bytes.substr(0, cut), SourceEncoding::Utf8)), "nothing");
}

struct NoGuessCase {
    std::string_view name;
    std::string bytes;
};

TEST(SuggestedEncoding, pureAsciiAndAmbiguousCodePagesGiveNoSuggestionButUnderUtf8)
{
    const NoGuessCase cases[] = {
        {"empty", ""},
        {"pure ASCII", "Name;Betrag\r\nMeier;12,50\r\nSchulz;1.000,00\r\n"},
        // One letter beyond ASCII: é in ISO 8859-1 and Windows ANSI, È in Mac OS Roman, Ú in
        // DOS Latin 1; too little to tell.
        {"one accented letter", "Name;Betrag\nCaf\xE9 Krause;12,50\n"},
        // A single umlaut: ü in DOS Latin 1, Å in Mac OS Roman.
        {"one byte of DOS Latin 1", "Name;Betrag\nM\x81hle;12,50\n"},
        {"one byte of Mac OS Roman", "Name;Betrag\nStra\xA7"
                                     "e;12,50\n"},
        // Bytes that are letters in every code page, in no German word.
        {"letters of no German word", "Code;Wert\nX\xC1\xC9;1\nY\xCD\xD3;2\n"},
    };
    for (const NoGuessCase& c : cases) {
        for (const auto& [name, chosen] : encodingTable) {
            if (chosen == SourceEncoding::Utf16)
                continue; // below
            // Bytes that are no UTF-8 are wrong under UTF-8 whatever code page they are in:
            // Windows ANSI has a character for almost every byte.
            const bool invalidUtf8 = chosen == SourceEncoding::Utf8
                                     && std::any_of(c.bytes.begin(), c.bytes.end(), [](char b) {
                                            return static_cast<unsigned char>(b) >= 0x80;
                                        });
            EXPECT_EQ(nameOf(suggestedEncoding(c.bytes, chosen)),
                      invalidUtf8 ? "WindowsANSI" : "nothing")
                << c.name << ", chosen " << nameOf(chosen);
        }
    }
}

TEST(SuggestedEncoding, bytesWithoutTheZerosOfUtf16AreNotReadAsUtf16)
{
    // No UTF-16 text of a table lacks the zero bytes of its separators and line ends.
    const std::pair<std::string_view, std::optional<SourceEncoding>> cases[] = {
        {"Name;Betrag\r\nMeier;12,50\r\n", SourceEncoding::Utf8},
        {"Name;Betrag\nCaf\xE9 Krause;12,50\n", SourceEncoding::Cp1252},
        {"", std::nullopt},
    };
    for (const auto& [bytes, offered] : cases)
        EXPECT_EQ(nameOf(suggestedEncoding(bytes, SourceEncoding::Utf16)), nameOf(offered))
            << bytes;
}

TEST(SuggestedEncoding, windowsAnsiPunctuationIsNotTakenForDosLetters)
{
    // „“ are 0x84 and 0x93 in Windows ANSI, ä and ô in DOS Latin 1.
    const std::string bytes = encoded("Name;Zweck\nMüller;„Miete“ für März\nBäcker;„Brötchen“ "
                                      "Größe M\nKühn;Gebühr für Ärzte\n",
                                      Form::Cp1252);
    EXPECT_EQ(nameOf(suggestedEncoding(bytes, SourceEncoding::Cp850)), "WindowsANSI");
    EXPECT_EQ(nameOf(suggestedEncoding(bytes, SourceEncoding::Latin1)), "WindowsANSI");
    EXPECT_EQ(nameOf(suggestedEncoding(bytes, SourceEncoding::Cp1252)), "nothing");
}

// ---- The separator ------------------------------------------------------------------------

TEST(SuggestedSeparator, aGermanExportWithEachSeparatorReadWithAnotherOne)
{
    for (const FormCase& c : formCases) {
        for (const char separator : {';', ',', '\t', '|'}) {
            const std::string bytes = encoded(germanSample(separator), c.form);
            // "," stands in the amounts: a line holds it whatever the separator.
            for (const std::string_view chosen : {";", "\t", "|", "::"}) {
                if (chosen == std::string(1, separator))
                    continue;
                EXPECT_EQ(suggestedSeparator(bytes, c.encoding, chosen),
                          std::optional<std::string>(std::string(1, separator)))
                    << c.name << ", separator " << int(separator) << ", chosen " << chosen;
            }
            EXPECT_EQ(suggestedSeparator(bytes, c.encoding, std::string(1, separator)),
                      std::nullopt)
                << c.name;
        }
    }
}

TEST(SuggestedSeparator, theHintsTogetherJudgeTheSeparatorInTheSuggestedEncoding)
{
    // Read as ISO 8859-1, UTF-16 has no tab in any line; read as UTF-16 it has.
    const std::string bytes = encoded(germanSample('\t'), Form::Utf16LeWithMark);
    const SourceHints hints = checkSource(bytes, SourceEncoding::Latin1, "#");
    EXPECT_EQ(nameOf(hints.encoding), "UTF-16");
    EXPECT_EQ(hints.separator, std::optional<std::string>("\t"));
    const SourceHints fitting = checkSource(bytes, SourceEncoding::Utf16, "\t");
    EXPECT_EQ(fitting.encoding, std::nullopt);
    EXPECT_EQ(fitting.separator, std::nullopt);
}

struct SeparatorCase {
    std::string_view name;
    std::string_view text;
    std::string_view chosen;
    std::optional<std::string> suggested;
};

TEST(SuggestedSeparator, onlyWhenNoLineHoldsTheChosenOneAndMostLinesSplitAlike)
{
    const SeparatorCase cases[] = {
        {"one line holds the chosen separator", "a,b,c\na,b,c\nx;y\n", ";", std::nullopt},
        // Kept from the file before, it splits one quoted field and no line alike: asked.
        {"the chosen one only between quotes is asked about", "a,\"b;c\"\na,b\n", ";", ","},
        {"the chosen one in a few fields only", "a,b,c\na,b;x,c\na,b,c\na,b,c\na,b,c\n", ";", ","},
        {"the chosen one in many lines, alike", "a,b;c\na,b;c\nx,y,z\n", ";", std::nullopt},
        {"the empty separator asks for whole lines", "a;b\nc;d\n", "", std::nullopt},
        {"a two-character separator", "a;b\nc;d\n", ";;", ";"},
        {"free text", "Liebe Kundin,\nanbei die Liste.\nGruß\n", ";", std::nullopt},
        {"one line only", "a|b|c", ";", "|"},
        {"field counts all differ", "a,b\na,b,c\na,b,c,d\na\n", ";", std::nullopt},
        // Lines it does not divide do not count against it, as a preamble may have none.
        {"lines without the separator do not count", "a|b\na|b\nx\ny\n", ";", "|"},
        {"half the divided lines are not most", "a|b\na|b\nx|y|z\nu|v|w|x\n", ";", std::nullopt},
        {"a preamble of fewer lines", "Konto 123|x\nStand|heute|jetzt\nA,B,C\n1,2,3\n4,5,6\n", ";",
         ","},
        {"blank lines do not count", "a|b\n\n  \n\t\nc|d\ne\n", ";", "|"},
        {"commas of amounts lose to the semicolons", "Name;Betrag\nA;1,00\nB;2,50\nC;3\n", "\t",
         ";"},
        {"quoted separators are part of a field", "\"a,b\",c\n\"d\",\"e,f\"\n\"g,h,i\",j\n", ";",
         ","},
        {"a last line cut by the sample's end is left out", "a|b\nc|d\ne|f\ng", ";", "|"},
        {"CR line ends", "a\tb\rc\td\r", ";", "\t"},
    };
    for (const SeparatorCase& c : cases)
        EXPECT_EQ(suggestedSeparator(c.text, SourceEncoding::Utf8, c.chosen), c.suggested)
            << c.name;
}

TEST(SourceSample, isTheFilesStartUpToTheBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath(QStringLiteral("gross.csv"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string content(sniffSampleBytes + 100, 'x');
    file.write(content.data(), static_cast<qint64>(content.size()));
    file.close();
    EXPECT_EQ(readSourceSample(big), content.substr(0, sniffSampleBytes));
    EXPECT_EQ(readSourceSample(dir.filePath(QStringLiteral("fehlt.csv"))), "");
    EXPECT_EQ(readSourceSample(dir.path()), "");
}

} // namespace
} // namespace zaldora
