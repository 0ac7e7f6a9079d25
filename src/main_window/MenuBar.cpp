#include "main_window/MenuBar.h"

#include "conversion/ReadingOptions.h"
#include "main_window/PlatformLook.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <cstddef>
#include <utility>
#include <vector>

namespace zaldora {

namespace {

// How an item of a menu looks. Qt::CTRL is the Command key on macOS and Ctrl elsewhere, which
// is what "Cmd+" means; the standard key sequences are not used because some of them are
// empty on one platform (Quit on Windows) or add further keys (Shift+Del for Cut).
struct ItemSpec {
    const char* name;
    // "-": a separator line. A mnemonic marker ("&Beträge …") is shown where the platform
    // has mnemonics.
    const char* text;
    QKeyCombination shortcut;
    QAction::MenuRole role;
    bool autoEnable;
    // A check mark that a choice turns on and off, and whether it is on at first.
    bool checkable = false;
    bool checked = false;
};

constexpr QKeyCombination noShortcut{};

struct CommandRow {
    MenuCommand command;
    BarMenu menu;
    ItemSpec item;
};

// In the order of the menus and of their items.
constexpr CommandRow commandTable[] = {
    {MenuCommand::Open,
     BarMenu::Ablage,
     {"AblageÖffnen", "Öffnen", Qt::CTRL | Qt::Key_O, QAction::NoRole, true}},
    {MenuCommand::Preview,
     BarMenu::Ablage,
     {"AblageVorschau", "Vorschau…", Qt::CTRL | Qt::Key_P, QAction::NoRole, true}},
    {MenuCommand::Quit,
     BarMenu::Ablage,
     {"FileQuit", "Beenden", Qt::CTRL | Qt::Key_Q, QAction::QuitRole, true}},
    // On macOS Qt moves it into the application menu.
    {MenuCommand::About,
     BarMenu::Ablage,
     {"AboutMenue", "Über Zaldora CSV-Import", noShortcut, QAction::AboutRole, true}},
    {MenuCommand::Undo,
     BarMenu::Bearbeiten,
     {"EditUndo", "Undo", Qt::CTRL | Qt::Key_Z, QAction::NoRole, false}},
    {MenuCommand::UndoSeparator,
     BarMenu::Bearbeiten,
     {"UntitledMenu1", "-", noShortcut, QAction::NoRole, false}},
    {MenuCommand::Cut,
     BarMenu::Bearbeiten,
     {"EditCut", "Ausschneiden", Qt::CTRL | Qt::Key_X, QAction::NoRole, false}},
    {MenuCommand::Copy,
     BarMenu::Bearbeiten,
     {"EditCopy", "Kopieren", Qt::CTRL | Qt::Key_C, QAction::NoRole, false}},
    {MenuCommand::Paste,
     BarMenu::Bearbeiten,
     {"EditPaste", "Einfügen", Qt::CTRL | Qt::Key_V, QAction::NoRole, false}},
    {MenuCommand::Clear,
     BarMenu::Bearbeiten,
     {"EditClear", "Löschen", noShortcut, QAction::NoRole, false}},
    {MenuCommand::ProposalSeparator,
     BarMenu::Bearbeiten,
     {"EditSeparatorProposal", "-", noShortcut, QAction::NoRole, false}},
    {MenuCommand::ProposeMapping,
     BarMenu::Bearbeiten,
     {"EditProposeMapping", "Zuordnung vorschlagen", noShortcut, QAction::NoRole, true}},
    {MenuCommand::SaveProfile,
     BarMenu::Profile,
     {"ProfileSave", "Als Profil speichern…", noShortcut, QAction::NoRole, true}},
    // The window puts the profiles between the two separators when the menu opens.
    {MenuCommand::ProfileListStart,
     BarMenu::Profile,
     {"ProfileListStart", "-", noShortcut, QAction::NoRole, false}},
    {MenuCommand::ProfileListEnd,
     BarMenu::Profile,
     {"ProfileListEnd", "-", noShortcut, QAction::NoRole, false}},
    {MenuCommand::AutoProfile,
     BarMenu::Profile,
     {"ProfileAuto", "Profil automatisch wählen", noShortcut, QAction::NoRole, true, true, true}},
};

constexpr const CommandRow& rowOf(MenuCommand command)
{
    return commandTable[static_cast<std::size_t>(command)];
}

// Whether each row of `table` stands at the place of its enum value `key`.
template <typename Row, std::size_t rows, typename Key>
constexpr bool inEnumOrder(const Row (&table)[rows], Key Row::*key)
{
    for (std::size_t i = 0; i < rows; ++i) {
        if (static_cast<std::size_t>(table[i].*key) != i)
            return false;
    }
    return true;
}
static_assert(inEnumOrder(commandTable, &CommandRow::command),
              "the command table follows MenuCommand");

struct MenuSpec {
    BarMenu menu;
    const char* name;
    const char* text; // with its mnemonic marker ("&Ablage"), which the platform may not show
};

constexpr MenuSpec menuTable[] = {
    {BarMenu::Ablage, "UntitledMenu2", "&Ablage"},
    {BarMenu::Bearbeiten, "UntitledMenu0", "&Bearbeiten"},
    {BarMenu::Optionen, "OptionenMenu", "&Optionen"},
    {BarMenu::Profile, "ProfileMenu", "&Profile"},
};

static_assert(inEnumOrder(menuTable, &MenuSpec::menu), "the menu table follows BarMenu");

// The items of `menu`: the commands' in their order, and for "Optionen" the reading options,
// by what they change, each with its initial mark.
std::vector<ItemSpec> itemsOf(BarMenu menu)
{
    std::vector<ItemSpec> items;
    for (const CommandRow& row : commandTable) {
        if (row.menu == menu)
            items.push_back(row.item);
    }
    if (menu != BarMenu::Optionen)
        return items;
    const ConversionSettings initial;
    for (const OptionEffect effect :
         {OptionEffect::Reading, OptionEffect::Plan, OptionEffect::NextLoad}) {
        for (const ReadingOption& option : readingOptions) {
            // The table's texts are literals, ended by a null character.
            if (option.effect == effect)
                items.push_back({option.menuItem.data(), option.menuCaption.data(), noShortcut,
                                 QAction::NoRole, true, true, initial.*option.member});
        }
    }
    return items;
}

struct ApplicationBinding {
    MenuCommand command;
    QPointer<QObject> context;
    MenuHandler handler;
};

std::vector<ApplicationBinding>& applicationBindings()
{
    static std::vector<ApplicationBinding> bindings;
    return bindings;
}

// The editing commands act on the text field that has the focus, as the platform's own
// text fields do; with no text field focused they do nothing.
void onFocusedField(void (*command)(QLineEdit*))
{
    if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        command(field);
}

void connectEditingCommands(MenuBar* bar)
{
    const auto connectItem = [bar](MenuCommand item, void (*command)(QLineEdit*)) {
        QObject::connect(menuItem(bar, item), &QAction::triggered, bar,
                         [command] { onFocusedField(command); });
    };
    connectItem(MenuCommand::Undo, [](QLineEdit* field) { field->undo(); });
    connectItem(MenuCommand::Cut, [](QLineEdit* field) { field->cut(); });
    connectItem(MenuCommand::Copy, [](QLineEdit* field) { field->copy(); });
    connectItem(MenuCommand::Paste, [](QLineEdit* field) { field->paste(); });
    // Without a selection QLineEdit::del() would remove the character after the cursor.
    connectItem(MenuCommand::Clear, [](QLineEdit* field) {
        if (field->hasSelectedText())
            field->del();
    });
}

} // namespace

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("Menü"));
    for (const MenuSpec& menuSpec : menuTable) {
        auto* menu = new QMenu(platformCaption(QString::fromUtf8(menuSpec.text)), this);
        const QString menuName = QString::fromUtf8(menuSpec.name);
        menu->setObjectName(menuName);
        menu->menuAction()->setObjectName(menuName);
        menu->menuAction()->setProperty(autoEnableProperty, false);
        menu->menuAction()->setVisible(true);
        addMenu(menu);
        for (const ItemSpec& itemSpec : itemsOf(menuSpec.menu)) {
            auto* item = new QAction(menu);
            item->setObjectName(QString::fromUtf8(itemSpec.name));
            item->setProperty(autoEnableProperty, itemSpec.autoEnable);
            const QString text = QString::fromUtf8(itemSpec.text);
            if (text == QLatin1String("-"))
                item->setSeparator(true);
            else
                item->setText(platformCaption(text));
            item->setVisible(true);
            if (itemSpec.shortcut != noShortcut)
                item->setShortcut(QKeySequence(itemSpec.shortcut));
            item->setMenuRole(itemSpec.role);
            item->setCheckable(itemSpec.checkable);
            item->setChecked(itemSpec.checked);
            menu->addAction(item);
        }
    }
    connectEditingCommands(this);

    auto& bindings = applicationBindings();
    std::erase_if(bindings, [](const ApplicationBinding& b) { return b.context.isNull(); });
    for (const ApplicationBinding& binding : bindings)
        bindMenuHandler(this, binding.command, binding.context.data(), binding.handler);
}

