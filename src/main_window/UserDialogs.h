// Every message box, file dialog and the confirmation window go through this interface,
// so that tests answer them from a script and never block on a modal window.
#pragma once

#include <QString>

class QWidget;

namespace zaldora {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // A modal message box with one text and one button to confirm it.
    virtual void showMessage(const QString& text) = 0;
    // The open-file dialog; the chosen file's full path, or the empty text when cancelled.
    virtual QString chooseFileToOpen() = 0;
    // The save dialog offering `defaultName` of `mimeType`; the empty text when cancelled.
    virtual QString chooseFileToSave(const QString& defaultName, const QString& mimeType) = 0;
    // The confirmation window "Bestätigung", shown modally until the user closes it.
    virtual void showConfirmation() = 0;
};

// The real dialogs of the desktop, parented to `parent`.
class QtUserDialogs final : public UserDialogs {
public:
    explicit QtUserDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void showMessage(const QString& text) override;
    QString chooseFileToOpen() override;
    QString chooseFileToSave(const QString& defaultName, const QString& mimeType) override;
    void showConfirmation() override;

private:
    QWidget* m_parent;
};

} // namespace zaldora
