// MainWindow, the program's one working window: the form, the working state it carries for
// loading and export, and the handlers of its buttons and menu items.
#pragma once

#include "banking_bridge/AccountQuery.h"
#include "conversion/ConversionSettings.h"
#include "csv_input/BackgroundLoad.h"
#include "csv_input/PiecedLines.h"
#include "csv_input/SourceLines.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/SourceSniffer.h"
#include "session/ConversionSession.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QTimer;
class QTableView;

namespace zaldora {

class UserDialogs;
struct BrokenProfile;
struct Profile;
class GridModel;
class LoadProgressStrip;
class LivePlan;
class PreviewWindow;

// What the window needs of the world around it; tests give scripted stand-ins.
struct MainWindowServices {
    UserDialogs* dialogs = nullptr;
    // Ask the application to quit with this exit code.
    std::function<void(int)> quit;
    // Full path of the settings file; the empty text when the platform gives no place.
    std::function<QString()> settingsFilePath;
    // The profiles' folder; the empty text when the platform gives no place. Unset: none.
    std::function<QString()> profileFolder;
    // The account-name query: its result text, empty on any failure, and whether the user
    // cancelled it.
    std::function<AccountQueryResult(const QStringList&)> accountNames;
    // A file of this many bytes or more is loaded in the background; a smaller one at once.
    std::uint64_t backgroundLoadFromBytes = 1U << 20U;
    // Told on the loading thread after each piece of a background load read (tests hold the
    // load there); false cancels the load.
    LoadProgress loadPieceRead;
    // While another file loads, loaded lines of this many bytes or more give their memory
    // back and are read again from the file, held open, should the other load not end well.
    std::uint64_t parkEarlierFromBytes = 16U << 20U;
};

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The form's design size and limits, in points.
    static constexpr int designWidth = 829;
    static constexpr int designHeight = 566;
    static constexpr int minimumWidth = 806;
    static constexpr int minimumHeight = 512;

    // ---- What the window has loaded, for reading -------------------------------------
    const QString& sourceFile() const { return m_sourceFile; }
    const PiecedLines& loadedLines() const { return m_session.loadedLines(); }
    std::int64_t loadedLineCount() const
    {
        return static_cast<std::int64_t>(m_session.loadedLineCount());
    }
    std::int64_t loadedColumnCount() const { return m_session.loadedColumnCount(); }
    const std::string& loadSeparator() const { return m_lastLoadSeparator; }
    const QString& savedAccountRow() const { return m_savedAccountRow; }
    // Whether a load runs in the background; until it ends, the grid shows its lines so far
    // and the values above still describe the load before.
    bool loadRunning() const { return m_session.loadRunning(); }
    // Stops a load running in the background; the file loaded before stays.
    void cancelLoad();

    // The twelve mapping fields in record order: Vorlage first, Creditor-ID last.
    std::array<QLineEdit*, fieldCount> mappingFields() const { return m_fields; }

    // The form's values as one conversion's settings, and back.
    ConversionSettings formSettings() const;
    void showSettings(const ConversionSettings& settings);

    // The grid's model over the lines on show.
    GridModel* gridModel() const { return m_gridModel; }
    // Keeps the session's plan following the form as the user types.
    LivePlan* livePlan() const { return m_livePlan; }
    // The loaded lines, those of a running load, and the plan a save would write by.
    const ConversionSession& session() const { return m_session; }
    // The menu a column heading opens: the twelve fields, those that `column` (0-based) feeds
    // checked. Checking a field writes the column's number into its text field, unchecking
    // clears it. The caller owns the menu.
    QMenu* makeHeadingMenu(int column);

    // The form area below the menu bar; its size is the form's size.
    QWidget* formArea() const { return centralWidget(); }

