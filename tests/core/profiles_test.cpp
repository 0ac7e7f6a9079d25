// Profiles: their names, their lines, the table between them and a conversion's settings,
// broken files, and the choice of a profile by a file's heading line.
#include "settings/Profiles.h"
#include "csv_input/SourceLoader.h"
#include "settings/ProfileFiles.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zaldora;
using namespace testfiles;

namespace {

// Two exports of one bank: a preamble, a heading line with quotes, in ISO 8859-1.
std::string latin1(const QString& text) { return text.toLatin1().toStdString(); }

// The earlier export has two preamble lines and a blank line before its quoted heading, so the
// heading's row is found through the start marker rather than fixed at the first line.
const QString juneExport = QStringLiteral(
    "\"Kontonummer:\";\"DE02120300000000202051 / Girokonto\";\n"
    "\"Von:\";\"01.06.2026\";\n"
    "\n"
    "\"Buchungstag\";\"Wertstellung\";\"Auftraggeber / Begünstigter\";\"Verwendungszweck\";"
    "\"Kontonummer\";\"BLZ\";\"Betrag (EUR)\";\n"
    "\"02.06.2026\";\"02.06.2026\";\"Müller, Anna\";\"Beitrag Juni\";\"DE89370400440532013000\";"
    "\"COBADEFFXXX\";\"-12,50\";\n");

// It has the same heading as juneExport, but one more preamble line pushes that heading down a
// row, so choosing a profile here depends on the heading's fields and not on its position.
const QString julyExport = QStringLiteral(
    "\"Kontonummer:\";\"DE02120300000000202051 / Girokonto\";\n"
    "\"Von:\";\"01.07.2026\";\n"
    "\"Bis:\";\"31.07.2026\";\n"
    "\n"
    "\"Buchungstag\";\"Wertstellung\";\"Auftraggeber / Begünstigter\";\"Verwendungszweck\";"
    "\"Kontonummer\";\"BLZ\";\"Betrag (EUR)\";\n"
    "\"03.07.2026\";\"03.07.2026\";\"Weiß, Jörg\";\"Beitrag Juli\";\"DE89370400440532013000\";"
    "\"COBADEFFXXX\";\"-20,00\";\n");

// Settings fitting both exports: semicolon separators, quotes stripped, amounts converted, and
// data taken from the line holding "Buchungstag". The column numbers 3, 5 and 7 line up with the
// heading's third, fifth and seventh fields when counted from one.
ConversionSettings bankSettings()
{
    ConversionSettings settings;
    settings.encodingRow = 0; // ISOLatin1
    settings.separator = QStringLiteral(";");
    settings.csvQuotes = true;
    settings.convertAmounts = true;
    // "Buchungstag" is the heading's first field, so the reading starts there however many
    // preamble lines come before it.
    settings.startMarker = QStringLiteral("Buchungstag");
    settings.column(Field::ClientName) = QStringLiteral("3");
    settings.column(Field::Iban) = QStringLiteral("5");
    settings.column(Field::Amount) = QStringLiteral("7");
    // formatProfile writes this value as the "Auftragskonto" line that the round-trip test checks.
    settings.account = QStringLiteral("Vereinskonto");
    return settings;
}

// Loads an export as the program would under these settings and returns its heading's fields,
// which saveProfile stores and matchingProfile later compares against a new file.
QStringList headingOf(const QString& exportText, const ConversionSettings& settings)
{
    // The text is turned into Latin-1 bytes because encoding row 0 reads ISO 8859-1; UTF-8 bytes
    // would give different heading fields for the umlauts.
    const std::string bytes = latin1(exportText);
    const LoadedSource loaded = loadSourceText(bytes, settings.readingSpec(), bytes.size() + 1);
    // The separator the load actually used is passed on, so the heading is split the same way the
    // data lines were.
    return headingFields(loaded.lines, settings, loaded.separator);
}

// Unwraps parseProfile's variant. A QString alternative is a parse message: it is recorded as a
// non-fatal failure, and an empty Profile comes back so the calling test runs on and its later
// checks show what went missing.
Profile parsed(const QByteArray& content)
{
    auto result = parseProfile(content);
    if (const auto* problem = std::get_if<QString>(&result)) {
        ADD_FAILURE() << problem->toStdString();
        return {};
    }
    // Moving the Profile out of the variant avoids a copy of its settings and heading.
    return std::get<Profile>(std::move(result));
}

// Fixture giving each test its own temporary directory. The "Profile" folder under it exists only
// once write or saveProfile creates it, which lets tests check that saving makes the folder.
class ProfileFolder : public ::testing::Test {
protected:
    // Asserting in SetUp ends the test early when no temporary directory could be made, so no test
    // writes somewhere unintended.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString folder() const { return dir.filePath(QStringLiteral("Profile")); }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        // The folder is made before each write so files can be placed before any save has created
        // it; mkpath also succeeds when the folder already exists.
        QDir().mkpath(folder());
        const QString path = QDir(folder()).filePath(name);
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; a
        // failed write is reported and the path is still returned.
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }

