// The "Profile" menu and the line under the file name that tells which profile was applied.
#include "main_window/MainWindow.h"

#include "settings/Profiles.h"
#include "csv_input/SourceSniffer.h"
#include "main_window/FormLayout.h"
#include "main_window/LivePlan.h"
#include "main_window/MenuBar.h"
#include "main_window/PlatformLook.h"
#include "main_window/UserDialogs.h"
#include "settings/ProfileFiles.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace zaldora {

namespace {

// Marks the menu's entries that list the profiles, which are made anew each time it opens.
constexpr char profileEntryProperty[] = "profileEntry";

} // namespace

void MainWindow::createProfileNote()
{
    // The central widget must be a FormArea; the static cast does not check this.
    auto* form = static_cast<FormArea*>(centralWidget());
    // Right of "CSV-Datei auswählen", below the file's name: the first place a user looks
    // after choosing a file.
    m_profileNote = new QLabel(form);
    m_profileNote->setObjectName(QStringLiteral("profileNote"));
    m_profileNote->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont small = m_profileNote->font();
    // Two lines of a 9-pixel font fit into the 26-pixel height the note is placed in below.
    small.setPixelSize(9);
    m_profileNote->setFont(small);
    // Two lines: a profile's name and a missing account's fit without being cut.
    m_profileNote->setWordWrap(true);
    m_profileNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->place(m_profileNote, {172, 227, 196, 26}, LockNone);
    m_profileUndo = new QPushButton(platformCaption(QStringLiteral("&Rückgängig")), form);
    m_profileUndo->setObjectName(QStringLiteral("profileUndo"));
    m_profileUndo->setFocusPolicy(Qt::NoFocus);
    m_profileUndo->setAutoDefault(false);
    m_profileUndo->setToolTip(QStringLiteral("Die Einstellungen von vor dem Profil zurückholen"));
    form->place(m_profileUndo, {172, 254, 96, 20}, LockNone);
    connect(m_profileUndo, &QPushButton::clicked, this, [this] { undoProfile(); });
    // No profile has been applied yet, so the note and its undo button start hidden.
    hideProfileNote();

    if (QMenu* menu = menuOf(menuBar(), BarMenu::Profile)) {
        menu->setToolTipsVisible(true);
        connect(menu, &QMenu::aboutToShow, this, [this] { showProfileList(); });
    }
    // The list is also filled once now, so its entries exist before the menu is first opened.
    showProfileList();
}

QString MainWindow::profileFolder() const
{
    // Without a folder function the folder is the empty text, and that is what the readers and
    // lookups receive.
    return m_services.profileFolder ? m_services.profileFolder() : QString();
}

// Replaces the menu's profile entries with ones read anew from the folder. They are inserted
// before the ProfileListEnd item, so the fixed items around them stay in place. A readable profile
// applies on click; a broken one is listed disabled, with its message as the tooltip.
void MainWindow::showProfileList()
{
    QMenu* menu = menuOf(menuBar(), BarMenu::Profile);
    QAction* end = menuItem(menuBar(), MenuCommand::ProfileListEnd);
    if (menu == nullptr || end == nullptr)
        return;
    // Only entries carrying the property are deleted, so the menu's fixed items survive. actions()
    // returns a copy of the list, which lets the loop delete while it iterates.
    for (QAction* item : menu->actions()) {
        if (item->property(profileEntryProperty).toBool())
            delete item;
    }
    const ProfileShelf shelf = readProfiles(profileFolder());
    const auto add = [&](const QString& name, const QString& text) {
        auto* item = new QAction(text, menu);
        item->setObjectName(QStringLiteral("profile:") + name);
        item->setProperty(profileEntryProperty, true);
        menu->insertAction(end, item);
        return item;
    };
    for (const Profile& profile : shelf.profiles) {
        QAction* item = add(profile.name, profile.name);
        item->setToolTip(zaldora::headingText(profile.heading, profile.settings));
        const QString name = profile.name;
        connect(item, &QAction::triggered, this, [this, name] { applyProfileNamed(name); });
    }
    for (const BrokenProfile& broken : shelf.broken) {
        QAction* item = add(broken.name, broken.name + QStringLiteral(" (beschädigt)"));
        item->setEnabled(false);
        item->setToolTip(broken.message);
    }
}

// Each message is shown at most once per window, keyed by its text. A broken profile therefore is
// not reported again each time a file is chosen.
void MainWindow::reportBrokenProfiles(const std::vector<BrokenProfile>& broken)
{
    for (const BrokenProfile& profile : broken) {
        if (m_reportedBroken.contains(profile.message))
            continue;
        m_reportedBroken.append(profile.message);
        dialogs().showMessage(profile.message);
    }
}

void MainWindow::chooseProfileFor(const QString& path)
{
    // A new file: what was said of the one before no longer holds.
    hideProfileNote();
    // The undo of an earlier file's profile is dropped; a profile applied to this file starts a
    // new undo.
    m_beforeProfile.reset();
    // Only a regular file's start can be read ahead of the load.
    if (!m_autoProfile || !QFileInfo(path).isFile())
        return;
    const ProfileShelf shelf = readProfiles(profileFolder());
    reportBrokenProfiles(shelf.broken);
    // When no profile matches the file's start, the form stays as it is and no note is shown.
    if (const Profile* found = matchingProfile(readSourceSample(path), shelf.profiles))
        showProfile(*found);
}

