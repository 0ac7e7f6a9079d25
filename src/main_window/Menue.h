// Menü, the application's one menu bar, shared by the main window, and the binding of
// handlers to its items by the items' names.
#pragma once

#include <QMenuBar>

#include <functional>

class QAction;
class QObject;
class QString;

namespace zaldora {

// The name of the property that carries an item's auto-enable flag; Qt has no such flag.
inline constexpr char autoEnableProperty[] = "autoEnable";

// A menu handler: no arguments; true means the command was handled.
using MenuHandler = std::function<bool()>;

// No Q_OBJECT: moc cannot keep a class name with an umlaut.
class Menü : public QMenuBar {
public:
    // Builds the menus "Ablage", "Bearbeiten", "Optionen" and "Profile" with their items.
    explicit Menü(QWidget* parent = nullptr);

    // Binds `handler` to the item `itemName` of every menu bar that exists now or is built
    // later, for as long as `context` lives: the application's own commands outlive a bar
    // that goes away with its window.
    static void bindApplicationHandler(const QString& itemName, QObject* context,
                                       MenuHandler handler);
};

// The menu or item called `name` in `bar` (menus are found by the name of the menu);
// nullptr when there is none.
QAction* menuItem(const QMenuBar* bar, const QString& name);

// Choosing the item `itemName` of `bar` runs `handler` while `context` lives. False when
// the bar has no such item.
bool bindMenuHandler(const QMenuBar* bar, const QString& itemName, QObject* context,
                     MenuHandler handler);

} // namespace zaldora

// The shared menu bar, created on first use and again after the window that carried it
// has deleted it.
zaldora::Menü* Menü();
