// The settings file: where it lives, how its lines are read back, and how it is written.
#include "settings/SettingsFile.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

using namespace zaldora::settings;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(home.isValid());
    }
    QString inHome(const QString& name) const { return home.filePath(name); }

    QTemporaryDir home;
};

} // namespace

TEST(SettingsPlace, isTheNamedFileInThePreferencesFolder)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_FALSE(folder.isEmpty());
    const QString path = settingsFilePath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("csv-vorlagenimport.plist"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
}

TEST(SettingsWriter, writesFourteenLinesInTableOrderWithBareKeysForEmptyFields)
{
    SettingsToWrite values;
    values.column(Column::Iban) = QStringLiteral("3");
    values.column(Column::Betreff) = QStringLiteral(" 12 "); // written as it stands
    values.encodingRow = 2;
    values.accountRow = -1;
    EXPECT_EQ(formatSettings(values),
              QByteArray("Vorlagenname:\nKlientenname:\nIBAN:3\nBIC:\nBetreff: 12 \nBetrag:\n"
                         "Typ:\nEnd2End-ID:\nMandats-Referenz:\nMandats-Datum:\n"
                         "Lastschriftfolge:\nCreditor-ID:\nEncoding:2\nKontoname:-1\n"));
}

TEST(SettingsRoundTrip, restoresEveryValueWritten)
{
    SettingsToWrite values;
    for (std::size_t i = 0; i < columnCount; ++i)
        values.columns[i] = i == 6 ? QString() : QString::number(i + 1);
    values.column(Column::Iban) = QStringLiteral("3");
    values.encodingRow = 2;
    values.accountRow = 1;

    const SavedSettings saved = parseSettings(formatSettings(values));
    for (std::size_t i = 0; i < columnCount; ++i) {
        ASSERT_TRUE(saved.columns[i].has_value()) << keys[i];
        EXPECT_EQ(*saved.columns[i], values.columns[i]) << keys[i];
    }
    EXPECT_EQ(saved.column(Column::Iban), QStringLiteral("3"));
    EXPECT_EQ(saved.column(Column::Typ), QString()); // the bare key reads back as empty
    EXPECT_EQ(saved.encodingRow, 2);
    EXPECT_EQ(saved.kontoname, QStringLiteral("1"));

    values.accountRow = -1;
    EXPECT_EQ(parseSettings(formatSettings(values)).kontoname, QStringLiteral("-1"));
}

struct ReadCase {
    const char* name;
    QByteArray content;
    std::optional<QString> iban;
    std::optional<QString> betrag;
    std::optional<std::int64_t> encodingRow;
    std::optional<QString> kontoname;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class SettingsReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReader, appliesWhatTheLinesSay)
{
    const ReadCase& c = GetParam();
    const SavedSettings saved = parseSettings(c.content);
    EXPECT_EQ(saved.column(Column::Iban), c.iban);
    EXPECT_EQ(saved.column(Column::Betrag), c.betrag);
    EXPECT_EQ(saved.encodingRow, c.encodingRow);
    EXPECT_EQ(saved.kontoname, c.kontoname);
    // The separator and other unknown keys never reach anything.
    for (std::size_t i = 0; i < columnCount; ++i) {
        if (i != static_cast<std::size_t>(Column::Iban)
            && i != static_cast<std::size_t>(Column::Betrag)) {
            EXPECT_FALSE(saved.columns[i].has_value()) << keys[i];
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
    EXPECT_EQ(readSettingsFile(inHome("absent.plist")).column(Column::Iban), std::nullopt);
    EXPECT_EQ(readSettingsFile(QString()).encodingRow, std::nullopt);

    // A folder where the file should be cannot be read as a file.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("folder.plist")));
    EXPECT_EQ(readSettingsFile(inHome("folder.plist")).encodingRow, std::nullopt);
}

TEST_F(SettingsFileTest, fileWithoutReadPermissionGivesNothing)
{
    const QString locked = inHome("locked.plist");
    ASSERT_TRUE(writeBytes(locked, "IBAN:3\n"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    if (QFile(locked).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "file permissions are not enforced for this user";
    EXPECT_EQ(readSettingsFile(locked).column(Column::Iban), std::nullopt);
}

TEST_F(SettingsFileTest, writeCreatesTheFolderAndReplacesAnOldFileWhole)
{
    const QString path = inHome("config/csv-vorlagenimport.plist");
    SettingsToWrite values;
    values.column(Column::Iban) = QStringLiteral("3");
    values.encodingRow = 2;
    values.accountRow = 1;
    EXPECT_EQ(writeSettingsFile(path, values), QString());
    EXPECT_EQ(readAll(path), formatSettings(values));

    ASSERT_TRUE(writeBytes(path, QByteArray("Typ:old\n").repeated(40)));
    EXPECT_EQ(writeSettingsFile(path, values), QString());
    const QByteArray written = readAll(path);
    EXPECT_EQ(written, formatSettings(values));
    EXPECT_EQ(written.count('\n'), 14);
    EXPECT_EQ(readSettingsFile(path).column(Column::Iban), QStringLiteral("3"));
}

TEST_F(SettingsFileTest, failedWriteGivesAGermanMessage)
{
    SettingsToWrite values;
    // The folder cannot be created: a plain file stands in its place.
    ASSERT_TRUE(writeBytes(inHome("notAFolder"), "x"));
    const QString message =
        writeSettingsFile(inHome("notAFolder/csv-vorlagenimport.plist"), values);
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden")))
        << message.toStdString();
    EXPECT_EQ(readAll(inHome("notAFolder")), QByteArray("x"));

    // A folder stands where the file should be: it cannot be replaced.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("taken.plist/inside")));
    EXPECT_FALSE(writeSettingsFile(inHome("taken.plist"), values).isEmpty());
    EXPECT_TRUE(QFileInfo(inHome("taken.plist/inside")).isDir());
}

TEST_F(SettingsFileTest, failedWriteInReadOnlyFolderKeepsTheOldFile)
{
    SettingsToWrite values;
    values.column(Column::Iban) = QStringLiteral("5");
    const QString folder = inHome("readonly");
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("readonly")));
    const QString path = QDir(folder).filePath(QStringLiteral("csv-vorlagenimport.plist"));
    ASSERT_TRUE(writeBytes(path, "IBAN:3\n"));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool enforced =
        !QFile(QDir(folder).filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
    if (enforced) {
        EXPECT_FALSE(writeSettingsFile(path, values).isEmpty());
        EXPECT_EQ(readAll(path), QByteArray("IBAN:3\n"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files),
                  QStringList{QStringLiteral("csv-vorlagenimport.plist")});
    }
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!enforced)
        GTEST_SKIP() << "folder permissions are not enforced for this user";
}