    // QTemporaryDir deletes the directory and everything in it when the fixture is destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST(ProfilePlace, liesInTheProgramsFolderOfTheConfigurationPlace)
{
    // Test mode points QStandardPaths at test locations, keeping the real user configuration
    // untouched; the expected path is built from the same location, so it holds wherever test mode
    // points.
    QStandardPaths::setTestModeEnabled(true);
#ifdef Q_OS_MACOS
    // On macOS profiles sit under the generic data location; on other systems they sit under the
    // generic config location.
    const auto base = QStandardPaths::GenericDataLocation;
#else
    const auto base = QStandardPaths::GenericConfigLocation;
#endif
    EXPECT_EQ(settings::profileFolder(),
              QDir(QStandardPaths::writableLocation(base)).filePath(QStringLiteral("zaldora-csv-import/Profile")));
}

// An empty message from profileNameProblem means the name is allowed. The rejected cases are an
// empty name, path separators, a colon, a tab, a leading dot or dash, a trailing dot, "auto" in
// any letter case, and an asterisk.
TEST(ProfileNames, areSafeAsFileNamesOnEverySystem)
{
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"DKB Giro", true},
        {"Müller & Söhne (Verein), 2026", true},
        {"Sparda-Bank_West.alt", true},
        {"", false},
        {"../Konten", false},
        {"a/b", false},
        {"a\\b", false},
        {"Bank: Giro", false},
        {"Tab\there", false},
        {".versteckt", false},
        {"-o", false},
        {"Ende.", false},
        {"auto", false},
        {"AUTO", false},
        {"Stern*", false},
    };
    for (const auto& entry : cases) {
        const QString name = QString::fromUtf8(entry.name);
        EXPECT_EQ(settings::profileNameProblem(name).isEmpty(), entry.allowed) << entry.name;
    }
    // 64 characters is the longest name accepted and 65 is refused, so the boundary sits exactly
    // between these two lengths.
    EXPECT_FALSE(settings::profileNameProblem(QString(65, QLatin1Char('x'))).isEmpty());
    EXPECT_TRUE(settings::profileNameProblem(QString(64, QLatin1Char('x'))).isEmpty());
    // The message quotes the name, names the first forbidden character and lists the characters
    // that are allowed.
    EXPECT_EQ(settings::profileNameProblem(QStringLiteral("a/b")),
              QStringLiteral("Der Name „a/b“ taugt nicht für ein Profil: Das Zeichen „/“ ist darin "
                             "nicht erlaubt. Erlaubt sind Buchstaben, Ziffern, Leerzeichen und "
                             "- _ . , + & ( ) '."));

    // Tracing the example: the outer blanks go, the leading "../" goes, the colon goes, the inner
    // slash becomes a single space, and the trailing dot goes, which leaves "DKB Giro Tagesgeld".
    EXPECT_EQ(settings::safeProfileName(QStringLiteral(" ../DKB: Giro/Tagesgeld. ")),
              QStringLiteral("DKB Giro Tagesgeld"));
    // When nothing usable remains after cleaning, the result is an empty name rather than a
    // fallback.
    EXPECT_EQ(settings::safeProfileName(QStringLiteral("./:")), QString());
    // Outer blanks are trimmed and the run of space, tab and space is collapsed into one space.
    EXPECT_EQ(settings::tidyProfileName(QStringLiteral("  DKB \t Giro ")), QStringLiteral("DKB Giro"));
}

