#include "csv_input/FileTypes.h"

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
    FileType any;
    any.name = QStringLiteral("special/any");
    any.extensions = QString();
    any.macType = QStringLiteral("????");
    any.macCreator = QStringLiteral("????");
    any.mimeType = QString();
    any.imported = true;
    any.conformsTo = QString();
    entries().append(any);
}

const FileType& FileTypes::SpecialAny()
{
    initialise();
    return entries().constFirst();
}

const QList<FileType>& FileTypes::all()
{
    initialise();
    return entries();
}

QString FileTypes::openDialogFilter()
{
    // Qt's filters are patterns: "*" admits files with and without an extension.
    return SpecialAny().name + QStringLiteral(" (*)");
}

} // namespace zaldora
