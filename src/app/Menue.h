// Menü, the application's one menu bar, shared by the main window.
#pragma once

#include <QMenuBar>

namespace zaldora {

// No Q_OBJECT: moc cannot keep a class name with an umlaut.
class Menü : public QMenuBar {
public:
    explicit Menü(QWidget* parent = nullptr);
};

} // namespace zaldora

// The shared menu bar, created on first use.
zaldora::Menü* Menü();
