// The small modal window "Bestätigung" that confirms a finished export.
#pragma once

#include <QDialog>

#include <cstddef>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace zaldora {

class ConfirmationWindow : public QDialog {
public:
    explicit ConfirmationWindow(QWidget* parent = nullptr);

    QLabel* StaticText1;
    // One smaller line under StaticText1: how many templates went into which file.
    QLabel* resultText;
    QPushButton* pbOK;

    // Shows that `templateCount` templates were written into the file `fileName`, and how
    // many of them have errors.
    void showResult(std::size_t templateCount, const QString& fileName, std::size_t withErrors = 0);

    void pbOK_Action();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zaldora

// The shared instance: the open window, or a new one when none is open.
zaldora::ConfirmationWindow* confirmationWindow();
