/*
 * Proposes which columns of a delimited text sample feed each transfer field. sampleColumns splits
 * the lines into a ColumnSample, keeping a heading only when it does not look like a record, and
 * proposeMapping hands that sample to a one-shot Proposer. The Proposer first gathers value
 * statistics and a normalised heading for every column and marks columns of the user's own
 * account. It then matches headings against the synonym table, fills still open fields from the
 * shapes of the values, and finally copies the client name proposal into the template name. Each
 * field ends as Chosen, Undecided with its candidate columns named, or NotFound. Columns already
 * taken drop out of later heading candidates (except for the template name) and are skipped by
 * value matching.
 */
#include "proposals/MappingProposal.h"

#include "conversion/FieldSource.h"
#include "record_checks/RecordChecks.h"
#include "text/Amounts.h"
#include "text/TextRules.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

namespace zaldora {

namespace {

// The explicit size means the view needs no terminating zero and may point into a longer line.
QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A heading in a form that compares across spellings: small letters, umlauts and accents
// written out or dropped, every other sign a single blank. "Begünstigter/Zahlungspflichtiger"
// becomes "beguenstigter zahlungspflichtiger", "Betrag (€)" becomes "betrag".
std::string normalisedHeading(std::string_view heading)
{
    // Lowering first means the replacement table needs only small letters: a capital letter from
    // the table is lowered, then written out.
    QString text = fromView(heading).toLower();
    static const std::array<std::pair<QChar, QString>, 6> written = {{
        {QChar(0xE4), QStringLiteral("ae")},
        {QChar(0xF6), QStringLiteral("oe")},
        {QChar(0xFC), QStringLiteral("ue")},
        {QChar(0xDF), QStringLiteral("ss")},
        {QChar(0xE6), QStringLiteral("ae")},
        {QChar(0x153), QStringLiteral("oe")},
    }};
    // The replacement runs before decomposition so these letters get their two-letter spelling;
    // any other accented letter only loses its accent below.
    for (const auto& [letter, replacement] : written)
        text.replace(letter, replacement);
    // NFD splits an accented letter into its base letter and a combining mark; the loop drops the
    // marks, so an accented "e" keeps just "e".
    text = text.normalized(QString::NormalizationForm_D);
    std::string out;
    // Starting with blank set means leading signs produce no blank; the flag also folds a run of
    // signs, such as " (", into one blank.
    bool blank = true;
    for (const QChar c : text) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const char16_t u = c.unicode();
        // Only ASCII letters and digits survive; any other character, including a letter that has
        // no decomposition, acts as a separator.
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            out += static_cast<char>(u);
            blank = false;
        } else if (!blank) {
            out += ' ';
            blank = true;
        }
    }
    // A closing sign leaves one trailing blank: "betrag (€)" gives "betrag " after the loop and
    // "betrag" here.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Whole-word containment on normalised headings: padding both sides with blanks lets "iban" match
// "creditor iban" but not "ibanx", and multi-word entries such as "end to end id" match only as a
// whole run of words.
bool containsWords(std::string_view heading, std::string_view words)
{
    if (heading == words)
        return true;
    const std::string padded = ' ' + std::string(heading) + ' ';
    return padded.find(' ' + std::string(words) + ' ') != std::string::npos;
}

// ---- The names of the fields in bank exports ---------------------------------------------

struct Synonym {
    // The field the heading proposes when it matches.
    Field field;
    std::string_view words; // normalised, whole words
    int weight;             // 3: says the field; 2: usually; 1: may
};

// German, English, French and Italian headings. A synonym matches a heading that equals it or
// holds its words; the heading equal to it counts a little more.
constexpr Synonym synonyms[] = {
    {Field::TemplateName, "vorlagenname", 3},
    {Field::TemplateName, "vorlage", 3},
    {Field::TemplateName, "template", 3},
    {Field::TemplateName, "template name", 3},
    {Field::TemplateName, "nom du modele", 3},
    {Field::TemplateName, "modello", 3},

    {Field::ClientName, "klientenname", 3},
    {Field::ClientName, "name zahlungsbeteiligter", 3},
    {Field::ClientName, "beguenstigter zahlungspflichtiger", 3},
    {Field::ClientName, "auftraggeber beguenstigter", 3},
    {Field::ClientName, "zahlungsempfaenger", 3},
    {Field::ClientName, "empfaenger", 3},
    {Field::ClientName, "empfaengername", 3},
    {Field::ClientName, "beguenstigter", 3},
    {Field::ClientName, "zahlungspflichtiger", 3},
    {Field::ClientName, "creditor name", 3},
    {Field::ClientName, "debtor name", 3},
    {Field::ClientName, "beneficiary", 3},
    {Field::ClientName, "beneficiary name", 3},
    {Field::ClientName, "payee", 3},
    {Field::ClientName, "counterparty", 3},
    {Field::ClientName, "recipient", 3},
    {Field::ClientName, "beneficiaire", 3},
    {Field::ClientName, "destinataire", 3},
    {Field::ClientName, "beneficiario", 3},
    {Field::ClientName, "controparte", 3},
    {Field::ClientName, "auftraggeber", 2},
    {Field::ClientName, "name", 2},
    {Field::ClientName, "nom", 2},
    {Field::ClientName, "nome", 2},
    {Field::ClientName, "kunde", 2},
    {Field::ClientName, "mitglied", 2},
    {Field::ClientName, "lieferant", 2},
    {Field::ClientName, "kreditor", 2},
    {Field::ClientName, "debitor", 2},
    {Field::ClientName, "ordinante", 2},
    {Field::ClientName, "creditor", 1},
    {Field::ClientName, "debtor", 1},

    {Field::Iban, "iban", 3},
    {Field::Iban, "kontonummer iban", 3},
    {Field::Iban, "iban zahlungsbeteiligter", 3},
    {Field::Iban, "creditor iban", 3},
    {Field::Iban, "debtor iban", 3},
    {Field::Iban, "empfaenger iban", 3},
    {Field::Iban, "gegenkonto", 2},
    {Field::Iban, "kontonummer", 1},
    {Field::Iban, "konto", 1},
    {Field::Iban, "account", 1},
    {Field::Iban, "account number", 1},
    {Field::Iban, "numero de compte", 1},
    {Field::Iban, "compte", 1},
    {Field::Iban, "conto", 1},

    {Field::Bic, "bic", 3},
    {Field::Bic, "swift", 3},
    {Field::Bic, "bic swift code", 3},
    {Field::Bic, "swift code", 3},
    {Field::Bic, "bic swift", 3},
    {Field::Bic, "creditor bic", 3},
    {Field::Bic, "debtor bic", 3},
    {Field::Bic, "blz", 2},
    {Field::Bic, "bankleitzahl", 2},
    {Field::Bic, "bank code", 2},

    {Field::Purpose, "verwendungszweck", 3},
    {Field::Purpose, "vwz", 3},
    {Field::Purpose, "remittance info", 3},
    {Field::Purpose, "remittance information", 3},
    {Field::Purpose, "betreff", 3},
    {Field::Purpose, "zweck", 3},
    {Field::Purpose, "purpose", 3},
    {Field::Purpose, "motif", 3},
    {Field::Purpose, "causale", 3},
    {Field::Purpose, "communication", 3},
    {Field::Purpose, "mitteilung", 2},
    {Field::Purpose, "avisierungstext", 3},
    {Field::Purpose, "bezeichnung", 2},
    {Field::Purpose, "buchungstext", 1},
    {Field::Purpose, "beschreibung", 2},
    {Field::Purpose, "description", 2},
    {Field::Purpose, "descrizione", 2},
    {Field::Purpose, "libelle", 2},
    {Field::Purpose, "text", 1},
    {Field::Purpose, "details", 1},
    {Field::Purpose, "memo", 1},
    {Field::Purpose, "reference", 1},
    {Field::Purpose, "referenz", 1},

    {Field::Amount, "betrag", 3},
    {Field::Amount, "amount", 3},
    {Field::Amount, "montant", 3},
    {Field::Amount, "importo", 3},
    {Field::Amount, "summe", 2},
    {Field::Amount, "umsatz", 2},
    {Field::Amount, "wert", 1},

    {Field::Type, "typ", 3},
    {Field::Type, "type", 3},
    {Field::Type, "zahlungsart", 2},
    {Field::Type, "payment type", 3},
    {Field::Type, "tipo", 2},

    {Field::EndToEndId, "end2end id", 3},
    {Field::EndToEndId, "end2end", 3},
    {Field::EndToEndId, "end to end id", 3},
    {Field::EndToEndId, "end to end referenz", 3},
    {Field::EndToEndId, "endtoendid", 3},
    {Field::EndToEndId, "e2e", 3},
    {Field::EndToEndId, "eref", 3},
    {Field::EndToEndId, "kundenreferenz", 2},

    {Field::MandateReference, "mandats referenz", 3},
    {Field::MandateReference, "mandatsreferenz", 3},
    {Field::MandateReference, "mandatsnummer", 3},
    {Field::MandateReference, "mandate reference", 3},
    {Field::MandateReference, "mandate id", 3},
    {Field::MandateReference, "mref", 3},
    {Field::MandateReference, "reference du mandat", 3},
    {Field::MandateReference, "riferimento mandato", 3},
    {Field::MandateReference, "mandat", 2},
    {Field::MandateReference, "mandate", 2},

    {Field::MandateDate, "mandats datum", 3},
    {Field::MandateDate, "mandatsdatum", 3},
    {Field::MandateDate, "datum des mandats", 3},
    {Field::MandateDate, "mandate date", 3},
    {Field::MandateDate, "date of signature", 3},
    {Field::MandateDate, "signature date", 3},
    {Field::MandateDate, "date du mandat", 3},
    {Field::MandateDate, "data mandato", 3},
    {Field::MandateDate, "unterschriftsdatum", 3},

    {Field::SequenceType, "lastschriftfolge", 3},
    {Field::SequenceType, "sequenz", 3},
    {Field::SequenceType, "sequence", 3},
    {Field::SequenceType, "sequence type", 3},
    {Field::SequenceType, "seqtp", 3},
    {Field::SequenceType, "sequenza", 3},
    {Field::SequenceType, "folge", 2},

    {Field::CreditorId, "creditor id", 3},
    {Field::CreditorId, "glaeubiger id", 3},
    {Field::CreditorId, "glaeubigerid", 3},
    {Field::CreditorId, "glaeubiger identifikationsnummer", 3},
    {Field::CreditorId, "creditor identifier", 3},
    {Field::CreditorId, "identifiant creancier", 3},
    {Field::CreditorId, "ics", 3},
    {Field::CreditorId, "id creditore", 3},
    {Field::CreditorId, "cred", 2},
    {Field::CreditorId, "ci", 2},
};

// Words that mark a column about the user's own account: never the counterparty.
constexpr std::string_view ownAccountWords[] = {
    "auftragskonto", "kontoinhaber",   "auftraggeberkonto", "eigenes konto", "eigene iban",
    "own account",   "account holder", "titulaire",         "titolare",      "mein konto",
};

// Words that name the other side of a payment: such a column is never the own account.
constexpr std::string_view counterpartyWords[] = {
    "zahlungsbeteiligter", "beguenstigter", "empfaenger",
    "zahlungsempfaenger",  "creditor",      "debtor",
    "beneficiary",         "payee",         "counterparty",
    "beneficiaire",        "beneficiario",  "destinataire",
    "controparte",         "gegenkonto",
};

// Words that mark a running balance or an amount in another currency: never Betrag.
constexpr std::string_view balanceWords[] = {
    "saldo",          "kontostand",    "balance",       "solde",      "valutasaldo",
    "originalbetrag", "basiswaehrung", "fremdwaehrung", "umrechnung",
};

// Words that mark a column of dates or times: a date is no name, no subject.
constexpr std::string_view dateWords[] = {
    "datum", "date", "data", "valuta", "buchungstag", "wertstellung", "zeitpunkt", "buchung",
};

// Debit and credit columns: Betrag is the first of them that holds a value.
constexpr std::string_view debitWords[] = {
    "soll",    "belastung", "belastungsbetrag", "debit",  "addebito",
    "ausgang", "ausgaben",  "uscite",           "sortie", "lastschriftbetrag",
    "lastschrift"};
// debitAndCreditByName counts a heading on a side only when it holds words of one list and none of
// the other.
constexpr std::string_view creditWords[] = {"haben",     "gutschrift", "gutschriftsbetrag",
                                            "credit",    "accredito",  "eingang",
                                            "einnahmen", "entrate",    "entree"};

// Words that mark a column about an address, which is no name.
constexpr std::string_view addressWords[] = {"adresse", "address", "anschrift", "strasse",
                                             "ort",     "plz",     "indirizzo", "rue"};

// True when any entry of the word list appears as whole words in the heading; N is deduced from
// the array.
template <std::size_t N> bool holdsAny(std::string_view heading, const std::string_view (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words),
                       [heading](std::string_view w) { return containsWords(heading, w); });
}

