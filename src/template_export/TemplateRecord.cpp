#include "template_export/TemplateRecord.h"

#include "text/Amounts.h"
#include "text/TextRules.h"

#include <algorithm>

namespace zaldora {

std::size_t fieldsNeeded(const ExportPlan& plan)
{
    std::int64_t highest = *std::max_element(plan.columns.begin(), plan.columns.end());
    for (const auto& more : plan.moreColumns) {
        for (const std::int64_t column : more)
            highest = std::max(highest, column);
    }
    return static_cast<std::size_t>(std::max<std::int64_t>(highest, 0));
}

namespace {

// The leading fields of a line as leadingFields gives them, from the places of a separator of
// one byte.
std::size_t fieldsBetween(std::string_view line, std::span<const std::uint32_t> separators,
                          std::span<std::string_view> fields)
{
    std::size_t found = 0;
    std::size_t start = 0;
    for (const std::uint32_t at : separators) {
        if (found == fields.size())
            return found;
        fields[found++] = line.substr(start, at - start);
        start = at + 1;
    }
    if (found < fields.size())
        fields[found++] = line.substr(start);
    return found;
}

// Field i made of several columns: Betrag is the first non-blank value (debit or credit), a
// text field the non-blank values joined by one blank. A single value is not copied.
void joinColumns(const ExportPlan& plan, std::size_t i, std::span<const std::string_view> fields,
                 RecordValues& values)
{
    const auto valueAt = [&fields](std::int64_t column) {
        return column >= 1 && static_cast<std::size_t>(column) <= fields.size()
                   ? text::trimmed(fields[static_cast<std::size_t>(column - 1)])
                   : std::string_view{};
    };
    std::string& joined = values.joined[i];
    joined.clear();
    std::string_view single;
    std::size_t parts = 0;
    const auto take = [&](std::int64_t column) {
        const std::string_view value = valueAt(column);
        if (value.empty() || (parts > 0 && i == indexOf(Field::Amount)))
            return;
        if (parts++ == 0) {
            single = value;
            return;
        }
        if (parts == 2)
            joined.assign(single);
        joined += ' ';
        joined.append(value);
    };
    take(plan.columns[i]);
    for (const std::int64_t column : plan.moreColumns[i])
        take(column);
    values[i] = parts > 1 ? std::string_view(joined) : single;
}

} // namespace

LineRole roleOfLine(const ExportPlan& plan, std::size_t row, std::string_view line,
                    std::span<std::string_view> scratch, RecordValues& values,
                    const std::optional<std::span<const std::uint32_t>>& separators)
{
    if (row < plan.startRow)
        return LineRole::BeforeHeading;
    if (row == plan.startRow && !plan.noHeading)
        return LineRole::Heading;
    if (plan.ignoreText.foundIn(line))
        return LineRole::Ignored;
    const std::size_t found = separators ? fieldsBetween(line, *separators, scratch)
                                         : text::leadingFields(line, plan.separator, scratch);
    values.fieldsFound = found;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::int64_t column = plan.columns[i];
        // A column beyond this line's last field gives the empty text.
        values[i] = column >= 1 && static_cast<std::size_t>(column) <= found
                        ? scratch[static_cast<std::size_t>(column - 1)]
                        : std::string_view{};
        if (plan.fixedValues[i])
            values[i] = *plan.fixedValues[i];
        else if (!plan.moreColumns[i].empty())
            joinColumns(plan, i, scratch.first(found), values);
    }
    constexpr std::string_view noBic = "00000000";
    if (values[indexOf(Field::Bic)] == noBic)
        return LineRole::NoBic;
    // A blank line, or a note line with nothing in the mapped columns, would give a
    // template of the account name alone, which the banking app cannot use.
    // A fixed value is in every record, so it does not make a line worth one.
    bool fromLine = false;
    for (std::size_t i = 0; i < fieldCount && !fromLine; ++i)
        fromLine = !plan.fixedValues[i] && !text::isBlank(values[i]);
    if (!fromLine)
        return LineRole::Empty;
    return LineRole::Record;
}

void toWrittenValues(const ExportPlan& plan, RecordValues& values, std::string& storage)
{
    if (!plan.convertAmounts)
        return;
    std::string_view& amount = values[indexOf(Field::Amount)];
    storage = text::convertedAmount(amount);
    amount = storage;
}

QString reasonForRole(LineRole role)
{
    switch (role) {
    case LineRole::BeforeHeading:
        return QStringLiteral("Steht vor der Überschrift (Datenanfang) und wird nicht übernommen.");
    case LineRole::Heading:
        return QStringLiteral("Überschrift: Die Vorlagen beginnen in der Zeile danach.");
    case LineRole::Ignored:
        return QStringLiteral("Enthält den Text unter „Ignorieren“ und wird nicht übernommen.");
    case LineRole::NoBic:
        return QStringLiteral("Die BIC lautet 00000000: Die Zeile wird übersprungen.");
    case LineRole::Empty:
        return QStringLiteral(
            "In den belegten Spalten steht nichts: Die Zeile ergibt keine Vorlage.");
    case LineRole::Record:
        break;
    }
    return {};
}

} // namespace zaldora
