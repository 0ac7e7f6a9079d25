// What the record writer writes by: a conversion whose column numbers passed their checks.
#pragma once

#include "conversion/Fields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zaldora {

struct ExportPlan {
    std::array<std::int64_t, fieldCount> columns{}; // 0: not mapped
    std::size_t startRow = 0; // the heading line; only the lines after it yield records
    // The file has no heading line: the start row (line 1, or the line Datenanfang finds) is
    // the first record.
    bool noHeading = false;
    std::string separator;
    std::string ignoreText;
    std::string accountName;     // as written: a tab or a line end in it is a blank
    bool convertAmounts = false; // Betrag written as 1234.56 where it reads as an amount
    // The heading line's field count, so that a line with fewer fields can be told; 0 when
    // there is no heading line to go by.
    std::size_t headingFields = 0;

    // Whether the template's field is filled from the source.
    bool isMapped(Field field) const { return columns[indexOf(field)] != 0; }
};

// The first line that can yield a record.
constexpr std::size_t firstRecordRow(const ExportPlan& plan)
{
    return plan.noHeading ? plan.startRow : plan.startRow + 1;
}

} // namespace zaldora
