// The converter checks every record of files with millions of lines, so the checks walk the
// bytes once, keep their scratch space on the stack and hand out reasons that are constants.
#include "record_checks/RecordChecks.h"

#include "record_checks/GermanBanks.h"
#include "text/TextRules.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zaldora::checks {
namespace {

struct ProblemRow {
    Severity severity;
    std::string_view reason;
};

// The two reasons that name the directory's date, made once.
std::string_view bankCodeUnknownReason()
{
    static const std::string reason =
        "Die Bankleitzahl steht nicht im Bankleitzahlenverzeichnis vom " + bankDirectoryDate()
        + "; eine neue Bank oder ein Tippfehler";
    return reason;
}

std::string_view bicNotOfBankReason()
{
    static const std::string reason =
        "Die BIC ist nicht die der Bank dieser Bankleitzahl laut Bankleitzahlenverzeichnis vom "
        + bankDirectoryDate();
    return reason;
}

// A switch rather than a table, so that a problem without its row does not compile.
ProblemRow rowOf(Problem problem)
{
    switch (problem) {
    case Problem::IbanMissing:
        return {Severity::Error, "IBAN fehlt"};
    case Problem::IbanCharacters:
        return {Severity::Error,
                "IBAN enthält andere Zeichen als Buchstaben, Ziffern und Leerzeichen"};
    case Problem::IbanCountry:
        return {Severity::Error,
                "IBAN beginnt nicht mit dem Ländercode eines SEPA-Landes, z. B. DE"};
    case Problem::IbanCheckDigitsMissing:
        return {Severity::Error, "Auf den Ländercode der IBAN folgen keine zwei Prüfziffern"};
    case Problem::IbanLength:
        return {Severity::Error, "IBAN hat nicht die Länge ihres Landes, z. B. 22 Zeichen für DE"};
    case Problem::IbanChecksum:
        return {Severity::Error, "Prüfziffer der IBAN stimmt nicht"};
    case Problem::IbanLowerCase:
        return {Severity::Hint, "IBAN enthält Kleinbuchstaben; üblich sind Großbuchstaben"};
    case Problem::IbanNotMapped:
        return {Severity::Error, "IBAN fehlt: Für IBAN ist keine Spalte eingetragen"};
    case Problem::BankCodeUnknown:
        return {Severity::Hint, bankCodeUnknownReason()};
    case Problem::AccountNumberFails:
        return {Severity::Hint, "Die Kontonummer in der IBAN besteht die Prüfung ihrer Bank nicht; "
                                "bitte die IBAN vergleichen"};
    case Problem::BicForm:
        return {Severity::Error,
                "BIC/BLZ ist weder eine BIC aus 8 oder 11 Zeichen (z. B. COBADEFFXXX) noch eine "
                "8-stellige Bankleitzahl"};
    case Problem::BicLowerCase:
        return {Severity::Hint, "BIC enthält Kleinbuchstaben; üblich sind Großbuchstaben"};
    case Problem::BicPlaceholder:
        return {Severity::Error, "BIC ist ein Platzhalter, nicht die BIC einer Bank"};
    case Problem::BicCountryUnknown:
        return {Severity::Error,
                "An 5. und 6. Stelle der BIC steht kein Ländercode; das ist keine BIC einer Bank"};
    case Problem::BicCountryMismatch:
        return {Severity::Error, "Das Land der BIC (5. und 6. Stelle) ist nicht das der IBAN"};
    case Problem::BicNotOfBank:
        return {Severity::Hint, bicNotOfBankReason()};
    case Problem::AmountMissing:
        return {Severity::Hint, "Betrag fehlt; die Vorlage wird ohne Betrag angelegt"};
    case Problem::AmountZero:
        return {Severity::Error, "Betrag ist 0; eine Zahlung braucht mindestens 0.01"};
    case Problem::AmountForm:
        return {Severity::Error, "Betrag hat nicht die Form 1234.56"};
    case Problem::AmountComma:
        return {Severity::Error,
                "Betrag mit Komma; erwartet wird die Form 1234.56 mit Punkt und ohne "
                "Tausendertrennzeichen"};
    case Problem::AmountTooLarge:
        return {Severity::Error, "Betrag über dem SEPA-Höchstbetrag von 999999999.99"};
    case Problem::AmountNegative:
        return {Severity::Hint, "Betrag ist negativ"};
    case Problem::TypeUnknown:
        return {Severity::Error, "Unbekannter Typ; erlaubt sind sepadebitb2b, sepadebitcor1, "
                                 "sepadebit, sepatransfer oder "
                                 "leer"};
    case Problem::TypeLetterCase:
        return {Severity::Hint, "Typ in Kleinbuchstaben erwartet, z. B. sepadebit"};
    case Problem::SequenceUnknown:
        return {Severity::Error,
                "Unbekannte Lastschriftfolge; erlaubt sind FNAL, OOFF, RCUR, FRST oder leer"};
    case Problem::SequenceLetterCase:
        return {Severity::Hint, "Lastschriftfolge in Großbuchstaben erwartet, z. B. RCUR"};
    case Problem::CreditorIdForm:
        return {Severity::Error, "Creditor-ID hat nicht die Form DE98ZZZ09999999999"};
    case Problem::CreditorIdCountry:
        return {Severity::Error,
                "Creditor-ID beginnt nicht mit dem Ländercode eines SEPA-Landes, z. B. DE"};
    case Problem::CreditorIdChecksum:
        return {Severity::Error, "Prüfziffer der Creditor-ID stimmt nicht"};
    case Problem::CreditorIdLowerCase:
        return {Severity::Hint, "Creditor-ID enthält Kleinbuchstaben; üblich sind Großbuchstaben"};
    case Problem::MandateDateForm:
        return {Severity::Error,
                "Mandats-Datum ist kein gültiges Datum der Form TT.MM.JJJJ oder JJJJ-MM-TT"};
    case Problem::DebitWithoutMandateReference:
        return {Severity::Error, "Lastschrift ohne Mandats-Referenz"};
    case Problem::DebitWithoutMandateDate:
        return {Severity::Error, "Lastschrift ohne Mandats-Datum"};
    case Problem::DebitWithoutCreditorId:
        return {Severity::Error, "Lastschrift ohne Creditor-ID"};
    case Problem::DebitFieldOnTransfer:
        return {Severity::Hint, "Angabe zur Lastschrift, aber der Typ ist leer oder sepatransfer: "
                                "Zaldora legt eine Überweisung an"};
    case Problem::TemplateNameMissing:
        return {Severity::Error, "Vorlagenname fehlt"};
    case Problem::TemplateNameNotMapped:
        return {Severity::Error, "Vorlagenname fehlt: Für Vorlage ist keine Spalte eingetragen"};
    case Problem::ClientNameMissing:
        return {Severity::Error, "Klientenname fehlt"};
    case Problem::ClientNameNotMapped:
        return {Severity::Error, "Klientenname fehlt: Für Klient ist keine Spalte eingetragen"};
    case Problem::ClientNameTooLong:
        return {Severity::Error, "Klientenname länger als 70 Zeichen"};
    case Problem::SubjectTooLong:
        return {Severity::Error, "Betreff länger als 140 Zeichen"};
    case Problem::EndToEndIdTooLong:
        return {Severity::Error, "End2End-ID länger als 35 Zeichen"};
    case Problem::MandateReferenceTooLong:
        return {Severity::Error, "Mandats-Referenz länger als 35 Zeichen"};
    case Problem::TextCharacters:
        return {Severity::Hint,
                "Enthält Zeichen außerhalb des SEPA-Zeichensatzes, die die Bank ersetzen kann"};
    case Problem::IdentifierCharacters:
        return {
            Severity::Hint,
            "Enthält Zeichen, die SEPA hier nicht erlaubt; erlaubt sind A–Z, a–z, 0–9, Leerzeichen "
            "und / - ? : ( ) . , ' +"};
    case Problem::MandateReferenceCharacters:
        return {Severity::Hint,
                "Enthält Zeichen, die SEPA hier nicht erlaubt; erlaubt sind A–Z, a–z, 0–9 und "
                "/ - ? : ( ) . , ' + ohne Leerzeichen"};
    case Problem::IdentifierSlashes:
        return {Severity::Hint, "Darf nicht mit / beginnen oder enden und kein // enthalten"};
    case Problem::ControlCharacters:
        return {Severity::Hint, "Enthält Steuerzeichen (z. B. Seitenvorschub oder Zeilentrenner); "
                                "sie werden als Leerzeichen geschrieben"};
    case Problem::FewerFieldsThanHeading:
        return {Severity::Hint, "Die Zeile hat weniger Felder als die Überschrift; die Spalten "
                                "können verrutscht sein"};
    case Problem::RepeatedPayment:
        return {Severity::Hint, "Gleiche IBAN, gleicher Betrag und Betreff wie Zeile"};
    case Problem::RepeatedMandate:
        return {Severity::Hint, "Gleiche Mandats-Referenz und Creditor-ID wie Zeile"};
    case Problem::RepeatedEndToEndId:
        return {Severity::Hint, "Gleiche End2End-ID wie Zeile"};
    }
    return {Severity::Error, {}}; // not reached: every problem has its case
}

// The countries of the SEPA schemes with the length of their IBANs. Dependent territories
// (Åland, the Channel Islands, the French overseas departments …) use their state's IBANs.
// Albania, Moldova, Montenegro, North Macedonia and Serbia joined in 2025.
struct Country {
    std::string_view code;
    std::size_t ibanLength;
};
constexpr Country sepaCountries[] = {
    {"AD", 24}, {"AL", 28}, {"AT", 20}, {"BE", 16}, {"BG", 22}, {"CH", 21}, {"CY", 28},
    {"CZ", 24}, {"DE", 22}, {"DK", 18}, {"EE", 20}, {"ES", 24}, {"FI", 18}, {"FR", 27},
    {"GB", 22}, {"GI", 23}, {"GR", 27}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IS", 26},
    {"IT", 27}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21}, {"MC", 27}, {"MD", 24},
    {"ME", 22}, {"MK", 19}, {"MT", 31}, {"NL", 18}, {"NO", 15}, {"PL", 28}, {"PT", 25},
    {"RO", 24}, {"RS", 22}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27}, {"VA", 22},
};
constexpr std::size_t longestIban = 34;

