// The windows "Über Zaldora CSV-Import" that exist now, open or hidden, for tests that count them.
#pragma once

#include "app/AboutWindow.h"

#include <QApplication>
#include <QList>

namespace zaldora::testing {

inline QList<zaldora::AboutWindow*> aboutWindows()
{
    QList<zaldora::AboutWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* about = dynamic_cast<zaldora::AboutWindow*>(widget))
            windows.append(about);
    }
    return windows;
}

// Closes every such window and lets the deletions happen, so the next test starts without one.
inline void closeAboutWindows()
{
    for (zaldora::AboutWindow* about : aboutWindows())
        about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace zaldora::testing
