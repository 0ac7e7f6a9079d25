#include "conversion/ReadingHints.h"

#include "conversion/Fields.h"
#include "csv_input/SourceLoader.h"

#include <string>

namespace zaldora {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

HintQuestion question(const QString& hint, const QString& suggestion)
{
    const QString accept = QStringLiteral("Mit %1 einlesen").arg(suggestion);
    return {hint + QLatin1Char(' ') + accept + QLatin1Char('?'), accept,
            QStringLiteral("Wie eingestellt lassen")};
}

} // namespace

int encodingRowOf(SourceEncoding encoding)
{
    for (std::size_t row = 0; row < encodingTable.size(); ++row) {
        if (encodingTable[row].encoding == encoding)
            return static_cast<int>(row);
    }
    return -1;
}

QString encodingName(SourceEncoding encoding)
{
    const int row = encodingRowOf(encoding);
    return row < 0 ? QString() : fromView(encodingTable[static_cast<std::size_t>(row)].name);
}

QString separatorName(std::string_view separator)
{
    return QStringLiteral("„%1“").arg(fromView(separatorAsTyped(separator)));
}

QString encodingHint(SourceEncoding suggested, SourceEncoding chosen)
{
    return QStringLiteral("Die Datei scheint %1 zu sein; eingestellt ist %2.")
        .arg(encodingName(suggested), encodingName(chosen));
}

QString separatorHint(std::string_view suggested, std::string_view chosen)
{
    return QStringLiteral("Die Datei scheint das Trennzeichen %1 zu haben; eingestellt ist %2.")
        .arg(separatorName(suggested), separatorName(chosen));
}

QString unclosedQuoteHint(std::uint64_t line)
{
    return QStringLiteral("Ein Anführungszeichen in Zeile %1 ist bis zum Ende der Datei nicht "
                          "geschlossen; der Rest der Datei wurde als ein Feld gelesen.")
        .arg(line);
}

QString unclosedQuoteReason(std::uint64_t line)
{
    return QStringLiteral("Das Anführungszeichen in Zeile %1 ist bis zum Ende der Datei nicht "
                          "geschlossen; alle Zeilen danach stünden in einem Feld.")
        .arg(line);
}

QString unclosedQuoteFailure(const QString& sourcePath, std::uint64_t line)
{
    return QStringLiteral("Die Quelldatei %1 wurde nicht umgewandelt:\n%2\nEs wurde nichts "
                          "geschrieben. Bitte das Anführungszeichen in der Datei schließen oder "
                          "ohne --anfuehrungszeichen umwandeln.")
        .arg(sourcePath, unclosedQuoteReason(line));
}

HintQuestion encodingQuestion(SourceEncoding suggested, SourceEncoding chosen)
{
    return question(encodingHint(suggested, chosen), encodingName(suggested));
}

HintQuestion separatorQuestion(std::string_view suggested, std::string_view chosen)
{
    return question(separatorHint(suggested, chosen), separatorName(suggested));
}

} // namespace zaldora
