// Profiles in the window: the "Profile" menu, the automatic choice after a file is chosen with
// the line that says so and its undo, saving the form under a suggested name, and broken
// profiles that are named without stopping anything.
#include "ScriptedServices.h"
#include "TestFiles.h"
#include "WindowDriver.h"

#include "settings/Profiles.h"
#include "main_window/MainWindow.h"
#include "settings/ProfileFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using MainWindow = zaldora::MainWindow;
using zaldora::testing::choose;
using zaldora::testing::click;
using zaldora::testing::control;
using zaldora::testing::field;
using zaldora::testing::menuItem;
using zaldora::testing::open;
using zaldora::testing::ScriptedWorld;
using zaldora::testing::type;
using zaldora::testing::writeFile;

namespace {

// Two months' exports of one bank in ISO 8859-1, with a quoted separator in a name.
const QByteArray juneExport =
    QStringLiteral("\"Bank:\";\"DKB\";\n"
                   "\n"
                   "\"Buchungstag\";\"Name\";\"IBAN\";\"Betrag (EUR)\";\n"
                   "\"02.06.2026\";\"Müller; Anna\";\"DE89370400440532013000\";\"-12,50\";\n")
        .toLatin1();
// The July export differs from the June one that the bank profile was saved from: it has an extra
// "Zeitraum" line, its heading is in capitals and its lines end without a separator. The first
// test still expects the profile to be applied to it.
const QByteArray julyExport =
    QStringLiteral("\"Bank:\";\"DKB\";\n"
                   "\"Zeitraum:\";\"Juli\";\n"
                   "\n"
                   "\"BUCHUNGSTAG\";\"Name\";\"IBAN\";\"Betrag (EUR)\"\n"
                   "\"03.07.2026\";\"Weiß; Jörg\";\"DE89370400440532013000\";\"-20,00\"\n")
        .toLatin1();

// Text of the line edit with the given object name, read through the driver's field lookup.
QString text(const MainWindow& w, const char* name) { return field(w, name)->text(); }

// The account combo box. Its entries come from the scripted world's account list, so "Girokonto"
// is index 0 and "Vereinskonto" is index 1.
QComboBox* accounts(const MainWindow& w) { return control<QComboBox>(w, "pop_konten"); }

// The last line as loaded; with CSV quotes its fields are joined by the unit separator.
QString lastLoadedLine(const MainWindow& w)
{
    // Needs at least one loaded line. The bytes are decoded as UTF-8, so the comparisons with
    // "Weiß" show that the Latin-1 file is held as UTF-8 after loading.
    const auto line = w.loadedLines()[w.loadedLines().size() - 1];
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

// Saves the bank's profile in `folder` as a user would have done in June.
void saveBankProfile(const QString& folder)
{
    // Columns are the June heading's one-based positions: Name is 2, IBAN is 3 and Betrag (EUR) is
    // 4. The account is the second scripted account, so applying the profile visibly changes the
    // combo box.
    zaldora::ConversionSettings settings;
    settings.encodingRow = 0;
    settings.csvQuotes = true;
    settings.convertAmounts = true;
    settings.startMarker = QStringLiteral("Buchungstag");
    settings.column(zaldora::Field::ClientName) = QStringLiteral("2");
    settings.column(zaldora::Field::Iban) = QStringLiteral("3");
    settings.column(zaldora::Field::Amount) = QStringLiteral("4");
    settings.account = QStringLiteral("Vereinskonto");
    // Five heading entries with an empty last one, as the June heading's trailing ";" yields an
    // empty fifth field.
    const QStringList heading{QStringLiteral("Buchungstag"), QStringLiteral("Name"),
                              QStringLiteral("IBAN"), QStringLiteral("Betrag (EUR)"), {}};
    // saveProfile returns an empty string on success. A failing QCOMPARE returns only from this
    // helper, so the calling test goes on and then fails on its own checks.
    QCOMPARE(zaldora::saveProfile(folder, QStringLiteral("DKB Giro"), settings, heading), QString());
}

} // namespace

// Drives a real MainWindow through scripted services, so dialogs answer from queues and record
// what they were asked.
class ProfilesWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt's test mode sends standard paths to test locations, so the tests do not read or write the
    // user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs before every test. emplace destroys the previous folder and world first, so no saved
    // profile, queued answer or recorded message carries over from one test to the next.
    void init()
    {
        dir.emplace();
        QVERIFY(dir->isValid());
        world.emplace();
        world->profileFolder = dir->filePath(QStringLiteral("Profile"));
        world->accountResult = QStringLiteral("Girokonto, Vereinskonto");
    }

