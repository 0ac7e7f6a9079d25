// Proposals after a load and on request: the mapping of the loaded file's columns, shown in a
// dialog where each field can be unticked, and the question whether to convert German amounts.
#include "main_window/MainWindow.h"

#include "conversion/FieldSource.h"
#include "main_window/LivePlan.h"
#include "main_window/MenuBar.h"
#include "main_window/UserDialogs.h"
#include "proposals/MappingProposal.h"

#include <QLineEdit>

#include <algorithm>

namespace zaldora {

namespace {

// Builds the text from the view's bytes and length as UTF-8, so the view needs no closing null
// character.
QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Always returns true, the menu handler's sign that the command was handled; with no lines on show
// it only asks for a file.
bool MainWindow::proposeMappingChosen()
{
    if (!m_session.hasLinesOnShow())
        dialogs().showMessage(QStringLiteral("Zuerst Datei auswählen"));
    else
        proposeMappingForLoad();
    return true;
}

// Samples the columns from the plan's start row on. Each field of fieldTable becomes one dialog
// row. A field's text is replaced only where the user leaves it ticked; unticked fields keep what
// was typed.
void MainWindow::proposeMappingForLoad()
{
    // The heading is where the plan finds it now: Datenanfang as typed this moment.
    if (m_livePlan->updatePending())
        m_livePlan->update();
    const MappingProposal proposal = proposeMapping(
        sampleColumns(m_session.linesOnShow(), m_session.specOnShow().storedSeparator(),
                      m_session.prepared().plan.startRow));
    std::vector<ProposalRow> rows;
    for (const FieldInfo& info : fieldTable) {
        const FieldProposal& field = proposal.of(info.field);
        ProposalRow row;
        row.field = fromView(info.messageName);
        // Only a chosen proposal is ticked at first; an undecided one is listed with its reason
        // but left unticked.
        row.offered = field.state == ProposalState::Chosen;
        row.columns = proposal.typed(info.field);
        row.heading = field.heading;
        switch (field.state) {
        case ProposalState::Chosen:
            row.reason = field.reason;
            break;
        case ProposalState::Undecided:
            row.reason = field.reason;
            break;
        case ProposalState::NotFound:
            row.reason = QStringLiteral("keine passende Spalte");
            break;
        }
        rows.push_back(row);
    }
    // No value means the dialog was cancelled, and every field stays as it was.
    const std::optional<std::vector<bool>> ticked = dialogs().confirmMappingProposal(rows);
    if (!ticked)
        return;
    const auto fields = mappingFields();
    // Relies on one tick per row, in fieldTable order, which must match the order of
    // mappingFields().
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if ((*ticked)[i])
            fields[i]->setText(proposal.typed(fieldTable[i].field));
    }
    // The grid shows the result at once, not after the typing pause.
    m_livePlan->update();
}

// The mapping is proposed only when every mapping field is blank, so a load never overwrites a
// typed mapping. Amount conversion is offered either way.
void MainWindow::offerAfterLoad(const QString& path)
{
    const auto fields = mappingFields();
    if (std::all_of(fields.begin(), fields.end(),
                    [](const QLineEdit* field) { return field->text().trimmed().isEmpty(); }))
        proposeMappingForLoad();
    offerAmountConversion(path);
}

void MainWindow::offerAmountConversion(const QString& path)
{
    if (m_options.convertAmounts)
        return;
    const FieldSource amount = parseFieldSource(m_fields[indexOf(Field::Amount)]->text());
    std::vector<std::int64_t> columns;
    // Keeps only columns inside the loaded file: columns 3 and 9 on a file with 5 columns leave
    // just 3.
    for (const std::int64_t column : amount.columns) {
        if (column >= 1 && column <= m_session.loadedColumnCount())
            columns.push_back(column);
    }
    if (amount.isFixed() || columns.empty())
        return;
    // Keyed by path and columns, so the same file with the same amount columns is asked about
    // once; another file or other columns asks again.
    const QString offered = path + QLatin1Char('\n') + typedColumns(columns);
    if (m_offeredAmounts.contains(offered))
        return;
    if (m_livePlan->updatePending())
        m_livePlan->update();
    if (!holdsGermanAmounts(
            sampleColumns(m_session.linesOnShow(), m_session.specOnShow().storedSeparator(),
                      m_session.prepared().plan.startRow),
            columns))
        return;
    // Recorded before asking, so a "no" also stops the question from coming back.
    m_offeredAmounts.append(offered);
    const HintQuestion question = amountQuestion(columns);
    if (!dialogs().askQuestion(question.text, question.accept, question.keep))
        return;
    m_options.convertAmounts = true;
    showReadingOptions();
    m_livePlan->update();
}

} // namespace zaldora