// The codes of ISO 3166-1 and Kosovo's XK, which SWIFT gives its banks: the country part of
// a BIC is one of these.
constexpr std::string_view isoCountries =
    "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ "
    "BR BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM "
    "DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS "
    "GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN "
    "KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ "
    "MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM "
    "PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV "
    "SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI "
    "VN VU WF WS XK YE YT ZA ZM ZW";

constexpr std::size_t countryIndex(char first, char second)
{
    return static_cast<std::size_t>(first - 'A') * 26 + static_cast<std::size_t>(second - 'A');
}

constexpr std::array<bool, 26 * 26> isoCountryTable = [] {
    std::array<bool, 26 * 26> table{};
    for (std::size_t i = 0; i + 1 < isoCountries.size(); i += 3)
        table[countryIndex(isoCountries[i], isoCountries[i + 1])] = true;
    return table;
}();

// Territories whose banks have BICs of their own country code but whose accounts have the
// IBANs of another: the French overseas departments and collectivities and Monaco with
// France, the Channel Islands and the Isle of Man with Britain, Åland with Finland,
// Svalbard with Norway, San Marino and the Vatican with Italy, Liechtenstein with
// Switzerland. Each pair holds both ways: the IBAN's country, then the BIC's.
constexpr std::string_view sharedCountries =
    "FRGF FRGP FRMQ FRRE FRYT FRPM FRBL FRMF FRNC FRPF FRWF FRMC GBGG GBJE GBIM FIAX NOSJ ITSM "
    "ITVA CHLI";

