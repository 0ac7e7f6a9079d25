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

// Whether popups need their own accessible interface to be named by their purpose: Qt's
// AT-SPI bridge names them by the row they show; macOS's takes the accessible name.
bool popupsNeedAccessibleNames();

// The hint under the separator field on how this platform's German keyboard types a
// backslash, which "\t" needs: Shift-Alt-7 on a Mac, AltGr+ß elsewhere.
QString backslashKeyHint();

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
