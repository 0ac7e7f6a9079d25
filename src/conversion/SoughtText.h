// A text sought in the stored lines (Datenanfang, Ignorieren). With CSV quotes a typed
// separator may stand for the border between two fields or be part of one quoted field
// ("H1;H2"), so the text is sought in both forms; otherwise it has one.
#pragma once

#include "text/TextRules.h"

#include <string>
#include <string_view>
#include <utility>

namespace zaldora {

class SoughtText {
public:
    SoughtText() = default;
    SoughtText(std::string text) : m_divided(std::move(text)) {}
    SoughtText(std::string_view text) : m_divided(text) {}
    SoughtText(const char* text) : m_divided(text) {}
    // `divided`: the text with the stored field border for each typed separator; `whole`:
    // the text as typed, inside one field (kept only where it differs).
    SoughtText(std::string divided, std::string whole)
        : m_divided(std::move(divided)), m_whole(std::move(whole))
    {
        if (m_whole == m_divided)
            m_whole.clear();
    }

    bool empty() const noexcept { return m_divided.empty(); }
    void clear() noexcept
    {
        m_divided.clear();
        m_whole.clear();
    }

    // The text as the stored lines hold it across fields.
    const std::string& divided() const noexcept { return m_divided; }
    // The text as typed, when it differs from divided(); empty otherwise.
    const std::string& whole() const noexcept { return m_whole; }

    bool foundIn(std::string_view line) const
    {
        return text::containsText(line, m_divided)
            || (!m_whole.empty() && text::containsText(line, m_whole));
    }

    friend bool operator==(const SoughtText&, const SoughtText&) = default;

private:
    std::string m_divided;
    std::string m_whole;
};

} // namespace zaldora