    // ---- Commands -----------------------------------------------------------------------
    // Binds this window's handlers to the items of its menu bar.
    void bindMenuHandlers();
    // The window opens: the form as the settings file left it, and the accounts to choose.
    void openWithSavedSettings();
    // Enables the items this window handles.
    void enableMenuItems();
    // The items of the menu "Ablage": open a file, the preview, quit. True: handled.
    bool openItemChosen();
    bool previewItemChosen();
    bool quitItemChosen();
    // The "Optionen" menu's check marks, each taken from its item's new state.
    // The item of reading option `row` was chosen: its new mark takes effect.
    bool readingOptionChosen(std::size_t row);
    // The "Profile" menu: save the form as a profile, and the automatic choice's check mark.
    bool saveProfileChosen();
    bool autoProfileChosen();
    // "Zuordnung vorschlagen": proposes the mapping of the loaded file in a dialog.
    bool proposeMappingChosen();
    // Reads the chosen file as the form says; the earlier lines stay until it has loaded.
    void loadFile();
    // Checks, asks where, and writes the templates of the loaded lines; the empty text when
    // they were written, else "Fehler".
    QString writeTemplates();
    // Keeps the form in the settings file, then ends the program.
    void endProgram();
    // Asks for a source file in the open dialog.
    void chooseFileInDialog();
    // Takes `path` as the source file, as a choice in the open dialog does, without loading.
    void chooseSourceFile(const QString& path);
    // Chooses and loads `path` as if it were picked in the open dialog.
    void openFile(const QString& path);

    // The buttons: Ende, Vorlagendatei speichern, CSV-Datei auswählen, Datei erneut einlesen.
    void quitClicked();
    void saveClicked();
    void chooseFileClicked();
    void reloadClicked();

    UserDialogs& dialogs() const { return *m_services.dialogs; }

    // ---- The preview window ------------------------------------------------------------
    // Opens the one preview window, or brings it to the front.
    void openPreview();
    // The open preview window; nullptr while none is open.
    PreviewWindow* preview() const;
    // Selects source line `row` (0-based) in the grid and scrolls to it.
    void showSourceRow(std::size_t row);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // ---- Controls, in the order they are created -------------------------------------
    // Code outside the window finds them by their object names, which are these names.
    // After them come the field rows: each mapping field's text field and its label.
    QPushButton* m_quitButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_chooseFileButton = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_accountCaption = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_instructions = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_columnsCaption = nullptr;
    QLineEdit* m_separatorField = nullptr;
    QLabel* m_separatorLabel = nullptr;
    QLabel* m_backslashHint = nullptr;
    QLineEdit* m_startMarkerField = nullptr;
    QLabel* m_startMarkerLabel = nullptr;
    QLineEdit* m_ignoreField = nullptr;
    QLabel* m_ignoreLabel = nullptr;
    QLineEdit* m_columnWidthField = nullptr;
    QLabel* m_columnWidthLabel = nullptr;
    QPushButton* m_reloadButton = nullptr;
    QLabel* m_encodingCaption = nullptr;
    QComboBox* m_encodingChoice = nullptr;
    QComboBox* m_accountChoice = nullptr;
    // The mapping fields' text fields in record order.
    std::array<QLineEdit*, fieldCount> m_fields{};

    void attachMenuBar();
    void createControls();
    void connectGridHeadings();
    void showHeadingMenu(int column, const QPoint& globalPosition);
    void loadChosenFile();
    // Takes back the file of the last completed load as the chosen one, with its name.
    void keepLoadedFile();
    // A load's file and how it is read.
    struct LoadedFile {
        QString chosen;                  // as chosen
        QString label;                   // its name as shown
        QString typedSeparator;          // the separator as typed for the load
        BackgroundLoad::Request request; // its path in full, as read
    };
    // Starts a load in the background and shows it: its progress, and the grid's lines as
    // they come.
    void startBackgroundLoad(const LoadedFile& file);
    // Takes what the background load has read since the last look.
    void takeLoadNews();
    // The load's progress shows, and the grid and the live plan take the lines that came
    // since they last did.
    void growGrid();
    // A load ended well: its lines become the window's, and what waited for them runs.
    // Everything that follows a load (hints, a waiting save, the preview) starts here.
    // The session holds them as its loaded lines; `shown`: the grid shows them already.
    void loadFinished(const PiecedLoadEnd& end, const LoadedFile& file, bool shown);
    // Stops a background load and forgets it: the grid shows the lines before it again.
    // Returns whether a save waited for it, which then does not run.
    bool abandonLoad();
    // Once a load's first lines show, the lines before it give their memory back if they
    // are large and their file, held open, is still as it was read.
    void parkLoadedLines();
    // Reads parked lines again when no load is running that replaces them.
    void restoreParkedLines();
    // Parked lines could not be read again: the window has no file loaded, and says why.
    void lostParkedLines(const QString& reason);
    // What waits for the running load, said beside its progress.
    QString waitingForLoad() const;
    // Sets the "Optionen" menu's check marks to the reading options.
    void showReadingOptions();
    // After a load of `path` split at `separator` (in effect): asks, once for the same file
    // and settings, to read it in an encoding, with a separator or with CSV quotes that fit
    // plainly better, and to fill in where its data stand.
    void offerSourceHints(const QString& path, const std::string& separator);
    // The last of those questions: Datenanfang, Ignorieren, no heading line.
    void offerRowsHint(const SourceSample& sample);

