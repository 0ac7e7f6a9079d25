/*
 * Turns a mapping field's typed text into a FieldSource and back, and edits that text by adding or
 * removing one column. Both editors parse with parseFieldSource, keep only positive column numbers
 * and write the result back with typedColumns. Text that names column 0, such as "x", therefore
 * drops out of an edited field.
 */
#include "conversion/FieldSource.h"

#include "text/TextRules.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace zaldora {

FieldSource parseFieldSource(const QString& typed)
{
    FieldSource source;
    const QString trimmed = typed.trimmed();
    // A leading "=" makes the rest of the trimmed text a fixed value. "=" alone returns a source
    // with neither columns nor a fixed value.
    if (trimmed.startsWith(QLatin1Char('='))) {
        const QString value = trimmed.mid(1);
        if (!value.isEmpty())
            source.fixedValue = value.toStdString();
        return source;
    }
    // Only digits joined by "+" count as several columns. For example, " 8 + 9 " gives columns 8
    // and 9, while "8+x" fails the match and falls to the single-column reading below.
    static const QRegularExpression joined(QStringLiteral("^\\d+(?:\\s*\\+\\s*\\d+)+$"));
    if (joined.match(trimmed).hasMatch()) {
        for (const QString& part : trimmed.split(QLatin1Char('+')))
            source.columns.push_back(text::textToInteger(part.trimmed().toStdString()));
        return source;
    }
    // Anything else is read whole, untrimmed, by the text-to-number rule into exactly one column.
    source.columns.push_back(text::textToInteger(typed.toStdString()));
    return source;
}

QString typedColumns(const std::vector<std::int64_t>& columns)
{
    QStringList parts;
    for (const std::int64_t column : columns)
        parts.append(QString::number(column));
    return parts.join(QLatin1Char('+'));
}

QString withColumnAdded(const QString& typed, std::int64_t column)
{
    FieldSource source = parseFieldSource(typed);
    std::vector<std::int64_t> columns;
    // A fixed value contributes no columns, so adding column 4 to "=RCUR" gives "4".
    if (!source.isFixed()) {
        for (const std::int64_t named : source.columns) {
            if (named > 0)
                columns.push_back(named);
        }
    }
    // Adding 9 to "8+9" leaves "8+9", while adding 9 to "8" gives "8+9".
    if (std::find(columns.begin(), columns.end(), column) == columns.end())
        columns.push_back(column);
    return typedColumns(columns);
}

QString withColumnRemoved(const QString& typed, std::int64_t column)
{
    FieldSource source = parseFieldSource(typed);
    // A fixed value has no columns to remove, so the text comes back exactly as typed, blanks
    // included.
    if (source.isFixed())
        return typed;
    std::vector<std::int64_t> columns;
    for (const std::int64_t named : source.columns) {
        if (named > 0 && named != column)
            columns.push_back(named);
    }
    return typedColumns(columns);
}

} // namespace zaldora