bool countriesShareBics(std::string_view iban, std::string_view bic)
{
    for (std::size_t i = 0; i + 3 < sharedCountries.size(); i += 5) {
        const auto one = sharedCountries.substr(i, 2), other = sharedCountries.substr(i + 2, 2);
        if ((iban == one && bic == other) || (iban == other && bic == one))
            return true;
    }
    return false;
}

// BICs that stand in for a missing one: the placeholder of the SEPA rulebooks, and codes
// whose bank part is one letter repeated (XXXXXXXX, AAAADEFF).
bool isPlaceholderBic(std::string_view upperBic)
{
    if (upperBic == "NOTPROVIDED")
        return true;
    return std::all_of(upperBic.begin(), upperBic.begin() + 4,
                       [&upperBic](char c) { return c == upperBic.front(); });
}

constexpr std::array<std::string_view, 4> typeValues = {"sepadebitb2b", "sepadebitcor1",
                                                        "sepadebit", "sepatransfer"};
constexpr std::size_t debitTypeCount = 3; // the first ones above
constexpr std::array<std::string_view, 4> sequenceValues = {"FNAL", "OOFF", "RCUR", "FRST"};

struct LengthLimit {
    Field field;
    std::size_t characters;
    Problem problem;
};
constexpr LengthLimit lengthLimits[] = {
    {Field::ClientName, 70, Problem::ClientNameTooLong},
    {Field::Purpose, 140, Problem::SubjectTooLong},
    {Field::EndToEndId, 35, Problem::EndToEndIdTooLong},
    {Field::MandateReference, 35, Problem::MandateReferenceTooLong},
};

