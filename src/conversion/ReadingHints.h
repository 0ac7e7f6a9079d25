// What the window asks, and the converter warns, when a source file's first bytes plainly do
// not fit the chosen encoding or separator: the texts, naming encodings by the encoding table.
#pragma once

#include "csv_input/TextDecoder.h"

#include <QString>

#include <cstdint>
#include <string_view>

namespace zaldora {

// The row of `encoding` in the encoding table.
int encodingRowOf(SourceEncoding encoding);

// How texts name an encoding ("UTF-8") and a separator in effect ("„;“", a tab "„\t“" as
// it is typed).
QString encodingName(SourceEncoding encoding);
QString separatorName(std::string_view separator);

// "Die Datei scheint UTF-8 zu sein; eingestellt ist ISOLatin1."
QString encodingHint(SourceEncoding suggested, SourceEncoding chosen);
// "Die Datei scheint das Trennzeichen „,“ zu haben; eingestellt ist „;“."
QString separatorHint(std::string_view suggested, std::string_view chosen);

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
HintQuestion separatorQuestion(std::string_view suggested, std::string_view chosen);

} // namespace zaldora
