// The window "Über Zaldora CSV-Import": what the program is for and how to use it.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace zaldora {

class AboutWindow : public QWidget {
public:
    explicit AboutWindow(QWidget* parent = nullptr);

    // The window's publisher line, the last line of its text.
    static QString publisherLine();
    // The whole text shown in StaticText5.
    static QString aboutText();

    // Closes the window; it is deleted on closing and the next aboutWindow() builds a fresh one.
    void reloadClicked();

    QPushButton* PushButton1 = nullptr;
    QLabel* StaticText5 = nullptr;

protected:
    // Return and Enter press the default button "OK"; a plain window, unlike a dialog, has
    // no default-button handling of its own.
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zaldora

// The one such window: the open one, or a new one, shown on creation.
zaldora::AboutWindow* aboutWindow();
