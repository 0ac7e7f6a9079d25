// The bank-code directory of libktoblzcheck: the library checks account numbers by their
// bank's method and names the banks; the BICs come from the Bundesbank file it ships beside
// its own data (blz_DATE.txt), which the library does not read.
#include "record_checks/GermanBanks.h"

#include <ktoblzcheck.h>

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <unordered_map>

namespace zaldora::checks {

namespace {

// The Bundesbank file is about 3 MB; anything far larger is not that file.
constexpr qint64 bicFileLimit = qint64{32} << 20;

// Both files are in ISO 8859-15, which for bank names and places is ISO 8859-1.
std::string latin1ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::uint32_t codeValue(std::string_view code)
{
    std::uint32_t value = 0;
    for (const char c : code)
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    return value;
}

bool isBankCode(std::string_view code)
{
    return code.size() == 8
           && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class Directory {
public:
    Directory()
    {
        // The library throws when it finds no data; then no bank is known.
        try {
            m_check = std::make_unique<AccountNumberCheck>();
        } catch (...) {
            return;
        }
        if (m_check->bankCount() == 0) {
            m_check.reset();
            return;
        }
        const std::time_t start = m_check->dataValidStartDate();
        if (start > 0) {
            std::tm day{};
            gmtime_r(&start, &day);
            char text[16];
            std::strftime(text, sizeof text, "%d.%m.%Y", &day);
            m_date = text;
        }
        readBics(m_check->getFilenameClosestDateToday());
    }

    bool available() const { return m_check != nullptr; }
    const std::string& date() const { return m_date; }

    AccountVerdict check(std::string_view bankCode, std::string_view account) const
    {
        if (!m_check || !isBankCode(bankCode))
            return m_check ? AccountVerdict::BankUnknown : AccountVerdict::NotChecked;
        switch (m_check->check(std::string(bankCode), std::string(account))) {
        case AccountNumberCheck::OK:
            return AccountVerdict::Fits;
        case AccountNumberCheck::ERROR:
            return AccountVerdict::Fails;
        case AccountNumberCheck::BANK_NOT_KNOWN:
            return AccountVerdict::BankUnknown;
        case AccountNumberCheck::UNKNOWN:
            break;
        }
        return AccountVerdict::NotChecked;
    }

    std::optional<GermanBank> bank(std::string_view bankCode) const
    {
        // findBank throws for a code it does not know, so it is asked only for known ones.
        if (check(bankCode, "0") == AccountVerdict::BankUnknown || !m_check)
            return std::nullopt;
        GermanBank bank;
        try {
            const AccountNumberCheck::Record& record = m_check->findBank(std::string(bankCode));
            bank.name = latin1ToUtf8(trimmed(record.bankName));
            bank.place = latin1ToUtf8(trimmed(record.location));
        } catch (...) {
            return std::nullopt;
        }
        bank.bic = bic(bankCode);
        return bank;
    }

    std::string_view bic(std::string_view bankCode) const
    {
        if (!isBankCode(bankCode))
            return {};
        const auto found = m_bics.find(codeValue(bankCode));
        return found == m_bics.end() ? std::string_view() : std::string_view(found->second);
    }

private:
    // The Bundesbank's fixed columns: the code in 1–8, the record's kind in 9 (1: the bank
    // itself, 2: a branch), its BIC in 140–150, empty for most branches.
    void readBics(const std::string& bankdataFile)
    {
        std::string name = bankdataFile;
        const auto slash = name.rfind('/');
        const auto at = name.find("bankdata_", slash == std::string::npos ? 0 : slash);
        if (at == std::string::npos)
            return;
        name.replace(at, 9, "blz_");
        QFile file(QString::fromStdString(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > bicFileLimit)
            return;
        const QByteArray content = file.read(bicFileLimit);
        std::string_view rest(content.constData(), static_cast<std::size_t>(content.size()));
        constexpr std::size_t bicStart = 139;
        constexpr std::size_t bicLength = 11;
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (line.size() < bicStart + bicLength || !isBankCode(line.substr(0, 8)))
                continue;
            const std::string bic = trimmed(line.substr(bicStart, bicLength));
            if (!bic.empty())
                m_bics.try_emplace(codeValue(line.substr(0, 8)), bic);
        }
    }

    std::unique_ptr<AccountNumberCheck> m_check;
    std::string m_date;
    std::unordered_map<std::uint32_t, std::string> m_bics;
};

const Directory& directory()
{
    static const Directory loaded;
    return loaded;
}

} // namespace

bool bankDirectoryBuiltIn() noexcept { return true; }

bool bankDirectoryAvailable() { return directory().available(); }

const std::string& bankDirectoryDate() { return directory().date(); }

std::string bankDirectoryDescription()
{
    std::string text = "Deutsche Bankleitzahlen: libktoblzcheck ";
    text += AccountNumberCheck::libraryVersion();
    if (!directory().available())
        return text + ", ohne Bankleitzahlenverzeichnis";
    return text + ", Bankleitzahlenverzeichnis vom " + directory().date();
}

std::optional<GermanBank> germanBank(std::string_view bankCode)
{
    return directory().bank(bankCode);
}

std::string_view germanBankBic(std::string_view bankCode) { return directory().bic(bankCode); }

AccountVerdict checkGermanAccount(std::string_view bankCode, std::string_view account)
{
    return directory().check(bankCode, account);
}

} // namespace zaldora::checks