// ---- What a column's values look like ------------------------------------------------------

bool isAmountText(std::string_view value, bool needDecimals)
{
    // The value is first run through text::convertedAmount; the result must then be exactly an
    // optional minus, digits, a point and two decimals, like "-1234.56".
    static const QRegularExpression written(QStringLiteral("^-?\\d+\\.\\d\\d$"));
    const std::string converted = text::convertedAmount(value);
    if (!written.match(QString::fromStdString(converted)).hasMatch())
        return false;
    // Without the decimals test, any value whose converted form fits counts, whole numbers
    // included.
    if (!needDecimals)
        return true;
    // Without a heading an amount shows its decimals; "1234" may be a number of anything.
    static const QRegularExpression decimals(QStringLiteral("[.,]\\d{1,2}-?\\s*\\D*$"));
    // The raw value must end in a point or comma with one or two digits, optionally followed by a
    // minus and non-digit signs such as a currency: "12,50 EUR" passes, "1234" does not.
    return decimals.match(fromView(value)).hasMatch();
}

bool isGermanAmount(std::string_view value)
{
    // Optional sign and non-digit prefix, one to three digits, then groups of three each
    // optionally after a point, a comma, one or two decimals, an optional trailing minus and a
    // non-digit suffix: "1.234,56" and "-12,5" match.
    static const QRegularExpression german(
        QStringLiteral("^[+-]?[^\\d]*\\d{1,3}(?:\\.?\\d{3})*,\\d{1,2}-?[^\\d]*$"));
    // A value that convertedAmount returns unchanged is not counted as German even when the
    // pattern matches.
    return german.match(fromView(value)).hasMatch()
           && text::convertedAmount(value) != std::string(value);
}

