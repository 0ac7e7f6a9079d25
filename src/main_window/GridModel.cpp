#include "main_window/GridModel.h"

#include "text/TextRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zaldora {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::show(const SourceLines* lines, std::string_view separator, int columns)
{
    beginResetModel();
    m_lines = lines;
    m_separator.assign(separator);
    m_columns = columns;
    m_headed = true;
    m_cachedRow = -1;
    m_cachedFields.clear();
    endResetModel();
}

int GridModel::columnWidth(const QString& typed, int gridWidth)
{
    constexpr int fallback = 150;
    // The header's own limit on a section's size.
    constexpr double widest = 1048575;
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*(%?)\\s*$"));
    const QRegularExpressionMatch match = number.match(typed);
    if (!match.hasMatch())
        return fallback;
    double width = match.captured(1).toDouble();
    if (!match.captured(2).isEmpty())
        width = width * gridWidth / 100.0;
    return static_cast<int>(std::lround(std::min(width, widest)));
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || m_lines == nullptr)
        return 0;
    // A view counts rows in int; lines beyond that stay in the export but not on screen.
    constexpr auto most = static_cast<std::size_t>(std::numeric_limits<int>::max());
    return static_cast<int>(std::min(m_lines->size(), most));
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || m_lines == nullptr
        || index.row() >= rowCount())
        return {};
    if (index.row() != m_cachedRow) {
        text::splitFields(m_lines->line(static_cast<std::size_t>(index.row())), m_separator,
                          m_cachedFields);
        m_cachedRow = index.row();
    }
    const auto column = static_cast<std::size_t>(index.column());
    if (column >= m_cachedFields.size())
        return QString();
    return shownText(m_cachedFields[column]);
}

QString GridModel::shownText(std::string_view cell)
{
    // At most four bytes make one character: a longer field is decoded only as far as shown.
    const std::size_t decoded =
        std::min(cell.size(), static_cast<std::size_t>(shownCharacters) * 4);
    QString text = QString::fromUtf8(cell.data(), static_cast<qsizetype>(decoded));
    if (decoded == cell.size() && text.size() <= shownCharacters)
        return text;
    qsizetype cut = std::min(text.size(), shownCharacters);
    // Never half a character of two UTF-16 units.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    text.truncate(cut);
    return text + QChar(0x2026);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (!m_headed)
        return QString();
    return QStringLiteral("Spalte %1").arg(section + 1);
}

} // namespace zaldora
