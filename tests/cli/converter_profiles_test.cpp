// The converter's profiles: a run kept as a profile, a profile chosen by name or by the
// file's heading line, the list, and every way a profile cannot serve.
#include "ConverterProcess.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace testfiles;
using zaldora::testing::ConverterFolder;
using zaldora::testing::ConverterOutcome;

namespace {

// Two months' exports of one bank in ISO 8859-1: the preamble grows, and the heading loses
// its empty field at the end.
const QByteArray juneExport = QStringLiteral(
                                  "\"Kontonummer:\";\"DE02120300000000202051 / Girokonto\";\n"
                                  "\n"
                                  "\"Buchungstag\";\"Name\";\"IBAN\";\"Betrag (EUR)\";\n"
                                  "\"02.06.2026\";\"Müller, Anna\";\"DE89370400440532013000\";\"-12,50\";\n")
                                  .toLatin1();
// The name holds the separator inside quotes, so the July record shows that the quote option kept
// in the profile is used. toLatin1 turns ß and ö into single bytes, as in a real ISO 8859-1
// export.
const QByteArray julyExport = QStringLiteral(
                                  "\"Kontonummer:\";\"DE02120300000000202051 / Girokonto\";\n"
                                  "\"Zeitraum:\";\"01.07.2026 - 31.07.2026\";\n"
                                  "\n"
                                  "\"Buchungstag\";\"Name\";\"IBAN\";\"Betrag (EUR)\"\n"
                                  "\"03.07.2026\";\"Weiß; Jörg\";\"DE89370400440532013000\";\"-20,00\"\n")
                                  .toLatin1();

// Columns count from 1, so "--vorlagenname 2" is the Name column. "--datenanfang Buchungstag"
// skips the preamble, and "--betraege-umwandeln" turns "-12,50" into "-12.50". The July run is
// given only the profile and relies on all of these being kept.
const QStringList bankOptions = {"--konto", "Vereinskonto", "--encoding", "ISOLatin1",
                                 "--anfuehrungszeichen", "--betraege-umwandeln",
                                 "--datenanfang", "Buchungstag", "--vorlagenname", "2", "--klientenname", "2",
                                 "--iban", "3", "--betrag", "4"};

// Pads the field list with empty fields up to twelve, so callers name only the leading ones.
// {"V1"} gives the account, "V1" and eleven empty fields, twelve tabs in all. A longer list stays
// as it is.
QByteArray record(const QByteArray& account, QList<QByteArray> fields)
{
    while (fields.size() < 12)
        fields.append(QByteArray());
    return account + '\t' + fields.join('\t') + '\n';
}

// Profiles are files named "<name>.profil" under the configuration folder of the run's own
// ConverterFolder. The tests can therefore read what was saved and plant profiles of their own.
class ConverterProfiles : public ::testing::Test {
protected:
    // ASSERT stops the test here if the folder could not be made, since nothing after it would
    // mean anything.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Writes the bytes to a file in the folder and returns its path. A failed write is reported,
    // but the test goes on.
    QString source(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder.path(name);
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
    // The place where the converter keeps its profiles under the configuration folder; the last
    // test puts a plain file here instead.
    QString profileFolder() const
    {
        return QDir(folder.configFolder()).filePath(QStringLiteral("zaldora-csv-import/Profile"));
    }
    // The name goes into the file name unchanged: "DKB Giro" becomes "DKB Giro.profil".
    QString profilePath(const QString& name) const
    {
        return QDir(profileFolder()).filePath(name + QStringLiteral(".profil"));
    }
    // Saves the bank's profile from the June export.
    void saveBankProfile() const
    {
        // "-o -" sends the records to standard output so they can be compared here. The profile is
        // saved by the same run that converts.
        const ConverterOutcome saved = folder.run(
            bankOptions + QStringList{"--profil-speichern", "DKB Giro", source("juni.csv", juneExport), "-o", "-"});
        // Inside a helper, ASSERT returns from the helper only. The calling test carries on and
        // fails later on the missing profile.
        ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
        // Column 2 fills both the template name and the client name. The converted amount shows
        // the options took effect in the same run that saved them.
        EXPECT_EQ(saved.out, record("Vereinskonto", {"Müller, Anna", "Müller, Anna", "DE89370400440532013000", "",
                                                     "", "-12.50"}));
    }

    ConverterFolder folder;
};

} // namespace

TEST_F(ConverterProfiles, aProfileSavedFromOneExportIsChosenForTheNextExportOfTheSameBank)
{
    saveBankProfile();
    // The profile is plain "Key: Value" lines.
    const QByteArray stored = readAll(profilePath(QStringLiteral("DKB Giro")));
    // The heading is kept exactly as the June file had it, with its last semicolon, so choosing by
    // heading must still match July's line without it.
    EXPECT_TRUE(stored.contains("\nKopfzeile: Buchungstag;Name;IBAN;Betrag (EUR);\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("\nAuftragskonto: Vereinskonto\n"));

    // Only the profile is named: account, encoding, quotes, columns and amount conversion all come
    // from it.
    const ConverterOutcome july = folder.run({"--profil", "auto", source("juli.csv", julyExport), "-o", "-"});
    EXPECT_EQ(july.exitCode, 0) << july.err.toStdString();
    // Standard error holds the chosen profile's name and nothing more, not even a warning.
    EXPECT_EQ(july.err, QByteArray("Profil: DKB Giro\n"));
    EXPECT_EQ(july.out, record("Vereinskonto", {"Weiß; Jörg", "Weiß; Jörg", "DE89370400440532013000", "", "",
                                                "-20.00"}));
}

TEST_F(ConverterProfiles, optionsGivenOnTheCommandLineWinOverTheProfile)
{
    saveBankProfile();
    // The profile's name in other letter case still finds it. "--iban 0" maps no column, so the
    // IBAN field is empty. The other columns and the amount conversion still come from the
    // profile.
    const ConverterOutcome r = folder.run({"--profil", "dkb giro", "--konto", "Kasse", "--iban", "0",
                                           "--datenanfang", "Buchungstag", source("juli.csv", julyExport),
                                           "-o", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, record("Kasse", {"Weiß; Jörg", "Weiß; Jörg", "", "", "", "-20.00"}));
}

TEST_F(ConverterProfiles, severalColumnsAndFixedValuesAreKeptAsTyped)
{
    const QString input = source("liste.csv", "Name;Soll;Haben\nMeier;;5\n");
    const ConverterOutcome r = folder.run({"--konto", "Giro", "--betrag", "2+3", "--typ", "=sepadebit",
                                           "--lastschriftfolge", "=RCUR", "--profil-speichern",
                                           "Mitglieder", input, "-o", "-"});
    // Exit code 4 is the one for a profile or output that could not be saved. This run may end
    // otherwise, as long as the profile was written.
    ASSERT_NE(r.exitCode, 4) << r.err.toStdString();
    const QByteArray stored = readAll(profilePath(QStringLiteral("Mitglieder")));
    // "2+3" (several columns) and values starting with "=" (fixed values) are stored as typed, not
    // resolved.
    EXPECT_TRUE(stored.contains("\nBetrag: 2+3\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("\nTyp: =sepadebit\n"));
    EXPECT_TRUE(stored.contains("\nLastschriftfolge: =RCUR\n"));
    EXPECT_TRUE(stored.contains("\nKopfzeile: Name;Soll;Haben\n"));

    // Taken over unchanged into a profile made from it.
    folder.run({"--profil", "Mitglieder", "--profil-speichern", "Kopie", input, "-o", "-"});
    const QByteArray copy = readAll(profilePath(QStringLiteral("Kopie")));
    EXPECT_TRUE(copy.contains("\nBetrag: 2+3\n")) << copy.toStdString();
    EXPECT_TRUE(copy.contains("\nTyp: =sepadebit\n"));
}

TEST_F(ConverterProfiles, theListShowsEachProfileWithItsHeadingAndNamesTheBrokenOnes)
{
    saveBankProfile();
    QDir().mkpath(profileFolder());
    // An encoding the converter does not know makes the whole profile broken.
    ASSERT_TRUE(writeBytes(profilePath(QStringLiteral("Kaputt")), "Encoding: Klingonisch\n"));
    // A profile may hold a single key; it is listed without a heading.
    ASSERT_TRUE(writeBytes(profilePath(QStringLiteral("Handgeschrieben")), "IBAN: 3\n"));
    const ConverterOutcome r = folder.run({"--profile"});
    EXPECT_EQ(r.exitCode, 0);
    // Each usable profile is on its own line, with its name and heading separated by a tab. The
    // broken profile is absent from standard output.
    EXPECT_EQ(r.out, QByteArray("DKB Giro\tBuchungstag;Name;IBAN;Betrag (EUR);\n"
                                "Handgeschrieben\t(ohne Überschriftszeile)\n"));
    EXPECT_TRUE(r.err.startsWith("Das Profil „Kaputt“ (")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("ist beschädigt und wird nicht verwendet. „Encoding: Klingonisch“"));
}

TEST_F(ConverterProfiles, aProfileThatCannotServeEndsWithExitCodeOneAndAGermanMessage)
{
    saveBankProfile();
    ASSERT_TRUE(writeBytes(profilePath(QStringLiteral("Kaputt")), "Trennzeichen ohne Doppelpunkt\n"));
    const QString other = source("andere.csv", "Datum;Betrag\n1;2\n");
    const QString july = source("juli.csv", julyExport);
    // %1 stands for the source path and %2 for the broken profile's path. Both are filled in below
    // with native separators.
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--profil", "auto", other},
         "Kein Profil passt zur Überschriftszeile von %1. Profile: DKB Giro\n"},
        {{"--profil", "Sparkasse", other}, "Das Profil „Sparkasse“ gibt es nicht. Profile: DKB Giro\n"},
        {{"--profil", "Kaputt", "--konto", "Giro", other},
         "Das Profil „Kaputt“ (%2) ist beschädigt und wird nicht verwendet. Zeile 1 hat nicht die "
         "Form „Schlüssel: Wert“.\n"},
        {{"--profil-speichern", "../weg", "--konto", "Giro", other},
         "Der Name „../weg“ taugt nicht für ein Profil: Das Zeichen „/“ ist darin nicht erlaubt. "
         "Erlaubt sind Buchstaben, Ziffern, Leerzeichen und - _ . , + & ( ) '.\n"
         "Hilfe: zaldora-vorlagen --help\n"},
        {{"--profil", "auto", "/dev/stdin", "--konto", "Giro"},
         "--profil auto liest den Anfang der Quelldatei vorab und geht daher nicht mit einer Pipe; "
         "bitte das Profil mit Namen angeben.\n"},
    };
    for (const auto& c : cases) {
        // julyExport is passed with every case, but only the /dev/stdin case names standard input
        // as its source. Every case names a file as output, so a case that wrote anything would
        // leave aus.txt behind.
        const ConverterOutcome r = folder.run(c.arguments + QStringList{"-o", "aus.txt"}, julyExport);
        // A name unfit for a profile is also exit code 1. That differs from a profile that could
        // not be written, which is exit code 4.
        EXPECT_EQ(r.exitCode, 1) << c.message;
        const QString expected =
            QString::fromUtf8(c.message)
                .replace(QStringLiteral("%1"), QDir::toNativeSeparators(other))
                .replace(QStringLiteral("%2"),
                         QDir::toNativeSeparators(profilePath(QStringLiteral("Kaputt"))));
        // Broken profiles are warned of first where every profile is looked at.
        EXPECT_TRUE(QString::fromUtf8(r.err).endsWith(expected)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("aus.txt"))));
    }
    // A broken profile does not stop the choice among the others.
    const ConverterOutcome chosen = folder.run({"--profil", "auto", july, "-o", "-"});
    EXPECT_EQ(chosen.exitCode, 0);
    // Here the broken profile is a warning, first on standard error, and the choice among the
    // others still succeeds.
    EXPECT_TRUE(chosen.err.startsWith("Warnung: Das Profil „Kaputt“")) << chosen.err.toStdString();
    EXPECT_TRUE(chosen.err.endsWith("Profil: DKB Giro\n"));
}

TEST_F(ConverterProfiles, aProfileWithoutAccountNeedsTheAccountOption)
{
    QDir().mkpath(profileFolder());
    // A hand-written profile with columns but no Auftragskonto key.
    ASSERT_TRUE(writeBytes(profilePath(QStringLiteral("Ohne Konto")),
                           "Vorlagenname: 1\nKlientenname: 1\nIBAN: 2\n"));
    const QString input = source("q.csv", "Name;IBAN\nMeier;DE89370400440532013000\n");
    const ConverterOutcome r = folder.run({"--profil", "Ohne Konto", input, "-o", "-"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QByteArray("Es fehlt --konto mit dem Namen des Auftragskontos. Das Profil nennt keins.\n"));
    // A check writes no templates, so it needs no account and ends with 0.
    const ConverterOutcome check = folder.run({"--profil", "Ohne Konto", "--pruefen", input});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
}

TEST_F(ConverterProfiles, aProfileThatCannotBeSavedStopsTheRunBeforeAnythingIsWritten)
{
    // A file where the profiles' folder belongs.
    QDir().mkpath(QDir(folder.configFolder()).filePath(QStringLiteral("zaldora-csv-import")));
    // A plain file takes the name of the profiles' folder, so the folder cannot be made.
    ASSERT_TRUE(writeBytes(profileFolder(), "kein Ordner"));
    const ConverterOutcome r = folder.run(
        bankOptions + QStringList{"--profil-speichern", "DKB Giro", source("juni.csv", juneExport), "-o", "aus.txt"});
    // The profile is saved before anything is converted. The run stops with 4, writes no output
    // and leaves the file where the folder belongs as it was.
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(r.err.startsWith("Das Profil „DKB Giro“ konnte nicht gespeichert werden")) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith("Es wurde nichts umgewandelt.\n"));
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("aus.txt"))));
    EXPECT_EQ(readAll(profileFolder()), QByteArray("kein Ordner"));
}
