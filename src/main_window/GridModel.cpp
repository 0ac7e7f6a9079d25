/*
 * Shows the loaded lines split at the separator as a table and marks rows and cells from the live
 * export plan. Two small caches, indexed by row modulo a slot count, hold the split fields of
 * recent rows and each row's state (role, findings, IBAN), both filled lazily on the first data
 * request. planChanged drops the row states and rebuilds which columns feed which fields; show
 * resets the whole model, linesAdded grows rows and columns in place, and followPlan repeats
 * planChanged and repaints on each change of the LivePlan.
 */
#include "main_window/GridModel.h"

#include "main_window/FindingTints.h"
#include "main_window/LivePlan.h"
#include "record_checks/GermanBanks.h"
#include "record_checks/HeadingFindings.h"
#include "proposals/MappingProposal.h"
#include "text/TextRules.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace zaldora {

namespace {

// The heading and the columns that feed fields are tinted like the findings (see
// FindingTints.h), in the palette's selection colour; a selected row still shows as selected.
QColor fedTint()
{
    // The alpha keeps the colour translucent so the cell's text and the row's selection stay
    // visible through it.
    QColor colour = QGuiApplication::palette().color(QPalette::Highlight);
    colour.setAlpha(70);
    return colour;
}

QFont boldFont()
{
    QFont font;
    font.setBold(true);
    return font;
}

// Only records and the heading keep the palette's text colour; every other role is drawn in the
// placeholder colour.
bool isGreyed(LineRole role) { return role != LineRole::Record && role != LineRole::Heading; }

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

namespace {

// A view counts rows in int; lines beyond that stay in the export but not on screen.
int rowsOf(const PiecedLines* lines)
{
    // Example: with more lines than the largest int, rowCount stops at that int; with no lines it
    // is 0.
    constexpr auto most = static_cast<std::size_t>(std::numeric_limits<int>::max());
    return lines == nullptr ? 0 : static_cast<int>(std::min(lines->size(), most));
}

} // namespace

// Null lines leave the model unheaded with one column and no header text. Clearing the split cache
// is needed because its rows would otherwise return fields of the old lines.
void GridModel::show(const PiecedLines* lines, std::string_view separator, int columns)
{
    beginResetModel();
    m_lines = lines;
    m_rows = rowsOf(lines);
    m_separator.assign(separator);
    m_headed = lines != nullptr;
    m_columns = m_headed ? columns : 1;
    for (SplitRow& split : m_splitRows)
        split = {};
    planChanged();
    endResetModel();
}

// Columns are inserted before rows, and planChanged runs between the begin and end calls so that
// fieldsOf already knows the new columns when the view asks.
void GridModel::linesAdded(int columns)
{
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        // A column number that did not fit before may feed the new column.
        planChanged();
        endInsertColumns();
    }
    const int rows = rowsOf(m_lines);
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
}

void GridModel::followPlan(const LivePlan* live)
{
    m_live = live;
    connect(live, &LivePlan::changed, this, [this] {
        planChanged();
        // Headers and every cell's tint, colour, tooltip and font can change with the plan, while
        // the text itself stays.
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
        if (rowCount() > 0)
            Q_EMIT dataChanged(
                index(0, 0), index(rowCount() - 1, m_columns - 1),
                {Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole, Qt::FontRole});
    });
    planChanged();
}

// Forgets what the rows became, and notes which columns feed which fields. A column number
// beyond the loaded columns feeds none.
void GridModel::planChanged()
{
    // Marking each slot with row -1 forces rowState to look at the row again under the new plan.
    for (RowState& state : m_rowStates)
        state.row = -1;
    m_fedColumns.clear();
    m_looker.reset();
    if (m_live == nullptr || !m_headed)
        return;
    // The looker exists only while a current plan and lines are present; without it every row
    // counts as a record with no findings.
    if (const ExportPlan* plan = m_live->session().currentPlan(); plan != nullptr && m_lines != nullptr)
        m_looker.emplace(*plan);
    // The column map comes from the prepared plan even when it has an error, so the headers still
    // show what the typed numbers feed.
    const ExportPlan& typed = m_live->session().prepared().plan;
    const auto feed = [this](std::int64_t number, std::size_t i) {
        // Example: with 5 columns, number 3 marks column index 2, while 0 or 6 mark nothing.
        if (number < 1 || number > m_columns)
            return;
        const int column = static_cast<int>(number - 1);
        auto fed = std::find_if(m_fedColumns.begin(), m_fedColumns.end(),
                                [column](const FedColumn& c) { return c.column == column; });
        if (fed == m_fedColumns.end())
            fed = m_fedColumns.insert(m_fedColumns.end(), FedColumn{column, {}});
        fed->fields.set(i);
    };
    for (std::size_t i = 0; i < fieldCount; ++i) {
        feed(typed.columns[i], i);
        for (const std::int64_t more : typed.moreColumns[i])
            feed(more, i);
    }
}

checks::MappedFields GridModel::fieldsOf(int column) const
{
    for (const FedColumn& fed : m_fedColumns) {
        if (fed.column == column)
            return fed.fields;
    }
    return {};
}

const GridModel::RowState& GridModel::rowState(int row) const
{
    // Row r shares its slot with r plus rowSlots; a slot holding another row is overwritten, so
    // returned references stay valid only until another row lands in that slot.
    RowState& state = m_rowStates[static_cast<std::size_t>(row) % rowSlots];
    if (state.row == row)
        return state;
    state.row = row;
    state.findings.clear();
    state.role = LineRole::Record;
    if (!m_looker || m_lines == nullptr)
        return state;
    // The looker keeps only its last row's findings and values, so they are copied into the slot
    // at once.
    state.role = m_looker->look(*m_lines, static_cast<std::size_t>(row));
    state.findings.assign(m_looker->findings().begin(), m_looker->findings().end());
    state.iban.assign(m_looker->values()[indexOf(Field::Iban)]);
    return state;
}

