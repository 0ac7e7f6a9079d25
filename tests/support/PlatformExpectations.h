// What the tests expect of the platform they run on, stated apart from the program's own
// platform layer so that a fault there shows.
#pragma once

#include <QString>

namespace zaldora::testing {

#ifdef Q_OS_MACOS
inline constexpr bool platformHasMnemonics = false;
inline constexpr bool platformUsesQtFileDialogs = false; // macOS's own are localised
// How the German keyboard types a backslash.
inline const QString backslashHint = QStringLiteral("Shift-alt-7 ergibt \\");
#else
inline constexpr bool platformHasMnemonics = true;
inline constexpr bool platformUsesQtFileDialogs = true;
inline const QString backslashHint = QStringLiteral("AltGr+ß ergibt \\");
#endif

// A caption as written with its mnemonic marker ("&Ende"), as the platform shows it: on
// macOS exactly the drawn text, without the marker.
inline QString shownCaption(const char* written)
{
    QString shown = QString::fromUtf8(written);
    if (!platformHasMnemonics)
        shown.remove(QLatin1Char('&'));
    return shown;
}

} // namespace zaldora::testing