// A round trip through formatProfile and parseProfile with values that are easy to mangle: an
// escaped separator, combined columns, fixed values holding a colon, and blanks at the edges.
TEST(ProfileLines, keepTheSettingsAsTypedSeveralColumnsAndFixedValuesIncluded)
{
    ConversionSettings settings = bankSettings();
    // The separator is backslash followed by t, as typed; the test requires it to come back as
    // those two characters.
    settings.separator = QStringLiteral("\\t");
    // Row 2 is written as "Encoding: UTF-8", so the file stores the encoding's name and parsing
    // maps that name back to row 2.
    settings.encodingRow = 2;
    // "8+9" names two columns, and a leading "=" marks a fixed value. The Purpose value keeps its
    // colon and trailing blank, since the column maps must compare equal after parsing.
    settings.column(Field::Amount) = QStringLiteral("8+9");
    settings.column(Field::Type) = QStringLiteral("=sepadebit");
    settings.column(Field::Purpose) = QStringLiteral("=Beitrag: 2026 ");
    // The leading blank of the ignore text must survive the round trip, as the check below shows.
    settings.ignoreText = QStringLiteral(" Saldo");
    settings.noHeading = true;
    Profile profile;
    profile.settings = settings;
    // The heading is written as a single "Kopfzeile" line with a tab between the fields.
    profile.heading = {QStringLiteral("Datum"), QStringLiteral("Soll"), QStringLiteral("Haben")};

    const QByteArray bytes = formatProfile(profile);
    // The whole written text is printed only when this first check fails, to show what the lines
    // look like.
    EXPECT_TRUE(bytes.contains("\nBetrag: 8+9\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\nTyp: =sepadebit\n"));
    EXPECT_TRUE(bytes.contains("\nEncoding: UTF-8\n"));
    EXPECT_TRUE(bytes.contains("\nAnführungszeichen beachten: ja\n"));
    EXPECT_TRUE(bytes.contains("\nOhne Überschriftszeile: ja\n"));
    EXPECT_TRUE(bytes.contains("\nAuftragskonto: Vereinskonto\n"));
    EXPECT_TRUE(bytes.contains("\nKopfzeile: Datum\tSoll\tHaben\n"));

    const Profile back = parsed(bytes);
    EXPECT_EQ(back.settings.columns, settings.columns);
    EXPECT_EQ(back.settings.separator, settings.separator);
    EXPECT_EQ(back.settings.encodingRow, 2);
    EXPECT_EQ(back.settings.ignoreText, QStringLiteral(" Saldo"));
    EXPECT_EQ(back.settings.startMarker, settings.startMarker);
    EXPECT_EQ(back.settings.account, QStringLiteral("Vereinskonto"));
    EXPECT_TRUE(back.settings.csvQuotes);
    EXPECT_TRUE(back.settings.convertAmounts);
    EXPECT_TRUE(back.settings.noHeading);
    EXPECT_EQ(back.heading, profile.heading);
}

// A field holding the separator and double quotes is quoted on writing so it reads back as one
// field. The empty last field may not come back, which is why the whole heading is compared with
// sameHeading.
TEST(ProfileLines, keepAHeadingFieldThatHoldsTheSeparatorByQuotingIt)
{
    Profile profile;
    profile.settings.csvQuotes = true;
    profile.heading = {QStringLiteral("Name; Vorname"), QStringLiteral("Betrag \"EUR\""), {}};
    const Profile back = parsed(formatProfile(profile));
    EXPECT_TRUE(sameHeading(back.heading, profile.heading)) << back.heading.join(u'|').toStdString();
    // This exact check shows the first field was not split at its semicolon.
    EXPECT_EQ(back.heading.value(0), QStringLiteral("Name; Vorname"));
}