    // IBAN "7" is typed before the file is opened, so the undo can be shown to restore the form as
    // it was, not an empty form.
    void aMatchingProfileIsAppliedAfterAFileIsChosenAndOneClickUndoesIt()
    {
        saveBankProfile(world->profileFolder);
        MainWindow w(world->services());
        w.openWithSavedSettings();
        type(w, "ed_iban", QStringLiteral("7"));
        QCOMPARE(accounts(w)->currentText(), QStringLiteral("Girokonto"));

        // Choosing the file triggers the automatic profile choice. No message may appear, because
        // the match is reported only by the note line.
        open(*world, w, writeFile(*dir, QStringLiteral("juli.csv"), julyExport));
        QCOMPARE(world->dialogs.messages, QStringList());
        auto* note = control<QLabel>(w, "profileNote");
        auto* undo = control<QPushButton>(w, "profileUndo");
        QVERIFY(!note->isHidden());
        QCOMPARE(note->toolTip(), QStringLiteral("Profil „DKB Giro“ angewendet"));
        QVERIFY(!undo->isHidden());
        // Every profiled field is overwritten: client name, IBAN, start marker, account and the
        // CSV quote option.
        QCOMPARE(text(w, "ed_klient"), QStringLiteral("2"));
        QCOMPARE(text(w, "ed_iban"), QStringLiteral("3"));
        QCOMPARE(text(w, "ed_startpos"), QStringLiteral("Buchungstag"));
        QCOMPARE(accounts(w)->currentText(), QStringLiteral("Vereinskonto"));
        QVERIFY(menuItem(w, QStringLiteral("OptionCsvQuotes"))->isChecked());
        // Loaded once, at once with the profile's quote rule: the name keeps its separator.
        QVERIFY(lastLoadedLine(w).contains(QStringLiteral("Weiß; Jörg\x1F")));

        // One click reverts all of these fields and hides both the note and the button.
        click(w, "profileUndo");
        QVERIFY(note->isHidden());
        QVERIFY(undo->isHidden());
        // Fields that were empty return to empty, and the typed IBAN "7" comes back in place of
        // the profile's "3".
        QCOMPARE(text(w, "ed_klient"), QString());
        QCOMPARE(text(w, "ed_iban"), QStringLiteral("7"));
        QCOMPARE(text(w, "ed_startpos"), QString());
        QCOMPARE(accounts(w)->currentText(), QStringLiteral("Girokonto"));
        QVERIFY(!menuItem(w, QStringLiteral("OptionCsvQuotes"))->isChecked());
        // Read again as before: without CSV quotes the separator divides the name.
        QCOMPARE(lastLoadedLine(w),
                 QStringLiteral("03.07.2026;Weiß; Jörg;DE89370400440532013000;-20,00"));
    }

    // Automatic choice is on by default, and choosing the menu item toggles its check mark off.
    void theAutomaticChoiceIsSwitchedOffInTheMenuAndAProfileIsAppliedFromIt()
    {
        saveBankProfile(world->profileFolder);
        MainWindow w(world->services());
        w.openWithSavedSettings();
        QAction* automatic = menuItem(w, QStringLiteral("ProfileAuto"));
        QVERIFY(automatic->isChecked());
        choose(w, QStringLiteral("ProfileAuto"));
        QVERIFY(!automatic->isChecked());

        // With the automatic choice off, opening the matching file leaves the note hidden and the
        // form untouched.
        open(*world, w, writeFile(*dir, QStringLiteral("juli.csv"), julyExport));
        QVERIFY(control<QLabel>(w, "profileNote")->isHidden());
        QCOMPARE(text(w, "ed_klient"), QString());

        // The menu lists the profiles when it opens; choosing one reads the file again.
        QMenu* menu = menuItem(w, QStringLiteral("ProfileMenu"))->menu();
        // Emitting aboutToShow builds the profile entries as opening the menu would, so the
        // "profile:DKB Giro" action exists before it is chosen.
        Q_EMIT menu->aboutToShow();
        choose(w, QStringLiteral("profile:DKB Giro"));
        QCOMPARE(text(w, "ed_klient"), QStringLiteral("2"));
        QVERIFY(lastLoadedLine(w).contains(QStringLiteral("Weiß; Jörg\x1F")));
        QCOMPARE(control<QLabel>(w, "profileNote")->toolTip(),
                 QStringLiteral("Profil „DKB Giro“ angewendet"));
        // A profile applied from the menu is undone by the same button as an automatic one.
        click(w, "profileUndo");
        QCOMPARE(text(w, "ed_klient"), QString());
    }

