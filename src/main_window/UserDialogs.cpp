/*
 * Puts the program's questions and notices to the user through Qt dialogs: messages, choosing
 * files to open and to save, the save confirmation, the question about records with errors,
 * yes-or-no and text questions, and the table that confirms a proposed mapping. Every file dialog
 * passes through useDialogKind, so the platform decides whether it is the system's own. Most
 * methods build their dialog on the stack, run it modally with exec and turn the clicked button or
 * entered value into the result; an empty string or nullopt stands for no choice.
 * QtAccountQueryWait is separate: begin and end bracket a running account query, with the window
 * disabled and a busy dialog offered in between.
 */
#include "main_window/UserDialogs.h"

#include "csv_input/FileTypes.h"
#include "main_window/PlatformLook.h"
#include "main_window/ConfirmationWindow.h"

#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zaldora {

namespace {

void useDialogKind(QFileDialog& dialog)
{
    // The option is the inverse of the platform's answer: the system's dialog on macOS, Qt's own
    // elsewhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog, !usesNativeFileDialogs());
}

} // namespace

void QtUserDialogs::showMessage(const QString& text)
{
    // The title is the application's name and Ok is the only button, so what exec returns is not
    // looked at.
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    m_parent);
    box.exec();
}

QString QtUserDialogs::chooseFileToOpen(const QString& startFolder)
{
    // The one file type admits every file, with or without an extension.
    QFileDialog dialog(m_parent);
    useDialogKind(dialog);
    // Without a folder of its own Qt's dialog starts where any file dialog was last, which
    // after a save is the templates' folder, not the source files'.
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(FileTypes::openDialogFilter());
    // A cancelled dialog, or an accepted one that names no file, gives an empty string; otherwise
    // only the first selected path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtUserDialogs::chooseFileToSave(const QString& defaultName, const QString& mimeType)
{
    QFileDialog dialog(m_parent);
    useDialogKind(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Replacing a file is asked first; Return answers "Nein" there.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The one MIME type given becomes the dialog's only filter.
    dialog.setMimeTypeFilters({mimeType});
    // Every save starts in the user's documents folder, whichever folder the open dialog used
    // last; selectFile then proposes defaultName in it.
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog.selectFile(defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtUserDialogs::showConfirmation(std::size_t templateCount, std::size_t withErrors,
                                     const QString& fileName)
{
    // The window comes from the global confirmationWindow(), not from m_parent; note that
    // showResult takes the file name before the count with errors, unlike this method.
    auto* window = ::confirmationWindow();
    window->showResult(templateCount, fileName, withErrors);
    window->exec();
}

ErrorsAnswer QtUserDialogs::askAboutErrors(const QString& text)
{
    // NoButton leaves only the three buttons added below.
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::NoButton, m_parent);
    // Alt and the underlined letter choose a button, as everywhere in the window.
    QPushButton* preview =
        box.addButton(platformCaption(QStringLiteral("&Vorschau zeigen")), QMessageBox::AcceptRole);
    QPushButton* save = box.addButton(platformCaption(QStringLiteral("&Trotzdem speichern")),
                                      QMessageBox::DestructiveRole);
    // This caption has no marker, so platformCaption is not needed; Esc chooses it instead.
    QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    preview->setObjectName(QStringLiteral("btn_showPreview"));
    save->setObjectName(QStringLiteral("btn_saveAnyway"));
    cancel->setObjectName(QStringLiteral("btn_cancelSave"));
    // Return chooses the preview, the safest answer that still leads on.
    box.setDefaultButton(preview);
    box.setEscapeButton(cancel);
    box.exec();
    // Only the preview and save buttons map to their answers; Esc, the cancel button and closing
    // the box all end as Cancel.
    if (box.clickedButton() == preview)
        return ErrorsAnswer::ShowPreview;
    return box.clickedButton() == save ? ErrorsAnswer::SaveAnyway : ErrorsAnswer::Cancel;
}

// The busy dialog's cancel caption.
QString cancelButtonText() { return QStringLiteral("Abbrechen"); }

// The dialog has no parent, so nothing else deletes it.
QtAccountQueryWait::~QtAccountQueryWait() { delete m_dialog; }

// The cancel callback is kept by the connection below and runs when the user presses Abbrechen in
// the busy dialog.
void QtAccountQueryWait::begin(std::function<void()> cancel)
{
    // The window is painted while the query runs but takes no clicks: it is not ready yet.
    if (m_window != nullptr)
        m_window->setEnabled(false);
    // Without a parent, so that the disabled window does not disable it; a range of 0 to 0
    // shows a busy bar, and the dialog shows itself only after the minimum duration.
    m_dialog = new QProgressDialog(QStringLiteral("Die Kontennamen werden von Zaldora abgefragt …"),
                                   cancelButtonText(), 0, 0, nullptr);
    m_dialog->setObjectName(QStringLiteral("accountWait"));
    m_dialog->setWindowTitle(QCoreApplication::applicationName());
    // While it shows, the other windows take no input.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // With neither auto-close nor auto-reset the dialog never closes itself on a value; it stays
    // until end deletes it.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(500);
    // Starts the clock: the dialog shows itself once the minimum duration has passed.
    m_dialog->setValue(0);
    // The dialog is the connection's context, so deleting it drops the lambda and the cancel
    // callback with it.
    QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog,
                     [cancel = std::move(cancel)] { cancel(); });
}

void QtAccountQueryWait::end()
{
    // The dialog goes before the window is enabled, so its canceled signal cannot fire once the
    // window takes clicks again.
    delete m_dialog;
    if (m_window != nullptr)
        m_window->setEnabled(true);
}

// True only for the accept button: the keep button, Esc and closing the box all give false; Return
// chooses accept.
bool QtUserDialogs::askQuestion(const QString& text, const QString& accept, const QString& keep)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::NoButton, m_parent);
    QPushButton* acceptButton = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton* keepButton = box.addButton(keep, QMessageBox::RejectRole);
    box.setDefaultButton(acceptButton);
    box.setEscapeButton(keepButton);
    box.exec();
    return box.clickedButton() == acceptButton;
}