// Accepted here: a UTF-8 byte order mark, a "#" comment, CRLF line ends, keys in other letter
// case, no blank after the colon, "1" for yes, and an unknown key. Keys that are absent keep the
// defaults of ConversionSettings.
TEST(ProfileLines, takeAHandWrittenProfileAndLeaveWhatItLacksAtTheInitialValues)
{
    const Profile profile = parsed(QByteArray("\xEF\xBB\xBF# vom Kassenwart\r\n"
                                              "iban:4\r\n"
                                              "TRENNZEICHEN: ,\r\n"
                                              "Beträge umwandeln: 1\r\n"
                                              "Farbe: blau\r\n"));
    EXPECT_EQ(profile.settings.column(Field::Iban), QStringLiteral("4"));
    EXPECT_EQ(profile.settings.separator, QStringLiteral(","));
    EXPECT_TRUE(profile.settings.convertAmounts);
    EXPECT_EQ(profile.settings.encodingRow, ConversionSettings{}.encodingRow);
    EXPECT_TRUE(profile.heading.isEmpty());
    // Without a last-used line, lastUsed stays an invalid QDateTime.
    EXPECT_FALSE(profile.lastUsed.isValid());
}

// A line break inside a value is written as a space. Otherwise the text after the break would read
// as its own "Auftragskonto" line and overwrite the real account.
TEST(ProfileLines, neverLetAValueBreakIntoASecondLine)
{
    Profile profile;
    profile.settings.startMarker = QStringLiteral("Datum\nAuftragskonto: Fremd");
    profile.settings.account = QStringLiteral("Giro");
    const Profile back = parsed(formatProfile(profile));
    EXPECT_EQ(back.settings.account, QStringLiteral("Giro"));
    EXPECT_EQ(back.settings.startMarker, QStringLiteral("Datum Auftragskonto: Fremd"));
}

TEST(BrokenProfiles, sayWhatIsWrong)
{
    // Each content is paired with the exact message parseProfile returns. Line numbers in messages
    // count from one, and ": 4" counts as malformed because its key is empty. The null-byte case
    // passes its length explicitly, so the embedded zero stays in the array.
    const struct {
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"IBAN: 3\nnur Text ohne Doppelpunkt\n",
         "Zeile 2 hat nicht die Form „Schlüssel: Wert“."},
        {"IBAN: 3\n: 4\n", "Zeile 2 hat nicht die Form „Schlüssel: Wert“."},
        {"Betreff: M\xFCller\n", "Die Datei ist kein UTF-8-Text."},
        {QByteArray("IBAN: 3\0\n", 9), "Die Datei enthält Nullbytes und ist kein Text."},
        {"Encoding: EBCDIC\n",
         "„Encoding: EBCDIC“ – das Encoding gibt es nicht; möglich sind ISOLatin1, MacRoman, "
         "UTF-8, UTF-16, DOSLatin1, WindowsANSI."},
        {"Beträge umwandeln: vielleicht\n",
         "„Beträge umwandeln: vielleicht“ – erlaubt sind „ja“ und „nein“."},
    };
    for (const auto& entry : cases) {
        const auto result = parseProfile(entry.content);
        // Asserting stops the loop on a case that parsed, because std::get on the wrong
        // alternative would throw.
        ASSERT_TRUE(std::holds_alternative<QString>(result)) << entry.reason;
        EXPECT_EQ(std::get<QString>(result), QString::fromUtf8(entry.reason));
    }
}

