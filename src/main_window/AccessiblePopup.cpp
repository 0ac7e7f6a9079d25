/*
 * Installs, once per run, an accessibility factory that Qt consults for objects of class
 * QComboBox. For a popup that is not editable and has an accessible name of its own, the factory
 * returns an interface that keeps that name, gives the shown row as its value, exposes the popup's
 * list view as its one child and offers a show-menu action before the inherited ones. Every other
 * object gets nullptr and keeps Qt's usual interface.
 */
#include "main_window/AccessiblePopup.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace zaldora {

namespace {

class AccessiblePopup final : public QAccessibleWidget {
public:
    explicit AccessiblePopup(QComboBox* popup) : QAccessibleWidget(popup, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return popup()->currentText();
        return QAccessibleWidget::text(kind);
    }

    // The list of rows, through which a screen reader walks the choices.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(popup()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && child->object() == popup()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction())
            popup()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QComboBox* popup() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* popupsByPurpose(const QString& className, QObject* object)
{
    // Returning nullptr leaves the object to Qt's other factories and built-in interfaces.
    if (className != QLatin1String("QComboBox") || object == nullptr || !object->isWidgetType())
        return nullptr;
    auto* popup = static_cast<QComboBox*>(object);
    // An editable popup or one without a name of its own keeps Qt's interface.
    if (popup->isEditable() || popup->accessibleName().isEmpty())
        return nullptr;
    return new AccessiblePopup(popup);
}

} // namespace

void nameAccessiblePopupsByPurpose()
{
    // A function-local static runs its initializer only once, even when calls race, so the factory
    // is installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(popupsByPurpose);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace zaldora
