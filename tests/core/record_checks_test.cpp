// The checks of a template record: each check with values that pass and values that fail,
// the direct-debit rule, what is not checked, and the counting of records by their findings.
//
// IBANs and creditor IDs are the published examples (DE89 3704 0044 0532 0130 00, the
// examples of the IBAN registry, DE98ZZZ09999999999) or carry check digits computed here for
// the made-up bank codes 12345678 and 99999999, which no bank has. Bank codes, names and BICs
// are those of the Bundesbank's directory that libktoblzcheck ships.
#include "record_checks/GermanBanks.h"
#include "record_checks/RecordChecks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zaldora::checks {
namespace {

using P = Problem;
using F = Field;

// A record with the given fields filled in and mapped, and the fields every template needs
// (name, client, IBAN) filled with passing values unless given; every other field is empty
// and unmapped.
struct Record {
    // One view per field, at the position that indexOf gives the field. The record holds views and
    // not copies, so each text it is built from must outlive the record's checks. An empty view is
    // what checkRecord sees for a field that was never given.
    std::array<std::string_view, fieldCount> values{};
    // The set of fields that have a column; a field's bit is its indexOf position. checkRecord
    // reads it to tell an unmapped field apart from one that is mapped but empty.
    MappedFields mapped;

    // Leaves every value empty and every bit clear; only() starts from this, so it yields a record
    // that maps exactly the fields it is given.
    Record() = default;
    // Builds through only(), so the given fields are filled and mapped first, and the loop below
    // sees them as mapped.
    Record(std::initializer_list<std::pair<F, std::string_view>> fields) : Record(only(fields))
    {
        // The three fields every template needs, with values that pass every check. This lets a
        // test look at one field without also getting findings on these three.
        for (const auto& [field, value] : {std::pair<F, std::string_view>{F::TemplateName, "Miete"},
                                           {F::ClientName, "Hausverwaltung"},
                                           {F::Iban, "DE89370400440532013000"}}) {
            // A needed field that was given stays as given, even when its value is empty.
            // Record{{F::Iban, ""}} therefore keeps an empty IBAN and yields the IBAN's own
            // missing finding instead of a passing value.
            if (!mapped.test(indexOf(field))) {
                values[indexOf(field)] = value;
                mapped.set(indexOf(field));
            }
        }
    }

    // Only the given fields, without the needed ones.
    static Record only(std::initializer_list<std::pair<F, std::string_view>> fields)
    {
        // Starts with nothing mapped, so a needed field that is not listed yields its not-mapped
        // finding, as the test with Record::only({}) expects.
        Record record;
        for (const auto& [field, value] : fields) {
            // Giving a field twice keeps the later value; the bit is set both times.
            record.values[indexOf(field)] = value;
            record.mapped.set(indexOf(field));
        }
        return record;
    }

