// The converter's command line: its options, their German help, and what a call asks for.
#pragma once

#include "conversion/Fields.h"
#include "conversion/ReadingOptions.h"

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
    NotWritten = 4,        // the templates file, or the profile to be saved
    RecordsWithErrors = 5, // --pruefen found an error, or --streng refused to write
    BrokenOff = 6,         // memory ran out or something unforeseen happened
};

// The output name that stands for standard output.
inline constexpr char standardOutputName[] = "-";

// One conversion, as the command line asks for it; the options not given are empty.
struct Request {
    QString source;
    bool checkOnly = false;         // --pruefen: check the records, write nothing
    bool strict = false;            // --streng: write nothing when a template has an error
    QString output;                 // a path, or standardOutputName
    std::optional<QString> account;   // the order account's name
    std::optional<QString> separator; // as typed; "\t" stands for a tab
    std::optional<int> encodingRow; // the row of the window's encoding menu
    bool autoEncoding = false;      // --encoding auto: chosen by the file's first bytes
    bool autoSeparator = false;     // --trennzeichen auto
    // The reading options switched on by their options, in the order of readingOptions, and
    // those to be chosen by the file's first bytes ("--anfuehrungszeichen auto").
    std::array<bool, readingOptionCount> options{};
    std::array<bool, readingOptionCount> automaticOptions{};
    bool switchedOn(bool ConversionSettings::*option) const
    {
        return options[readingOptionOf(option)];
    }
    bool chosenByFile(bool ConversionSettings::*option) const
    {
        return automaticOptions[readingOptionOf(option)];
    }
    // --automatisch without a settings file or profile: Datenanfang, Ignorieren and whether
    // there is a heading line, where no option gives them, from the file's start and end.
    bool autoRows = false;
    bool automatic = false;         // --automatisch: propose what is not given
    std::optional<QString> startMarker; // "Datenanfang:"
    std::optional<QString> ignoreText;  // "Ignorieren:"
    // The column numbers as typed, in record order (Vorlage first).
    std::array<std::optional<QString>, fieldCount> columns;
    // Set when the form is to be taken from a settings file; the empty text for the
    // window's own one.
    std::optional<QString> settingsFile;
    // --profil: the profile's name, or autoProfile to choose it by the file's heading line.
    std::optional<QString> profile;
    // --profil-speichern: keep the run's settings and the file's heading under this name.
    std::optional<QString> saveProfileAs;
};

// The value of --profil that chooses the profile by the heading line.
inline constexpr char autoProfile[] = "auto";

// Ends the call before any conversion: the text for standard output (help, version) or for
// standard error (a usage fault), and the exit code.
struct EarlyExit {
    int exitCode = Written;
    QString text;
    bool toStandardError = false;
};

// --profile: list the profiles with their heading lines.
struct ProfileListing {};

// Reads the arguments (the program's name first).
std::variant<Request, EarlyExit, ProfileListing> parseCommandLine(const QStringList& arguments);

// The message for a conversion without an order account.
QString missingAccountMessage();

// German texts for the parser's own words (usage line, headings, its error messages).
void installGermanParserTexts();

} // namespace zaldora::cli