bool isDateText(std::string_view value)
{
    // Day.month.year or day/month/year with a two- or four-digit year, or year-month-day,
    // optionally followed by a blank or "T" and anything, such as a time. Only the shape is
    // tested, so impossible days still pass.
    static const QRegularExpression date(QStringLiteral(
        "^(?:\\d{1,2}[./]\\d{1,2}[./](?:\\d{2}|\\d{4})|\\d{4}-\\d{2}-\\d{2})(?:[ T].*)?$"));
    return date.match(fromView(value)).hasMatch();
}

bool isBicText(std::string_view value)
{
    // Six letters, a letter or digit from 2 to 9, a letter other than O or a digit, and optionally
    // three more letters or digits; only capital letters count.
    static const QRegularExpression bic(
        QStringLiteral("^[A-Z]{6}[A-Z2-9][A-NP-Z0-9](?:[A-Z0-9]{3})?$"));
    return bic.match(fromView(value)).hasMatch();
}

// Whether the record checks find no error in `value` as field `field`, with Typ "sepadebit"
// so that the direct-debit fields are checked.
bool passesCheck(Field field, std::string_view value)
{
    // The record holds just this value and the Typ, all other fields empty, and only this field is
    // marked mapped, so findings about other fields are ignored by the test below.
    std::array<std::string_view, fieldCount> values{};
    values[indexOf(field)] = value;
    values[indexOf(Field::Type)] = "sepadebit";
    checks::MappedFields mapped;
    mapped.set(indexOf(field));
    // thread_local gives each thread its own findings buffer, reused from call to call.
    static thread_local std::vector<checks::Finding> findings;
    checks::checkRecord(values, mapped, findings);
    // Only findings of this field with Error severity make the value fail; warnings do not.
    return std::none_of(findings.begin(), findings.end(), [field](const checks::Finding& f) {
        return f.field == field && f.severity() == checks::Severity::Error;
    });
}

bool isIbanText(std::string_view value)
{
    // Blanks are removed so that an IBAN written in groups of four is tested the same as one
    // written in a single run.
    std::string compact;
    for (const char c : value) {
        if (c != ' ')
            compact += c;
    }
    // Two letters, two digits and 10 to 30 letters or digits; the record check runs only for
    // values of that shape because && stops at the first false.
    static const QRegularExpression shape(QStringLiteral("^[A-Z]{2}\\d{2}[A-Z0-9]{10,30}$"));
    return shape.match(QString::fromStdString(compact)).hasMatch()
           && passesCheck(Field::Iban, compact);
}

bool isCreditorIdText(std::string_view value)
{
    // The shape overlaps with an IBAN's, so a value that is a valid IBAN is not counted as a
    // creditor ID.
    static const QRegularExpression shape(
        QStringLiteral("^[A-Z]{2}\\d{2}[A-Z0-9]{3}[A-Z0-9]{3,28}$"));
    return shape.match(fromView(value)).hasMatch() && !isIbanText(value)
           && passesCheck(Field::CreditorId, value);
}

// Case-insensitive comparison against a short list of allowed words.
bool isOneOf(std::string_view value, std::initializer_list<std::string_view> allowed)
{
    return std::any_of(allowed.begin(), allowed.end(),
                       [value](std::string_view a) { return text::equalsIgnoringCase(value, a); });
}