// Only regular files ending in ".profil" are read, so the .txt file and the directory are skipped.
// A profile's name is its file name without the suffix. The bad encoding and the 70 KiB file, over
// the 64 KiB limit, each become a broken entry with a message.
TEST_F(ProfileFolder, aBrokenProfileIsNamedAndTheOthersStillServe)
{
    write(QStringLiteral("Gut.profil"), "IBAN: 3\nKopfzeile: Datum;IBAN\n");
    const QString broken = write(QStringLiteral("Kaputt.profil"), "Encoding: Klingonisch\n");
    write(QStringLiteral("Riesig.profil"), QByteArray(70 * 1024, '#'));
    write(QStringLiteral("keinprofil.txt"), "IBAN: 3\n");
    QDir().mkpath(QDir(folder()).filePath(QStringLiteral("Ordner.profil")));

    const ProfileShelf shelf = readProfiles(folder());
    ASSERT_EQ(shelf.profiles.size(), 1U);
    EXPECT_EQ(shelf.profiles[0].name, QStringLiteral("Gut"));
    ASSERT_EQ(shelf.broken.size(), 2U);
    // The test relies on the broken list giving "Kaputt" before "Riesig".
    EXPECT_EQ(shelf.broken[0].name, QStringLiteral("Kaputt"));
    // The message gives the name, the file's path in native separators, and then the parser's own
    // message.
    EXPECT_TRUE(shelf.broken[0].message.startsWith(
        QStringLiteral("Das Profil „Kaputt“ (%1) ist beschädigt und wird nicht verwendet. „Encoding: "
                       "Klingonisch“")
            .arg(QDir::toNativeSeparators(broken))))
        << shelf.broken[0].message.toStdString();
    EXPECT_TRUE(shelf.broken[1].message.endsWith(QStringLiteral("Die Datei ist größer als 64 KiB.")))
        << shelf.broken[1].message.toStdString();
}

// Saving creates the missing folder. A second save under the same name in other letter case
// rewrites that same file. Lines the program does not know stay at the top, and known keys are
// replaced rather than added again.
TEST_F(ProfileFolder, savingMakesTheFolderAndReplacingKeepsWhatTheProgramDoesNotKnow)
{
    ConversionSettings settings = bankSettings();
    ASSERT_EQ(saveProfile(folder(), QStringLiteral("DKB Giro"), settings,
                          {QStringLiteral("Buchungstag"), QStringLiteral("Betrag")}),
              QString());
    const QString path = QDir(folder()).filePath(QStringLiteral("DKB Giro.profil"));
    ASSERT_TRUE(QFileInfo(path).isFile());
    // Someone adds a note and a key of a later version by hand.
    writeBytes(path, QByteArray("# Von Petra, Stand Mai\nFarbe: blau\n") + readAll(path));

    // The changed IBAN column shows that the replacing save wrote the new value.
    settings.column(Field::Iban) = QStringLiteral("6");
    ASSERT_EQ(saveProfile(folder(), QStringLiteral("dkb giro"), settings, {QStringLiteral("Buchungstag")}),
              QString());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("DKB Giro.profil")});
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.startsWith("# Von Petra, Stand Mai\nFarbe: blau\n")) << bytes.toStdString();
    EXPECT_EQ(bytes.count("IBAN:"), 1);
    const Profile back = parsed(bytes);
    EXPECT_EQ(back.settings.column(Field::Iban), QStringLiteral("6"));
    EXPECT_EQ(back.heading, QStringList{QStringLiteral("Buchungstag")});
    // Saving sets a last-used time, which reads back as a valid date.
    EXPECT_TRUE(back.lastUsed.isValid());
}

// An empty return means success. A bad name returns profileNameProblem's message, and when a
// regular file sits where the folder should be, the save fails with a message and leaves that
// file's bytes as they were.
TEST_F(ProfileFolder, aProfileThatCannotBeSavedSaysWhyAndLeavesTheOldFile)
{
    EXPECT_EQ(saveProfile(folder(), QStringLiteral("a/b"), {}, {}),
              settings::profileNameProblem(QStringLiteral("a/b")));
    // A file where the folder should be: nothing can be written below it.
    writeBytes(dir.filePath(QStringLiteral("Datei")), "x");
    const QString message = saveProfile(dir.filePath(QStringLiteral("Datei")),
                                        QStringLiteral("Giro"), {}, {});
    EXPECT_TRUE(message.startsWith(QStringLiteral("Das Profil „Giro“ konnte nicht gespeichert werden")))
        << message.toStdString();
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Datei"))), QByteArray("x"));
}

