/*
 * Builds the German texts of the hints and questions about reading a source file. They cover an
 * encoding or separator that does not fit, quoted fields holding the separator or line ends, a
 * quote left open, and what to fill in for where the data start and end. The question builders
 * append an accept answer to a hint and pair it with the same "keep" answer. rowsQuestion
 * assembles its sentence from a ReadingProposal and from which of the form's fields are still
 * empty.
 */
#include "conversion/ReadingHints.h"

#include "conversion/Fields.h"
#include "conversion/ReadingProposal.h"
#include "csv_input/SourceLoader.h"

#include <QStringList>

#include <string>

namespace zaldora {

namespace {

// Converts by the view's size, so the bytes need not end in a null byte.
QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Joins a hint and its accept answer into one question. For example, a hint ending "eingestellt
// ist „;“." with the suggestion "„,“" gives "… Mit „,“ einlesen?". The accept text also stands
// alone as the answer.
HintQuestion question(const QString& hint, const QString& suggestion)
{
    const QString accept = QStringLiteral("Mit %1 einlesen").arg(suggestion);
    return {hint + QLatin1Char(' ') + accept + QLatin1Char('?'), accept,
            QStringLiteral("Wie eingestellt lassen")};
}

} // namespace

QString separatorName(std::string_view separator)
{
    // Takes the separator in its typed form and puts it between German quotation marks.
    return QStringLiteral("„%1“").arg(fromView(separatorAsTyped(separator)));
}

QString encodingHint(SourceEncoding suggested, SourceEncoding chosen)
{
    return QStringLiteral("Die Datei scheint %1 zu sein; eingestellt ist %2.")
        .arg(encodingName(suggested), encodingName(chosen));
}

QString separatorHint(std::string_view suggested, std::string_view chosen,
                      bool quotedFieldsHoldIt)
{
    QString hint = QStringLiteral("Die Datei scheint das Trennzeichen %1 zu haben; eingestellt "
                                  "ist %2.")
                       .arg(separatorName(suggested), separatorName(chosen));
    // The sentence about quoted fields is added only when the caller says they hold the suggested
    // separator.
    if (quotedFieldsHoldIt)
        hint += QStringLiteral(" Felder in Anführungszeichen enthalten es.");
    return hint;
}

QString quotedFieldsHint(const QuotedFields& quoted)
{
    // The separator case is tested first, so a file whose quoted fields hold both the separator
    // and line ends gets only the separator sentence.
    if (quoted.separatorInside > 0)
        return QStringLiteral(
            "Die Datei hat Felder in Anführungszeichen, die das Trennzeichen enthalten.");
    if (quoted.lineEndInside > 0)
        return QStringLiteral(
            "Die Datei hat Felder in Anführungszeichen, die Zeilenumbrüche enthalten.");
    return {};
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

// The reason is the same text as unclosedQuoteReason, set on its own line between the source's
// name and the advice.
QString unclosedQuoteFailure(const QString& sourcePath, std::uint64_t line)
{
    return QStringLiteral("Die Quelldatei %1 wurde nicht umgewandelt:\n%2\nEs wurde nichts "
                          "geschrieben. Bitte das Anführungszeichen in der Datei schließen oder "
                          "ohne --anfuehrungszeichen umwandeln.")
        .arg(sourcePath, unclosedQuoteReason(line));
}

HintQuestion encodingQuestion(SourceEncoding suggested, SourceEncoding chosen)
{
    // The accept answer names the suggested encoding by encodingName.
    return question(encodingHint(suggested, chosen), encodingName(suggested));
}

HintQuestion separatorQuestion(std::string_view suggested, std::string_view chosen,
                               bool withQuotes)
{
    // The one flag both adds the hint's sentence on quoted fields and extends the answer. For
    // example, the answer becomes "Mit „,“ und Anführungszeichen einlesen".
    return question(separatorHint(suggested, chosen, withQuotes),
                    withQuotes ? separatorName(suggested) + QStringLiteral(" und Anführungszeichen")
                               : separatorName(suggested));
}

HintQuestion quotesQuestion(const QuotedFields& quoted)
{
    const QString accept = QStringLiteral("Anführungszeichen beachten");
    // Unlike question(), the answer names no value, because accepting only switches quotes on.
    return {quotedFieldsHint(quoted) + QLatin1Char(' ') + accept + QLatin1Char('?'), accept,
            QStringLiteral("Wie eingestellt lassen")};
}

std::optional<RowsQuestion> rowsQuestion(const ReadingProposal& proposal, bool startMarkerEmpty,
                                         bool ignoreTextEmpty, bool noHeadingOn)
{
    if (noHeadingOn || !proposal.headingDecided)
        return std::nullopt;
    RowsQuestion rows;
    QStringList found;
    QStringList entries; // texts to fill in
    // A missing heading is offered only when Datenanfang is empty and the data start at row 0.
    // Since this branch excludes the next one, "no heading" and Datenanfang are never offered
    // together.
    if (proposal.noHeading && startMarkerEmpty && proposal.firstDataRow == 0) {
        rows.noHeading = true;
        found << QStringLiteral("Die Datei scheint keine Überschriftszeile zu haben: schon "
                                "Zeile 1 enthält Werte.");
    } else if (!proposal.startMarker.isEmpty() && startMarkerEmpty && proposal.headingRow) {
        rows.startMarker = proposal.startMarker;
        found << QStringLiteral("Die Überschrift scheint in Zeile %1 zu stehen, davor Vorspann.")
                     .arg(*proposal.headingRow + 1);
        entries << QStringLiteral("Datenanfang „%1“").arg(proposal.startMarker);
    }
    // Ignorieren is judged apart from the two cases above, so it can join either of them in one
    // question.
    if (!proposal.ignoreText.isEmpty() && ignoreTextEmpty) {
        rows.ignoreText = proposal.ignoreText;
        found << (proposal.trailingLines == 1
                      ? QStringLiteral("Die letzte Zeile ist keine Buchung.")
                      : QStringLiteral("Die letzten %1 Zeilen sind keine Buchungen.")
                            .arg(proposal.trailingLines));
        entries << QStringLiteral("Ignorieren „%1“").arg(proposal.ignoreText);
    }
    // Nothing found means there is nothing to ask.
    if (found.isEmpty())
        return std::nullopt;
    QStringList actions;
    // The actions follow the findings in one sentence. For example, with a heading after preamble
    // and a trailing line, the question ends "… Datenanfang „X“ und Ignorieren „Y“ eintragen?".
    if (rows.noHeading)
        actions << QStringLiteral("„Datei hat keine Überschriftszeile“ einschalten");
    if (!entries.isEmpty())
        actions << entries.join(QStringLiteral(" und ")) + QStringLiteral(" eintragen");
    rows.question.text = found.join(QLatin1Char(' ')) + QLatin1Char(' ')
                         + actions.join(QStringLiteral(" und ")) + QLatin1Char('?');
    // The answer is "Einschalten" only when the option alone is offered. As soon as any text is to
    // be filled in, it is "Übernehmen", even together with the option.
    rows.question.accept = entries.isEmpty() ? QStringLiteral("Einschalten")
                                             : QStringLiteral("Übernehmen");
    rows.question.keep = QStringLiteral("Wie eingestellt lassen");
    return rows;
}

} // namespace zaldora
