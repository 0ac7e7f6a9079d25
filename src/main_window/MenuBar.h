// MenuBar, the application's one menu bar, shared by the main window, and the binding of
// handlers to its items, found by their commands or names.
#pragma once

#include <QMenuBar>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QString;

namespace zaldora {

// The name of the property that carries an item's auto-enable flag; Qt has no such flag.
inline constexpr char autoEnableProperty[] = "autoEnable";

// A menu handler: no arguments; true means the command was handled.
using MenuHandler = std::function<bool()>;

// The menus of the bar, in their order.
enum class BarMenu { Ablage, Bearbeiten, Optionen, Profile };

// The items of the menus in their order, but for the reading options, which make up
// "Optionen" (ReadingOptions.h), and the profiles, which the window lists in "Profile" between
// its two separator lines. The separator lines have names as the other items do.
enum class MenuCommand {
    // Ablage
    Open,
    Preview,
    Quit,
    About,
    // Bearbeiten
    Undo,
    UndoSeparator,
    Cut,
    Copy,
    Paste,
    Clear,
    ProposalSeparator,
    ProposeMapping,
    // Profile
    SaveProfile,
    ProfileListStart,
    ProfileListEnd,
    AutoProfile,
};

// No Q_OBJECT: moc cannot keep a class name with an umlaut.
class MenuBar : public QMenuBar {
public:
    // Builds the menus "Ablage", "Bearbeiten", "Optionen" and "Profile" with their items.
    explicit MenuBar(QWidget* parent = nullptr);

    // Binds `handler` to the item of `command` of every menu bar that exists now or is built
    // later, for as long as `context` lives: the application's own commands outlive a bar
    // that goes away with its window.
    static void bindApplicationHandler(MenuCommand command, QObject* context, MenuHandler handler);
};

// The object name of the item of `command`, e.g. "AblageÖffnen".
QString menuItemName(MenuCommand command);

// The menu or item called `name` in `bar` (menus are found by the name of the menu);
// nullptr when there is none.
QAction* menuItem(const QMenuBar* bar, const QString& name);
QAction* menuItem(const QMenuBar* bar, MenuCommand command);
// The menu `menu` of `bar`; nullptr when there is none.
QMenu* menuOf(const QMenuBar* bar, BarMenu menu);

// Choosing the item `itemName` of `bar` runs `handler` while `context` lives. False when
// the bar has no such item.
bool bindMenuHandler(const QMenuBar* bar, const QString& itemName, QObject* context,
                     MenuHandler handler);
bool bindMenuHandler(const QMenuBar* bar, MenuCommand command, QObject* context,
                     MenuHandler handler);

// Enables the items of `bar` that are always there to choose (their auto-enable flag).
void enableAutoEnabledItems(const QMenuBar* bar);

} // namespace zaldora

// The shared menu bar, created on first use and again after the window that carried it
// has deleted it.
zaldora::MenuBar* sharedMenuBar();
