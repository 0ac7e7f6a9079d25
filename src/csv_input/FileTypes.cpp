#include "csv_input/FileTypes.h"

#include <QList>

namespace zaldora {

namespace {

QList<FileType>& entries()
{
    static QList<FileType> list;
    return list;
}

} // namespace

void FileTypes::initialise()
{
    if (!entries().isEmpty())
        return;
    entries().append(FileType{QStringLiteral("special/any")});
}

const FileType& FileTypes::SpecialAny()
{
    initialise();
    return entries().constFirst();
}

QString FileTypes::openDialogFilter()
{
    // Qt's filters are patterns: "*" admits files with and without an extension.
    return SpecialAny().name + QStringLiteral(" (*)");
}

} // namespace zaldora