// Looks the profile up again at click time, because its file may have gone since the menu was
// built. A loaded file is read again only if the profile changed how it is read.
void MainWindow::applyProfileNamed(const QString& name)
{
    const auto file = settings::findProfileFile(profileFolder(), name);
    if (!file) {
        dialogs().showMessage(QStringLiteral("Das Profil „%1“ gibt es nicht mehr.").arg(name));
        return;
    }
    auto read = readProfile(*file);
    if (const auto* broken = std::get_if<BrokenProfile>(&read)) {
        dialogs().showMessage(broken->message);
        return;
    }
    const ConversionSettings before = formSettings();
    showProfile(std::get<Profile>(read));
    // before is taken ahead of showProfile so this comparison can see whether the profile changed
    // how the file is read.
    if (!m_loadedFrom.chosen.isEmpty() && !readsAlike(before, formSettings()))
        loadFile();
}

void MainWindow::showProfile(const Profile& profile)
{
    const ConversionSettings before = formSettings();
    ConversionSettings settings = before;
    applyProfile(profile, settings);
    showSettings(settings);
    QString note = QStringLiteral("Profil „%1“ angewendet").arg(profile.name);
    // The note says when the profile's account is not in the list; the account choice then stays
    // as it was.
    if (!settings.account.isEmpty() && !selectAccount(settings.account))
        note += QStringLiteral("; das Konto „%1“ fehlt in der Liste").arg(settings.account);
    // An undo of several profiles in a row goes back to the form before the first.
    if (!m_beforeProfile)
        m_beforeProfile = before;
    showProfileNote(note, true);
    m_livePlan->update();
    // When it was used matters only to a later choice among several; a profile that cannot
    // take the note (a folder shared read-only) serves all the same.
    Profile used = profile;
    static_cast<void>(markProfileUsed(used));
}

// Puts back the form as it was before the first profile of the run, including the account. The
// loaded file is read again only when those settings read it differently from the ones they
// replace.
void MainWindow::undoProfile()
{
    if (!m_beforeProfile)
        return;
    const ConversionSettings before = *m_beforeProfile;
    const ConversionSettings current = formSettings();
    // Reset first, so the next profile applied records the restored form as its own point to go
    // back to.
    m_beforeProfile.reset();
    showSettings(before);
    selectAccount(before.account);
    hideProfileNote();
    m_livePlan->update();
    if (!m_loadedFrom.chosen.isEmpty() && !readsAlike(before, current))
        loadFile();
}

bool MainWindow::selectAccount(const QString& name)
{
    // An exact match wins; otherwise a search ignoring letter case is tried. For example, "giro"
    // fails the first search against a list holding only "Giro", but the second finds it.
    int row = m_accountChoice->findText(name, Qt::MatchExactly);
    if (row < 0)
        row = m_accountChoice->findText(name, Qt::MatchFixedString); // letter case not counting
    if (row < 0)
        return false;
    m_accountChoice->setCurrentIndex(row);
    return true;
}

// undoable decides whether the undo button shows with the note.
void MainWindow::showProfileNote(const QString& text, bool undoable)
{
    m_profileNote->setText(text);
    m_profileNote->setToolTip(text);
    m_profileNote->show();
    m_profileUndo->setVisible(undoable);
}

void MainWindow::hideProfileNote()
{
    m_profileNote->clear();
    m_profileNote->hide();
    m_profileUndo->hide();
}

// The check mark has already been toggled by the user's choice; a missing item counts as off.
bool MainWindow::autoProfileChosen()
{
    const QAction* item = menuItem(menuBar(), MenuCommand::AutoProfile);
    m_autoProfile = item != nullptr && item->isChecked();
    return true;
}

// Asks for a name until it is valid and either new or confirmed as a replacement, then saves the
// form's settings together with the loaded lines' heading fields. Without a loaded file, both the
// heading and the suggested name stay empty.
bool MainWindow::saveProfileChosen()
{
    const QString folder = profileFolder();
    const ConversionSettings settings = formSettings();
    QStringList heading;
    QString suggestion;
    if (!m_loadedFrom.chosen.isEmpty()) {
        const std::string& separator = m_session.specOnShow().storedSeparator();
        const PiecedLines& lines = m_session.linesOnShow();
        heading = headingFields(lines, settings, separator);
        suggestion = suggestedProfileName(
            lines,
            findStartRow(lines, textInStoredLines(settings.startMarker, settings, separator)),
            m_loadedFrom.chosen);
    }
    QString name = suggestion;
    for (;;) {
        const std::optional<QString> typed = dialogs().askText(
            QStringLiteral("Als Profil speichern"), QStringLiteral("Name des Profils:"), name);
        // Cancelling the name dialog ends the save with nothing written.
        if (!typed)
            return true;
        name = settings::tidyProfileName(*typed);
        if (const QString problem = settings::profileNameProblem(name); !problem.isEmpty()) {
            dialogs().showMessage(problem);
            // After a problem or a refused replacement the dialog asks again, prefilled with the
            // tidied name.
            continue;
        }
        if (const auto existing = settings::findProfileFile(folder, name)) {
            if (!dialogs().askQuestion(
                    QStringLiteral("Das Profil „%1“ gibt es schon. Ersetzen?").arg(existing->name),
                    QStringLiteral("Ersetzen"), QStringLiteral("Anderer Name")))
                continue;
            // The save uses the name as the found profile has it, which may differ from what was
            // typed.
            name = existing->name;
        }
        break;
    }
    if (const QString failed = saveProfile(folder, name, settings, heading); !failed.isEmpty()) {
        dialogs().showMessage(failed);
        return true;
    }
    // A saved profile is not an applied one, so the undo point is dropped and the note has no undo
    // button. The menu is rebuilt so that it lists the new profile.
    m_beforeProfile.reset();
    showProfileNote(QStringLiteral("Profil „%1“ gespeichert").arg(name), false);
    showProfileList();
    return true;
}

} // namespace zaldora