    // ---- Profiles (MainWindow_Profiles.cpp) -------------------------------------------
    void createProfileNote();
    QString profileFolder() const;
    // Lists the profiles in the "Profile" menu, each one applying itself when chosen.
    void showProfileList();
    // With the automatic choice on: applies the profile whose heading the file at `path`
    // shows, before it is loaded.
    void chooseProfileFor(const QString& path);
    void applyProfileNamed(const QString& name);
    // Shows `profile` in the form, keeping the form as it was for the undo, and says so.
    void showProfile(const Profile& profile);
    void undoProfile();
    void showProfileNote(const QString& text, bool undoable);
    void hideProfileNote();
    // Selects the account called `name`; false when the list has none of that name.
    bool selectAccount(const QString& name);
    // Shows the message of each broken profile once a run.
    void reportBrokenProfiles(const std::vector<BrokenProfile>& broken);

    QLabel* m_profileNote = nullptr;
    QPushButton* m_profileUndo = nullptr;
    std::optional<ConversionSettings> m_beforeProfile; // the form before the profile applied
    bool m_autoProfile = true;
    QStringList m_reportedBroken;
    // Shows the proposal dialog for the loaded lines; accepting fills the ticked fields.
    void proposeMappingForLoad();
    // After a load: the mapping proposal when all twelve fields are empty, then, once per
    // file and amount columns, the question whether to convert German amounts.
    void offerAfterLoad(const QString& path);
    void offerAmountConversion(const QString& path);

    QString m_sourceFile; // the current source file; empty: none chosen
    // The lines of the last completed load and of a running one, and the plan.
    ConversionSession m_session;
    std::string m_lastLoadSeparator; // separator of the last load attempt (UTF-8)
    QString m_savedAccountRow; // saved account row index, as text, until the list is filled
    QString m_sourceFolder;       // the folder of the last source file chosen; empty: none yet

    // What the last export wrote, for its confirmation.
    std::size_t m_writtenTemplates = 0;
    std::size_t m_writtenWithErrors = 0;
    QString m_writtenFile;
    // The reading options (readingOptions): no form controls, but the "Optionen" menu's check
    // marks. Only those members of it are used.
    ConversionSettings m_options;
    // File, encoding row and separator of each load whose hints were offered.
    QStringList m_offeredHints;
    // File and amount columns of each load whose amount question was asked.
    QStringList m_offeredAmounts;
    // Completed loads, so that a load that loaded again (after a hint) offers nothing twice.
    std::uint64_t m_loads = 0;

    MainWindowServices m_services;
    GridModel* m_gridModel = nullptr;
    LivePlan* m_livePlan = nullptr;
    QPointer<PreviewWindow> m_preview;

    // When the grid last took the lines that came; it takes them a few times a second, since
    // each batch of rows costs the view a layout and a paint that grow with its rows.
    QElapsedTimer m_gridGrown;
    QTimer* m_growGrid = nullptr;
    LoadedFile m_incomingFile;
    // The file of the last completed load as chosen, its name on show, and how its lines
    // were read: they are split at its spec's stored separator. Nothing chosen: none.
    LoadedFile m_loadedFrom;
    FileStamp m_loadedStamp; // and their file as it was read
    // Loaded lines given back while another file loads: their file, held open, and the
    // grid's scroll position over them. A load that replaces them forgets them; one that
    // does not end well reads them again.
    struct ParkedLines {
        std::shared_ptr<const KeptFile> file;
        int scroll = 0;
    };
    std::optional<ParkedLines> m_parked;
    bool m_restoring = false; // the running load reads parked lines again
    std::uint64_t m_loadDone = 0;
    std::uint64_t m_loadTotal = 0;
    int m_earlierScroll = 0;        // the grid's scroll position before the load
    bool m_saveAfterLoad = false;   // the save command waits for the load
    LoadProgressStrip* m_loadStrip = nullptr;

    void refreshPreview();
    // Which line is the heading and why, with the findings about it, one a line.
    QString headingText() const;
    // Shows it in the line under Datenanfang.
    void showHeadingLine();
    QLabel* m_headingLine = nullptr; // "lbl_datenanfang"
};

} // namespace zaldora