// Cancel gives nullopt; an accepted empty field gives an empty string, which is not the same
// answer.
std::optional<QString> QtUserDialogs::askText(const QString& title, const QString& label,
                                              const QString& suggestion)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(suggestion);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<std::vector<bool>>
QtUserDialogs::confirmMappingProposal(const std::vector<ProposalRow>& rows)
{
    QDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("ZuordnungVorschlag"));
    dialog.setWindowTitle(QStringLiteral("Zuordnung vorschlagen"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* intro = new QLabel(
        QStringLiteral("Diese Spalten passen nach Überschrift und Inhalt der Datei zu den "
                       "Vorlagenfeldern. Übernommen werden die angehakten Felder; wo nichts "
                       "steht, bleibt das Feld, wie es ist."),
        &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Four columns and one row per proposal, in the order given, so table row r stands for rows[r]
    // when the ticks are read back.
    auto* table = new QTableWidget(static_cast<int>(rows.size()), 4, &dialog);
    table->setObjectName(QStringLiteral("proposalTable"));
    table->setAccessibleName(QStringLiteral("Vorgeschlagene Zuordnung"));
    table->setHorizontalHeaderLabels({QStringLiteral("Feld"), QStringLiteral("Spalte"),
                                      QStringLiteral("Überschrift"), QStringLiteral("Grund")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int r = 0; r < table->rowCount(); ++r) {
        const ProposalRow& row = rows[static_cast<std::size_t>(r)];
        auto* name = new QTableWidgetItem(row.field);
        // Only offered fields get a check box, ticked to start with; the others are shown but
        // cannot be ticked.
        if (row.offered) {
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            name->setCheckState(Qt::Checked);
        } else {
            name->setFlags(Qt::ItemIsEnabled);
        }
        table->setItem(r, 0, name);
        table->setItem(r, 1, new QTableWidgetItem(row.columns));
        table->setItem(r, 2, new QTableWidgetItem(row.heading));
        auto* reason = new QTableWidgetItem(row.reason);
        reason->setToolTip(row.reason);
        table->setItem(r, 3, reason);
        // Rows that are not offered are drawn in the palette's placeholder colour, so they read as
        // information only.
        if (!row.offered) {
            const QColor grey = table->palette().color(QPalette::PlaceholderText);
            for (int c = 0; c < 4; ++c)
                table->item(r, c)->setForeground(grey);
        }
    }
    table->resizeColumnsToContents();
    // The last column, the reason, takes the remaining width; its tooltip shows the full text
    // where the cell cuts it.
    table->horizontalHeader()->setStretchLastSection(true);
    // All twelve fields and their reasons at once, without scrolling.
    table->setMinimumSize(940, 420);
    layout->addWidget(table);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* take =
        buttons->addButton(QStringLiteral("Übernehmen"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    take->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Cancelling gives nullopt, not a vector of all false, so a caller can tell "take nothing"
    // from "cancelled".
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<bool> ticked;
    // One entry per row, in order: true only where the field was offered and its box is still
    // ticked, so a row without a box always gives false.
    for (int r = 0; r < table->rowCount(); ++r)
        ticked.push_back(rows[static_cast<std::size_t>(r)].offered
                         && table->item(r, 0)->checkState() == Qt::Checked);
    return ticked;
}

} // namespace zaldora
