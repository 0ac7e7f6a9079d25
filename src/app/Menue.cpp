/*
 * Menü() hands out one shared menu bar, created on first use and again once the old one is
 * deleted.
 */
#include "app/Menue.h"

#include <QPointer>

namespace zaldora {

Menü::Menü(QWidget* parent) : QMenuBar(parent) { setObjectName(QStringLiteral("Menü")); }

} // namespace zaldora

zaldora::Menü* Menü()
{
    static QPointer<zaldora::Menü> instance;
    if (instance.isNull())
        instance = new zaldora::Menü();
    return instance.data();
}