// Character classes by byte, so that a check looks each byte up once instead of comparing
// it with lists. Bytes from 0x80 on have no class: they belong to characters beyond ASCII.
enum CharClass : unsigned {
    digit = 1U << 0,
    upper = 1U << 1,
    lower = 1U << 2,
    sepaSign = 1U << 3,   // / - ? : ( ) . , ' +, the signs of the SEPA rulebooks' Latin set
    blank = 1U << 4,      // the blank, also in that set except in mandate references
    germanSign = 1U << 5, // & * $ %, which German banks carry in names and remittance texts
    letter = upper | lower,
    alnum = letter | digit,
    sepaLatin = alnum | sepaSign | blank,
};

constexpr std::array<std::uint8_t, 256> charClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    const auto mark = [&classes](std::string_view chars, unsigned cls) {
        for (const char c : chars)
            classes[static_cast<unsigned char>(c)] |= static_cast<std::uint8_t>(cls);
    };
    mark("0123456789", digit);
    mark("ABCDEFGHIJKLMNOPQRSTUVWXYZ", upper);
    mark("abcdefghijklmnopqrstuvwxyz", lower);
    mark("/-?:().,'+", sepaSign);
    mark(" ", blank);
    mark("&*$%", germanSign);
    return classes;
}();

constexpr bool is(char c, unsigned classes)
{
    return (charClasses[static_cast<unsigned char>(c)] & classes) != 0;
}
constexpr bool allIn(std::string_view text, unsigned classes)
{
    for (const char c : text) {
        if (!is(c, classes))
            return false;
    }
    return true;
}
constexpr bool anyIn(std::string_view text, unsigned classes)
{
    for (const char c : text) {
        if (is(c, classes))
            return true;
    }
    return false;
}
constexpr char toUpper(char c) { return is(c, lower) ? static_cast<char>(c - 'a' + 'A') : c; }

bool isBlank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return toUpper(x) == toUpper(y);
           });
}

// Looked up for every IBAN and BIC: a table by the two letters instead of a search.
const Country* sepaCountry(char first, char second)
{
    static const auto byLetters = [] {
        std::array<const Country*, 26 * 26> table{};
        for (const auto& country : sepaCountries) {
            table[static_cast<std::size_t>(country.code[0] - 'A') * 26
                  + static_cast<std::size_t>(country.code[1] - 'A')] = &country;
        }
        return table;
    }();
    const char a = toUpper(first);
    const char b = toUpper(second);
    if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z')
        return nullptr;
    return byLetters[static_cast<std::size_t>(a - 'A') * 26 + static_cast<std::size_t>(b - 'A')];
}

// ISO 7064 MOD 97-10 over digits and letters (A = 10 … Z = 35). The number grows in 64 bits
// and is reduced only when the next step could overflow: a division per character would cost
// more than everything else of the check.
unsigned mod97(unsigned remainder, std::string_view text)
{
    constexpr std::uint64_t reduceAbove = 1'000'000'000'000'000ULL;
    std::uint64_t number = remainder;
    for (const char c : text) {
        if (number >= reduceAbove)
            number %= 97;
        if (is(c, digit))
            number = number * 10 + static_cast<unsigned>(c - '0');
        else
            number = number * 100 + static_cast<unsigned>(toUpper(c) - 'A' + 10);
    }
    return static_cast<unsigned>(number % 97);
}

// The check digits 00, 01 and 99 are never issued; 01 and 99 would otherwise pass for 98 and 02.
bool checkDigitsIssued(std::string_view digits) { return digits >= "02" && digits <= "98"; }

// `compact` holds the country code, check digits and account part, in any letter case:
// the check digits make the whole mod 97 equal 1 when the first four are moved to the end.
bool checksumHolds(std::string_view compact)
{
    return checkDigitsIssued(compact.substr(2, 2))
           && mod97(mod97(0, compact.substr(4)), compact.substr(0, 4)) == 1;
}

} // namespace

