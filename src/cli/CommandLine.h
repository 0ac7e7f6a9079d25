// The converter's command line: its options, their German help, and what a call asks for.
#pragma once

#include "conversion/Fields.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <variant>

namespace zaldora::cli {

// The exit codes, as the help lists them.
enum ExitCode : int {
    Written = 0,
    BadUsage = 1,
    SourceUnreadable = 2,
    ColumnCheckFailed = 3,
    NotWritten = 4,
    RecordsWithErrors = 5, // --pruefen found an error in a record
    BrokenOff = 6,         // memory ran out or something unforeseen happened
};

// The output name that stands for standard output.
inline constexpr char standardOutputName[] = "-";

// One conversion, as the command line asks for it; the options not given are empty.
struct Request {
    QString source;
    bool checkOnly = false;         // --pruefen: check the records, write nothing
    QString output;                 // a path, or standardOutputName
    QString account;                // the order account's name
    QString separator;              // as typed; "\t" stands for a tab
    std::optional<int> encodingRow; // the row of the window's encoding menu
    bool autoEncoding = false;      // --encoding auto: chosen by the file's first bytes
    bool autoSeparator = false;     // --trennzeichen auto
    bool csvQuotes = false;         // --anfuehrungszeichen
    bool convertAmounts = false;    // --betraege-umwandeln
    QString startMarker;            // "Datenanfang:"
    QString ignoreText;             // "Ignorieren:"
    // The column numbers as typed, in record order (Vorlage first).
    std::array<std::optional<QString>, fieldCount> columns;
    // Set when the form is to be taken from a settings file; the empty text for the
    // window's own one.
    std::optional<QString> settingsFile;
};

// Ends the call before any conversion: the text for standard output (help, version) or for
// standard error (a usage fault), and the exit code.
struct EarlyExit {
    int exitCode = Written;
    QString text;
    bool toStandardError = false;
};

// The usage fault of a conversion without an order account.
QString missingAccountMessage();

// Reads the arguments (the program's name first).
std::variant<Request, EarlyExit> parseCommandLine(const QStringList& arguments);

// German texts for the parser's own words (usage line, headings, its error messages).
void installGermanParserTexts();

} // namespace zaldora::cli