// Counts gathered from one column over all sample rows; share() relates a count to the filled
// rows, not to all rows.
struct ColumnStats {
    std::size_t filled = 0; // rows with a non-blank value
    // The number of different trimmed non-blank values.
    std::size_t distinct = 0;
    // Each counter counts the filled values that pass the matching test; one value may count in
    // several, e.g. as amount and as German amount.
    std::size_t ibans = 0, bics = 0, amounts = 0, germanAmounts = 0, dates = 0, creditorIds = 0;
    std::size_t types = 0, sequences = 0, withLetters = 0;
    // Measured in QString units, so a letter written with two UTF-8 bytes counts once.
    double averageLength = 0;
    // One entry per sample row, rows too short for the column included as unfilled; amountByValues
    // compares two columns row by row with it.
    std::vector<bool> filledRows;

    double share(std::size_t count) const
    {
        // With no filled rows every share is 0, so an empty column never reaches a threshold.
        return filled == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(filled);
    }
    // The same value in every row: the user's own account, a currency, a status. Two rows
    // alike may be two payments to one supplier.
    bool constant() const { return filled >= 3 && distinct == 1; }
};

// Returns the statistics of one column, with the zero-based index `column`.
ColumnStats statsOf(const ColumnSample& sample, std::size_t column)
{
    ColumnStats stats;
    std::set<std::string_view> seen;
    double length = 0;
    for (const auto& row : sample.rows) {
        // A row too short for the column counts as a blank value in it.
        const std::string_view value =
            column < row.size() ? text::trimmed(row[column]) : std::string_view();
        stats.filledRows.push_back(!value.empty());
        if (value.empty())
            continue;
        ++stats.filled;
        seen.insert(value);
        length += static_cast<double>(fromView(value).size());
        stats.ibans += isIbanText(value);
        stats.bics += isBicText(value);
        stats.amounts += isAmountText(value, false);
        stats.germanAmounts += isGermanAmount(value);
        stats.dates += isDateText(value);
        stats.creditorIds += isCreditorIdText(value);
        stats.types +=
            isOneOf(value, {"sepatransfer", "sepadebit", "sepadebitcor1", "sepadebitb2b"});
        stats.sequences += isOneOf(value, {"FRST", "RCUR", "OOFF", "FNAL"});
        // Any byte at or above 0x80 counts as a letter, so every value with non-ASCII UTF-8 text
        // has letters.
        stats.withLetters += std::any_of(value.begin(), value.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                   || static_cast<unsigned char>(c) >= 0x80;
        });
    }
    stats.distinct = seen.size();
    stats.averageLength = stats.filled == 0 ? 0 : length / static_cast<double>(stats.filled);
    return stats;
}

// ---- Choosing ------------------------------------------------------------------------------

constexpr double mostly = 0.8;

// Built from one sample and run once; it keeps a reference to the sample, so the sample must
// outlive it. Each step fills only fields that earlier steps left NotFound.
class Proposer {
public:
    explicit Proposer(const ColumnSample& sample) : m_sample(sample)
    {
        // A negative column count is treated as zero columns.
        const std::size_t columns =
            static_cast<std::size_t>(std::max<std::int64_t>(sample.columnCount, 0));
        for (std::size_t c = 0; c < columns; ++c) {
            m_stats.push_back(statsOf(sample, c));
            // Columns beyond the heading get an empty name, so only their values can decide them.
            const std::string heading =
                c < sample.heading.size() ? normalisedHeading(sample.heading[c]) : std::string();
            m_names.push_back(heading);
        }
        m_hasHeading = !sample.heading.empty();
        // The own account, named so or the same IBAN in every line, is no counterparty.
        for (std::size_t c = 0; c < columnCount(); ++c) {
            const ColumnStats& s = m_stats[c];
            // isOwnAccount also holds for a constant column of one name; of those, only columns
            // with mostly IBANs or own-account words are remembered here, and byHeadings may add
            // others later.
            if (isOwnAccount(c)
                && (s.share(s.ibans) >= mostly || holdsAny(m_names[c], ownAccountWords)))
                m_ownAccount.insert(c);
        }
    }

    MappingProposal run()
    {
        // Headings go first; value matching runs either way and only fills fields the headings
        // left open.
        if (m_hasHeading)
            byHeadings();
        byValues();
        templateName();
        // Whether amounts are in German form is judged only for the columns of a chosen amount.
        if (const FieldProposal& amount = m_result.of(Field::Amount);
            amount.state == ProposalState::Chosen)
            m_result.germanAmounts = holdsGermanAmounts(m_sample, amount.columns);
        return m_result;
    }

private:
    std::size_t columnCount() const { return m_stats.size(); }
    FieldProposal& field(Field f) { return m_result.fields[indexOf(f)]; }
    // Only NotFound is open: an Undecided field is left as it is by every later step.
    bool open(Field f) const { return m_result.of(f).state == ProposalState::NotFound; }

    QString headingOf(std::size_t column) const
    {
        return column < m_sample.heading.size() ? fromView(text::trimmed(m_sample.heading[column]))
                                                : QString();
    }
    // The 1-based column number for messages to the user, with its heading when there is one:
    // index 4 headed "IBAN" gives "Spalte 5 („IBAN“)".
    QString named(std::size_t column) const
    {
        const QString heading = headingOf(column);
        return heading.isEmpty() ? QStringLiteral("Spalte %1").arg(column + 1)
                                 : QStringLiteral("Spalte %1 („%2“)").arg(column + 1).arg(heading);
    }

    // Own-account words win over counterparty words, and both win over the values; a heading with
    // neither falls through to the value tests.
    bool isOwnAccount(std::size_t column) const
    {
        const std::string& name = m_names[column];
        if (holdsAny(name, ownAccountWords))
            return true;
        if (holdsAny(name, counterpartyWords))
            return false;
        // The same IBAN or name in every line is the account the export is of.
        const ColumnStats& stats = m_stats[column];
        // constant() needs at least three filled rows, so a short sample never marks a column as
        // own account by its values.
        if (stats.constant() && (stats.share(stats.ibans) >= mostly || stats.withLetters > 0))
            return true;
        // Swiss exports start with the own account's IBAN.
        return column == 0 && name == "iban" && columnCount() > 2 && stats.distinct <= 1;
    }