std::string_view examinedPart(std::string_view text)
{
    if (text.size() <= examinedBytes)
        return text;
    std::size_t end = examinedBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

namespace {

// Whether the UTF-8 text holds more than `limit` characters. A text holds no more characters
// than bytes, so most need no count; and `limit` + 1 characters fit in four bytes each.
bool moreCharactersThan(std::string_view utf8, std::size_t limit)
{
    return utf8.size() > limit && text::characterCount(utf8.substr(0, 4 * (limit + 1))) > limit;
}


// The Latin set with the additions of German banks: & * $ %, the umlauts and ß.
bool inGermanTextSet(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is(text[i], sepaLatin | germanSign))
            continue;
        // Ä Ö Ü ä ö ü ß all begin with the byte C3 in UTF-8.
        if (static_cast<unsigned char>(text[i]) == 0xC3 && i + 1 < text.size()
            && std::string_view("\x84\x96\x9C\xA4\xB6\xBC\x9F").find(text[i + 1])
                   != std::string_view::npos) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

bool slashesMisplaced(std::string_view text)
{
    return text.front() == '/' || text.back() == '/' || text.find("//") != std::string_view::npos;
}

unsigned digitsValue(std::string_view digits)
{
    unsigned value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

bool validDate(unsigned year, unsigned month, unsigned day)
{
    if (year == 0 || month < 1 || month > 12 || day < 1)
        return false;
    constexpr unsigned monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= monthDays[month - 1] + (month == 2 && leap ? 1U : 0U);
}

// JJJJ-MM-TT, or TT.MM.JJJJ where day and month may have one digit.
bool isDate(std::string_view text)
{
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const auto year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
        return allIn(year, digit) && allIn(month, digit) && allIn(day, digit)
               && validDate(digitsValue(year), digitsValue(month), digitsValue(day));
    }
    const auto firstDot = text.find('.');
    const auto secondDot =
        firstDot == std::string_view::npos ? firstDot : text.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos)
        return false;
    const auto day = text.substr(0, firstDot);
    const auto month = text.substr(firstDot + 1, secondDot - firstDot - 1);
    const auto year = text.substr(secondDot + 1);
    return day.size() >= 1 && day.size() <= 2 && month.size() >= 1 && month.size() <= 2
           && year.size() == 4 && allIn(day, digit) && allIn(month, digit) && allIn(year, digit)
           && validDate(digitsValue(year), digitsValue(month), digitsValue(day));
}

class Checker {
public:
    Checker(std::span<const std::string_view, fieldCount> values, MappedFields mapped,
            std::vector<Finding>& findings)
        : m_values(values), m_mapped(mapped), m_findings(findings)
    {
    }

    void run()
    {
        const auto type = value(Field::Type);
        const bool debit =
            std::any_of(typeValues.begin(), typeValues.begin() + debitTypeCount,
                        [type](std::string_view t) { return equalsIgnoringAsciiCase(type, t); });

        needed(Field::TemplateName, Problem::TemplateNameMissing, Problem::TemplateNameNotMapped);
        if (needed(Field::ClientName, Problem::ClientNameMissing, Problem::ClientNameNotMapped))
            textLimits(Field::ClientName);
        if (m_mapped[indexOf(Field::Iban)] || !value(Field::Iban).empty())
            iban();
        else
            add(Field::Iban, Problem::IbanNotMapped);
        if (!value(Field::Bic).empty())
            bic();
        bicAgainstIban();
        textLimits(Field::Purpose);
        if (!isBlank(value(Field::Amount)))
            amount();
        else if (m_mapped[indexOf(Field::Amount)])
            add(Field::Amount, Problem::AmountMissing);
        if (!type.empty())
            oneOf(Field::Type, typeValues, Problem::TypeUnknown, Problem::TypeLetterCase);
        textLimits(Field::EndToEndId);
        if (!required(debit, Field::MandateReference, Problem::DebitWithoutMandateReference))
            textLimits(Field::MandateReference);
        if (!required(debit, Field::MandateDate, Problem::DebitWithoutMandateDate)
            && !value(Field::MandateDate).empty() && !isDate(value(Field::MandateDate)))
            add(Field::MandateDate, Problem::MandateDateForm);
        if (!value(Field::SequenceType).empty())
            oneOf(Field::SequenceType, sequenceValues, Problem::SequenceUnknown,
                  Problem::SequenceLetterCase);
        if (!required(debit, Field::CreditorId, Problem::DebitWithoutCreditorId)
            && !value(Field::CreditorId).empty())
            creditorId();
        if (!debit && (type.empty() || equalsIgnoringAsciiCase(type, "sepatransfer")))
            debitFieldsOnTransfer();
    }

private:
    std::string_view value(Field field) const { return m_values[indexOf(field)]; }
    bool checked(Field field) const { return m_mapped[indexOf(field)] || !value(field).empty(); }
    void add(Field field, Problem problem) { m_findings.push_back({field, problem}); }

    // A field every template needs; true when it holds a text, which is then to be checked.
    bool needed(Field field, Problem missing, Problem notMapped)
    {
        if (!isBlank(value(field)))
            return true;
        add(field, m_mapped[indexOf(field)] || !value(field).empty() ? missing : notMapped);
        return false;
    }

    // A mandate or creditor given for a template that Zaldora makes a transfer: the user
    // meant a direct debit and mapped no type, or the wrong column. Named once, at the first.
    void debitFieldsOnTransfer()
    {
        for (const Field field : {Field::MandateReference, Field::MandateDate,
                                  Field::SequenceType, Field::CreditorId}) {
            if (isBlank(value(field)))
                continue;
            // Checked last, but reported in field order, among the findings of later fields.
            const auto at = std::find_if(m_findings.begin(), m_findings.end(),
                                         [field](const Finding& f) { return f.field > field; });
            m_findings.insert(at, Finding{field, Problem::DebitFieldOnTransfer});
            return;
        }
    }

    // True when a direct debit lacks the field, which is then reported.
    bool required(bool debit, Field field, Problem missing)
    {
        if (!debit || !checked(field) || !isBlank(value(field)))
            return false;
        add(field, missing);
        return true;
    }

    void textLimits(Field field)
    {
        const auto whole = value(field);
        if (whole.empty())
            return;
        for (const auto& limit : lengthLimits) {
            if (limit.field == field && moreCharactersThan(whole, limit.characters))
                add(field, limit.problem);
        }
        const auto text = examinedPart(whole);
        switch (field) {
        case Field::EndToEndId:
        case Field::MandateReference: {
            const bool blankAllowed = field == Field::EndToEndId;
            if (!allIn(text, blankAllowed ? sepaLatin : sepaLatin & ~blank))
                add(field, blankAllowed ? Problem::IdentifierCharacters
                                        : Problem::MandateReferenceCharacters);
            if (slashesMisplaced(text))
                add(field, Problem::IdentifierSlashes);
            break;
        }
        default:
            if (!inGermanTextSet(text))
                add(field, Problem::TextCharacters);
        }
    }

    void iban()
    {
        const auto whole = value(Field::Iban);
        const auto text = examinedPart(whole);
        if (!allIn(text, alnum | blank))
            return add(Field::Iban, Problem::IbanCharacters);
        if (text.size() < whole.size())
            return add(Field::Iban, Problem::IbanLength);
        // One more than the longest, so that a longer one still fails the length.
        std::array<char, longestIban + 1> buffer{};
        std::size_t length = 0;
        for (const char c : text) {
            if (c != ' ' && length < buffer.size())
                buffer[length++] = c;
        }
        const std::string_view compact(buffer.data(), length);
        if (compact.empty())
            return add(Field::Iban, Problem::IbanMissing);
        const Country* country =
            compact.size() >= 2 && is(compact[0], letter) && is(compact[1], letter)
                ? sepaCountry(compact[0], compact[1])
                : nullptr;
        if (country == nullptr)
            return add(Field::Iban, Problem::IbanCountry);
        if (compact.size() < 4 || !is(compact[2], digit) || !is(compact[3], digit))
            return add(Field::Iban, Problem::IbanCheckDigitsMissing);
        if (compact.size() != country->ibanLength)
            return add(Field::Iban, Problem::IbanLength);
        if (!checksumHolds(compact))
            return add(Field::Iban, Problem::IbanChecksum);
        if (anyIn(compact, lower))
            add(Field::Iban, Problem::IbanLowerCase);
        m_ibanCountry = {toUpper(compact[0]), toUpper(compact[1])};
        if (m_ibanCountry == std::array{'D', 'E'})
            germanAccount(compact.substr(4, 8), compact.substr(12));
    }

    // A German IBAN holds the bank code and the account number, which the bank checks by a
    // method of its own: a typo that keeps the IBAN's check digits right shows there.
    void germanAccount(std::string_view bankCode, std::string_view account)
    {
        switch (checkGermanAccount(bankCode, account)) {
        case AccountVerdict::BankUnknown:
            return add(Field::Iban, Problem::BankCodeUnknown);
        case AccountVerdict::Fails:
            return add(Field::Iban, Problem::AccountNumberFails);
        case AccountVerdict::Fits:
        case AccountVerdict::NotChecked:
            break;
        }
        // Kept by value: the IBAN's compacted text it comes from is gone after the IBAN check.
        std::copy_n(bankCode.begin(), std::min(bankCode.size(), m_germanBankCode.size()),
                    m_germanBankCode.begin());
        m_germanBankCodeLength = std::min(bankCode.size(), m_germanBankCode.size());
    }

    void bic()
    {
        const auto text = value(Field::Bic);
        if (text.size() == 8 && allIn(text, digit)) {
            // A German bank code.
            if (checkGermanAccount(text, "0") == AccountVerdict::BankUnknown)
                add(Field::Bic, Problem::BankCodeUnknown);
            return;
        }
        const bool bicForm = (text.size() == 8 || text.size() == 11)
                             && allIn(text.substr(0, 6), letter) && allIn(text.substr(6), alnum);
        if (!bicForm)
            return add(Field::Bic, Problem::BicForm);
        for (std::size_t i = 0; i < text.size(); ++i)
            m_bic[i] = toUpper(text[i]);
        const std::string_view upper(m_bic.data(), text.size());
        if (isPlaceholderBic(upper))
            return add(Field::Bic, Problem::BicPlaceholder);
        if (!isoCountryTable[countryIndex(upper[4], upper[5])])
            return add(Field::Bic, Problem::BicCountryUnknown);
        if (anyIn(text, lower))
            add(Field::Bic, Problem::BicLowerCase);
        m_bicLength = text.size();
    }

    // A BIC of one country with an IBAN of another sends the payment nowhere; a German bank's
    // BIC is in the directory beside its code.
    void bicAgainstIban()
    {
        if (m_bicLength == 0 || m_ibanCountry[0] == 0)
            return;
        const std::string_view bicCountry(m_bic.data() + 4, 2);
        const std::string_view ibanCountry(m_ibanCountry.data(), 2);
        if (bicCountry != ibanCountry && !countriesShareBics(ibanCountry, bicCountry))
            return add(Field::Bic, Problem::BicCountryMismatch);
        if (m_germanBankCodeLength == 0)
            return;
        const std::string_view listed =
            germanBankBic(std::string_view(m_germanBankCode.data(), m_germanBankCodeLength));
        constexpr std::size_t bankAndPlace = 8;
        if (listed.size() >= bankAndPlace
            && listed.substr(0, bankAndPlace) != std::string_view(m_bic.data(), bankAndPlace))
            add(Field::Bic, Problem::BicNotOfBank);
    }

    void amount()
    {
        const auto text = value(Field::Amount);
        if (text.find(',') != std::string_view::npos)
            return add(Field::Amount, Problem::AmountComma);
        const bool negative = text.front() == '-';
        const auto number = text.substr(negative ? 1 : 0);
        const auto point = number.find('.');
        const auto whole = number.substr(0, point);
        const auto cents =
            point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
        const bool form =
            !whole.empty() && allIn(whole, digit) && allIn(cents, digit)
            && (point == std::string_view::npos || (cents.size() >= 1 && cents.size() <= 2));
        if (!form)
            return add(Field::Amount, Problem::AmountForm);
        const auto significant = whole.find_first_not_of('0');
        if (significant != std::string_view::npos && whole.size() - significant > 9)
            return add(Field::Amount, Problem::AmountTooLarge);
        const bool zero = significant == std::string_view::npos
                          && cents.find_first_not_of('0') == std::string_view::npos;
        if (zero)
            add(Field::Amount, Problem::AmountZero);
        else if (negative)
            add(Field::Amount, Problem::AmountNegative);
    }

    void oneOf(Field field, std::span<const std::string_view> allowed, Problem unknown,
               Problem letterCase)
    {
        const auto text = value(field);
        if (std::find(allowed.begin(), allowed.end(), text) != allowed.end())
            return;
        const bool otherCase =
            std::any_of(allowed.begin(), allowed.end(),
                        [text](std::string_view a) { return equalsIgnoringAsciiCase(text, a); });
        add(field, otherCase ? letterCase : unknown);
    }

    // Country code, two check digits, a three-character business code that the check digits
    // leave out, and the national identifier.
    void creditorId()
    {
        const auto text = value(Field::CreditorId);
        constexpr std::size_t nationalStart = 7;
        constexpr std::size_t longest = 35;
        constexpr std::size_t germanLength = 18;
        const bool form =
            text.size() > nationalStart && text.size() <= longest && allIn(text, alnum)
            && allIn(text.substr(0, 2), letter) && allIn(text.substr(2, 2), digit)
            && (toUpper(text[0]) != 'D' || toUpper(text[1]) != 'E' || text.size() == germanLength);
        if (!form)
            return add(Field::CreditorId, Problem::CreditorIdForm);
        if (sepaCountry(text[0], text[1]) == nullptr)
            return add(Field::CreditorId, Problem::CreditorIdCountry);
        const bool holds = checkDigitsIssued(text.substr(2, 2))
                           && mod97(mod97(0, text.substr(nationalStart)), text.substr(0, 4)) == 1;
        if (!holds)
            return add(Field::CreditorId, Problem::CreditorIdChecksum);
        if (anyIn(text, lower))
            add(Field::CreditorId, Problem::CreditorIdLowerCase);
    }

    std::span<const std::string_view, fieldCount> m_values;
    MappedFields m_mapped;
    std::vector<Finding>& m_findings;
    std::array<char, 2> m_ibanCountry{}; // upper case; zeros unless the IBAN passed
    std::array<char, 8> m_germanBankCode{}; // of a German IBAN whose bank is known
    std::size_t m_germanBankCodeLength = 0;
    std::array<char, 11> m_bic{};        // upper case, of a BIC that passed
    std::size_t m_bicLength = 0;
};

} // namespace

