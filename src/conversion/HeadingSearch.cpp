/*
 * Finds a source's heading line while its lines arrive, one line or one chunk per call to look,
 * and keeps the result in a HeadingReport. Each line is measured by its field count, its filled
 * fields and whether it has a digit. Lines that look like data are tallied by field count in a
 * map. When a later line holds the marker, the tally for that line's field count becomes the
 * report's count of data-like lines before the heading. Without a marker, only the first line's
 * field count is recorded.
 */
#include "conversion/HeadingSearch.h"

#include "text/TextRules.h"

#include <algorithm>

namespace zaldora {

namespace {

// The measurements of one line. fields starts at 1 because a line without a separator is still one
// field.
struct LineShape {
    std::size_t fields = 1;
    std::size_t filled = 0; // fields that are not empty
    bool digit = false;
};

LineShape shapeOf(std::string_view line, std::string_view separator)
{
    LineShape shape;
    shape.digit =
        std::any_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Without a separator the whole line is one field. It counts as filled unless the line is
    // empty, so a line of blanks counts as filled here.
    if (separator.empty())
        return {1, line.empty() ? 0U : 1U, shape.digit};
    std::size_t start = 0;
    // Walks from separator to separator. For example, "a;;1" with ";" gives fields 3 and filled 2,
    // since the middle field is blank.
    for (;;) {
        const std::size_t at = line.find(separator, start);
        const std::size_t end = at == std::string_view::npos ? line.size() : at;
        if (!text::isBlank(line.substr(start, end - start)))
            ++shape.filled;
        if (at == std::string_view::npos)
            break;
        ++shape.fields;
        start = at + separator.size();
    }
    return shape;
}

} // namespace

HeadingSearch::HeadingSearch(SoughtText marker, std::string separator, bool noHeading)
    : m_separator(std::move(separator))
{
    m_report.marker = std::move(marker);
    m_report.noHeading = noHeading;
}

void HeadingSearch::look(std::string_view line)
{
    // The counter advances on every line, including those that return early, so rows stay 0-based
    // line numbers of the source.
    const std::size_t row = m_row++;
    // Without a marker the first line is the heading, and nothing comes before it.
    if (m_report.marker.empty()) {
        if (row == 0)
            m_report.headingFields = shapeOf(line, m_separator).fields;
        return;
    }
    const LineShape shape = shapeOf(line, m_separator);
    const bool marked = m_report.marker.foundIn(line);
    if (marked) {
        ++m_report.markerLines;
        if (m_report.markerRows.size() < HeadingReport::shownRows)
            m_report.markerRows.push_back(row);
    }
    // Row 0 stands as the heading until a marker line is found. Each marker line then moves the
    // heading there, so the last line holding the marker wins. The data-like tally is read before
    // this line's own shape is added below, so it counts only earlier lines.
    if (marked || row == 0) {
        m_report.startRow = marked ? row : m_report.startRow;
        if (marked || m_report.markerLines == 0) {
            m_report.headingFields = shape.fields;
            const auto before = m_dataLike.find(shape.fields);
            m_report.dataLikeBefore = before == m_dataLike.end() ? 0 : before->second.count;
            m_report.dataLikeRows =
                before == m_dataLike.end() ? std::vector<std::size_t>() : before->second.rows;
        }
    }
    // A line may be data for a heading found later, also one that holds the marker.
    if (shape.fields >= 2 && shape.digit && shape.filled * 2 >= shape.fields) {
        Shape& same = m_dataLike[shape.fields];
        ++same.count;
        if (same.rows.size() < HeadingReport::shownRows)
            same.rows.push_back(row);
    }
}

void HeadingSearch::look(const SourceLines& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        look(lines[i]);
}

// Gives the same report as feeding all the lines, in order, to one HeadingSearch.
HeadingReport findHeading(const SourceLines& lines, SoughtText marker, std::string separator,
                          bool noHeading)
{
    HeadingSearch search(std::move(marker), std::move(separator), noHeading);
    search.look(lines);
    return search.report();
}

} // namespace zaldora