LineRole GridModel::roleOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return LineRole::Record;
    return rowState(row).role;
}

// Example: "50%" in a grid 800 wide gives 400, "120" gives 120, "abc" gives 150, and "2000000" is
// held at 1048575.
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

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    // Rows beyond rowCount, which the int limit hides, return nothing.
    if (!index.isValid() || m_lines == nullptr || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index);
    case Qt::ToolTipRole:
        return cellToolTip(index);
    case Qt::BackgroundRole:
        return cellBackground(index);
    case Qt::ForegroundRole:
        if (isGreyed(rowState(index.row()).role))
            return QGuiApplication::palette().color(QPalette::PlaceholderText);
        return {};
    case Qt::FontRole:
        if (rowState(index.row()).role == LineRole::Heading)
            return boldFont();
        return {};
    default:
        return {};
    }
}

QVariant GridModel::cellText(const QModelIndex& index) const
{
    // Splitting happens once per row while it stays in its slot, not once per cell.
    SplitRow& split = m_splitRows[static_cast<std::size_t>(index.row()) % splitSlots];
    if (split.row != index.row()) {
        text::splitFields(m_lines->line(static_cast<std::size_t>(index.row())), m_separator,
                          split.fields);
        split.row = index.row();
    }
    const auto column = static_cast<std::size_t>(index.column());
    if (column >= split.fields.size())
        return QString();
    return shownText(split.fields[column]);
}

QString GridModel::shownText(std::string_view cell)
{
    // At most four bytes make one character: a longer field is decoded only as far as shown.
    const std::size_t decoded =
        std::min(cell.size(), static_cast<std::size_t>(shownCharacters) * 4);
    QString text = QString::fromUtf8(cell.data(), static_cast<qsizetype>(decoded));
    // Text that was decoded whole and fits is returned as it is, without the ellipsis.
    if (decoded == cell.size() && text.size() <= shownCharacters)
        return text;
    qsizetype cut = std::min(text.size(), shownCharacters);
    // Never half a character of two UTF-16 units.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    text.truncate(cut);
    return text + QChar(0x2026);
}

// A row that gives no template says why in every cell; a record's cell names the findings of
// the fields its column feeds.
QVariant GridModel::cellToolTip(const QModelIndex& index) const
{
    // Records name only the findings of fields that this column feeds, each followed by its remedy
    // when one exists for the current amount conversion.
    const RowState& state = rowState(index.row());
    // The heading's row says why it is the heading.
    if (state.role == LineRole::Heading && m_live != nullptr)
        return reasonForRole(state.role) + QLatin1Char('\n')
               + checks::headingDescription(m_live->session().prepared().heading, m_live->session().typedMarker());
    if (state.role != LineRole::Record)
        return reasonForRole(state.role);
    const checks::MappedFields fields = fieldsOf(index.column());
    QStringList reasons;
    for (const checks::Finding& finding : state.findings) {
        if (!fields.test(indexOf(finding.field)))
            continue;
        reasons.append(QStringLiteral("%1: %2").arg(fromView(infoOf(finding.field).messageName),
                                                    QString::fromStdString(finding.reason())));
        const ExportPlan* plan = m_live != nullptr ? m_live->session().currentPlan() : nullptr;
        if (const QString remedy =
                remedyFor(finding.problem, plan != nullptr && plan->convertAmounts);
            !remedy.isEmpty())
            reasons.append(remedy);
    }
    // An IBAN's cell also names its bank, after the findings.
    if (fields.test(indexOf(Field::Iban))) {
        const std::string bank = checks::bankOfIban(state.iban);
        if (!bank.empty())
            reasons.append(QStringLiteral("Bank: ") + QString::fromStdString(bank));
    }
    if (reasons.isEmpty())
        return {};
    return reasons.join(QLatin1Char('\n'));
}

QVariant GridModel::cellBackground(const QModelIndex& index) const
{
    const RowState& state = rowState(index.row());
    if (state.role == LineRole::Heading)
        return fedTint();
    if (state.findings.empty())
        return {};
    // std::max on optionals treats an empty one as lowest, so fields without findings never lower
    // the worst severity found.
    std::optional<checks::Severity> worst;
    const checks::MappedFields fields = fieldsOf(index.column());
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (fields.test(i))
            worst = std::max(worst, checks::worstSeverity(state.findings, fieldTable[i].field));
    }
    if (!worst)
        return {};
    return findingTint(*worst);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const checks::MappedFields fields = fieldsOf(section);
    switch (role) {
    case Qt::DisplayRole: {
        if (!m_headed)
            return QString();
        // Example: column index 2 feeding fields reads "Spalte 3" with the field names on a second
        // line, separated by commas.
        QString heading = QStringLiteral("Spalte %1").arg(section + 1);
        QStringList names;
        for (std::size_t i = 0; i < fieldCount; ++i) {
            if (fields.test(i))
                names.append(fromView(fieldTable[i].messageName));
        }
        if (!names.isEmpty())
            heading += QLatin1Char('\n') + names.join(QStringLiteral(", "));
        return heading;
    }
    case Qt::BackgroundRole:
        // Columns feeding no field keep the view's own background and font.
        return fields.any() ? QVariant(fedTint()) : QVariant();
    case Qt::FontRole:
        return fields.any() ? QVariant(boldFont()) : QVariant();
    case Qt::ToolTipRole:
        // While a column number does not fit, the headings say which.
        if (m_live != nullptr && m_headed && !m_live->session().prepared().error.isEmpty())
            return m_live->session().prepared().error;
        return {};
    default:
        return {};
    }
}

} // namespace zaldora