MappedFields mappedFields(const ExportPlan& plan)
{
    MappedFields mapped;
    for (const FieldInfo& info : fieldTable)
        mapped[indexOf(info.field)] = plan.isMapped(info.field);
    return mapped;
}

std::string bankOfIban(std::string_view iban)
{
    std::string compact;
    for (const char c : iban) {
        if (c != ' ')
            compact += toUpper(c);
    }
    if (compact.size() != 22 || compact.compare(0, 2, "DE") != 0)
        return {};
    const auto bank = germanBank(std::string_view(compact).substr(4, 8));
    if (!bank)
        return {};
    std::string text = bank->name + ", " + bank->place;
    if (!bank->bic.empty())
        text += " (" + bank->bic + ")";
    return text;
}

std::string Finding::reason() const
{
    std::string text(reasonOf(problem));
    if (sameAsLine != 0)
        text.append(" ").append(std::to_string(sameAsLine));
    return text;
}

Severity severityOf(Problem problem) noexcept { return rowOf(problem).severity; }

std::string_view reasonOf(Problem problem) noexcept { return rowOf(problem).reason; }

void checkRecord(std::span<const std::string_view, fieldCount> values, MappedFields mapped,
                 std::vector<Finding>& findings)
{
    findings.clear();
    Checker(values, mapped, findings).run();
}

std::optional<Severity> worstSeverity(std::span<const Finding> findings) noexcept
{
    std::optional<Severity> worst;
    for (const auto& finding : findings)
        worst = std::max(worst.value_or(Severity::Hint), finding.severity());
    return worst;
}

std::optional<Severity> worstSeverity(std::span<const Finding> findings, Field field) noexcept
{
    std::optional<Severity> worst;
    for (const auto& finding : findings) {
        if (finding.field == field)
            worst = std::max(worst.value_or(Severity::Hint), finding.severity());
    }
    return worst;
}

void CheckSummary::add(std::span<const Finding> findingsOfOneRecord) noexcept
{
    ++records;
    const auto worst = worstSeverity(findingsOfOneRecord);
    if (worst == Severity::Error)
        ++withErrors;
    else if (worst == Severity::Hint)
        ++withHints;
}

} // namespace zaldora::checks
