#include "main_window/PreviewModel.h"

#include "main_window/FindingTints.h"
#include "main_window/GridModel.h"
#include "record_checks/GermanBanks.h"
#include "text/TextRules.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace zaldora {

namespace {

// Where a value is longer than a cell shows, the tooltip tells its whole length.
QString lengthNote(std::string_view value)
{
    // At least one byte per character: a shorter value is shown whole.
    if (value.size() <= static_cast<std::size_t>(GridModel::shownCharacters))
        return {};
    const std::size_t characters = text::characterCount(value);
    if (characters <= static_cast<std::size_t>(GridModel::shownCharacters))
        return {};
    return QStringLiteral("Der Wert hat %1 Zeichen; gezeigt werden die ersten %2.")
        .arg(QLocale(QLocale::German).toString(static_cast<qlonglong>(characters)))
        .arg(GridModel::shownCharacters);
}

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lines looked at between two looks at the clock.
constexpr std::size_t linesPerBatch = 2048;

} // namespace

PreviewModel::PreviewModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &PreviewModel::lookAtSlice);
}

void PreviewModel::show(const PiecedLines* lines, const ExportPlan* plan)
{
    m_slices.stop();
    beginResetModel();
    m_lines = lines;
    m_plan.reset();
    m_shown.reset();
    m_accountName.clear();
    if (lines != nullptr && plan != nullptr) {
        // The account may be long: it is copied once, and the checks need it not.
        ExportPlan checked = *plan;
        m_accountName = std::exchange(checked.accountName, {});
        m_plan.emplace(checked);
        // Rows are shown only once looked at in order, so the repeats are known by then.
        m_shown.emplace(std::move(checked), m_plan->repeats());
    }
    m_shownRow = -1;
    m_nextLine = 0;
    m_recordRows.clear();
    m_rowsWithFindings.clear();
    m_foundRecords.clear();
    m_foundWithFindings.clear();
    m_lastRowsAdded.invalidate();
    m_tally = {};
    endResetModel();
    // A small file is done in the first slice, before the window is drawn again.
    lookAtSlice();
}

void PreviewModel::setOnlyWithFindings(bool only)
{
    if (only == m_onlyWithFindings)
        return;
    beginResetModel();
    m_onlyWithFindings = only;
    m_shownRow = -1;
    endResetModel();
}

template <class Stop> void PreviewModel::lookAtLines(Stop until)
{
    if (complete())
        return;
    std::vector<std::size_t>& records = m_foundRecords;
    std::vector<std::size_t>& withFindings = m_foundWithFindings;
    checks::RecordFindings& looker = *m_plan;
    const std::size_t lineCount = m_lines->size();
    while (m_nextLine < lineCount && !until()) {
        const std::size_t batchEnd = std::min(lineCount, m_nextLine + linesPerBatch);
        for (; m_nextLine < batchEnd; ++m_nextLine) {
            const LineRole role = looker.look(m_nextLine, (*m_lines)[m_nextLine]);
            m_tally.add(role, looker.findings());
            if (role != LineRole::Record)
                continue;
            records.push_back(m_nextLine);
            if (!looker.findings().empty())
                withFindings.push_back(m_nextLine);
        }
    }
    // Each batch of new rows costs the view a layout and a paint that grow with its rows: they
    // are handed over a few times a second, and at the end.
    if (complete() || !m_lastRowsAdded.isValid() || m_lastRowsAdded.elapsed() >= rowsEveryMs)
        addFoundRows();
    Q_EMIT progressed();
}

void PreviewModel::addFoundRows()
{
    std::vector<std::size_t>& shown = m_onlyWithFindings ? m_rowsWithFindings : m_recordRows;
    const std::vector<std::size_t>& newShown =
        m_onlyWithFindings ? m_foundWithFindings : m_foundRecords;
    if (!newShown.empty()) {
        const auto first = static_cast<int>(shown.size());
        beginInsertRows({}, first, first + static_cast<int>(newShown.size()) - 1);
    }
    m_recordRows.insert(m_recordRows.end(), m_foundRecords.begin(), m_foundRecords.end());
    m_rowsWithFindings.insert(m_rowsWithFindings.end(), m_foundWithFindings.begin(),
                              m_foundWithFindings.end());
    if (!newShown.empty())
        endInsertRows();
    m_foundRecords.clear();
    m_foundWithFindings.clear();
    m_lastRowsAdded.start();
}

void PreviewModel::lookAtSlice()
{
    QElapsedTimer clock;
    clock.start();
    lookAtLines([&clock] { return clock.elapsed() >= sliceMs; });
    if (!complete())
        m_slices.start();
}

void PreviewModel::completeNow()
{
    m_slices.stop();
    lookAtLines([] { return false; });
}

const checks::RecordFindings& PreviewModel::recordOf(int row) const
{
    const std::size_t line = sourceRow(row);
    // The search looked at this line last and still holds what it found: a line of megabytes
    // is not looked at twice in one turn (a file of one record fills its row at once).
    if (m_nextLine > 0 && line == m_nextLine - 1)
        return *m_plan;
    if (row != m_shownRow) {
        m_shown->look(line, (*m_lines)[line]);
        m_shownRow = row;
    }
    return *m_shown;
}

int PreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shownRows().size());
}

int PreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fieldCount) + 1;
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == sourceRowRole)
        return QVariant::fromValue<qulonglong>(sourceRow(index.row()));
    if (index.column() == 0) {
        // Cut as in the grid: laying out a name of megabytes would stall every repaint.
        if (role == Qt::DisplayRole)
            return GridModel::shownText(m_accountName);
        if (role == Qt::ToolTipRole) {
            const QString note = lengthNote(m_accountName);
            return note.isEmpty() ? QVariant() : QVariant(note);
        }
        return {};
    }
    const checks::RecordFindings& record = recordOf(index.row());
    const Field field = fieldTable[static_cast<std::size_t>(index.column() - 1)].field;
    switch (role) {
    case Qt::DisplayRole:
        return GridModel::shownText(record.values()[indexOf(field)]);
    case Qt::BackgroundRole:
        if (const auto worst = checks::worstSeverity(record.findings(), field))
            return findingTint(*worst);
        return {};
    case Qt::ToolTipRole: {
        QStringList reasons;
        for (const checks::Finding& finding : record.findings()) {
            if (finding.field == field)
                reasons.append(QString::fromStdString(finding.reason()));
        }
        if (const QString note = lengthNote(record.values()[indexOf(field)]); !note.isEmpty())
            reasons.append(note);
        // An IBAN's cell also names its bank, after the findings.
        if (field == Field::Iban) {
            const std::string bank = checks::bankOfIban(record.values()[indexOf(Field::Iban)]);
            if (!bank.empty())
                reasons.append(QStringLiteral("Bank: ") + QString::fromStdString(bank));
        }
        return reasons.isEmpty() ? QVariant() : QVariant(reasons.join(QLatin1Char('\n')));
    }
    default:
        return {};
    }
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {
        // The record's line in the source file, counted from 1 as --pruefen counts it.
        if (section < 0 || section >= rowCount())
            return {};
        return QString::number(sourceRow(section) + 1);
    }
    if (section == 0)
        return fromView(accountFieldName);
    if (section > 0 && section <= static_cast<int>(fieldCount))
        return fromView(fieldName(fieldTable[static_cast<std::size_t>(section - 1)].field));
    return {};
}

} // namespace zaldora
