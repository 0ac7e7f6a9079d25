// The About windows that exist now, open or hidden, for tests that count them.
#pragma once

#include "app/About.h"

#include <QApplication>
#include <QList>

namespace zaldora::testing {

inline QList<zaldora::About*> aboutWindows()
{
    QList<zaldora::About*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* about = dynamic_cast<zaldora::About*>(widget))
            windows.append(about);
    }
    return windows;
}

// Closes every About window and lets the deletions happen, so the next test starts without one.
inline void closeAboutWindows()
{
    for (zaldora::About* about : aboutWindows())
        about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace zaldora::testing
