// The directory of German bank codes (Bankleitzahlen) with each bank's own check of its
// account numbers. Where the build has libktoblzcheck it answers from the directory that
// package ships; elsewhere it knows no bank, and the checks that need it are left out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zaldora::checks {

// Whether the build can look bank codes up at all.
bool bankDirectoryBuiltIn() noexcept;

// Whether the directory could be read; false without the library or without its data.
bool bankDirectoryAvailable();

// The day from which the directory is valid, as "20.04.2020"; empty without a directory.
const std::string& bankDirectoryDate();

// For --version and the About window: what the bank-code checks go by.
std::string bankDirectoryDescription();

struct GermanBank {
    std::string name;  // UTF-8
    std::string place; // UTF-8
    std::string bic;   // 8 or 11 characters; empty when the directory names none
};

// The bank of an 8-digit code; none when the code is not in the directory.
std::optional<GermanBank> germanBank(std::string_view bankCode);

// For a German IBAN whose bank is in the directory: "Commerzbank, Köln (COBADEFFXXX)", for
// the IBAN cell's tooltip; empty otherwise.
std::string bankOfIban(std::string_view iban);

// The BIC the directory names for the bank of an 8-digit code; empty when none or unknown.
std::string_view germanBankBic(std::string_view bankCode);

enum class AccountVerdict {
    Fits,        // the account number passes its bank's check
    Fails,       // it fails its bank's check
    NotChecked,  // the bank's method is not known, or there is no directory
    BankUnknown, // the code is not in the directory
};

// The verdict for an account number (up to 10 digits) at the bank of an 8-digit code.
AccountVerdict checkGermanAccount(std::string_view bankCode, std::string_view account);

} // namespace zaldora::checks
