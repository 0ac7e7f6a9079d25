/*
 * Builds a bare window that deletes itself on closing, and a free function that returns the open
 * instance or creates one without showing it.
 */
#include "app/About.h"

#include <QPointer>

namespace zaldora {

About::About(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("About"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Über Zaldora CSV-Import"));
    resize(600, 349);
    setMinimumSize(64, 64);
}

} // namespace zaldora

zaldora::About* About()
{
    static QPointer<zaldora::About> instance;
    if (instance.isNull())
        instance = new zaldora::About();
    return instance.data();
}
