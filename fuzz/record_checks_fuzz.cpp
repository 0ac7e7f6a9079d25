// Fuzzing the record checks: any twelve field texts (divided by tabs, as in the templates file)
// and any set of mapped fields. The checks must neither crash nor read beyond a field, report
// in field order, find nothing in a field that is empty and unmapped but that it is not
// mapped where every template needs it, report each problem of a field once, and not care
// where blanks stand in an IBAN.
#include "record_checks/RecordChecks.h"

#include "Require.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zaldora::checks;
using zaldora::Field;
using zaldora::fieldCount;

constexpr std::size_t ibanAt = zaldora::indexOf(Field::Iban);

// The problems of a field that every template needs and that no column feeds.
bool notMapped(Problem problem)
{
    return problem == Problem::TemplateNameNotMapped || problem == Problem::ClientNameNotMapped
           || problem == Problem::IbanNotMapped;
}

std::vector<Finding> findingsOf(const std::array<std::string_view, fieldCount>& values,
                                MappedFields mapped, Field field)
{
    std::vector<Finding> all;
    checkRecord(values, mapped, all);
    std::vector<Finding> ofField;
    for (const auto& finding : all) {
        if (finding.field == field)
            ofField.push_back(finding);
    }
    return ofField;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const MappedFields mapped(static_cast<unsigned>(data[0]) | static_cast<unsigned>(data[1]) << 8);
    // Each field in a string of its own, so that the sanitizer sees a read beyond it.
    std::array<std::string, fieldCount> texts;
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    std::size_t start = 0;
    for (std::size_t i = 0; i < fieldCount && start <= input.size(); ++i) {
        const auto end = std::min(input.find('\t', start), input.size());
        texts[i].assign(input.substr(start, end - start));
        start = end + 1;
    }
    std::array<std::string_view, fieldCount> values;
    for (std::size_t i = 0; i < fieldCount; ++i)
        values[i] = texts[i];

    std::vector<Finding> findings;
    checkRecord(values, mapped, findings);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const auto field = zaldora::indexOf(findings[i].field);
        require(field < fieldCount);
        require(mapped[field] || !values[field].empty() || notMapped(findings[i].problem));
        require(!findings[i].reason().empty());
        if (i > 0) {
            require(findings[i - 1].field <= findings[i].field);
            require(!(findings[i - 1] == findings[i]));
        }
    }

    // The same record checked again into the used list gives the same findings.
    std::vector<Finding> again = findings;
    checkRecord(values, mapped, again);
    require(again == findings);

    // Blanks in an IBAN do not count: without them, or with one after every character, the
    // IBAN has the same findings.
    const std::string_view iban = values[ibanAt];
    std::string compact, spread;
    for (const char c : iban) {
        if (c != ' ') {
            compact += c;
            spread += c;
            spread += ' ';
        }
    }
    MappedFields withIban = mapped;
    withIban.set(ibanAt);
    const auto ibanFindings = findingsOf(values, withIban, Field::Iban);
    for (const std::string* variant : {&compact, &spread}) {
        auto changed = values;
        changed[ibanAt] = *variant;
        require(findingsOf(changed, withIban, Field::Iban) == ibanFindings);
    }
    return 0;
}
