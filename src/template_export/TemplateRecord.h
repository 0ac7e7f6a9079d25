// What one source line becomes: the template record it gives, or why it gives none. The
// writer, the grid's preview and the record checks ask here, so they agree line by line.
#pragma once

#include "conversion/ExportPlan.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zaldora {

enum class LineRole {
    BeforeHeading, // above the heading line
    Heading,       // the heading line itself (the last one holding Datenanfang, else line 1)
    Record,        // gives a template record
    Ignored,       // holds the Ignorieren text
    NoBic,         // its BIC field is exactly "00000000"
    Empty,         // every mapped field is empty or blank
};

// The twelve mapped field values of a record, in record order: views of the line, of the
// plan's fixed values, or of `joined`, which holds a field made of several columns' values.
struct RecordValues : std::array<std::string_view, fieldCount> {
    std::array<std::string, fieldCount> joined;
    // How many fields the line has, counted no further than the scratch it was split into.
    std::size_t fieldsFound = 0;
};

// The role of source line `row` (0-based) whose text is `line`; for a Record also its values.
// `scratch` holds the line's leading fields while they are taken (at least as many as the
// highest mapped column; see fieldsNeeded). A field of several columns is made in `values`. `separators`: where the separator (of one byte)
// stands in the line, when a scan found that already.
LineRole roleOfLine(const ExportPlan& plan, std::size_t row, std::string_view line,
                    std::span<std::string_view> scratch, RecordValues& values,
                    const std::optional<std::span<const std::uint32_t>>& separators = {});

// Turns the values of a Record into the texts written, where they differ from the source:
// the amount, when the plan converts amounts (`storage` then holds it). Tabs and line ends
// inside a value are the writer's business.
void toWrittenValues(const ExportPlan& plan, RecordValues& values, std::string& storage);

// How many leading fields of a line a plan's record needs: its highest mapped column.
std::size_t fieldsNeeded(const ExportPlan& plan);

// Why a line gives no template, in German, for a tooltip; empty for a Record.
QString reasonForRole(LineRole role);

} // namespace zaldora
