// What a mapping field's typed text means: one column ("9"), several columns whose values make
// one field ("8+9"), or a fixed text for every template ("=RCUR"). Every reader of a mapping
// field goes through here, so the form, the settings file, the converter's options and the
// proposals agree on one syntax.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zaldora {

struct FieldSource {
    // The columns in the order typed. A plain number gives exactly one entry, read by the
    // text-to-number rule as ever (so "3.7" is 3, "x" is 0 and means not mapped).
    std::vector<std::int64_t> columns;
    // The text after a leading "=", as UTF-8; none when the field names columns.
    std::optional<std::string> fixedValue;

    bool isFixed() const { return fixedValue.has_value(); }
    // The column a plain number names, or the first of several; 0 for none.
    std::int64_t firstColumn() const { return columns.empty() ? 0 : columns.front(); }
};

// Reads a mapping field as typed. "=" followed by text is a fixed value ("=" alone maps
// nothing). Numbers joined by "+" (blanks around them allowed) are several columns. Anything
// else is one column by the text-to-number rule, byte for byte as before these forms existed:
// "+5" is column 5, "8+x" column 8.
FieldSource parseFieldSource(const QString& typed);

// The text a user would type for these columns: "9", "8+9".
QString typedColumns(const std::vector<std::int64_t>& columns);

// The typed text with `column` added to the columns it names, or `column` alone when it names
// none (a fixed value is replaced). A column it already names is not added twice.
QString withColumnAdded(const QString& typed, std::int64_t column);

// The typed text without `column`; empty when no column is left.
QString withColumnRemoved(const QString& typed, std::int64_t column);

} // namespace zaldora
