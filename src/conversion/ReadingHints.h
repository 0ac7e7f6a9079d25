// What the window asks, and the converter warns, when a source file's first bytes plainly do
// not fit the chosen encoding or separator: the texts, naming encodings by the encoding table.
#pragma once

#include "conversion/Encodings.h"
#include "csv_input/SourceSniffer.h"
#include "csv_input/TextDecoder.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace zaldora {

// How texts name a separator in effect ("„;“", a tab "„\t“" as it is typed); an encoding
// is named by encodingName() of Encodings.h.
QString separatorName(std::string_view separator);

// "Die Datei scheint UTF-8 zu sein; eingestellt ist ISOLatin1."
QString encodingHint(SourceEncoding suggested, SourceEncoding chosen);
// "Die Datei scheint das Trennzeichen „,“ zu haben; eingestellt ist „;“.", and where quoted
// fields hold the suggested one, that they do.
QString separatorHint(std::string_view suggested, std::string_view chosen,
                      bool quotedFieldsHoldIt = false);

// "Die Datei hat Felder in Anführungszeichen, die das Trennzeichen enthalten." (or line ends);
// empty when `quoted` has none.
QString quotedFieldsHint(const QuotedFields& quoted);

// With CSV quotes, a quote still open at the end of the file took the rest as one field:
// the window's note, naming the file's line (from 1) where the quote opened.
QString unclosedQuoteHint(std::uint64_t line);
// The same as the reason a one-pass conversion or check refuses the file: the records after
// that line would silently be lost in one field.
QString unclosedQuoteReason(std::uint64_t line);
// The converter's message for it, naming the source.
QString unclosedQuoteFailure(const QString& sourcePath, std::uint64_t line);

// A hint put as a question: read the file as suggested, or leave the settings.
struct HintQuestion {
    QString text;   // the hint, then "Mit … einlesen?"
    QString accept; // "Mit … einlesen"
    QString keep;   // "Wie eingestellt lassen"
};

HintQuestion encodingQuestion(SourceEncoding suggested, SourceEncoding chosen);
// With `withQuotes` the answer also switches CSV quotes on: quoted fields hold the separator.
HintQuestion separatorQuestion(std::string_view suggested, std::string_view chosen,
                               bool withQuotes = false);
// "… Anführungszeichen beachten?"
HintQuestion quotesQuestion(const QuotedFields& quoted);

struct ReadingProposal;

// What the window offers to fill in for where the data stand, after a load read as the
// proposal was judged: Datenanfang for a heading after a preamble, Ignorieren for a line
// after the data, or the option for a file without a heading line. Only for the fields
// still empty (`startMarkerEmpty`, `ignoreTextEmpty`) and the option still off; none when
// there is nothing to offer.
struct RowsQuestion {
    HintQuestion question;
    QString startMarker; // to fill in; empty: leave Datenanfang
    QString ignoreText;  // to fill in; empty: leave Ignorieren
    bool noHeading = false;
};
std::optional<RowsQuestion> rowsQuestion(const ReadingProposal& proposal, bool startMarkerEmpty,
                                         bool ignoreTextEmpty, bool noHeadingOn);

} // namespace zaldora
