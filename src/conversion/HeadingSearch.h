// The search for the heading line (Datenanfang) and what it found: which line, why, how many
// lines hold the text, and whether lines before the heading look like the data after it. The
// lines come in file order, one at a time or in chunks, so that a file read once is searched
// while it is read.
#pragma once

#include "conversion/SoughtText.h"
#include "csv_input/SourceLines.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora {

struct HeadingReport {
    SoughtText marker;             // the text sought in the stored lines; empty: none typed
    std::size_t startRow = 0;      // the heading line (0-based)
    std::size_t headingFields = 0; // its field count; 0 for a source without lines
    std::size_t markerLines = 0;   // how many lines hold the marker
    std::vector<std::size_t> markerRows; // the first of them (at most shownRows)
    // Lines before the heading with as many fields as the heading, mostly filled and with a
    // digit: data that the heading's place drops.
    std::size_t dataLikeBefore = 0;
    std::vector<std::size_t> dataLikeRows; // the first of them (at most shownRows)
    // The file has no heading line: the line found is the first template, not a heading.
    bool noHeading = false;

    static constexpr std::size_t shownRows = 5;

    bool markerMissing() const { return !marker.empty() && markerLines == 0; }
};

class HeadingSearch {
public:
    // `marker` and `separator` as the stored lines hold them (textInStoredLines,
    // loadedSeparator).
    HeadingSearch(SoughtText marker, std::string separator, bool noHeading = false);

    // The next line of the source.
    void look(std::string_view line);
    // The next lines of the source.
    void look(const SourceLines& lines);

    const HeadingReport& report() const noexcept { return m_report; }

private:
    struct Shape {
        std::size_t count = 0;
        std::vector<std::size_t> rows;
    };

    std::string m_separator;
    std::size_t m_row = 0;
    HeadingReport m_report;
    // The data-like lines so far by their field count.
    std::map<std::size_t, Shape> m_dataLike;
};

// The heading search over lines kept whole.
HeadingReport findHeading(const SourceLines& lines, SoughtText marker, std::string separator,
                          bool noHeading = false);

} // namespace zaldora