    // Stores 1-based column numbers, joins the headings of the columns that have one with " + ",
    // and marks every column used so later steps skip it.
    void choose(Field f, std::vector<std::size_t> columns, const QString& reason)
    {
        FieldProposal& proposal = field(f);
        proposal.state = ProposalState::Chosen;
        proposal.columns.clear();
        QStringList headings;
        for (const std::size_t c : columns) {
            proposal.columns.push_back(static_cast<std::int64_t>(c + 1));
            if (!headingOf(c).isEmpty())
                headings.append(headingOf(c));
        }
        proposal.heading = headings.join(QStringLiteral(" + "));
        proposal.reason = reason;
        for (const std::size_t c : columns)
            m_used.insert(c);
    }

    // Clears the columns and marks none used; the reason is `why` followed by the candidates'
    // names joined with " oder ".
    void undecided(Field f, const std::vector<std::size_t>& candidates, const QString& why)
    {
        FieldProposal& proposal = field(f);
        proposal.state = ProposalState::Undecided;
        proposal.columns.clear();
        QStringList names;
        for (const std::size_t c : candidates)
            names.append(named(c));
        proposal.reason = why + names.join(QStringLiteral(" oder "));
    }

    // Whether a column's values fit field `f` at all, as a heading proposes it.
    bool valuesFit(Field f, std::size_t column, int weight) const
    {
        const ColumnStats& s = m_stats[column];
        // A column without values fits any field, so its heading alone decides.
        if (s.filled == 0)
            return true;
        switch (f) {
        case Field::Iban:
            // A heading with a weight-3 synonym is trusted whatever the values; weaker ones need
            // at least half of the values to be IBANs.
            return weight >= 3 || s.share(s.ibans) >= 0.5;
        case Field::Bic:
            // A column without letters also fits a BIC, such as one of digits under a bank-code
            // heading.
            return weight >= 3 || s.share(s.bics) >= 0.5 || s.withLetters == 0;
        case Field::Amount:
            // Amount, Typ, Sequenz and Mandatsdatum need mostly fitting values whatever the
            // heading's weight.
            return s.share(s.amounts) >= mostly;
        case Field::Type:
            return s.share(s.types) >= mostly;
        case Field::SequenceType:
            return s.share(s.sequences) >= mostly;
        case Field::CreditorId:
            return weight >= 3 || s.share(s.creditorIds) >= 0.5;
        case Field::MandateDate:
            return s.share(s.dates) >= mostly;
        case Field::ClientName:
        case Field::Purpose:
        case Field::TemplateName:
            // Text fields must not be mostly dates or amounts and need at least one value with
            // letters.
            return s.share(s.dates) < 0.5 && s.share(s.amounts) < 0.5 && s.withLetters > 0;
        default:
            return true;
        }
    }

    // Scores every named column against the synonym table, filters the candidates, then picks one
    // column per open field or marks a tie undecided; amounts in separate debit and credit columns
    // are tried last.
    void byHeadings()
    {
        // The best score of every column for every field.
        std::array<std::vector<std::pair<int, std::size_t>>, fieldCount> candidates;
        for (std::size_t c = 0; c < columnCount(); ++c) {
            const std::string& name = m_names[c];
            if (name.empty())
                continue;
            std::array<int, fieldCount> best{};
            for (const Synonym& s : synonyms) {
                if (!containsWords(name, s.words))
                    continue;
                // Score is twice the weight plus one for an exact heading: "iban" alone scores 7,
                // "creditor iban" scores 7 by its own synonym and 6 by "iban", so each field keeps
                // the best.
                const int score = s.weight * 2 + (name == s.words ? 1 : 0);
                best[indexOf(s.field)] = std::max(best[indexOf(s.field)], score);
            }
            for (std::size_t i = 0; i < fieldCount; ++i) {
                const Field f = fieldTable[i].field;
                // best[i] / 2 recovers the synonym's weight, integer division dropping the bonus
                // for an exact heading.
                if (best[i] == 0 || !valuesFit(f, c, best[i] / 2))
                    continue;
                // A column of the own account is recorded and offered for none of these three
                // fields.
                if ((f == Field::Iban || f == Field::ClientName || f == Field::Bic)
                    && isOwnAccount(c)) {
                    m_ownAccount.insert(c);
                    continue;
                }
                if (f == Field::Amount && holdsAny(name, balanceWords))
                    continue;
                // A date-worded heading is excluded only when its best score is below 6, that is
                // when no weight-3 synonym matched it.
                if ((f == Field::ClientName || f == Field::Purpose) && holdsAny(name, dateWords)
                    && best[i] < 6)
                    continue;
                if (f == Field::ClientName && holdsAny(name, addressWords))
                    continue;
                candidates[i].emplace_back(best[i], c);
            }
        }
        // Fields that take several columns by their names first: they decide alone.
        severalNamed(Field::ClientName, {{"vorname", "nachname"},
                                           {"first name", "last name"},
                                           {"prenom", "nom"},
                                           {"nome", "cognome"}});
        // severalNamed and numberedColumns run before the per-field loop; a field they choose is
        // no longer open there, and their columns count as used.
        numberedColumns(Field::Purpose, {"verwendungszweck", "vwz", "remittance info", "zweck"});
        for (std::size_t i = 0; i < fieldCount; ++i) {
            const Field f = fieldTable[i].field;
            if (!open(f))
                continue;
            auto& list = candidates[i];
            // Candidate lists were built before any choice, so columns taken since drop out here;
            // the template name may share its column with another field.
            std::erase_if(list, [this, f](const auto& c) {
                return m_used.count(c.second) > 0 && f != Field::TemplateName;
            });
            if (list.empty())
                continue;
            // The stable sort keeps equal scores in column order; a tie at the top leaves the
            // field undecided anyway.
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            // Two columns both headed "Name" score 5 each, so the client name stays undecided and
            // both columns are listed.
            if (list.size() > 1 && list[0].first == list[1].first) {
                std::vector<std::size_t> tied;
                for (const auto& [score, c] : list) {
                    if (score == list[0].first)
                        tied.push_back(c);
                }
                undecided(
                    f, tied,
                    QStringLiteral("nicht entschieden: Die Überschriften passen gleich gut zu "));
                continue;
            }
            const std::size_t c = list[0].second;
            QString reason = QStringLiteral("Überschrift");
            // The reason names the own-account columns so the user sees why they were passed over.
            if (!m_ownAccount.empty() && (f == Field::Iban || f == Field::ClientName)) {
                QStringList own;
                for (const std::size_t o : m_ownAccount)
                    own.append(named(o));
                reason += QStringLiteral("; %1 gehört zum eigenen Konto")
                              .arg(own.join(QStringLiteral(", ")));
            }
            choose(f, {c}, reason);
        }
        // Reached only when no heading chose the amount or left it undecided.
        if (open(Field::Amount))
            debitAndCreditByName();
    }

