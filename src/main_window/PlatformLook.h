// Where the window follows the conventions of the platform it runs on rather than those of
// macOS, for which the form was drawn. One file per platform, chosen by the build.
#pragma once

#include <QString>

namespace zaldora {

// Whether buttons and menus are reached by Alt and an underlined letter. macOS has no such
// keys, and its captions show no marker.
bool hasMnemonics();

// Whether the file dialogs are the system's own. macOS's speak the user's language; elsewhere
// Qt's own dialogs are used, which speak German with the program's translation.
bool usesNativeFileDialogs();

// A caption written with its mnemonic marker ("&Ende") as this platform shows it: unchanged
// where mnemonics exist, otherwise without the marker ("&&" stays a literal "&").
inline QString platformCaption(QString marked)
{
    if (hasMnemonics())
        return marked;
    for (qsizetype at = marked.indexOf(QLatin1Char('&')); at >= 0;
         at = marked.indexOf(QLatin1Char('&'), at + 1))
        marked.remove(at, 1);
    return marked;
}

} // namespace zaldora