    // Quotes are switched on before the load, and the amount, type and start fields are filled, so
    // the saved profile can be checked field by field.
    void savingSuggestsTheBanksNameAndAsksBeforeReplacing()
    {
        MainWindow w(world->services());
        w.openWithSavedSettings();
        choose(w, QStringLiteral("OptionCsvQuotes"));
        open(*world, w, writeFile(*dir, QStringLiteral("juni.csv"), juneExport));
        type(w, "ed_startpos", QStringLiteral("Buchungstag"));
        type(w, "ed_betrag", QStringLiteral("4+5"));
        type(w, "ed_typ", QStringLiteral("=sepadebit"));
        // Index 1 is "Vereinskonto" in the scripted account list.
        accounts(w)->setCurrentIndex(1);

        // Two queued names. The one with a slash is rejected, and the padded one must be saved
        // trimmed as "DKB".
        world->dialogs.textAnswers.enqueue(QStringLiteral("Bank/Giro"));
        world->dialogs.textAnswers.enqueue(QStringLiteral("  DKB  "));
        choose(w, QStringLiteral("ProfileSave"));
        // Each text question ends with "|" and its preset text. The first preset is the bank's
        // name from the file's "Bank:" line; after the rejection the rejected entry is preset
        // again.
        QCOMPARE(world->dialogs.textQuestions.size(), 2);
        QVERIFY(world->dialogs.textQuestions[0].endsWith(QStringLiteral("|DKB")));
        QVERIFY(world->dialogs.textQuestions[1].endsWith(QStringLiteral("|Bank/Giro")));
        // The only message is the name problem for the slash name.
        QCOMPARE(world->dialogs.messages,
                 QStringList{zaldora::settings::profileNameProblem(QStringLiteral("Bank/Giro"))});
        // The note reports the save, and the undo button stays hidden because nothing was applied.
        QCOMPARE(control<QLabel>(w, "profileNote")->toolTip(), QStringLiteral("Profil „DKB“ gespeichert"));
        QVERIFY(control<QPushButton>(w, "profileUndo")->isHidden());

        // The lookup uses "dkb" in lower case and still finds the file saved as "DKB".
        const auto file = zaldora::settings::findProfileFile(world->profileFolder, QStringLiteral("dkb"));
        QVERIFY(file.has_value());
        const auto read = zaldora::readProfile(*file);
        QVERIFY(std::holds_alternative<zaldora::Profile>(read));
        const zaldora::Profile& profile = std::get<zaldora::Profile>(read);
        QCOMPARE(profile.settings.column(zaldora::Field::Amount), QStringLiteral("4+5"));
        QCOMPARE(profile.settings.column(zaldora::Field::Type), QStringLiteral("=sepadebit"));
        QCOMPARE(profile.settings.account, QStringLiteral("Vereinskonto"));
        QVERIFY(profile.settings.csvQuotes);
        QCOMPARE(profile.heading.value(0), QStringLiteral("Buchungstag"));
        // The new profile is in the menu straight after the save.
        QVERIFY(menuItem(w, QStringLiteral("profile:DKB")) != nullptr);

        // The same name again: asked first; "Anderer Name" asks for the name again.
        const QByteArray before = testfiles::readAll(file->path);
        type(w, "ed_betrag", QStringLiteral("9"));
        // "dkb" differs from "DKB" only in case and still counts as the existing name.
        world->dialogs.textAnswers.enqueue(QStringLiteral("dkb"));
        // false stands for the "Anderer Name" button in the replace question.
        world->dialogs.questionAnswers.enqueue(false);
        choose(w, QStringLiteral("ProfileSave"));
        QCOMPARE(world->dialogs.questions.constLast(),
                 QStringLiteral("Das Profil „DKB“ gibt es schon. Ersetzen?|Ersetzen|Anderer Name"));
        // Four text questions in all: two from the first save, the name asked here, and the name
        // asked again after "Anderer Name".
        QCOMPARE(world->dialogs.textQuestions.size(), 4);
        QCOMPARE(testfiles::readAll(file->path), before);
    }

    // An unreadable profile beside the good one: the file is opened twice, yet the problem is
    // reported only once.
    void aBrokenProfileIsNamedOnceAndTheOthersStillServe()
    {
        saveBankProfile(world->profileFolder);
        // An unknown encoding name makes this profile unreadable.
        writeFile(*dir, QStringLiteral("Profile/Kaputt.profil"), "Encoding: Klingonisch\n");
        MainWindow w(world->services());
        w.openWithSavedSettings();
        const QString july = writeFile(*dir, QStringLiteral("juli.csv"), julyExport);
        open(*world, w, july);
        open(*world, w, july);
        // A single message after two loads, naming "Kaputt".
        QCOMPARE(world->dialogs.messages.size(), 1);
        QVERIFY(world->dialogs.messages[0].startsWith(QStringLiteral("Das Profil „Kaputt“ (")));
        // The good profile is still applied despite the broken one.
        QCOMPARE(text(w, "ed_klient"), QStringLiteral("2"));
        QAction* broken = menuItem(w, QStringLiteral("profile:Kaputt"));
        QVERIFY(broken != nullptr);
        // The broken profile stays listed but disabled, marked "beschädigt".
        QVERIFY(!broken->isEnabled());
        QCOMPARE(broken->text(), QStringLiteral("Kaputt (beschädigt)"));
    }

private:
    // Held as optionals so that init can replace both for every test.
    std::optional<QTemporaryDir> dir;
    std::optional<ScriptedWorld> world;
};

QTEST_MAIN(ProfilesWindowTest)
#include "profiles_window_test.moc"
