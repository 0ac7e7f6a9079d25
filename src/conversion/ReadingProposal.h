// How to read a source file, proposed from a bounded sample of its start and end: the
// encoding, the separator, whether quotes are read as CSV, and where the data stand (the
// heading line, the preamble before it, the sums and notes after the data), each choice with
// a short German reason. A proposal is shown and can be undone; where the sample does not
// tell, it says so and keeps the program's default.
#pragma once

#include "csv_input/SourceSniffer.h"
#include "csv_input/TextDecoder.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

namespace zaldora {

// What the caller has fixed already; only the rest is proposed, and the rest is judged in
// the light of what is fixed (the separator in the given encoding, and so on).
struct ReadingChoices {
    std::optional<SourceEncoding> encoding;
    std::optional<std::string> separator; // in effect ("\t" a tab)
    std::optional<bool> csvQuotes;
    std::optional<bool> noHeading;
};

struct ReadingProposal {
    SourceEncoding encoding = SourceEncoding::Utf8;
    QString encodingReason;

    std::string separator = ";"; // in effect; ";" where no separator divides the lines alike
    bool separatorDecided = false;
    QString separatorReason;

    bool csvQuotes = false;
    QString quotesReason;

    // Where the data stand, in the lines as a load with the proposed reading stores them
    // (0-based). With noHeading the data begin at firstDataRow and no line is a heading.
    bool noHeading = false;
    std::optional<std::size_t> headingRow; // none with noHeading, or where nothing was found
    std::size_t firstDataRow = 1;
    bool headingDecided = false; // false: nothing looks like a heading, line 1 stays it
    // A Datenanfang text that finds headingRow as the last line holding it; empty where the
    // heading is the first line or there is none.
    QString startMarker;
    QString headingReason;

    // Lines at the file's end, after the last data line, that hold more than white space and
    // are no data: sums, balances, notes.
    std::size_t trailingLines = 0;
    // An Ignorieren text that every one of them with more than one field holds, and no data
    // line; empty when there is none or no such text.
    QString ignoreText;
    QString trailingReason;
};

// The proposal for a file whose start and end are `sample`.
ReadingProposal proposeReading(const SourceSample& sample, const ReadingChoices& given = {});

} // namespace zaldora