void MenuBar::bindApplicationHandler(MenuCommand command, QObject* context, MenuHandler handler)
{
    // The bar is bound first: building it here would apply the stored bindings, and this
    // one must not be bound twice.
    bindMenuHandler(::sharedMenuBar(), command, context, handler);
    applicationBindings().push_back({command, context, std::move(handler)});
}

QString menuItemName(MenuCommand command) { return QString::fromUtf8(rowOf(command).item.name); }

QAction* menuItem(const QMenuBar* bar, const QString& name)
{
    if (bar == nullptr)
        return nullptr;
    for (QAction* menuAction : bar->actions()) {
        if (menuAction->objectName() == name)
            return menuAction;
        if (QMenu* menu = menuAction->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->objectName() == name)
                    return item;
            }
        }
    }
    return nullptr;
}

QAction* menuItem(const QMenuBar* bar, MenuCommand command)
{
    return menuItem(bar, menuItemName(command));
}

QMenu* menuOf(const QMenuBar* bar, BarMenu menu)
{
    const QAction* menuAction =
        menuItem(bar, QString::fromUtf8(menuTable[static_cast<std::size_t>(menu)].name));
    return menuAction != nullptr ? menuAction->menu() : nullptr;
}

bool bindMenuHandler(const QMenuBar* bar, const QString& itemName, QObject* context,
                     MenuHandler handler)
{
    QAction* item = menuItem(bar, itemName);
    if (item == nullptr)
        return false;
    // The handled flag matters to platforms that pass an unhandled command on; Qt runs
    // exactly the connected handlers, so it is not looked at.
    QObject::connect(item, &QAction::triggered, context,
                     [handler = std::move(handler)] { static_cast<void>(handler()); });
    return true;
}

bool bindMenuHandler(const QMenuBar* bar, MenuCommand command, QObject* context,
                     MenuHandler handler)
{
    return bindMenuHandler(bar, menuItemName(command), context, std::move(handler));
}

void enableAutoEnabledItems(const QMenuBar* bar)
{
    for (QAction* menuAction : bar->actions()) {
        if (QMenu* menu = menuAction->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->property(autoEnableProperty).toBool())
                    item->setEnabled(true);
            }
        }
    }
}

} // namespace zaldora

zaldora::MenuBar* sharedMenuBar()
{
    static QPointer<zaldora::MenuBar> instance;
    if (instance.isNull())
        instance = new zaldora::MenuBar();
    return instance.data();
}