    // First and last name in two columns make one name.
    void severalNamed(Field f,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> pairs)
    {
        // The pairs are tried in order and the first complete one wins; headings must equal the
        // words exactly, and own-account columns are never taken.
        for (const auto& [first, second] : pairs) {
            std::optional<std::size_t> a, b;
            for (std::size_t c = 0; c < columnCount(); ++c) {
                if (isOwnAccount(c))
                    continue;
                if (!a && m_names[c] == first)
                    a = c;
                else if (!b && m_names[c] == second)
                    b = c;
            }
            if (a && b) {
                choose(f, {*a, *b}, QStringLiteral("Überschriften: zwei Teile eines Namens"));
                return;
            }
        }
    }

    // Purpose lines numbered "Verwendungszweck 1", "VWZ2" … make one subject.
    void numberedColumns(Field f, std::initializer_list<std::string_view> stems)
    {
        // The lazy capture splits "vwz2" into "vwz" and "2" and "verwendungszweck 1" into
        // "verwendungszweck" and "1"; the stem must equal the first part exactly.
        static const QRegularExpression numbered(QStringLiteral("^(.*?)\\s*(\\d{1,2})$"));
        for (const std::string_view stem : stems) {
            std::vector<std::pair<int, std::size_t>> parts;
            for (std::size_t c = 0; c < columnCount(); ++c) {
                const QRegularExpressionMatch m =
                    numbered.match(QString::fromStdString(m_names[c]));
                if (m.hasMatch() && m.captured(1).toStdString() == stem)
                    parts.emplace_back(m.captured(2).toInt(), c);
            }
            // A single numbered column is left to the heading scores.
            if (parts.size() < 2)
                continue;
            // Sorting the pairs orders the parts by their number, then by column: "zweck 10"
            // follows "zweck 2".
            std::sort(parts.begin(), parts.end());
            std::vector<std::size_t> columns;
            for (const auto& part : parts)
                columns.push_back(part.second);
            choose(f, columns,
                   QStringLiteral("Überschriften: %1 nummerierte Teile").arg(columns.size()));
            return;
        }
    }

    // Takes a debit and a credit column by their headings. Balance columns and columns whose
    // values are not mostly amounts are skipped; a heading with both kinds of words counts on
    // neither side. Exactly one of each is chosen, debit first; more on either side leaves the
    // amount undecided; one side alone decides nothing.
    void debitAndCreditByName()
    {
        std::vector<std::size_t> debit, credit;
        for (std::size_t c = 0; c < columnCount(); ++c) {
            const std::string& name = m_names[c];
            if (name.empty() || holdsAny(name, balanceWords) || !valuesFit(Field::Amount, c, 2))
                continue;
            if (holdsAny(name, debitWords) && !holdsAny(name, creditWords))
                debit.push_back(c);
            else if (holdsAny(name, creditWords) && !holdsAny(name, debitWords))
                credit.push_back(c);
        }
        if (debit.size() == 1 && credit.size() == 1) {
            choose(Field::Amount, {debit[0], credit[0]},
                   QStringLiteral("Überschriften: Soll und Haben in zwei Spalten, es gilt der "
                                  "gefüllte Wert"));
        } else if (!debit.empty() && !credit.empty()) {
            std::vector<std::size_t> all = debit;
            all.insert(all.end(), credit.begin(), credit.end());
            undecided(Field::Amount, all,
                      QStringLiteral("nicht entschieden: mehrere Spalten für Soll und Haben: "));
        }
    }

    // Columns whose values fit `test` in most rows, not yet used and not the own account.
    template <typename Test> std::vector<std::size_t> columnsWhere(Test test) const
    {
        // Skips columns already used, own-account columns and columns with no filled value.
        std::vector<std::size_t> found;
        for (std::size_t c = 0; c < columnCount(); ++c) {
            if (m_used.count(c) > 0 || m_ownAccount.count(c) > 0 || m_stats[c].filled == 0)
                continue;
            if (test(m_stats[c], c))
                found.push_back(c);
        }
        return found;
    }

    // One fitting column is taken; several leave the field undecided.
    void takeSingle(Field f, const std::vector<std::size_t>& found, const QString& reason)
    {
        // Does nothing when the field is already chosen or undecided or nothing fits.
        if (!open(f) || found.empty())
            return;
        if (found.size() == 1)
            choose(f, {found[0]}, reason);
        else
            undecided(f, found, QStringLiteral("nicht entschieden: Die Werte passen in "));
    }

    bool balanceNamed(std::size_t c) const { return holdsAny(m_names[c], balanceWords); }
    bool dateNamed(std::size_t c) const { return holdsAny(m_names[c], dateWords); }

