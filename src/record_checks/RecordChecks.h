// The checks of one template record before it is written: what Zaldora's import or the bank
// would refuse (errors) or might change (hints), with a German reason per finding. The grid,
// the preview and the converter all ask here, so they find the same.
#pragma once

#include "conversion/ExportPlan.h"
#include "conversion/Fields.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora::checks {

// Which fields have a column; bit i stands for the field of index i.
using MappedFields = std::bitset<fieldCount>;

// The fields the plan fills: from columns or with a fixed value.
MappedFields mappedFields(const ExportPlan& plan);


// Ordered: the larger is the worse.
enum class Severity : std::uint8_t { Hint, Error };

// Everything the checks can find. Each one has one severity and one reason.
enum class Problem : std::uint8_t {
    IbanMissing,
    IbanCharacters,
    IbanCountry,
    IbanCheckDigitsMissing,
    IbanLength,
    IbanChecksum,
    IbanLowerCase,
    IbanNotMapped,
    BankCodeUnknown,
    AccountNumberFails,
    BicForm,
    BicLowerCase,
    BicPlaceholder,
    BicCountryUnknown,
    BicCountryMismatch,
    BicNotOfBank,
    AmountMissing,
    AmountZero,
    AmountForm,
    AmountComma,
    AmountTooLarge,
    AmountNegative,
    TypeUnknown,
    TypeLetterCase,
    SequenceUnknown,
    SequenceLetterCase,
    CreditorIdForm,
    CreditorIdCountry,
    CreditorIdChecksum,
    CreditorIdLowerCase,
    MandateDateForm,
    DebitWithoutMandateReference,
    DebitWithoutMandateDate,
    DebitWithoutCreditorId,
    DebitFieldOnTransfer,
    TemplateNameMissing,
    TemplateNameNotMapped,
    ClientNameMissing,
    ClientNameNotMapped,
    ClientNameTooLong,
    SubjectTooLong,
    EndToEndIdTooLong,
    MandateReferenceTooLong,
    TextCharacters,
    IdentifierCharacters,
    MandateReferenceCharacters,
    IdentifierSlashes,
    ControlCharacters,
    // Found by looking at the line and the lines before it (RecordFindings), not the values.
    FewerFieldsThanHeading,
    RepeatedPayment,
    RepeatedMandate,
    RepeatedEndToEndId,
};

Severity severityOf(Problem problem) noexcept;

// A short German sentence naming the problem and, where it helps, the expected form.
std::string_view reasonOf(Problem problem) noexcept;

struct Finding {
    Field field;
    Problem problem;
    // For a repeated template: the source line (counted from 1) of the template it repeats.
    std::size_t sameAsLine = 0;

    Severity severity() const noexcept { return severityOf(problem); }
    // The reason of the problem; for a repeat, followed by the line it repeats.
    std::string reason() const;
    friend bool operator==(const Finding&, const Finding&) = default;
};

// A value of more than this many bytes is thousands of times too long for a field with a
// limit, and is reported so. Its characters are checked in examinedPart() only, so that a
// value of hundreds of megabytes costs the checks no more than one of a megabyte.
inline constexpr std::size_t examinedBytes = std::size_t{1} << 20U;
// The first examinedBytes of a value at most, cut before a character they would split.
std::string_view examinedPart(std::string_view text);

// The findings of one record: `values` are its twelve mapped fields in record order as UTF-8,
// `mapped` says which have a column. A field that is empty and has no column is not checked,
// so a direct debit misses only the mandate fields that have a column; but every template
// needs a name, a client and an IBAN, so these are missed also when nothing fills them. `findings`
// is cleared first and then holds the findings in field order; a caller checking many records
// reuses it, so that checking allocates nothing once it has grown.
void checkRecord(std::span<const std::string_view, fieldCount> values, MappedFields mapped,
                 std::vector<Finding>& findings);

// The worst severity among the findings, none when there are none.
std::optional<Severity> worstSeverity(std::span<const Finding> findings) noexcept;

// The worst severity among the findings of one field, e.g. for tinting its cell.
std::optional<Severity> worstSeverity(std::span<const Finding> findings, Field field) noexcept;

// Counts records by their worst finding. Every record counts once: in `withErrors` when it
// has an error, in `withHints` when it has hints and no error, in neither when it is clean.
struct CheckSummary {
    std::size_t records = 0;
    std::size_t withErrors = 0;
    std::size_t withHints = 0;

    void add(std::span<const Finding> findingsOfOneRecord) noexcept;
    friend bool operator==(const CheckSummary&, const CheckSummary&) = default;
};

} // namespace zaldora::checks
