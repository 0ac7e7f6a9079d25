/*
 * Finds the problems of each source line of a template file, both in its values and against the
 * lines before it, and counts lines by role and worst finding. A line is read into values, its
 * control characters are blanked before the value checks, and then a short line and a repeated
 * payment, end-to-end ID or mandate are added. Repeats come from RepeatIndex, an open-addressing
 * table of 64-bit key hashes that remembers the first line of each key and the repeat found for
 * each row. Rows enter that index in ascending order: lines skipped before the one looked at are
 * noted first, and a row looked at again reuses its stored finding.
 */
#include "record_checks/RecordFindings.h"

#include "text/TextRules.h"

#include <algorithm>

namespace zaldora::checks {

namespace {

// FNV-1a, 64 bits: enough to tell keys apart, and cheaper than the checks themselves.
class KeyHash {
public:
    // The kind byte starts each hash, so the three kinds of key differ even when their texts are
    // equal. Each byte is mixed in FNV-1a fashion: xor, then multiply by the prime.
    explicit KeyHash(std::uint64_t kind) { byte(static_cast<unsigned char>(kind)); }

    // A part of the key; parts are divided so that "ab"+"c" is not "a"+"bc".
    KeyHash& part(std::string_view text)
    {
        if (text.size() > longPart)
            return sampled(text);
        for (const char c : text)
            byte(static_cast<unsigned char>(c));
        // 0xFF ends every part, and it never occurs in valid UTF-8, so part boundaries stay apart.
        byte(0xFF);
        return *this;
    }
    // An IBAN in the form it is compared in: without blanks, in capitals.
    KeyHash& iban(std::string_view text)
    {
        if (text.size() > longPart)
            return sampled(text);
        for (const char c : text) {
            if (c != ' ')
                byte(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        }
        byte(0xFF);
        return *this;
    }
    std::uint64_t value() const noexcept { return m_hash; }

private:
    // A value of megabytes enters its key by its length with its first and last 64 KiB, so
    // that it costs no pass over all of it.
    static constexpr std::size_t longPart = std::size_t{1} << 20U;
    static constexpr std::size_t sampledEdge = std::size_t{1} << 16U;

    KeyHash& sampled(std::string_view text)
    {
        // The length enters lowest byte first, and 0xFE keeps it apart from the text. For example,
        // 0x100001 gives 0x01, 0x00, 0x10. The length is never 0 here, because only texts longer
        // than longPart are sampled.
        for (std::size_t size = text.size(); size != 0; size >>= 8U)
            byte(static_cast<unsigned char>(size & 0xFFU));
        byte(0xFE);
        // The text is longer than twice sampledEdge, so both substrings are full and do not
        // overlap.
        for (const std::string_view edge :
             {text.substr(0, sampledEdge), text.substr(text.size() - sampledEdge)}) {
            for (const char c : edge)
                byte(static_cast<unsigned char>(c));
        }
        byte(0xFF);
        return *this;
    }

    void byte(unsigned char b) noexcept { m_hash = (m_hash ^ b) * 0x100000001b3ULL; }
    std::uint64_t m_hash = 0xcbf29ce484222325ULL;
};

std::string_view valueOf(const RecordValues& values, Field field) { return values[indexOf(field)]; }

} // namespace

std::size_t RepeatIndex::firstWith(std::uint64_t key, std::size_t line)
{
    if ((m_used + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old(std::max<std::size_t>(1024, m_slots.size() * 2));
        old.swap(m_slots);
        m_used = 0;
        for (const Slot& slot : old) {
            if (slot.line != 0)
                firstWith(slot.key, slot.line);
        }
    }
    const std::size_t mask = m_slots.size() - 1;
    // Folds high bits into the start slot, then probes linearly. The load stays below one half, so
    // a free slot is always reached.
    for (std::size_t at = static_cast<std::size_t>(key ^ (key >> 29)) & mask;;
         at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.line == 0) {
            slot = {key, line};
            ++m_used;
            return line;
        }
        // An equal hash counts as the same key, and the first line that had it is returned.
        if (slot.key == key)
            return slot.line;
    }
}

// Inserts all three keys, even after one is found repeated. When several repeat, the payment key
// wins, then the end-to-end ID, then the mandate. Repeats are appended by row, and noted() can
// binary-search them only because rows arrive ascending.
std::optional<Finding> RepeatIndex::note(std::size_t row, const RecordValues& values)
{
    m_nextRow = row + 1;
    const std::size_t line = row + 1;
    std::optional<Finding> repeat;
    const auto check = [&](Field field, Problem problem, std::uint64_t key) {
        const std::size_t first = firstWith(key, line);
        // A different line means an earlier template had this key.
        if (first != line && !repeat)
            repeat = Finding{field, problem, first};
    };
    // Every key is noted, so that a later template finds the first of each.
    if (!text::isBlank(valueOf(values, Field::Iban)))
        check(Field::Iban, Problem::RepeatedPayment,
              KeyHash(1)
                  .iban(valueOf(values, Field::Iban))
                  .part(valueOf(values, Field::Amount))
                  .part(valueOf(values, Field::Purpose))
                  .value());
    if (!text::isBlank(valueOf(values, Field::EndToEndId)))
        check(Field::EndToEndId, Problem::RepeatedEndToEndId,
              KeyHash(2).part(valueOf(values, Field::EndToEndId)).value());
    if (!text::isBlank(valueOf(values, Field::MandateReference)))
        check(Field::MandateReference, Problem::RepeatedMandate,
              KeyHash(3)
                  .part(valueOf(values, Field::MandateReference))
                  .part(valueOf(values, Field::CreditorId))
                  .value());
    if (repeat)
        m_repeats.emplace_back(row, *repeat);
    return repeat;
}

// Returns the repeat stored when the row was noted, or none for a row without one.
std::optional<Finding> RepeatIndex::noted(std::size_t row) const
{
    const auto found = std::lower_bound(m_repeats.begin(), m_repeats.end(), row,
                                        [](const std::pair<std::size_t, Finding>& repeat,
                                           std::size_t r) { return repeat.first < r; });
    if (found == m_repeats.end() || found->first != row)
        return std::nullopt;
    return found->second;
}

void RepeatIndex::clear()
{
    m_slots.clear();
    m_used = 0;
    m_repeats.clear();
}

void RecordTally::add(LineRole role, std::span<const Finding> findingsOfARecord) noexcept
{
    // Only records enter the summary. Ignored, BIC-less and empty lines count as skipped, and
    // lines up to and including the heading count nowhere.
    switch (role) {
    case LineRole::Record:
        records.add(findingsOfARecord);
        break;
    case LineRole::Ignored:
    case LineRole::NoBic:
    case LineRole::Empty:
        ++skippedLines;
        break;
    case LineRole::BeforeHeading:
    case LineRole::Heading:
        break;
    }
}

QString templateCount(std::size_t count)
{
    return count == 1 ? QStringLiteral("1 Vorlage") : QStringLiteral("%1 Vorlagen").arg(count);
}

QString summarySentence(const RecordTally& tally)
{
    // Example: 3 records, 1 with errors, 1 with hints and 1 skipped line give "3 Vorlagen, davon 1
    // mit Fehlern, 1 mit Hinweisen; 1 Zeile übersprungen".
    return QStringLiteral("%1, davon %2 mit Fehlern, %3 mit Hinweisen; %4 übersprungen")
        .arg(templateCount(tally.records.records))
        .arg(tally.records.withErrors)
        .arg(tally.records.withHints)
        .arg(tally.skippedLines == 1 ? QStringLiteral("1 Zeile")
                                     : QStringLiteral("%1 Zeilen").arg(tally.skippedLines));
}

RecordFindings::RecordFindings(ExportPlan plan)
    : RecordFindings(std::move(plan), std::make_shared<RepeatIndex>())
{
}

// Taking the index as a shared pointer lets several instances find repeats in one index.
RecordFindings::RecordFindings(ExportPlan plan, std::shared_ptr<RepeatIndex> repeats)
    : m_plan(std::move(plan)), m_mapped(mappedFields(m_plan)), m_repeats(std::move(repeats))
{
    // As many as the heading has, so that a line's split tells also whether it has fewer.
    m_scratch.resize(std::max(fieldsNeeded(m_plan), m_plan.headingFields));
    // Picks the field with the rightmost column, counting its extra columns, because a line with
    // too few fields is reported on it. With ties, the earlier field in fieldTable is kept.
    std::int64_t highest = 0;
    for (const FieldInfo& info : fieldTable) {
        const std::size_t i = indexOf(info.field);
        std::int64_t last = m_plan.columns[i];
        for (const std::int64_t more : m_plan.moreColumns[i])
            last = std::max(last, more);
        if (last > highest) {
            highest = last;
            m_lastColumnField = info.field;
        }
    }
}

// A new heading starts a new section: earlier templates no longer count as repeats, and the tally
// restarts.
void RecordFindings::restartAfter(std::size_t row, std::size_t headingFields)
{
    m_plan.startRow = row;
    m_plan.headingFields = headingFields;
    m_scratch.resize(std::max(fieldsNeeded(m_plan), headingFields));
    m_repeats->clear();
    m_repeats->pass(row);
    m_tally = {};
}

// The role, and for a record the values as read (the amount converted where the plan asks).
LineRole RecordFindings::written(std::size_t row, std::string_view line)
{
    const LineRole role = roleOfLine(m_plan, row, line, m_scratch, m_read);
    if (role == LineRole::Record)
        toWrittenValues(m_plan, m_read, m_amount);
    return role;
}

template <class Lines>
LineRole RecordFindings::lookAfterTheLinesBefore(const Lines& lines, std::size_t row)
{
    // Only the values matter for the lines between: they are not checked.
    for (std::size_t before = m_repeats->nextRow(); before < row && before < lines.size();
         ++before) {
        if (written(before, lines[before]) == LineRole::Record)
            m_repeats->note(before, m_read);
        else
            m_repeats->pass(before);
    }
    return look(row, lines[row]);
}

LineRole RecordFindings::look(const SourceLines& lines, std::size_t row)
{
    return lookAfterTheLinesBefore(lines, row);
}

LineRole RecordFindings::look(const PiecedLines& lines, std::size_t row)
{
    return lookAfterTheLinesBefore(lines, row);
}

// What only the line and the lines before it tell: fewer fields than the heading, and a
// template repeated. Both come after the findings of the values, in field order.
void RecordFindings::lineChecks(std::size_t row)
{
    const std::size_t before = m_findings.size();
    // The record's split counted its fields as far as the heading's: no second pass.
    if (m_plan.headingFields > 1 && m_lastColumnField
        && m_read.fieldsFound < m_plan.headingFields)
        m_findings.push_back({*m_lastColumnField, Problem::FewerFieldsThanHeading});
    std::optional<Finding> repeat;
    // A row already passed reuses its stored repeat, so looking again gives the same finding
    // without noting it twice. A row beyond nextRow gets no repeat finding.
    if (row == m_repeats->nextRow())
        repeat = m_repeats->note(row, m_read);
    else if (row < m_repeats->nextRow())
        repeat = m_repeats->noted(row);
    if (repeat)
        m_findings.push_back(*repeat);
    // The sort is stable, so within a field the value findings stay before the line findings.
    if (m_findings.size() > before)
        std::stable_sort(
            m_findings.begin(), m_findings.end(),
            [](const Finding& a, const Finding& b) { return indexOf(a.field) < indexOf(b.field); });
}

void checkAsWritten(const RecordValues& read, MappedFields mapped, RecordValues& written,
                    std::array<std::string, fieldCount>& storage, std::vector<Finding>& findings)
{
    MappedFields withControls;
    // Each written value views either the read value or its blanked copy in `storage`, so
    // `storage` must outlive any use of `written`.
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::string_view value = read[i];
        written[i] = value;
        // In a value of megabytes a control character is sought in the examined part only.
        const std::string_view examined = examinedPart(value);
        const char* const end = examined.data() + examined.size();
        // No control candidate in the examined part means the value is written unchanged.
        if (examined.empty() || text::firstControlCandidate(examined.data(), end) == end)
            continue;
        // Whether the field is reported is decided on the whole value, while the cheaper candidate
        // test above only looks at the examined part.
        withControls[i] = text::holdsControlCharacter(value);
        std::string& blanked = storage[i];
        blanked.assign(value);
        blanked.resize(text::blankControlCharacters(blanked.data(), blanked.size()));
        written[i] = blanked;
    }
    // checkRecord clears `findings`, so the control findings are appended only after it.
    checkRecord(written, mapped, findings);
    if (withControls.none())
        return;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (withControls[i])
            findings.push_back({fieldTable[i].field, Problem::ControlCharacters});
    }
    // Stable, so each control finding follows the other findings of its field.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return indexOf(a.field) < indexOf(b.field);
    });
}

LineRole RecordFindings::look(std::size_t row, std::string_view line)
{
    m_findings.clear();
    const LineRole role = written(row, line);
    if (role != LineRole::Record) {
        // A non-record line at nextRow is passed so that noting can go on past it, and its
        // findings stay empty.
        if (row == m_repeats->nextRow())
            m_repeats->pass(row);
        return role;
    }
    checkAsWritten(m_read, m_mapped, m_values, m_blanked, m_findings);
    lineChecks(row);
    return role;
}

void RecordFindings::walk(const SourceLines& lines,
                          const std::function<void(std::size_t row)>& onFindings)
{
    // Rows continue from where the last walk ended, so calls can feed a file in pieces. Every line
    // is tallied, but only lines with findings reach the callback.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t row = m_nextRow + i;
        const LineRole role = look(row, lines[i]);
        m_tally.add(role, m_findings);
        if (!m_findings.empty() && onFindings)
            onFindings(row);
    }
    m_nextRow += lines.size();
}

} // namespace zaldora::checks