    void byValues()
    {
        // Without rows no value can decide anything.
        const std::size_t rows = m_sample.rows.size();
        if (rows == 0)
            return;
        // The order matters: each choice marks its column used, so a column taken as IBAN is no
        // longer offered to the fields that follow.
        takeSingle(Field::Iban, columnsWhere([](const ColumnStats& s, std::size_t) {
                       return s.share(s.ibans) >= mostly;
                   }),
                   QStringLiteral("Werte: gültige IBAN"));
        takeSingle(Field::CreditorId, columnsWhere([](const ColumnStats& s, std::size_t) {
                       return s.share(s.creditorIds) >= mostly;
                   }),
                   QStringLiteral("Werte: gültige Creditor-ID"));
        takeSingle(Field::Bic, columnsWhere([](const ColumnStats& s, std::size_t) {
                       return s.share(s.bics) >= mostly;
                   }),
                   QStringLiteral("Werte: in der Form einer BIC"));
        takeSingle(Field::Type, columnsWhere([](const ColumnStats& s, std::size_t) {
                       return s.share(s.types) >= mostly;
                   }),
                   QStringLiteral("Werte: Zahlungsarten wie sepadebit"));
        takeSingle(Field::SequenceType, columnsWhere([](const ColumnStats& s, std::size_t) {
                       return s.share(s.sequences) >= mostly;
                   }),
                   QStringLiteral("Werte: FRST, RCUR, OOFF oder FNAL"));
        if (open(Field::Amount))
            amountByValues();
        // A mandate date is sought only when a creditor ID or mandate reference was found, i.e. in
        // a direct-debit list; with a heading, a date column without a name is passed over.
        const bool debits = !open(Field::CreditorId) || !open(Field::MandateReference);
        if (debits) {
            takeSingle(
                Field::MandateDate, columnsWhere([this](const ColumnStats& s, std::size_t c) {
                    return s.share(s.dates) >= mostly && (!m_hasHeading || !m_names[c].empty());
                }),
                QStringLiteral("Werte: Datum in einer Lastschriftliste"));
        }
        // Free text is judged by its values only in files without a heading.
        if (open(Field::Purpose) && !m_hasHeading)
            subjectByValues();
        if (open(Field::ClientName) && !m_hasHeading)
            nameByValues();
    }

    // A column qualifies when it is not named as balance, at most 20 % of its values are dates,
    // mostly amounts and at least half with decimals: 10 filled values, 8 amounts, 5 with
    // decimals, fit.
    void amountByValues()
    {
        const auto found = columnsWhere([this](const ColumnStats& s, std::size_t c) {
            if (balanceNamed(c) || s.share(s.dates) > 0.2)
                return false;
            std::size_t withDecimals = 0;
            for (const auto& row : m_sample.rows) {
                if (c < row.size() && !text::trimmed(row[c]).empty())
                    withDecimals += isAmountText(text::trimmed(row[c]), true);
            }
            // Whole amounts ("400") count among amounts with decimals, not alone: a column of
            // whole numbers may hold anything.
            return s.share(s.amounts) >= mostly && s.share(withDecimals) >= 0.5;
        });
        // Any other count, or two columns that do not alternate, goes to takeSingle, where two or
        // more columns leave the amount undecided.
        if (found.size() == 2) {
            // Debit and credit: in each line just one of the two holds the amount.
            const auto& a = m_stats[found[0]].filledRows;
            const auto& b = m_stats[found[1]].filledRows;
            bool complementary = true;
            // Both vectors have one entry per sample row; a row empty in both or filled in both
            // breaks the alternation.
            for (std::size_t r = 0; r < a.size(); ++r)
                complementary = complementary && a[r] != b[r];
            if (complementary) {
                choose(Field::Amount, found,
                       QStringLiteral("Werte: Beträge in zwei Spalten, in jeder Zeile nur eine "
                                      "gefüllt (Soll und Haben)"));
                return;
            }
        }
        takeSingle(Field::Amount, found, QStringLiteral("Werte: Beträge"));
    }

    // More than half the values with letters, under 20 % dates, amounts, IBANs or BICs, not one
    // value throughout and no date word in the name.
    bool freeText(const ColumnStats& s, std::size_t c) const
    {
        return s.withLetters * 2 > s.filled && s.share(s.dates) < 0.2 && s.share(s.amounts) < 0.2
               && s.share(s.ibans) < 0.2 && s.share(s.bics) < 0.2 && !s.constant() && !dateNamed(c);
    }

    void subjectByValues()
    {
        auto found = columnsWhere([this](const ColumnStats& s, std::size_t c) {
            // Only texts averaging at least 12 characters are considered for the subject.
            return freeText(s, c) && s.averageLength >= 12;
        });
        if (found.empty())
            return;
        std::sort(found.begin(), found.end(), [this](std::size_t a, std::size_t b) {
            return m_stats[a].averageLength > m_stats[b].averageLength;
        });
        // The longest text is the subject only when it is plainly the longest.
        if (found.size() > 1
            && m_stats[found[1]].averageLength * 1.5 > m_stats[found[0]].averageLength) {
            undecided(Field::Purpose, {found[0], found[1]},
                      QStringLiteral("nicht entschieden: zwei lange Texte in "));
            return;
        }
        choose(Field::Purpose, {found[0]}, QStringLiteral("Werte: der längste freie Text"));
    }

    // Only short free texts of 3 to 40 characters on average; a column taken as subject is already
    // used and drops out.
    void nameByValues()
    {
        // A name stands beside an IBAN: without one, a short text may be anything.
        if (open(Field::Iban))
            return;
        // open() is false once the IBAN was chosen or left undecided, so either lets a name be
        // sought.
        const auto found = columnsWhere([this](const ColumnStats& s, std::size_t c) {
            return freeText(s, c) && s.averageLength >= 3 && s.averageLength <= 40;
        });
        takeSingle(Field::ClientName, found, QStringLiteral("Werte: kurzer Text neben der IBAN"));
    }

    // Copies the whole client name proposal, columns and heading included, and replaces only the
    // reason; columns are not marked again.
    void templateName()
    {
        if (!open(Field::TemplateName))
            return;
        const FieldProposal& name = m_result.of(Field::ClientName);
        if (name.state != ProposalState::Chosen)
            return;
        FieldProposal& proposal = field(Field::TemplateName);
        proposal = name;
        proposal.reason = QStringLiteral("wie Klientenname: der Name der Gegenseite");
    }

