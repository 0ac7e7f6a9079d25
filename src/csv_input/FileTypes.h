// The program's set of file types: one entry, SpecialAny, which admits every file.
#pragma once

#include <QString>

namespace zaldora {

struct FileType {
    QString name;
};

class FileTypes {
public:
    // Builds the set once; later calls change nothing.
    static void initialise();
    static const FileType& SpecialAny();
    // The open dialog's filter: the name of SpecialAny, matching every file.
    static QString openDialogFilter();
};

} // namespace zaldora
