// The program's set of file types: one entry, SpecialAny, which admits every file.
#pragma once

#include <QList>
#include <QString>

namespace zaldora {

struct FileType {
    QString name;
    QString extensions;    // none: empty
    QString macType;       // "????": any type
    QString macCreator;    // "????": any creator
    QString mimeType;      // none: empty
    bool imported = false; // opened, not owned, by the program
    QString conformsTo;    // nothing: empty
};

class FileTypes {
public:
    // Builds the set once; later calls change nothing.
    static void initialise();
    static const FileType& SpecialAny();
    static const QList<FileType>& all();
    // The open dialog's filter: the name of SpecialAny, matching every file.
    static QString openDialogFilter();
};

} // namespace zaldora
