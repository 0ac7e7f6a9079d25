// Fuzzing the export: stored lines, separator, column texts, start marker, ignore text and
// account name all come from the input. The records written into a buffer are compared with
// records built field by field through text::field, and every line written must have exactly
// 13 tab-separated fields, the account name first, with no more lines than were stored.
#include "conversion/ConversionSettings.h"
#include "template_export/TemplateExport.h"
#include "text/TextRules.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include "Require.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Bytes as text from the form or the account list: valid UTF-8, as a QString gives it.
std::string asText(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .toUtf8()
        .toStdString();
}

// A line as the loader stores it: valid UTF-8 without line ends or double quotes.
std::string asStoredLine(std::string_view bytes)
{
    std::string line = asText(std::string(bytes));
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n' || c == '"'; });
    return line;
}

// A value as the templates file holds it: a tab and each control character that a reader may
// take for a line end or a terminal acts on (C0 but the tab, DEL, C1, U+2028, U+2029) is one
// blank.
std::string asWritten(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        const auto next = [&](std::size_t k) {
            return i + k < value.size() ? static_cast<unsigned char>(value[i + k]) : 0U;
        };
        if (c < 0x20U || c == 0x7FU) {
            out += ' ';
        } else if (c == 0xC2U && next(1) >= 0x80U && next(1) <= 0x9FU) {
            out += ' ';
            i += 1;
        } else if (c == 0xE2U && next(1) == 0x80U && (next(2) == 0xA8U || next(2) == 0xA9U)) {
            out += ' ';
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string expectedRecords(const zaldora::ExportPlan& plan, const zaldora::SourceLines& lines)
{
    std::string out;
    for (std::size_t r = plan.startRow + 1; r < lines.size(); ++r) {
        const std::string_view line = lines[r];
        if (!plan.ignoreText.empty() && plan.ignoreText.foundIn(line))
            continue;
        if (zaldora::text::field(line, plan.separator,
                                 plan.columns[zaldora::indexOf(zaldora::Field::Bic)])
            == "00000000")
            continue;
        // A line with nothing in the mapped columns gives no template.
        std::string record = asWritten(plan.accountName);
        bool filled = false;
        for (const std::int64_t column : plan.columns) {
            const std::string_view value = zaldora::text::field(line, plan.separator, column);
            filled = filled || !zaldora::text::isBlank(value);
            record += '\t';
            record += asWritten(value);
        }
        if (!filled)
            continue;
        out += record;
        out += '\n';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool hugeLine = input.ConsumeIntegralInRange<int>(0, 15) == 0;
    const std::string separator = asText(input.ConsumeRandomLengthString(4));
    zaldora::ConversionSettings form;
    form.account = QString::fromStdString(asText(input.ConsumeRandomLengthString(16)));
    form.startMarker = QString::fromStdString(asText(input.ConsumeRandomLengthString(8)));
    form.ignoreText = QString::fromStdString(asText(input.ConsumeRandomLengthString(8)));
    const auto extraColumns = input.ConsumeIntegralInRange<std::int64_t>(0, 3);
    for (QString& columnText : form.columns) {
        // Mostly small numbers, sometimes whatever was typed.
        columnText = QString::fromStdString(
            input.ConsumeBool()
                ? zaldora::text::integerToText(input.ConsumeIntegralInRange<int>(-2, 12))
                : asText(input.ConsumeRandomLengthString(6)));
    }

    // The rest is the file, a line per LF.
    const std::string rest = input.ConsumeRemainingBytesAsString();
    zaldora::SourceLines lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = rest.find('\n', start);
        lines.appendLine(asStoredLine(std::string_view(rest).substr(start, end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (hugeLine && lines.size() > 1 && !lines[1].empty()) {
        // One record larger than the writer's buffer, so it goes out in pieces.
        std::string big(lines[1]);
        while (big.size() < (std::size_t{9} << 17))
            big += big;
        zaldora::SourceLines grown;
        for (std::size_t i = 0; i < lines.size(); ++i)
            grown.appendLine(i == 1 ? std::string_view(big) : lines[i]);
        lines = std::move(grown);
    }

    // The column count as a load leaves it: at least every field count of a line that
    // holds the separator; an earlier, wider load may have left it larger.
    std::int64_t columnCount = separator.empty() ? 1 : 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto count =
            static_cast<std::int64_t>(zaldora::text::fieldCount(lines[i], separator));
        if (count > 1)
            columnCount = std::max(columnCount, count);
    }
    columnCount += extraColumns;

    const zaldora::PreparedExport prepared =
        zaldora::prepareExport(form, lines, separator, columnCount);
    if (!prepared.error.isEmpty()) {
        // The first field in check order whose number is out of range is named.
        std::size_t failed = 0;
        while (failed < zaldora::fieldCount) {
            const std::int64_t column =
                zaldora::text::textToInteger(form.columns[failed].toStdString());
            if (column > columnCount || column < 0)
                break;
            ++failed;
        }
        require(failed < zaldora::fieldCount);
        const std::string_view name = zaldora::fieldTable[failed].messageName;
        require(prepared.error.startsWith(
            QStringLiteral("Eintrag in ")
            + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
            + QLatin1Char(' ')));
        return 0;
    }
    const zaldora::ExportPlan& plan = prepared.plan;
    require(plan.accountName.find_first_of("\t\r\n") == std::string::npos);

    // The start row is the last line holding the marker.
    std::size_t startRow = 0;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        if (zaldora::text::findText(lines[j], form.startMarker.toStdString()) != 0)
            startRow = j;
    }
    require(plan.startRow == startRow);

    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    require(zaldora::writeTemplateRecords(plan, lines, buffer));
    const std::string_view out(written.constData(), static_cast<std::size_t>(written.size()));
    // Fixed values and joined columns are left to the unit tests; here each field is one column.
    const bool plain = std::none_of(plan.fixedValues.begin(), plan.fixedValues.end(),
                                    [](const auto& fixed) { return fixed.has_value(); })
                       && std::all_of(plan.moreColumns.begin(), plan.moreColumns.end(),
                                      [](const auto& more) { return more.empty(); });
    require(!plain || out == expectedRecords(plan, lines));

    // The shape of the file, whatever the fields hold.
    std::size_t outputLines = 0;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        require(end != std::string_view::npos);
        const std::string_view record = out.substr(at, end - at);
        require(zaldora::text::fieldCount(record, "\t") == 13);
        require(zaldora::text::field(record, "\t", 1) == asWritten(plan.accountName));
        require(record.find('\r') == std::string_view::npos);
        ++outputLines;
        at = end + 1;
    }
    require(outputLines <= lines.size());
    return 0;
}
