// Every message box, file dialog and the confirmation window go through this interface,
// so that tests answer them from a script and never block on a modal window.
#pragma once

#include "banking_bridge/AccountQuery.h"

#include <QPointer>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class QProgressDialog;
class QWidget;

namespace zaldora {

// The text of every button that stops a running operation.
QString cancelButtonText();

// The answers to the question before saving templates with errors.
enum class ErrorsAnswer { ShowPreview, SaveAnyway, Cancel };
// One field of a mapping proposal as the proposal dialog shows it.
struct ProposalRow {
    QString field;   // "IBAN"
    QString columns; // "5", "8+9"; empty when nothing is proposed
    QString heading; // the columns' headings
    QString reason;  // why, or why nothing
    bool offered = false; // whether the field can be taken (and so ticked)
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A modal message box with one text and one button to confirm it.
    virtual void showMessage(const QString& text) = 0;
    // The open-file dialog, starting in `startFolder` (empty: where the platform starts); the
    // chosen file's full path, or the empty text when cancelled.
    virtual QString chooseFileToOpen(const QString& startFolder) = 0;
    // The save dialog offering `defaultName` of `mimeType`; the empty text when cancelled.
    virtual QString chooseFileToSave(const QString& defaultName, const QString& mimeType) = 0;
    // The confirmation window "Bestätigung" for `templateCount` templates written into the
    // file `fileName`, `withErrors` of them with errors, shown modally until the user closes it.
    virtual void showConfirmation(std::size_t templateCount, std::size_t withErrors,
                                  const QString& fileName) = 0;
    // The question before a save when templates have errors: "Vorschau zeigen" (the default),
    // "Trotzdem speichern" or "Abbrechen"; closing it cancels.
    virtual ErrorsAnswer askAboutErrors(const QString& text) = 0;
    // A modal question with two buttons: true when the user chose `accept`, false for `keep`
    // or when the question was closed without a choice.
    virtual bool askQuestion(const QString& text, const QString& accept, const QString& keep) = 0;
    // A modal question for one line of text, `suggestion` filled in and selected; none when
    // the user cancelled.
    virtual std::optional<QString> askText(const QString& title, const QString& label,
                                           const QString& suggestion) = 0;
    // The dialog of a mapping proposal, every offered field ticked at first: for each row
    // whether it is ticked when the user accepts; none when the user cancels.
    virtual std::optional<std::vector<bool>>
    confirmMappingProposal(const std::vector<ProposalRow>& rows) = 0;
    // The wait while the account names are asked for: a small window with a cancel button
    // once the query takes longer than half a second.
    virtual AccountQueryWait& accountQueryWait() = 0;
};

// The real wait window; the window it belongs to takes no input meanwhile.
class QtAccountQueryWait final : public AccountQueryWait {
public:
    explicit QtAccountQueryWait(QWidget* const& window) : m_window(window) {}
    ~QtAccountQueryWait() override;
    void begin(std::function<void()> cancel) override;
    void end() override;

private:
    QWidget* const& m_window;
    QPointer<QProgressDialog> m_dialog;
};

// The real dialogs of the desktop, parented to `parent`.
class QtUserDialogs final : public UserDialogs {
public:
    explicit QtUserDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void showMessage(const QString& text) override;
    QString chooseFileToOpen(const QString& startFolder) override;
    QString chooseFileToSave(const QString& defaultName, const QString& mimeType) override;
    void showConfirmation(std::size_t templateCount, std::size_t withErrors,
                          const QString& fileName) override;
    ErrorsAnswer askAboutErrors(const QString& text) override;
    AccountQueryWait& accountQueryWait() override { return m_accountWait; }
    bool askQuestion(const QString& text, const QString& accept, const QString& keep) override;
    std::optional<QString> askText(const QString& title, const QString& label,
                                   const QString& suggestion) override;
    std::optional<std::vector<bool>>
    confirmMappingProposal(const std::vector<ProposalRow>& rows) override;

private:
    QWidget* m_parent;
    QtAccountQueryWait m_accountWait{m_parent};
};

} // namespace zaldora