// markProfileUsed works from the file as it is now, not from the profile in memory, so a hand edit
// made after reading survives. The new last-used time is not earlier than the one read.
TEST_F(ProfileFolder, usingAProfileNotesItInItsFileKeepingAnEditMadeSince)
{
    ASSERT_EQ(saveProfile(folder(), QStringLiteral("Giro"), bankSettings(), {}), QString());
    Profile profile = std::get<Profile>(readProfile({QStringLiteral("Giro"),
                                                     QDir(folder()).filePath(QStringLiteral("Giro.profil"))}));
    const QDateTime saved = profile.lastUsed;
    const QString path = profile.path;
    // "IBAN: 5" exists in the file because bankSettings sets the IBAN column to "5".
    writeBytes(path, readAll(path).replace("IBAN: 5", "IBAN: 9"));
    ASSERT_EQ(markProfileUsed(profile), QString());
    const Profile back = parsed(readAll(path));
    EXPECT_EQ(back.settings.column(Field::Iban), QStringLiteral("9"));
    EXPECT_GE(back.lastUsed, saved);
}

// Blanks, letter case, a leading byte order mark and empty trailing fields are ignored. An empty
// field in the middle, the field order and any extra named field still count, and two empty
// headings never match.
TEST(Headings, matchIgnoringBlanksLetterCaseAndEmptyFieldsAtTheEnd)
{
    const struct {
        QStringList a;
        QStringList b;
        bool same;
    } cases[] = {
        {{"Datum", "Betrag"}, {"datum", "BETRAG", ""}, true},
        {{"Datum ", " Betrag (EUR)"}, {"Datum", "Betrag(EUR)", "", " "}, true},
        {{QChar(0xFEFF) + QStringLiteral("Datum"), "Betrag"}, {"Datum", "Betrag"}, true},
        {{"Datum", "Betrag"}, {"Datum", "Betrag", "Name"}, false},
        {{"Datum", "", "Betrag"}, {"Datum", "Betrag"}, false},
        {{"Datum", "Betrag"}, {"Betrag", "Datum"}, false},
        {{}, {}, false},
        {{"", " "}, {""}, false},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(sameHeading(entry.a, entry.b), entry.same)
            << entry.a.join(u'|').toStdString() << " ~ " << entry.b.join(u'|').toStdString();
        // Each pair is checked in both orders, so sameHeading must give the same answer either
        // way.
        EXPECT_EQ(sameHeading(entry.b, entry.a), entry.same);
    }
}

// A profile saved with the earlier export's heading is chosen for the later export despite its
// extra preamble line, while a profile whose heading the file lacks is passed over.
TEST_F(ProfileFolder, aProfileSavedFromOneExportIsChosenForALaterExportOfTheSameBank)
{
    const ConversionSettings settings = bankSettings();
    ASSERT_EQ(saveProfile(folder(), QStringLiteral("DKB Giro"), settings, headingOf(juneExport, settings)),
              QString());
    // Another bank's profile, whose heading the file does not show.
    ConversionSettings other;
    ASSERT_EQ(saveProfile(folder(), QStringLiteral("Sparkasse"), other,
                          {QStringLiteral("Auftragskonto"), QStringLiteral("Buchungstag")}),
              QString());

    const ProfileShelf shelf = readProfiles(folder());
    ASSERT_EQ(shelf.profiles.size(), 2U);
    const Profile* chosen = matchingProfile(latin1(julyExport), shelf.profiles);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, QStringLiteral("DKB Giro"));
    ConversionSettings applied;
    // checkSource is set to false beforehand to show that applyProfile leaves this setting alone
    // while copying the columns, marker and quotes.
    applied.checkSource = false;
    applyProfile(*chosen, applied);
    EXPECT_EQ(applied.columns, settings.columns);
    EXPECT_EQ(applied.startMarker, settings.startMarker);
    EXPECT_TRUE(applied.csvQuotes);
    EXPECT_FALSE(applied.checkSource); // the user's own

    // The same file in UTF-8 reads another heading under the profile's ISOLatin1.
    EXPECT_EQ(matchingProfile(julyExport.toUtf8().toStdString(), shelf.profiles), nullptr);
    // A file whose heading matches no stored profile yields a null pointer.
    EXPECT_EQ(matchingProfile("Name;Vorname\nMeier;Eva\n", shelf.profiles), nullptr);
}