    // Returns a fresh list on each call. checkRecord clears the list it is handed, as the
    // empty-list test shows, so a list that already held findings would be emptied as well.
    std::vector<Finding> findings() const
    {
        std::vector<Finding> found;
        checkRecord(values, mapped, found);
        return found;
    }
};

// Findings that come from more than the value's form: the bank directory, and a mandate
// field without a debit type. They have tests of their own.
bool beyondTheForm(Problem problem)
{
    // Without this filter, the form tests would depend on the build. For example,
    // DE93999999990000000001 has a valid form, but it gets BankCodeUnknown when the bank directory
    // is present. A lone RCUR without a type gets DebitFieldOnTransfer.
    return problem == P::BankCodeUnknown || problem == P::AccountNumberFails
           || problem == P::BicNotOfBank || problem == P::DebitFieldOnTransfer;
}

// The problems found in `field` when it alone is mapped and holds `value`; the findings of
// the needed fields left empty are not looked at, nor, unless asked for, those beyond the
// value's form.
std::vector<Problem> problemsOf(F field, std::string_view value, bool allProblems = false)
{
    // Record::only leaves the needed fields unmapped, so the record also yields
    // TemplateNameNotMapped, ClientNameNotMapped and IbanNotMapped. The field test below drops
    // those unless `field` is one of them. For example, problemsOf(F::Iban, "") keeps only
    // IbanMissing.
    std::vector<Problem> problems;
    for (const auto& finding : Record::only({{field, value}}).findings()) {
        if (finding.field == field && (allProblems || !beyondTheForm(finding.problem)))
            problems.push_back(finding.problem);
    }
    return problems;
}

// One value of a single field, with the problems expected for it in the order checkRecord gives
// them.
struct ValueCase {
    std::string_view value;
    std::vector<Problem> problems; // empty: the value passes
};

// Compares whole lists in order, so a case that expects two problems also fixes their order. For
// example, seventyOne + "_" must give ClientNameTooLong before TextCharacters. The value is
// printed with each failure so the failing case can be found in a long table.
void expectProblems(F field, const std::vector<ValueCase>& cases, bool allProblems = false)
{
    for (const auto& c : cases)
        EXPECT_EQ(problemsOf(field, c.value, allProblems), c.problems)
            << "value: \"" << c.value << '"';
}

// Concatenates `piece` `times` times; zero gives an empty string.
std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Each broken value here is expected to yield exactly one problem, so a value that breaks the form
// is not also reported for its checksum.
TEST(IbanCheck, acceptsSepaIbansWithBlanksAnywhereAndRejectsBrokenOnes)
{
    // Blanks are dropped wherever they stand, including at both ends, but a hyphen is a character
    // problem. Letters pass the character check anywhere, so the X run fails only the checksum
    // while the asterisks fail the characters. Lower case gets its own problem instead of a
    // checksum failure. A single letter is a country problem, "DE" alone lacks check digits, and
    // the length is taken per country: 22 for DE, 18 for NL.
    expectProblems(F::Iban, {
                                {"DE89370400440532013000", {}},
                                {"DE89 3704 0044 0532 0130 00", {}},
                                {" DE89 37040044 0532013000 ", {}},
                                {"DE93999999990000000001", {}},
                                {"AT611904300234573201", {}},
                                {"NL91ABNA0417164300", {}},
                                {"FR1420041010050500013M02606", {}},
                                {"GB29NWBK60161331926819", {}},
                                {"CH9300762011623852957", {}},
                                {"NO9386011117947", {}},                 // shortest
                                {"MT84MALT011000012345MTLCAST001S", {}}, // longest
                                {"de89370400440532013000", {P::IbanLowerCase}},
                                {"NL91abna0417164300", {P::IbanLowerCase}},
                                {"", {P::IbanMissing}},
                                {"   ", {P::IbanMissing}},
                                {"DE89-3704-0044-0532-0130-00", {P::IbanCharacters}},
                                {"DE89 3704 XXXX XXXX XX30 00", {P::IbanChecksum}},
                                {"DE89 3704 **** **** **30 00", {P::IbanCharacters}},
                                {"DE89\xC2\xA0"
                                 "3704004405320130 00",
                                 {P::IbanCharacters}},
                                {"370400440532013000", {P::IbanCountry}},
                                {"XX89370400440532013000", {P::IbanCountry}},
                                {"TR330006100519786457841326", {P::IbanCountry}}, // not SEPA
                                {"D", {P::IbanCountry}},
                                {"DE", {P::IbanCheckDigitsMissing}},
                                {"DEXX370400440532013000", {P::IbanCheckDigitsMissing}},
                                {"DE8937040044053201300", {P::IbanLength}},
                                {"DE893704004405320130000", {P::IbanLength}},
                                {"NL91ABNA04171643", {P::IbanLength}},
                                {"DE89370400440532013000370400440532013000", {P::IbanLength}},
                                {"DE88370400440532013000", {P::IbanChecksum}},
                                {"DE89370400440532031000", {P::IbanChecksum}},
                                {"DE89370400440532013001", {P::IbanChecksum}},
                            });
}

// 00, 01 and 99 leave the same remainder as 97, 98 and 02, but no IBAN carries them.
TEST(IbanCheck, rejectsCheckDigitsThatAreNeverIssuedEvenWhenTheRemainderFits)
{
    // Under ISO 13616 the check digits are 98 minus the remainder mod 97, so they always lie from
    // 02 to 98. 02 and 99 differ by 97, so both leave the same remainder. Only the one that can be
    // issued passes.
    expectProblems(F::Iban, {
                                {"DE02999999990000000087", {}},
                                {"DE99999999990000000087", {P::IbanChecksum}},
                                {"DE98999999990000000008", {}},
                                {"DE01999999990000000008", {P::IbanChecksum}},
                                {"DE97999999990000000026", {}},
                                {"DE00999999990000000026", {P::IbanChecksum}},
                            });
}

// Apart from the country rules, a BIC is eight or eleven characters. An eight-digit value is taken
// as a German bank code instead.
TEST(BicCheck, acceptsBicsOfEightOrElevenCharactersAndGermanBankCodes)
{
    // Unlike the IBAN, blanks are not dropped here: a trailing blank after a bank code, or a lone
    // blank, is a form problem. The country letters are looked at before letter case, so
    // "cobaqqff" gets only the country finding. A digit in the first four places ("C0BA") breaks
    // the form.
    expectProblems(F::Bic, {
                               {"COBADEFFXXX", {}},
                               {"DEUTDEFF", {}},
                               {"DEUTDEFF500", {}},
                               {"MARKDEF1100", {}},
                               {"37040044", {}},
                               {"00000000", {}}, // such lines yield no record anyway
                               {"cobadeffxxx", {P::BicLowerCase}},
                               {"XXXXXXXXXXX", {P::BicPlaceholder}},
                               {"XXXXXXXX", {P::BicPlaceholder}},
                               {"NOTPROVIDED", {P::BicPlaceholder}},
                               {"PARITALITAS", {P::BicCountryUnknown}},
                               {"COBAXXFFXXX", {P::BicCountryUnknown}},
                               {"cobaqqff", {P::BicCountryUnknown}},
                               {"COBADE", {P::BicForm}},
                               {"COBADEFF1", {P::BicForm}},
                               {"COBADEFFXX", {P::BicForm}},
                               {"COBADEFFXXXX", {P::BicForm}},
                               {"C0BADEFFXXX", {P::BicForm}},
                               {"COBA DE FF XXX", {P::BicForm}},
                               {"COBADEFF-XX", {P::BicForm}},
                               {"3704004", {P::BicForm}},
                               {"370400440", {P::BicForm}},
                               {"370 400 44", {P::BicForm}},
                               {"37040044 ", {P::BicForm}},
                               {" ", {P::BicForm}},
                           });
}

// Only a point may separate decimals, with one or two digits after it. Any comma is named as such,
// even in "1,234.56", so a German amount is told apart from a merely malformed one.
TEST(AmountCheck, acceptsPointDecimalsAndNamesTheCommaOfGermanAmounts)
{
    // The upper limit is on the value and not on the digits, so leading zeros before 999999999.99
    // pass. Above it, a negative amount is named too large and not negative. "-0.00" counts as
    // zero before its sign is looked at. Blanks, signs other than a leading minus, currency signs
    // and exponents are all form problems.
    expectProblems(F::Amount, {
                                  {"1234.56", {}},
                                  {"1234.5", {}},
                                  {"1234", {}},
                                  {"0.01", {}},
                                  {"0", {P::AmountZero}},
                                  {"0.00", {P::AmountZero}},
                                  {"000.0", {P::AmountZero}},
                                  {"-0.00", {P::AmountZero}},
                                  {"007.50", {}},
                                  {"999999999.99", {}},
                                  {"0000999999999.99", {}},
                                  {"-12.30", {P::AmountNegative}},
                                  {"-5", {P::AmountNegative}},
                                  {"-1.234,56", {P::AmountComma}},
                                  {"1.234,56", {P::AmountComma}},
                                  {"1234,56", {P::AmountComma}},
                                  {"1,234.56", {P::AmountComma}},
                                  {"12.345", {P::AmountForm}},
                                  {"1.234.56", {P::AmountForm}},
                                  {"1.", {P::AmountForm}},
                                  {".50", {P::AmountForm}},
                                  {"-", {P::AmountForm}},
                                  {"--5", {P::AmountForm}},
                                  {"+5.00", {P::AmountForm}},
                                  {"5.00-", {P::AmountForm}},
                                  {"1 234.56", {P::AmountForm}},
                                  {" 1234.56", {P::AmountForm}},
                                  {"EUR 12.50", {P::AmountForm}},
                                  {"12.50 \xE2\x82\xAC", {P::AmountForm}},
                                  {"1e3", {P::AmountForm}},
                                  {"1000000000.00", {P::AmountTooLarge}},
                                  {"-1000000000", {P::AmountTooLarge}},
                              });
}

// Zaldora keeps a template without an amount, to be filled in when it is used; but when
// the amount has a column, an empty one is more likely a note line or a moved column.
TEST(AmountCheck, anEmptyAmountIsAHintWhereItHasAColumn)
{
    // A blank-only amount counts as empty, like an empty one.
    EXPECT_EQ(problemsOf(F::Amount, ""), std::vector<Problem>{P::AmountMissing});
    EXPECT_EQ(problemsOf(F::Amount, "  "), std::vector<Problem>{P::AmountMissing});
    // Here the amount has no column and no value, so it is not checked at all. The constructor
    // fills the template name and IBAN, which leaves the list empty.
    EXPECT_TRUE((Record{{F::ClientName, "Anna"}}.findings().empty()));
}

// The type and sequence values must match exactly; blanks are not trimmed. An empty value is
// allowed for both.
TEST(TypeAndSequenceCheck, acceptTheListedValuesAndNameOtherLetterCase)
{
    // "sepadebit" is missing from this list but is accepted too, as the direct-debit cases show. A
    // value that matches a listed one only when letter case is ignored gets the letter-case
    // problem; anything else is unknown.
    expectProblems(F::Type, {
                               {"", {}},
                               {"sepadebitb2b", {}},
                               {"sepadebitcor1", {}},
                               {"sepatransfer", {}},
                               {"SEPATRANSFER", {P::TypeLetterCase}},
                               {"Sepatransfer", {P::TypeLetterCase}},
                               {"transfer", {P::TypeUnknown}},
                               {"Lastschrift", {P::TypeUnknown}},
                               {"sepa debit", {P::TypeUnknown}},
                               {" sepatransfer", {P::TypeUnknown}},
                               {"sepadebitcor", {P::TypeUnknown}},
                           });
    // A trailing blank is enough to make a code unknown.
    expectProblems(F::SequenceType, {
                                            {"", {}},
                                            {"FNAL", {}},
                                            {"OOFF", {}},
                                            {"RCUR", {}},
                                            {"FRST", {}},
                                            {"rcur", {P::SequenceLetterCase}},
                                            {"Frst", {P::SequenceLetterCase}},
                                            {"RCR", {P::SequenceUnknown}},
                                            {"RCUR ", {P::SequenceUnknown}},
                                            {"einmalig", {P::SequenceUnknown}},
                                        });
}

// The creditor ID is two country letters, two check digits, a three-character business code of
// letters or digits, and a national part. The check digits are computed without the business code,
// which is why DE98ABC passes where DE98ZZZ does.
TEST(CreditorIdCheck, checksFormAndCheckDigitsWithoutTheBusinessCode)
{
    // The length is fixed for DE (18 characters) and longer for NL. A national part of 29
    // characters is already a form problem. Country codes outside the known list, such as US, are
    // a country problem, but digits in place of the country letters break the form.
    expectProblems(F::CreditorId, {
                                      {"DE98ZZZ09999999999", {}},
                                      {"DE98ABC09999999999", {}}, // business code left out
                                      {"DE98Z1209999999999", {}},
                                      {"DE79ZZZ01234567890", {}},
                                      {"NL69ZZZ123456780000", {}},
                                      {"AT92ABC00000012345", {}},
                                      {"de98zzz09999999999", {P::CreditorIdLowerCase}},
                                      {"DE97ZZZ09999999999", {P::CreditorIdChecksum}},
                                      {"DE98ZZZ09999999998", {P::CreditorIdChecksum}},
                                      {"DE99ZZZ00000000030", {P::CreditorIdChecksum}},
                                      {"NL69ZZZ123456780001", {P::CreditorIdChecksum}},
                                      {"XX98ZZZ09999999999", {P::CreditorIdCountry}},
                                      {"US98ZZZ09999999999", {P::CreditorIdCountry}},
                                      {"DE98ZZZ0999999999", {P::CreditorIdForm}},
                                      {"DE98ZZZ099999999990", {P::CreditorIdForm}},
                                      {"DE98 ZZZ 09999999999", {P::CreditorIdForm}},
                                      {"DE98-ZZZ-09999999999", {P::CreditorIdForm}},
                                      {"DEXXZZZ09999999999", {P::CreditorIdForm}},
                                      {"1298ZZZ09999999999", {P::CreditorIdForm}},
                                      {"DE98ZZZ", {P::CreditorIdForm}},
                                      {"NL69ZZZ" + std::string(29, '0'), {P::CreditorIdForm}},
                                  });
}

// Two forms are taken: ISO with four-digit year and two-digit month and day, and the German
// day.month.year with one or two digits for day and month and a four-digit year.
TEST(MandateDateCheck, acceptsIsoAndGermanDatesOfTheCalendar)
{
    // The date must exist in the calendar. 2024 and 2000 have a 29th of February, while 2023 and
    // 1900 do not, by the rule of years divisible by 4 except centuries not divisible by 400.
    // Every failure, of form or of calendar, gives the same problem.
    expectProblems(F::MandateDate, {
                                        {"2023-02-01", {}},
                                        {"01.02.2023", {}},
                                        {"1.2.2023", {}},
                                        {"29.02.2024", {}},
                                        {"2000-02-29", {}},
                                        {"31.12.1999", {}},
                                        {"29.02.2023", {P::MandateDateForm}},
                                        {"1900-02-29", {P::MandateDateForm}},
                                        {"31.04.2023", {P::MandateDateForm}},
                                        {"2023-13-01", {P::MandateDateForm}},
                                        {"2023-00-10", {P::MandateDateForm}},
                                        {"00.01.2023", {P::MandateDateForm}},
                                        {"01.02.23", {P::MandateDateForm}},
                                        {"001.02.2023", {P::MandateDateForm}},
                                        {"2023/02/01", {P::MandateDateForm}},
                                        {"2023-2-1", {P::MandateDateForm}},
                                        {"02/01/2023", {P::MandateDateForm}},
                                        {"2023-02-01 00:00:00", {P::MandateDateForm}},
                                        {"01.02.2023x", {P::MandateDateForm}},
                                        {"1.2.", {P::MandateDateForm}},
                                        {"..2023", {P::MandateDateForm}},
                                        {"heute", {P::MandateDateForm}},
                                    });
}

TEST(ClientNameCheck, mustBePresentAndFitSepa)
{
    // "Müller " is 7 characters but 8 bytes, so ten of them make 70 characters in 80 bytes. The
    // limit is counted in characters: this value passes, and one more character fails.
    const std::string seventy = repeated("Müller ", 10);
    const std::string seventyOne = seventy + "x";
    // The German letters pass while other accented letters and ";" fail the text set.
    expectProblems(F::ClientName,
                   {
                       {"Müller GmbH & Co. KG", {}},
                       {"Jörg Weiß", {}},
                       {seventy, {}}, // 70 characters, 80 bytes
                       {"", {P::ClientNameMissing}},
                       {"  ", {P::ClientNameMissing}},
                       {seventyOne, {P::ClientNameTooLong}},
                       {"Café Noël", {P::TextCharacters}},
                       {"Anna; Bert", {P::TextCharacters}},
                       {"M\xEF\xBF\xBDller", {P::TextCharacters}},
                       {seventyOne + "_", {P::ClientNameTooLong, P::TextCharacters}},
                   });
}

TEST(SubjectCheck, keepsToHundredFortyCharactersOfTheSepaSet)
{
    // Twelve characters ten times plus 20 gives 140 characters. The single two-byte letter makes
    // it 141 bytes, which the assert confirms, so the length check must count characters.
    const std::string full = repeated("Rechnung 17 ", 10) + "Miete 01/2023 Gebühr";
    ASSERT_EQ(full.size(), 141U); // 140 characters
    // The purpose may be empty. "%", "(", ")" and "+" are in the set, while "#", the currency sign
    // and control characters are not.
    expectProblems(F::Purpose, {
                                   {"", {}},
                                   {"Rechnung 2023/17 vom 01.02.2023", {}},
                                   {"Beitrag 50 % (Quartal) + Gebühr", {}},
                                   {full, {}},
                                   {full + ".", {P::SubjectTooLong}},
                                   {"Rechnung #17", {P::TextCharacters}},
                                   {"Miete \xE2\x82\xAC 500", {P::TextCharacters}},
                                   {"Zeile\x01", {P::TextCharacters}},
                               });
}

TEST(IdentifierCheck, endToEndIdAndMandateReferenceKeepToTheSepaIdentifierRules)
{
    // 35 is the longest identifier that passes, for both fields below.
    const std::string thirtyFive(35, 'A');
    // The end-to-end ID allows blanks and the listed punctuation, but no umlaut, "_" or "&". A
    // slash may not stand first, last or doubled, while a single slash inside passes.
    expectProblems(F::EndToEndId, {
                                     {"E2E-2023-0001", {}},
                                     {"Rechnung 17/2023", {}},
                                     {"(1):?,'+.", {}},
                                     {thirtyFive, {}},
                                     {thirtyFive + "1", {P::EndToEndIdTooLong}},
                                     {"Müller-1", {P::IdentifierCharacters}},
                                     {"E2E_1", {P::IdentifierCharacters}},
                                     {"E2E&1", {P::IdentifierCharacters}},
                                     {"/E2E-1", {P::IdentifierSlashes}},
                                     {"E2E-1/", {P::IdentifierSlashes}},
                                     {"E2E//1", {P::IdentifierSlashes}},
                                     {"E2E/1", {}},
                                 });
    // The mandate reference is stricter than the end-to-end ID: a blank or an umlaut is a
    // character problem. One value can break all three rules, and they are then named in this
    // order.
    expectProblems(F::MandateReference, {
                                           {"MREF-2023-001", {}},
                                           {"KD4711/V2", {}},
                                           {thirtyFive, {}},
                                           {thirtyFive + "1", {P::MandateReferenceTooLong}},
                                           {"MREF 2023", {P::MandateReferenceCharacters}},
                                           {"MANDAT-JÖRG", {P::MandateReferenceCharacters}},
                                           {"//MREF", {P::IdentifierSlashes}},
                                           {thirtyFive + " /",
                                            {P::MandateReferenceTooLong,
                                             P::MandateReferenceCharacters, P::IdentifierSlashes}},
                                       });
}

// A named record and the findings it must give, compared whole and in order; the name is printed
// with a failure.
struct DebitCase {
    const char* name;
    Record record;
    std::vector<Finding> findings;
};

// A debit needs its mandate fields only where they are mapped. A blank-only value counts as empty,
// and each empty field carries its own finding.
TEST(DirectDebitCheck, aDebitNeedsMandateReferenceDateAndCreditorIdWhereTheyAreMapped)
{
    // A debit in capitals still counts as a debit, so it gets both the letter-case and the
    // missing-mandate findings. A wrong date or creditor ID gets its own form finding instead of a
    // missing one. An empty or transfer type makes empty mandate fields fine, and an unknown type
    // is not read as a debit.
    const DebitCase cases[] = {
        {"complete debit",
         {{F::Type, "sepadebit"},
          {F::MandateReference, "MREF-1"},
          {F::MandateDate, "01.02.2023"},
          {F::CreditorId, "DE98ZZZ09999999999"}},
         {}},
        {"debit with empty mandate fields",
         {{F::Type, "sepadebitcor1"},
          {F::MandateReference, ""},
          {F::MandateDate, " "},
          {F::CreditorId, ""}},
         {{F::MandateReference, P::DebitWithoutMandateReference},
          {F::MandateDate, P::DebitWithoutMandateDate},
          {F::CreditorId, P::DebitWithoutCreditorId}}},
        {"debit in capitals",
         {{F::Type, "SEPADEBITB2B"}, {F::MandateReference, ""}},
         {{F::Type, P::TypeLetterCase}, {F::MandateReference, P::DebitWithoutMandateReference}}},
        {"debit without mandate columns", {{F::Type, "sepadebit"}}, {}},
        {"debit with a wrong date and creditor ID",
         {{F::Type, "sepadebit"},
          {F::MandateReference, "MREF-1"},
          {F::MandateDate, "31.02.2023"},
          {F::CreditorId, "DE97ZZZ09999999999"}},
         {{F::MandateDate, P::MandateDateForm}, {F::CreditorId, P::CreditorIdChecksum}}},
        {"transfer with empty mandate fields",
         {{F::Type, "sepatransfer"},
          {F::MandateReference, ""},
          {F::MandateDate, ""},
          {F::CreditorId, ""}},
         {}},
        {"empty type means transfer",
         {{F::Type, ""}, {F::MandateReference, ""}, {F::MandateDate, ""}, {F::CreditorId, ""}},
         {}},
        {"unknown type is no debit",
         {{F::Type, "lastschrift"}, {F::MandateReference, ""}},
         {{F::Type, P::TypeUnknown}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.record.findings(), c.findings) << c.name;
}

TEST(RecordCheck, checksOnlyFieldsThatAreMappedOrHoldAValueButEveryTemplateNeedsNameClientAndIban)
{
    // With nothing mapped, the three needed fields give not-mapped findings, and no other field is
    // looked at.
    Record nothingMapped = Record::only({});
    EXPECT_EQ(nothingMapped.findings(),
              (std::vector<Finding>{{F::TemplateName, P::TemplateNameNotMapped},
                                    {F::ClientName, P::ClientNameNotMapped},
                                    {F::Iban, P::IbanNotMapped}}));

    Record allMappedAllEmpty = Record::only({});
    // Sets every bit, so every field is mapped and empty. Only the three needed fields and the
    // amount yield a finding for an empty value; every other field may be empty.
    allMappedAllEmpty.mapped.set();
    EXPECT_EQ(allMappedAllEmpty.findings(),
              (std::vector<Finding>{{F::TemplateName, P::TemplateNameMissing},
                                    {F::ClientName, P::ClientNameMissing},
                                    {F::Iban, P::IbanMissing},
                                    {F::Amount, P::AmountMissing}}));
    // A needed field without a column is an error, not a hint.
    EXPECT_EQ(severityOf(P::TemplateNameNotMapped), Severity::Error);
    EXPECT_EQ(severityOf(P::IbanNotMapped), Severity::Error);

    // A value without a column comes from no caller, but it is checked like any other.
    Record unmappedValue{{F::TemplateName, "Miete"}};
    // The amount has no column but holds a value, so it is checked and gives its comma finding.
    unmappedValue.values[indexOf(F::Amount)] = "1,50";
    EXPECT_EQ(unmappedValue.findings(), (std::vector<Finding>{{F::Amount, P::AmountComma}}));
}

// On a transfer, whether typed or left empty, a debit field that holds a value gets one hint,
// placed at the first such field in field order. With a mandate reference and a creditor ID both
// given, only the reference is named.
TEST(DirectDebitCheck, aMandateOrCreditorOnATransferIsAHintAtTheFirstOfThem)
{
    // A sequence type counts as a debit field as well. Empty mandate columns give nothing, and an
    // unknown type gets only its own finding, without this hint.
    const DebitCase cases[] = {
        {"no type, mandate given",
         {{F::MandateReference, "MREF-1"}, {F::CreditorId, "DE98ZZZ09999999999"}},
         {{F::MandateReference, P::DebitFieldOnTransfer}}},
        {"transfer, creditor ID given",
         {{F::Type, "sepatransfer"},
          {F::MandateReference, ""},
          {F::CreditorId, "DE98ZZZ09999999999"}},
         {{F::CreditorId, P::DebitFieldOnTransfer}}},
        {"no type, sequence given",
         {{F::SequenceType, "RCUR"}},
         {{F::SequenceType, P::DebitFieldOnTransfer}}},
        // Found last, named in field order: before the date's own finding.
        {"no type, mandate and a date that is none",
         {{F::MandateReference, "MREF-1"}, {F::MandateDate, "-"}},
         {{F::MandateReference, P::DebitFieldOnTransfer}, {F::MandateDate, P::MandateDateForm}}},
        {"transfer, mandate columns empty",
         {{F::Type, ""}, {F::MandateReference, ""}, {F::MandateDate, ""}},
         {}},
        {"debit", {{F::Type, "sepadebit"}, {F::MandateReference, "MREF-1"}}, {}},
        {"unknown type is left to its own finding",
         {{F::Type, "Lastschrift"}, {F::MandateReference, "MREF-1"}},
         {{F::Type, P::TypeUnknown}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.record.findings(), c.findings) << c.name;
}

// An IBAN and a BIC, with the problems expected on the BIC alone.
struct PairCase {
    std::string_view iban;
    std::string_view bic;
    std::vector<Problem> bicProblems;
};

// The constructor fills the template and client names, so only the IBAN and the BIC can give
// findings, which the EXPECT inside the loop checks. IBAN findings are allowed but left out of the
// result. No filter is applied, so findings beyond the form, such as BicNotOfBank, are kept.
std::vector<Problem> bicProblemsWith(const PairCase& c)
{
    std::vector<Problem> problems;
    for (const auto& finding : Record{{F::Iban, c.iban}, {F::Bic, c.bic}}.findings()) {
        EXPECT_TRUE(finding.field == F::Bic || finding.field == F::Iban) << c.iban << " " << c.bic;
        if (finding.field == F::Bic)
            problems.push_back(finding.problem);
    }
    return problems;
}

// The BIC's country letters must equal the IBAN's country, or be a country whose banks use the
// IBAN country's IBANs. FR with GP, MC with FR, GB with JE and CH with LI all pass this way.
TEST(BicCheck, theBicsCountryIsTheIbansOrOneThatSharesItsBanks)
{
    // Lower case in both gives only the BIC's letter-case finding, with no mismatch. A broken
    // IBAN, a placeholder BIC or a bank code in the BIC column stops the comparison.
    const PairCase cases[] = {
        {"DE89370400440532013000", "COBADEFFXXX", {}},
        {"FR1420041010050500013M02606", "BNPAFRPPXXX", {}},
        {"FR1420041010050500013M02606", "COBADEFFXXX", {P::BicCountryMismatch}},
        {"FR1420041010050500013M02606", "BNPAGPGP", {}}, // Guadeloupe banks with French IBANs
        {"MC5811222000010123456789030", "BNPAFRPP", {}},
        {"GB29NWBK60161331926819", "NWBKGB2L", {}},
        {"GB29NWBK60161331926819", "RBOSJESH", {}}, // Jersey
        {"GB29NWBK60161331926819", "NWBKIE2D", {P::BicCountryMismatch}},
        {"CH9300762011623852957", "LILALI2X", {}},
        {"AT611904300234573201", "GIBAATWWXXX", {}},
        {"AT611904300234573201", "GIBADEWW", {P::BicCountryMismatch}},
        {"at611904300234573201", "gibaatww", {P::BicLowerCase}},
        // A broken IBAN or BIC has its own finding; nothing is compared then.
        {"FR1420041010050500013M02607", "COBADEFFXXX", {}},
        {"FR1420041010050500013M02606", "XXXXXXXXXXX", {P::BicPlaceholder}},
        {"DE89370400440532013000", "37040044", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bicProblemsWith(c), c.bicProblems) << c.iban << " " << c.bic;
}

TEST(GermanBankCodes, areLookedUpInTheDirectoryWithTheBanksOwnAccountCheck)
{
    // Without the directory, every check below would give nothing beyond the form, so the test is
    // skipped instead of failed.
    if (!bankDirectoryAvailable())
        GTEST_SKIP() << "built without libktoblzcheck or its directory";
    // The directory's date names it in the hint, since a newer bank may be missing.
    EXPECT_NE(std::string(reasonOf(P::BankCodeUnknown)).find(bankDirectoryDate()),
              std::string::npos);
    // Exactly ten characters are expected; the format is not checked here.
    EXPECT_EQ(bankDirectoryDate().size(), 10U);

    // With the directory, a well-formed IBAN can still name an unknown bank code or fail its
    // bank's account number check. The last argument keeps these findings.
    expectProblems(F::Iban,
                   {
                       {"DE89370400440532013000", {}},
                       {"DE65123456780532013000", {P::BankCodeUnknown}},
                       {"DE93999999990000000001", {P::BankCodeUnknown}},
                       {"DE14370400441234567890", {P::AccountNumberFails}},
                   },
                   true);
    // A bank code in the BIC column is looked up as well.
    expectProblems(F::Bic,
                   {
                       {"37040044", {}},
                       {"50010517", {}},
                       {"12345678", {P::BankCodeUnknown}},
                   },
                   true);
    // A BIC matches the IBAN's bank with or without its branch code. The comparison is made only
    // when the bank is known and the account number passes, so neither of the last two cases
    // yields BicNotOfBank.
    const PairCase cases[] = {
        {"DE89370400440532013000", "COBADEFF", {}},
        {"DE89370400440532013000", "COBADEFF370", {}},
        {"DE89370400440532013000", "DEUTDEFF", {P::BicNotOfBank}},
        {"DE65123456780532013000", "DEUTDEFF", {}}, // no bank to compare with
        {"DE14370400441234567890", "DEUTDEFF", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bicProblemsWith(c), c.bicProblems) << c.iban << " " << c.bic;
    // All three directory findings are hints, because the directory may lack a newer bank.
    for (const auto p : {P::BankCodeUnknown, P::AccountNumberFails, P::BicNotOfBank})
        EXPECT_EQ(severityOf(p), Severity::Hint);

    // The entry holds name, place and the eleven-character BIC. A code that is unknown, or shorter
    // than eight digits, gives no entry.
    const auto bank = germanBank("37040044");
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->name, "Commerzbank");
    EXPECT_EQ(bank->place, "Köln");
    EXPECT_EQ(bank->bic, "COBADEFFXXX");
    EXPECT_FALSE(germanBank("12345678"));
    EXPECT_FALSE(germanBank("3704004"));
}

TEST(RecordCheck, aTypicalRecordPassesAndABankExportLineGivesItsFindingsInFieldOrder)
{
    // Every field is mapped here, with the optional debit fields empty on a transfer, and none of
    // them gives a finding.
    const Record clean{{F::TemplateName, "Miete Februar"},
                       {F::ClientName, "Hausverwaltung Weiß & Söhne"},
                       {F::Iban, "DE89 3704 0044 0532 0130 00"},
                       {F::Bic, "COBADEFFXXX"},
                       {F::Purpose, "Miete 02/2023 Whg. 3"},
                       {F::Amount, "850.00"},
                       {F::Type, "sepatransfer"},
                       {F::EndToEndId, "MIETE-2023-02"},
                       {F::MandateReference, ""},
                       {F::MandateDate, ""},
                       {F::SequenceType, ""},
                       {F::CreditorId, ""}};
    EXPECT_TRUE(clean.findings().empty());

    // A bank export line breaks several checks at once. "NOTPROVIDED" passes as an end-to-end ID,
    // since placeholders are sought only in the BIC. "COBADEFF" is not compared, because the IBAN
    // fails its checksum.
    const Record exported{{F::TemplateName, "Beitrag"},
                          {F::ClientName, "Verein für Café-Kultur e.V."},
                          {F::Iban, "DE89 3704 XXXX XXXX XX30 00"},
                          {F::Bic, "COBADEFF"},
                          {F::Purpose, "Beitrag 2023"},
                          {F::Amount, "-1.234,56"},
                          {F::Type, "sepadebit"},
                          {F::EndToEndId, "NOTPROVIDED"},
                          {F::MandateReference, "M 17"},
                          {F::MandateDate, ""},
                          {F::SequenceType, "RCUR"},
                          {F::CreditorId, "DE98ZZZ09999999999"}};
    // The findings come in field order, one per broken field. The empty mandate date on a debit is
    // named as missing.
    EXPECT_EQ(exported.findings(), (std::vector<Finding>{
                                       {F::ClientName, P::TextCharacters},
                                       {F::Iban, P::IbanChecksum},
                                       {F::Amount, P::AmountComma},
                                       {F::MandateReference, P::MandateReferenceCharacters},
                                       {F::MandateDate, P::DebitWithoutMandateDate},
                                   }));
}

TEST(RecordCheck, startsFromAnEmptyListOnEveryCall)
{
    // Starts with two stale findings to show that checkRecord drops them.
    std::vector<Finding> findings{{F::Iban, P::IbanMissing}, {F::Bic, P::BicForm}};
    const Record record{{F::Amount, "-3"}};
    checkRecord(record.values, record.mapped, findings);
    EXPECT_EQ(findings, (std::vector<Finding>{{F::Amount, P::AmountNegative}}));
    // A second call on the same list still gives one finding, not two, so callers can reuse one
    // list across records.
    checkRecord(record.values, record.mapped, findings);
    EXPECT_EQ(findings.size(), 1U);
}

TEST(RecordCheck, everyProblemHasItsOwnReason)
{
    std::set<std::string_view> reasons;
    // Walks the Problem values as integers from IbanMissing to RepeatedEndToEndId. This assumes
    // they are the first and last problems with no gaps between, so a new problem must be placed
    // inside that range to be checked.
    for (auto p = static_cast<std::size_t>(P::IbanMissing);
         p <= static_cast<std::size_t>(P::RepeatedEndToEndId); ++p) {
        const auto reason = reasonOf(static_cast<Problem>(p));
        EXPECT_FALSE(reason.empty()) << "problem " << p;
        EXPECT_TRUE(reasons.insert(reason).second) << "twice: " << reason;
    }
    EXPECT_EQ(Finding({F::Iban, P::IbanChecksum}).reason(), reasonOf(P::IbanChecksum));
    // The third member is a line number, and the reason for a repeated payment names it.
    EXPECT_EQ(Finding({F::Iban, P::RepeatedPayment, 7}).reason(),
              "Gleiche IBAN, gleicher Betrag und Betreff wie Zeile 7");
    EXPECT_EQ(Finding({F::Amount, P::AmountNegative}).severity(), Severity::Hint);
    EXPECT_EQ(Finding({F::Amount, P::AmountComma}).severity(), Severity::Error);
}

TEST(MappedFields, areTheFieldsThePlanFills)
{
    ExportPlan plan;
    // The columns are given in field order, and a zero column leaves the field unmapped. The
    // nonzero entries are at 0, 1, 2, 5 and 11, and the string, read from its right end, has ones
    // at just those places.
    plan.columns = {1, 2, 3, 0, 0, 7, 0, 0, 0, 0, 0, 12};
    EXPECT_EQ(mappedFields(plan), MappedFields("100000100111"));
}

TEST(WorstSeverity, isTheWorstOfAllFindingsOrOfOneField)
{
    const std::vector<Finding> findings = {{F::ClientName, P::TextCharacters},
                                           {F::Amount, P::AmountNegative},
                                           {F::Amount, P::AmountComma},
                                           {F::Type, P::TypeLetterCase}};
    // An error anywhere outweighs any number of hints.
    EXPECT_EQ(worstSeverity(findings), Severity::Error);
    // The first finding alone, a text-character problem, is a hint.
    EXPECT_EQ(worstSeverity(std::span(findings).first(1)), Severity::Hint);
    // No findings give no severity, not a lowest one.
    EXPECT_EQ(worstSeverity(std::span<const Finding>()), std::nullopt);
    // With a field, only that field's findings count: the amount's comma error outweighs its
    // negative hint, and a field without findings gives no severity.
    EXPECT_EQ(worstSeverity(findings, F::Amount), Severity::Error);
    EXPECT_EQ(worstSeverity(findings, F::Type), Severity::Hint);
    EXPECT_EQ(worstSeverity(findings, F::Iban), std::nullopt);
}

TEST(CheckSummary, countsEachRecordOnceByItsWorstFinding)
{
    const std::vector<Finding> clean;
    const std::vector<Finding> hintOnly = {{F::Amount, P::AmountNegative}};
    const std::vector<Finding> errorAndHint = {{F::ClientName, P::TextCharacters},
                                               {F::Iban, P::IbanChecksum}};
    const std::vector<Finding> error = {{F::Bic, P::BicForm}};
    CheckSummary summary;
    // Six records: two clean, two with only a hint, one with an error and a hint, and one with an
    // error.
    for (const auto* findings : {&clean, &hintOnly, &errorAndHint, &error, &hintOnly, &clean})
        summary.add(*findings);
    // Each record is counted once by its worst finding. The error-and-hint record counts only as
    // an error, so there are two records with an error and two with only a hint, while the clean
    // ones count only toward the total of six.
    EXPECT_EQ(summary, (CheckSummary{6, 2, 2}));
}

} // namespace
} // namespace zaldora::checks