    // A reference: the sample given to the constructor must stay alive while the Proposer is used.
    const ColumnSample& m_sample;
    std::vector<ColumnStats> m_stats;
    std::vector<std::string> m_names;
    bool m_hasHeading = false;
    // Columns already given to a field; m_ownAccount holds columns of the user's own account,
    // never offered to value matching.
    std::set<std::size_t> m_used;
    std::set<std::size_t> m_ownAccount;
    MappingProposal m_result;
};

} // namespace

// Works for any line container with size() and indexing; rows are split with the given separator
// and at most rowLimit records are kept.
template <class Lines>
ColumnSample sampleColumns(const Lines& lines, std::string_view separator,
                           std::optional<std::size_t> headingRow, std::size_t rowLimit)
{
    ColumnSample sample;
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    // A heading row beyond the lines is treated as none, and sampling starts at the first line.
    if (headingRow && *headingRow < lines.size()) {
        text::splitFields(lines[*headingRow], separator, fields);
        // A "heading" of dates, amounts and IBANs is the first record of a file without one:
        // its values are no names.
        const auto isValue = [](std::string_view f) {
            const std::string_view v = text::trimmed(f);
            return isDateText(v) || isAmountText(v, true) || isIbanText(v);
        };
        const auto values = std::count_if(fields.begin(), fields.end(), isValue);
        // Kept when no field, or fewer than a third, looks like a value: 2 of 9 gives 6 < 9 and is
        // kept, 3 of 9 gives 9 < 9 and is rejected.
        if (values == 0 || static_cast<std::size_t>(values) * 3 < fields.size()) {
            sample.heading.assign(fields.begin(), fields.end());
            sample.columnCount = static_cast<std::int64_t>(fields.size());
        }
        // A rejected heading row is sampled as the first record.
        from = sample.heading.empty() ? *headingRow : *headingRow + 1;
    }
    const std::size_t headingFields = sample.heading.size();
    for (std::size_t r = from; r < lines.size() && sample.rows.size() < rowLimit; ++r) {
        // Blank lines are skipped and do not count toward rowLimit.
        if (text::isBlank(lines[r]))
            continue;
        text::splitFields(lines[r], separator, fields);
        // With more than two heading fields, a line with at most half as many is no record:
        // heading of 6, a line of 3 is skipped, one of 4 kept.
        if (headingFields > 2 && fields.size() * 2 <= headingFields)
            continue;
        sample.rows.emplace_back(fields.begin(), fields.end());
        // The column count grows to the widest line, which may exceed the heading.
        sample.columnCount = std::max(sample.columnCount, static_cast<std::int64_t>(fields.size()));
    }
    return sample;
}

// The typed form of the chosen columns; empty for an undecided or missing field.
QString MappingProposal::typed(Field field) const
{
    const FieldProposal& proposal = of(field);
    return proposal.state == ProposalState::Chosen ? typedColumns(proposal.columns) : QString();
}

MappingProposal proposeMapping(const ColumnSample& sample) { return Proposer(sample).run(); }

// Columns are 1-based and those beyond a row are skipped; more than half of the non-blank values
// must be German: 3 of 5 is enough, 2 of 4 is not.
bool holdsGermanAmounts(const ColumnSample& sample, const std::vector<std::int64_t>& columns)
{
    std::size_t values = 0;
    std::size_t german = 0;
    for (const auto& row : sample.rows) {
        for (const std::int64_t column : columns) {
            if (column < 1 || static_cast<std::size_t>(column) > row.size())
                continue;
            const std::string_view value = text::trimmed(row[static_cast<std::size_t>(column - 1)]);
            if (value.empty())
                continue;
            ++values;
            german += isGermanAmount(value);
        }
    }
    return values > 0 && german * 2 > values;
}

// The one-line summary of a field's proposal for the user, built from its state, columns, heading
// and reason.
QString describeFieldProposal(Field field, const FieldProposal& proposal)
{
    const QString name = fromView(fieldName(field));
    switch (proposal.state) {
    case ProposalState::Chosen: {
        QString columns = QStringLiteral("Spalte ") + typedColumns(proposal.columns);
        if (!proposal.heading.isEmpty())
            columns += QStringLiteral(" („%1“)").arg(proposal.heading);
        return QStringLiteral("%1: %2 – %3").arg(name, columns, proposal.reason);
    }
    case ProposalState::Undecided:
        return QStringLiteral("%1: %2; bleibt leer").arg(name, proposal.reason);
    // NotFound falls through to the text after the switch.
    case ProposalState::NotFound:
        break;
    }
    return QStringLiteral("%1: keine passende Spalte; bleibt leer").arg(name);
}

HintQuestion amountQuestion(const std::vector<std::int64_t>& columns)
{
    QStringList numbers;
    for (const std::int64_t column : columns)
        numbers.append(QString::number(column));
    // One column gives "Spalte 4"; two give "Spalten 4 und 7".
    const QString where = numbers.size() == 1
                              ? QStringLiteral("Spalte ") + numbers.front()
                              : QStringLiteral("Spalten ") + numbers.join(QStringLiteral(" und "));
    return {QStringLiteral("Die Beträge in %1 haben die Form 1.234,56; Zaldora erwartet "
                           "1234.56. Beträge umwandeln?")
                .arg(where),
            QStringLiteral("Beträge umwandeln"), QStringLiteral("Wie eingestellt lassen")};
}

// A remedy exists only for the comma amount problem and only while amounts are not yet converted;
// otherwise the empty text.
QString remedyFor(checks::Problem problem, bool convertingAmounts)
{
    if (problem != checks::Problem::AmountComma || convertingAmounts)
        return {};
    return QStringLiteral("Abhilfe: Optionen › Beträge umwandeln (1.234,56 → 1234.56)");
}

// The template is instantiated here only for these two line types.
template ColumnSample sampleColumns(const SourceLines&, std::string_view,
                                    std::optional<std::size_t>, std::size_t);
template ColumnSample sampleColumns(const PiecedLines&, std::string_view,
                                    std::optional<std::size_t>, std::size_t);

} // namespace zaldora
