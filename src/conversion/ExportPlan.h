// What the record writer writes by: a conversion whose column numbers passed their checks.
#pragma once

#include "conversion/Fields.h"
#include "conversion/SoughtText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zaldora {

struct ExportPlan {
    std::array<std::int64_t, fieldCount> columns{}; // 0: not mapped; the first of several
    // The columns a field joins after its first ("8+9"); empty for a plain column number.
    // Text fields join the non-blank values with one blank, Betrag takes the first non-blank.
    std::array<std::vector<std::int64_t>, fieldCount> moreColumns{};
    // A fixed text for every record ("=RCUR"), with columns[i] 0; tabs and line ends blanked.
    std::array<std::optional<std::string>, fieldCount> fixedValues{};
    std::size_t startRow = 0; // the heading line; only the lines after it yield records
    // The file has no heading line: the start row (line 1, or the line Datenanfang finds) is
    // the first record.
    bool noHeading = false;
    std::string separator;
    SoughtText ignoreText;
    std::string accountName;     // as written: a tab or a line end in it is a blank
    bool convertAmounts = false; // Betrag written as 1234.56 where it reads as an amount
    // The heading line's field count, so that a line with fewer fields can be told; 0 when
    // there is no heading line to go by.
    std::size_t headingFields = 0;

    // Whether the template's field takes anything: a column or a fixed value.
    bool isMapped(Field field) const
    {
        const std::size_t i = indexOf(field);
        return columns[i] != 0 || !moreColumns[i].empty() || fixedValues[i].has_value();
    }
};

// The first line that can yield a record.
constexpr std::size_t firstRecordRow(const ExportPlan& plan)
{
    return plan.noHeading ? plan.startRow : plan.startRow + 1;
}

} // namespace zaldora
