// Built without libktoblzcheck: no bank is known, and nothing is checked against banks.
#include "record_checks/GermanBanks.h"

namespace zaldora::checks {

bool bankDirectoryBuiltIn() noexcept { return false; }

bool bankDirectoryAvailable() { return false; }

const std::string& bankDirectoryDate()
{
    static const std::string none;
    return none;
}

std::string bankDirectoryDescription()
{
    return "Deutsche Bankleitzahlen: nicht geprüft (ohne libktoblzcheck gebaut)";
}

std::optional<GermanBank> germanBank(std::string_view) { return std::nullopt; }

std::string_view germanBankBic(std::string_view) { return {}; }

AccountVerdict checkGermanAccount(std::string_view, std::string_view)
{
    return AccountVerdict::NotChecked;
}

} // namespace zaldora::checks