// Both profiles match the file: one differs only by a trailing empty field, the other only by
// letter case. The later lastUsed wins: with upper a day ahead, upper is chosen; with trailing
// moved one second past it, trailing is chosen.
TEST(ProfileChoice, amongProfilesWhoseHeadingsDifferOnlyInAnEmptyFieldOrLetterCaseTakesTheOneUsedLast)
{
    Profile trailing;
    trailing.name = QStringLiteral("Mit leerem Feld");
    trailing.heading = {QStringLiteral("Datum"), QStringLiteral("Betrag"), QString()};
    Profile upper;
    upper.name = QStringLiteral("Großbuchstaben");
    upper.heading = {QStringLiteral("DATUM"), QStringLiteral("BETRAG")};
    const std::string file = "Datum;Betrag\n01.06.2026;12,50\n";

    const QDateTime earlier = QDateTime::fromString(QStringLiteral("2026-05-01T10:00:00Z"), Qt::ISODate);
    const QDateTime later = earlier.addDays(1);
    trailing.lastUsed = earlier;
    upper.lastUsed = later;
    EXPECT_EQ(matchingProfile(file, {trailing, upper})->name, upper.name);
    trailing.lastUsed = later.addSecs(1);
    EXPECT_EQ(matchingProfile(file, {trailing, upper})->name, trailing.name);
    upper.lastUsed = {};
    trailing.lastUsed = {};
    // Neither used yet: the first by name.
    EXPECT_EQ(matchingProfile(file, {trailing, upper})->name, trailing.name);
}

// The bank name is taken from a preamble line with a "Bank" or "Kreditinstitut" key, from the text
// after "bei der", or else from the file name. A slash becomes a space, data lines are never read,
// and no match gives an empty string.
TEST(ProfileNameSuggestion, takesTheBankThatTheFileShows)
{
    const struct {
        const char* text;
        const char* fileName;
        const char* suggestion;
    } cases[] = {
        {"Bank:;Sparkasse KölnBonn\nDatum;Betrag\n1;2\n", "umsaetze.csv", "Sparkasse KölnBonn"},
        {"Kreditinstitut: GLS Gemeinschaftsbank/Bochum\nDatum;Betrag\n", "x.csv",
         "GLS Gemeinschaftsbank Bochum"},
        {"Konto;DE12 / Girokonto bei der Postbank\nDatum;Betrag\n", "export.csv", "Postbank"},
        {"Datum;Betrag\n1;2\n", "csv_postfinance_example_format6.csv", "PostFinance"},
        {"Datum;Betrag\n1;2\n", "Umsaetze_Migrosbank_2026.csv", "Migros Bank"},
        {"Datum;Betrag\nDKB;2\n", "umsaetze.csv", ""}, // data lines say nothing
        {"Datum;Betrag\n1;2\n", "Ringordner.csv", ""},
    };
    for (const auto& entry : cases) {
        const std::string text = entry.text;
        const LoadedSource loaded = loadSourceText(text, {SourceEncoding::Utf8, ";"});
        // The heading row found by the "Datum" marker tells suggestedProfileName where the
        // preamble ends.
        const std::size_t heading = findStartRow(loaded.lines, "Datum");
        EXPECT_EQ(suggestedProfileName(loaded.lines, heading, QString::fromUtf8(entry.fileName)),
                  QString::fromUtf8(entry.suggestion))
            << entry.text;
    }
}
