#include "main_window/Menue.h"

#include "conversion/ReadingOptions.h"
#include "main_window/PlatformLook.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <vector>

namespace zaldora {

namespace {

// One entry of a menu. Qt::CTRL is the Command key on macOS and Ctrl elsewhere, which is
// what "Cmd+" means; the standard key sequences are not used because some of them are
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

struct MenuSpec {
    const char* name;
    const char* text; // with its mnemonic marker ("&Ablage"), which the platform may not show
    std::vector<ItemSpec> items;
};

constexpr QKeyCombination noShortcut{};

// The items of "Optionen", from the table of reading options: by what they change, each with
// its initial mark.
std::vector<ItemSpec> optionItems()
{
    std::vector<ItemSpec> items;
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

const std::vector<MenuSpec>& menuTable()
{
    static const std::vector<MenuSpec> table{
        {"UntitledMenu2",
         "&Ablage",
         {
             {"AblageÖffnen", "Öffnen", Qt::CTRL | Qt::Key_O, QAction::NoRole, true},
             {"AblageVorschau", "Vorschau…", Qt::CTRL | Qt::Key_P, QAction::NoRole, true},
             {"FileQuit", "Beenden", Qt::CTRL | Qt::Key_Q, QAction::QuitRole, true},
             // On macOS Qt moves it into the application menu.
             {"AboutMenue", "Über Zaldora CSV-Import", noShortcut, QAction::AboutRole, true},
         }},
        {"UntitledMenu0",
         "&Bearbeiten",
         {
             {"EditUndo", "Undo", Qt::CTRL | Qt::Key_Z, QAction::NoRole, false},
             {"UntitledMenu1", "-", noShortcut, QAction::NoRole, false},
             {"EditCut", "Ausschneiden", Qt::CTRL | Qt::Key_X, QAction::NoRole, false},
             {"EditCopy", "Kopieren", Qt::CTRL | Qt::Key_C, QAction::NoRole, false},
             {"EditPaste", "Einfügen", Qt::CTRL | Qt::Key_V, QAction::NoRole, false},
             {"EditClear", "Löschen", noShortcut, QAction::NoRole, false},
             {"EditSeparatorProposal", "-", noShortcut, QAction::NoRole, false},
             {"EditProposeMapping", "Zuordnung vorschlagen", noShortcut, QAction::NoRole, true},
         }},
        {"OptionenMenu", "&Optionen", optionItems()},
        // The window puts the profiles between the two separators when the menu opens.
        {"ProfileMenu",
         "&Profile",
         {
             {"ProfileSave", "Als Profil speichern…", noShortcut, QAction::NoRole, true},
             {"ProfileListStart", "-", noShortcut, QAction::NoRole, false},
             {"ProfileListEnd", "-", noShortcut, QAction::NoRole, false},
             {"ProfileAuto", "Profil automatisch wählen", noShortcut, QAction::NoRole, true, true,
              true},
         }},
    };
    return table;
}

struct ApplicationBinding {
    QString itemName;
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

void connectEditingCommands(Menü* bar)
{
    const auto connectItem = [bar](const char* name, void (*command)(QLineEdit*)) {
        QAction* item = menuItem(bar, QString::fromUtf8(name));
        QObject::connect(item, &QAction::triggered, bar, [command] { onFocusedField(command); });
    };
    connectItem("EditUndo", [](QLineEdit* field) { field->undo(); });
    connectItem("EditCut", [](QLineEdit* field) { field->cut(); });
    connectItem("EditCopy", [](QLineEdit* field) { field->copy(); });
    connectItem("EditPaste", [](QLineEdit* field) { field->paste(); });
    // Without a selection QLineEdit::del() would remove the character after the cursor.
    connectItem("EditClear", [](QLineEdit* field) {
        if (field->hasSelectedText())
            field->del();
    });
}

} // namespace

Menü::Menü(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("Menü"));
    for (const MenuSpec& menuSpec : menuTable()) {
        auto* menu = new QMenu(platformCaption(QString::fromUtf8(menuSpec.text)), this);
        const QString menuName = QString::fromUtf8(menuSpec.name);
        menu->setObjectName(menuName);
        menu->menuAction()->setObjectName(menuName);
        menu->menuAction()->setProperty(autoEnableProperty, false);
        menu->menuAction()->setVisible(true);
        addMenu(menu);
        for (const ItemSpec& itemSpec : menuSpec.items) {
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
        bindMenuHandler(this, binding.itemName, binding.context.data(), binding.handler);
}

void Menü::bindApplicationHandler(const QString& itemName, QObject* context, MenuHandler handler)
{
    // The bar is bound first: building it here would apply the stored bindings, and this
    // one must not be bound twice.
    bindMenuHandler(::Menü(), itemName, context, handler);
    applicationBindings().push_back({itemName, context, std::move(handler)});
}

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

} // namespace zaldora

zaldora::Menü* Menü()
{
    static QPointer<zaldora::Menü> instance;
    if (instance.isNull())
        instance = new zaldora::Menü();
    return instance.data();
}
