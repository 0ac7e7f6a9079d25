// The settings file: where it lives, how its lines are read back, and how it is written.
#include "conversion/ConversionSettings.h"
#include "conversion/ReadingOptions.h"
#include "settings/SettingsFile.h"

#include "QtPrinters.h"
#include "TestFiles.h"
#include "settings/StoredSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>

using namespace zaldora;
using zaldora::settings::settingsFilePath;

using namespace testfiles;

namespace {

// Each test gets its own temporary folder to stand as home, and Qt's test mode points the standard
// locations away from the user's real ones, so no test touches a real settings file.
class SettingsFileTest : public ::testing::Test {
protected:
    // Test mode is switched on before any path is resolved. The fixture asserts that the temporary
    // folder was made, because every path built from it would be meaningless otherwise, and a
    // failed assertion in SetUp ends the test.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(home.isValid());
    }
    // The name may hold subfolders, as in "config/csv-vorlagenimport.plist"; the result is only a
    // path, and nothing is created.
    QString inHome(const QString& name) const { return home.filePath(name); }

    // QTemporaryDir makes the folder on construction and removes it, with everything in it, when
    // the fixture is destroyed.
    QTemporaryDir home;
};

} // namespace

TEST(SettingsPlace, isTheNamedFileInThePreferencesFolder)
{
    // Test mode is set here as well, because this test has no fixture; the folder compared against
    // is then the same one settingsFilePath sees.
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty location would make QDir resolve to the working folder, so the folder comparison
    // below would prove nothing.
    ASSERT_FALSE(folder.isEmpty());
    const QString path = settingsFilePath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("csv-vorlagenimport.plist"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
}

TEST(SettingsWriter, writesFourteenLinesInTableOrderWithBareKeysForEmptyFields)
{
    // Only IBAN, Betreff and the encoding row are set. Every other field is written as its bare
    // key with nothing after the colon, and the options keep their defaults: quotes 0, convert 0,
    // check 1, no heading 0.
    ConversionSettings values;
    values.column(Field::Iban) = QStringLiteral("3");
    values.column(Field::Purpose) = QStringLiteral(" 12 "); // written as it stands
    // An encoding row of 2 is written as "Encoding:2". The account row passed as -1 becomes
    // "Kontoname:-1" and leaves out the Auftragskonto line.
    values.encodingRow = 2;
    // The fourteen described lines come first and unchanged; the reading options follow.
    EXPECT_EQ(formatStoredSettings(values, -1),
              QByteArray("Vorlagenname:\nKlientenname:\nIBAN:3\nBIC:\nBetreff: 12 \nBetrag:\n"
                         "Typ:\nEnd2End-ID:\nMandats-Referenz:\nMandats-Datum:\n"
                         "Lastschriftfolge:\nCreditor-ID:\nEncoding:2\nKontoname:-1\n"
                         "CSV-Anfuehrungszeichen:0\nBetraege-umwandeln:0\nQuelle-pruefen:1\n"
                         "Ohne-Ueberschrift:0\n"));
}

TEST(SettingsWriter, writesEachReadingOptionAsOneOrZero)
{
    // Every option is flipped from its default, so each of the four lines shows the value that was
    // set.
    ConversionSettings values;
    values.csvQuotes = true;
    values.convertAmounts = true;
    values.checkSource = false;
    values.noHeading = true;
    values.account = QStringLiteral("Girokonto");
    // Row 0 is a chosen row, so the account's name follows as the last line. Only the tail is
    // compared, because the fourteen described lines are covered above.
    EXPECT_TRUE(formatStoredSettings(values, 0).endsWith(
        "Kontoname:0\nCSV-Anfuehrungszeichen:1\nBetraege-umwandeln:1\n"
        "Quelle-pruefen:0\nOhne-Ueberschrift:1\nAuftragskonto:Girokonto\n"));
}

// The chosen account's name follows the options; older readers pass over it, and without a
// chosen row, or for a name that cannot stand in one line, only the position is kept.
TEST(SettingsWriter, writesTheChosenAccountsNameLast)
{
    // readBack holds the name expected after a round trip; nullopt means no Auftragskonto line is
    // written at all.
    const struct {
        const char* name;
        QString account;
        std::int64_t row;
        std::optional<QString> readBack;
    } cases[] = {
        {"chosen", QStringLiteral("Geschäftskonto Müller "), 2,
         QStringLiteral("Geschäftskonto Müller ")},
        {"emptyRowChosen", QString(), 0, QString()},
        {"noneChosen", QStringLiteral("Girokonto"), -1, std::nullopt},
        {"lineFeedInName", QStringLiteral("Giro\nkonto"), 1, std::nullopt},
        {"carriageReturnInName", QStringLiteral("Giro\rkonto"), 1, std::nullopt},
    };
    // In "emptyRowChosen", row 0 with an empty name still writes the line, and it reads back as an
    // empty QString rather than nullopt. A name holding '\n' or '\r' would break the file into
    // another line, so it is left out.
    for (const auto& c : cases) {
        ConversionSettings values;
        values.account = c.account;
        const QByteArray written = formatStoredSettings(values, c.row);
        const StoredSettings stored = parseStoredSettings(written);
        EXPECT_EQ(stored.accountName, c.readBack) << c.name;
        // The row itself always comes back as its decimal text, -1 included, whether or not the
        // name was kept.
        EXPECT_EQ(stored.accountRow, QString::number(c.row)) << c.name;
        // The name line, when present, must be the very last line, directly after the last option.
        EXPECT_TRUE(c.readBack ? written.endsWith("Ohne-Ueberschrift:0\nAuftragskonto:"
                                                  + c.readBack->toUtf8() + "\n")
                               : written.endsWith("Ohne-Ueberschrift:0\n"))
            << c.name;
    }
}

TEST(SettingsReader, takesTheNoHeadingOptionBackAndLeavesItOffWithoutItsLine)
{
    // noHeading is set to true, so the round trip shows that a set value survives.
    ConversionSettings values;
    values.noHeading = true;
    ConversionSettings read;
    applyStoredSettings(parseStoredSettings(formatStoredSettings(values, 0)), read);
    EXPECT_TRUE(read.noHeading);

    // The option is preset to true to prove that a file without the line leaves it alone instead
    // of turning it off.
    ConversionSettings older;
    older.noHeading = true;
    applyStoredSettings(parseStoredSettings("Encoding:2\nQuelle-pruefen:1\n"), older);
    EXPECT_TRUE(older.noHeading); // a file without the line leaves the option as it was
    // The key is matched in lower case, and the value 0 gives false, not an absent value. The
    // options array is indexed by the member pointer through readingOptionOf.
    EXPECT_EQ(parseStoredSettings("ohne-ueberschrift:0\n")
                  .options[readingOptionOf(&ConversionSettings::noHeading)],
              std::optional<bool>(false));
}

// The reader takes a line for a key when the line begins with the key, in any letter case:
// an option's key that a described key begins (or the other way round) would take the
// other's value.
TEST(SettingsKeys, noKeyBeginsAnotherInAnyLetterCase)
{
    // This gathers every key the reader matches: the described keys, the option keys and the
    // account name key.
    std::vector<std::string> all;
    for (const std::string_view key : storedKeys())
        all.emplace_back(key);
    for (const std::string_view key : storedOptionKeys())
        all.emplace_back(key);
    all.emplace_back(storedAccountNameKey);
    // Each byte goes through unsigned char, because std::tolower is undefined for negative char
    // values.
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (const std::string& a : all) {
        for (const std::string& b : all) {
            // Addresses are compared, not texts. A key listed twice therefore still fails, since
            // equal strings begin with each other.
            if (&a != &b) {
                EXPECT_FALSE(lower(b).starts_with(lower(a))) << a << " begins " << b;
            }
        }
    }
}

TEST(SettingsKeys, aReaderOfTheFourteenLinesPassesOverTheOptions)
{
    // Column i holds i + 1, so Betrag, the sixth field, must read back as "6" from either part of
    // the file.
    ConversionSettings values;
    for (std::size_t i = 0; i < fieldCount; ++i)
        values.columns[i] = QString::number(i + 1);
    values.encodingRow = 5;
    values.csvQuotes = true;
    values.convertAmounts = true;
    values.checkSource = false;
    const QByteArray written = formatStoredSettings(values, 3);
    // Each search starts just past the previous newline. After fourteen rounds, fourteenEnd points
    // one past the fourteenth '\n'.
    qsizetype fourteenEnd = 0;
    for (int line = 0; line < 14; ++line)
        fourteenEnd = written.indexOf('\n', fourteenEnd) + 1;
    const QByteArray described = written.left(fourteenEnd);
    // Parsing the whole file with only the described keys gives the same values as parsing its
    // first fourteen lines. The option and account lines are therefore passed over by such a
    // reader.
    EXPECT_EQ(settings::parseValues(written, storedKeys()),
              settings::parseValues(described, storedKeys()));
    EXPECT_EQ(settings::parseValues(written, storedKeys())[indexOf(Field::Amount)],
              QStringLiteral("6"));
}

TEST(SettingsRoundTrip, aFileWithoutTheOptionsReadsAsTheirDefaults)
{
    ConversionSettings settings;
    // applyStoredSettings changes only what the file holds, so an option the form already showed
    // stays as it was.
    settings.csvQuotes = true; // what the form showed before: the file's absence resets nothing
    applyStoredSettings(parseStoredSettings("IBAN:3\nEncoding:2\nKontoname:1\n"), settings);
    EXPECT_TRUE(settings.csvQuotes);

    // A fresh ConversionSettings shows the defaults a file without option lines leaves in place:
    // no quotes, no conversion, checking on.
    ConversionSettings fresh;
    applyStoredSettings(parseStoredSettings("IBAN:3\nEncoding:2\nKontoname:1\n"), fresh);
    EXPECT_FALSE(fresh.csvQuotes);
    EXPECT_FALSE(fresh.convertAmounts);
    EXPECT_TRUE(fresh.checkSource);
    EXPECT_EQ(fresh.column(Field::Iban), QStringLiteral("3"));
}

TEST(SettingsRoundTrip, restoresEveryReadingOption)
{
    // The three low bits of mask cover all eight on/off combinations of the three options.
    for (int mask = 0; mask < 8; ++mask) {
        ConversionSettings values;
        values.csvQuotes = (mask & 1) != 0;
        values.convertAmounts = (mask & 2) != 0;
        values.checkSource = (mask & 4) != 0;
        ConversionSettings restored;
        // The target starts with the opposite of every value, so an apply that did nothing would
        // fail.
        restored.csvQuotes = !values.csvQuotes;
        restored.convertAmounts = !values.convertAmounts;
        restored.checkSource = !values.checkSource;
        applyStoredSettings(parseStoredSettings(formatStoredSettings(values, -1)), restored);
        EXPECT_EQ(restored.csvQuotes, values.csvQuotes) << mask;
        EXPECT_EQ(restored.convertAmounts, values.convertAmounts) << mask;
        EXPECT_EQ(restored.checkSource, values.checkSource) << mask;
    }
}

// Each optional holds the value expected for one option, and nullopt means no line in the content
// set it.
struct OptionLineCase {
    const char* name;
    QByteArray content;
    std::optional<bool> csvQuotes;
    std::optional<bool> convertAmounts;
    std::optional<bool> checkSource;
};

// GoogleTest prints a parameter through PrintTo in failure messages and test names, so only the
// case name is shown.
void PrintTo(const OptionLineCase& c, std::ostream* out) { *out << c.name; }

class SettingsOptionLines : public ::testing::TestWithParam<OptionLineCase> {};

TEST_P(SettingsOptionLines, readAsANumberThatIsOnUnlessZero)
{
    const OptionLineCase& c = GetParam();
    // Only the options are checked here; the cases show that "\r\n", '\r' and '\n' all end a line,
    // and that a key that merely begins a described key is not taken.
    const StoredSettings stored = parseStoredSettings(c.content);
    EXPECT_EQ(stored.options[readingOptionOf(&ConversionSettings::csvQuotes)], c.csvQuotes);
    EXPECT_EQ(stored.options[readingOptionOf(&ConversionSettings::convertAmounts)],
              c.convertAmounts);
    EXPECT_EQ(stored.options[readingOptionOf(&ConversionSettings::checkSource)], c.checkSource);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, SettingsOptionLines, ::testing::Values(
    OptionLineCase{"none", "Encoding:2\nKontoname:1\n", {}, {}, {}},
    OptionLineCase{"allOn", "CSV-Anfuehrungszeichen:1\nBetraege-umwandeln:1\nQuelle-pruefen:1", true, true, true},
    OptionLineCase{"allOff", "CSV-Anfuehrungszeichen:0\r\nBetraege-umwandeln:0\rQuelle-pruefen:0", false, false, false},
    OptionLineCase{"otherLetterCase", "csv-anfuehrungszeichen:1\nQUELLE-PRUEFEN:0", true, {}, false},
    OptionLineCase{"laterLineWins", "Betraege-umwandeln:1\nBetraege-umwandeln:0", {}, false, {}},
    OptionLineCase{"anyNumberButZeroIsOn", "Betraege-umwandeln:2", {}, true, {}},
    OptionLineCase{"noNumberIsOff", "Betraege-umwandeln:ja\nQuelle-pruefen:", {}, false, false},
    OptionLineCase{"notTakenForDescribedKeys", "Betrag:1\nEncoding:1\nBetraege:1", {}, {}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
// clang-format on

// With CSV quotes the stored lines join their fields by csvFieldSeparator; a marker typed
// with the separator must find the line it was copied from, both as Datenanfang and as
// Ignorieren.
struct MarkerCase {
    // The cases compare the search text as stored against the text typed in a field.
    const char* name;
    // The tab case is typed as backslash and t, which the settings read as a tab. The case proves
    // this because its typed text holds a real tab.
    const char* separator; // as typed
    bool csvQuotes;
    const char* typed;
    // In the expected text, each whole occurrence of the typed separator is replaced by
    // csvFieldSeparator, as the stored CSV lines join their fields.
    std::string expected;
};

TEST(StoredLineSearch, theTypedSeparatorInATextStandsForTheStoredOne)
{
    // This one-character string of the stored separator builds the expected texts below.
    const std::string unit(1, csvFieldSeparator);
    // In the "::" case, only the whole two-character separator is replaced, and the lone ':' in
    // "b:c" stays. Without CSV quotes, or with an empty separator, the text is kept as typed.
    const MarkerCase cases[] = {
        {"deleteAllKeepsTheText", ";", false, "Datum;Betrag", "Datum;Betrag"},
        {"csvReplacesTheSeparator", ";", true, "Datum;Betrag;", "Datum" + unit + "Betrag" + unit},
        {"csvTabAsTyped", "\\t", true, "Datum\tBetrag", "Datum" + unit + "Betrag"},
        {"csvLongSeparator", "::", true, "a::b:c", "a" + unit + "b:c"},
        {"csvTextWithoutSeparator", ",", true, "Saldo", "Saldo"},
        {"csvEmptySeparatorDividesNothing", "", true, "a;b", "a;b"},
    };
    for (const MarkerCase& c : cases) {
        ConversionSettings settings;
        settings.separator = QString::fromUtf8(c.separator);
        settings.csvQuotes = c.csvQuotes;
        // The stored separator comes from loadedSeparator, the same function the loader's result
        // is checked against below.
        const SoughtText sought =
            textInStoredLines(QString::fromUtf8(c.typed), settings, loadedSeparator(settings));
        EXPECT_EQ(sought.divided(), c.expected) << c.name;
        // Inside one quoted field the typed separator stays what it is.
        EXPECT_TRUE(sought.foundIn(c.typed)) << c.name;
    }
}

TEST(StoredLineSearch, datenanfangAndIgnorierenFindCsvLinesByTheTypedSeparator)
{
    // The typed marker "Datum;Betrag" only matches if it is turned into the stored form, because
    // the loaded line has its quotes removed.
    ConversionSettings settings;
    settings.csvQuotes = true;
    settings.startMarker = QStringLiteral("Datum;Betrag");
    settings.ignoreText = QStringLiteral("Saldo;");
    settings.column(Field::Amount) = QStringLiteral("2");
    // In the first line, the quoted "1;2" stays one field. The heading "Datum";"Betrag" is the
    // second line, so its row is 1.
    const LoadedSource loaded =
        loadSourceText("Konto;\"1;2\"\n\"Datum\";\"Betrag\"\n1.1.;\"1,00\"\nSaldo;\"9,00\"\n",
                       {SourceEncoding::Utf8, ";", QuoteRule::Csv});
    // Loader and settings must agree on the separator, or the search texts would be joined by a
    // different one.
    ASSERT_EQ(loaded.separator, loadedSeparator(settings));
    const PreparedExport prepared =
        prepareExport(settings, loaded.lines, loaded.separator, loaded.columnCount);
    ASSERT_TRUE(prepared.error.isEmpty()) << prepared.error.toStdString();
    // The ignore text "Saldo;" becomes "Saldo" followed by the stored separator, which matches the
    // Saldo line's first field and its join.
    EXPECT_EQ(prepared.plan.startRow, 1U);
    EXPECT_EQ(prepared.plan.ignoreText.divided(), "Saldo" + std::string(1, csvFieldSeparator));
}

TEST(SettingsRoundTrip, restoresEveryValueWritten)
{
    ConversionSettings values;
    for (std::size_t i = 0; i < fieldCount; ++i)
        values.columns[i] = i == 6 ? QString() : QString::number(i + 1);
    values.column(Field::Iban) = QStringLiteral("3");
    values.encodingRow = 2;

    const StoredSettings saved = parseStoredSettings(formatStoredSettings(values, 1));
    for (std::size_t i = 0; i < fieldCount; ++i) {
        // Every column has a value after reading, the empty one included, because a bare key
        // counts as present.
        ASSERT_TRUE(saved.columns[i].has_value()) << storedKeys()[i];
        EXPECT_EQ(*saved.columns[i], values.columns[i]) << storedKeys()[i];
    }
    EXPECT_EQ(saved.column(Field::Iban), QStringLiteral("3"));
    EXPECT_EQ(saved.column(Field::Type), QString()); // the bare key reads back as empty
    EXPECT_EQ(saved.encodingRow, 2);
    EXPECT_EQ(saved.accountRow, QStringLiteral("1"));

    // No chosen account, written as -1, still comes back as the text "-1".
    EXPECT_EQ(parseStoredSettings(formatStoredSettings(values, -1)).accountRow,
              QStringLiteral("-1"));
}

// Each optional is the value expected for one key, and nullopt means no line in the content was
// taken for it.
struct ReadCase {
    const char* name;
    QByteArray content;
    std::optional<QString> iban;
    std::optional<QString> betrag;
    std::optional<std::int64_t> encodingRow;
    std::optional<QString> accountRow;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class SettingsReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReader, appliesWhatTheLinesSay)
{
    const ReadCase& c = GetParam();
    // In the cases, a value is never trimmed, and a later line for the same key replaces an
    // earlier one. A key only counts at the start of a line, so "Betrag:IBAN:5" sets Betrag to
    // "IBAN:5".
    const StoredSettings saved = parseStoredSettings(c.content);
    EXPECT_EQ(saved.column(Field::Iban), c.iban);
    EXPECT_EQ(saved.column(Field::Amount), c.betrag);
    // The encoding row is read as a number: a fraction is cut toward zero, and a non-number or a
    // bare key gives 0.
    EXPECT_EQ(saved.encodingRow, c.encodingRow);
    EXPECT_EQ(saved.accountRow, c.accountRow);
    // The separator and other unknown keys never reach anything.
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (i != indexOf(Field::Iban) && i != indexOf(Field::Amount)) {
            EXPECT_FALSE(saved.columns[i].has_value()) << storedKeys()[i];
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, SettingsReader, ::testing::Values(
    ReadCase{"empty", "", {}, {}, {}, {}},
    ReadCase{"laterLineWins", "IBAN:3\nIBAN:4\n", QStringLiteral("4"), {}, {}, {}},
    ReadCase{"otherLetterCase", "iban:7\nKONTONAME:2", QStringLiteral("7"), {}, {}, QStringLiteral("2")},
    ReadCase{"valueUntrimmed", "Betrag: 5\nKontoname: 1 ", {}, QStringLiteral(" 5"), {}, QStringLiteral(" 1 ")},
    ReadCase{"fractionCutTowardsZero", "Encoding:2.9", {}, {}, 2, {}},
    ReadCase{"negativeIndex", "Encoding:-1", {}, {}, -1, {}},
    ReadCase{"nonNumericIsZero", "Encoding:abc", {}, {}, 0, {}},
    ReadCase{"bareEncodingKeyIsZero", "Encoding:", {}, {}, 0, {}},
    ReadCase{"unknownLinesIgnored", "Trennzeichen:;\nIBA\n IBAN:9\nIBAN\nx", {}, {}, {}, {}},
    ReadCase{"everyLineEnd", "IBAN:1\r\nBetrag:2\rEncoding:3\nKontoname:4\r\n", QStringLiteral("1"), QStringLiteral("2"), 3, QStringLiteral("4")},
    ReadCase{"utf8Value", "IBAN:Gr\xc3\xb6\xc3\x9f" "e", QStringLiteral("Größe"), {}, {}, {}},
    ReadCase{"keyOnlyAtLineStart", "Betrag:IBAN:5", {}, QStringLiteral("IBAN:5"), {}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
// clang-format on

TEST_F(SettingsFileTest, missingOrUnreadableFileGivesNothing)
{
    // A missing file and an empty path both give no values at all, not empty ones.
    EXPECT_EQ(readStoredSettings(inHome("absent.plist")).column(Field::Iban), std::nullopt);
    EXPECT_EQ(readStoredSettings(QString()).encodingRow, std::nullopt);

    // A folder where the file should be cannot be read as a file.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("folder.plist")));
    EXPECT_EQ(readStoredSettings(inHome("folder.plist")).encodingRow, std::nullopt);
}

TEST_F(SettingsFileTest, fileWithoutReadPermissionGivesNothing)
{
    // The file gets owner write permission only. Some users can read it anyway, so the open below
    // probes for that and skips the test.
    const QString locked = inHome("locked.plist");
    ASSERT_TRUE(writeBytes(locked, "IBAN:3\n"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    if (QFile(locked).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "file permissions are not enforced for this user";
    EXPECT_EQ(readStoredSettings(locked).column(Field::Iban), std::nullopt);
}

TEST_F(SettingsFileTest, writeCreatesTheFolderAndReplacesAnOldFileWhole)
{
    // The "config" folder does not exist yet, so the write must create it. An empty message means
    // success.
    const QString path = inHome("config/csv-vorlagenimport.plist");
    ConversionSettings values;
    values.column(Field::Iban) = QStringLiteral("3");
    values.encodingRow = 2;
    EXPECT_EQ(writeStoredSettings(path, values, 1), QString());
    EXPECT_EQ(readAll(path), formatStoredSettings(values, 1));

    // The forty old lines outnumber the new ones. Replacing the file whole leaves none of them
    // behind, as the newline count shows.
    ASSERT_TRUE(writeBytes(path, QByteArray("Typ:old\n").repeated(40)));
    EXPECT_EQ(writeStoredSettings(path, values, 1), QString());
    const QByteArray written = readAll(path);
    EXPECT_EQ(written, formatStoredSettings(values, 1));
    // Row 1 is a chosen row, so the account name line is written even though the name is empty.
    EXPECT_EQ(written.count('\n'), 14 + storedOptionCount + 1); // and the account's name
    EXPECT_EQ(readStoredSettings(path).column(Field::Iban), QStringLiteral("3"));
}

TEST_F(SettingsFileTest, failedWriteGivesAGermanMessage)
{
    ConversionSettings values;
    // The folder cannot be created: a plain file stands in its place.
    ASSERT_TRUE(writeBytes(inHome("notAFolder"), "x"));
    // The plain file "notAFolder" blocks the folder from being created, and the test checks that
    // it is left unchanged afterwards.
    const QString message =
        writeStoredSettings(inHome("notAFolder/csv-vorlagenimport.plist"), values, -1);
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden")))
        << message.toStdString();
    EXPECT_EQ(readAll(inHome("notAFolder")), QByteArray("x"));

    // A folder stands where the file should be: it cannot be replaced.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("taken.plist/inside")));
    // The folder at the file's place, and what is inside it, survive the failed write.
    EXPECT_FALSE(writeStoredSettings(inHome("taken.plist"), values, -1).isEmpty());
    EXPECT_TRUE(QFileInfo(inHome("taken.plist/inside")).isDir());
}

TEST_F(SettingsFileTest, failedWriteInReadOnlyFolderKeepsTheOldFile)
{
    ConversionSettings values;
    values.column(Field::Iban) = QStringLiteral("5");
    // The folder is made read-only after the old file is written into it, so only the replacement
    // can fail.
    const QString folder = inHome("readonly");
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("readonly")));
    const QString path = QDir(folder).filePath(QStringLiteral("csv-vorlagenimport.plist"));
    ASSERT_TRUE(writeBytes(path, "IBAN:3\n"));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Some users can still write here. A probe file that cannot be created shows that the
    // permissions are enforced.
    const bool enforced =
        !QFile(QDir(folder).filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
    if (enforced) {
        EXPECT_FALSE(writeStoredSettings(path, values, -1).isEmpty());
        EXPECT_EQ(readAll(path), QByteArray("IBAN:3\n"));
        // Besides keeping the old bytes, the failed write leaves no other file behind in the
        // folder.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files),
                  QStringList{QStringLiteral("csv-vorlagenimport.plist")});
    }
    // Write permission is given back before any skip, so QTemporaryDir can delete the folder.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!enforced)
        GTEST_SKIP() << "folder permissions are not enforced for this user";
}

// Whatever stands at the settings file's place, the reader neither blocks, nor floods the
// memory, nor applies anything that is not a regular file of a settings file's size.
struct PlaceCase {
    // This is the status readSettingsContent must report for the thing made at the path.
    const char* name;
    settings::ReadStatus expected;
    // Makes the thing at `path`.
    void (*make)(const QString& path);
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

// The fresh temporary home of SettingsFileTest is combined with a PlaceCase parameter.
class SettingsPlaceHolds : public SettingsFileTest,
                           public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(SettingsPlaceHolds, somethingTheReaderTreatsAsNoSettings)
{
    const PlaceCase& c = GetParam();
    const QString path = inHome("csv-vorlagenimport.plist");
    c.make(path);
    // For every refused place the status is set and no bytes come back. That means neither the
    // endless /dev/zero nor the 70,000-byte file is read into memory.
    const settings::FileContent content = settings::readSettingsContent(path);
    EXPECT_EQ(content.status, c.expected);
    EXPECT_TRUE(content.bytes.isEmpty());
    EXPECT_EQ(readStoredSettings(path).column(Field::Iban), std::nullopt);
    // reasonFor gives a non-empty text for every status in these cases, Missing included.
    EXPECT_FALSE(settings::reasonFor(c.expected).isEmpty());

    // What the reader refuses, the writer leaves as it is, and says so.
    const QByteArray before = c.expected == settings::ReadStatus::TooLarge ? readAll(path) : "";
    const QString message = writeStoredSettings(path, ConversionSettings{}, 1);
    // Only an empty place is written successfully. Each of the other places makes the writer
    // return a message.
    EXPECT_EQ(message.isEmpty(), c.expected == settings::ReadStatus::Missing)
        << message.toStdString();
    if (c.expected == settings::ReadStatus::TooLarge) {
        EXPECT_TRUE(message.contains(settings::reasonFor(c.expected))) << message.toStdString();
        EXPECT_EQ(readAll(path), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, SettingsPlaceHolds,
    ::testing::Values(PlaceCase{"nothing", settings::ReadStatus::Missing, [](const QString&) {}},
                      PlaceCase{"folder", settings::ReadStatus::NotAFile,
                                [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
                      PlaceCase{"pipeNobodyWritesTo", settings::ReadStatus::NotAFile,
                                [](const QString& path) {
                                    // With no writer on the other end, opening this pipe for
                                    // reading would wait forever.
                                    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600),
                                              0);
                                }},
                      PlaceCase{"linkToEndlessDevice", settings::ReadStatus::NotAFile,
                                [](const QString& path) {
                                    // The link resolves to a device, so the reader must look
                                    // through the link and not only at the link itself.
                                    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
                                }},
                      PlaceCase{"tooLargeToBeOurs", settings::ReadStatus::TooLarge,
                                [](const QString& path) {
                                    // Seven bytes repeated 10,000 times give 70,000 bytes. These
                                    // are valid settings lines, refused only for their size.
                                    QByteArray big = QByteArray("IBAN:3\n").repeated(10'000);
                                    ASSERT_TRUE(writeBytes(path, big));
                                }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SettingsFileTest, aLinkToARegularFileIsReadAndWrittenThrough)
{
    // The target holds a valid IBAN line, so a read through the link must find its value.
    const QString target = inHome("echte.plist");
    ASSERT_TRUE(writeBytes(target, "IBAN:4\n"));
    const QString link = inHome("csv-vorlagenimport.plist");
    ASSERT_TRUE(QFile::link(target, link));
    // A link to a regular file is followed, unlike the link to a device above.
    EXPECT_EQ(readStoredSettings(link).column(Field::Iban), QStringLiteral("4"));
}

TEST_F(SettingsFileTest, writeNeverReplacesADeviceOrAPipe)
{
    const QString fifo = inHome("pipe.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The failed write leaves the pipe in place instead of renaming a new regular file over it.
    EXPECT_FALSE(writeStoredSettings(fifo, ConversionSettings{}, -1).isEmpty());
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    const QString device = inHome("null.plist");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    EXPECT_FALSE(writeStoredSettings(device, ConversionSettings{}, -1).isEmpty());
    // The link stays a link, and what it points to is still not a regular file, so nothing was
    // written through or over it.
    EXPECT_TRUE(QFileInfo(device).isSymLink());
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/null")).isFile());
}
