// Fuzzing the export of lines that are not kept: the file read twice in pieces of a random
// size, handing its lines on chunk by chunk, and the file read once with the records written
// while it is read (into an output that is rewound, and into one held back), must give the
// stored export's lines, column count, check message and records byte for byte. Encoding,
// separator, form and the file come from the input; the file is sometimes repeated past the 4 KiB
// the loader gathers before it decodes, so that its pieces are cut while lines are handed on.
#include "conversion/ConversionSettings.h"
#include "template_export/SinglePassExport.h"
#include "csv_input/LineReader.h"
#include "csv_input/SourceLoader.h"
#include "template_export/TemplateExport.h"
#include "text/TextRules.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include "Require.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Bytes as text from the form: valid UTF-8, as a QString gives it.
std::string asText(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .toUtf8()
        .toStdString();
}

std::string written(const QBuffer& buffer) { return buffer.data().toStdString(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto encoding = zaldora::encodingForRow(input.ConsumeIntegralInRange<int>(-1, 6));
    const std::string separator =
        zaldora::separatorInEffect(asText(input.ConsumeRandomLengthString(3)));
    const auto pieceBytes = input.ConsumeIntegralInRange<std::size_t>(1, 9000);
    const bool repeated = input.ConsumeBool();
    zaldora::ConversionSettings form;
    form.account = QString::fromStdString(asText(input.ConsumeRandomLengthString(8)));
    form.startMarker = QString::fromStdString(asText(input.ConsumeRandomLengthString(6)));
    form.ignoreText = QString::fromStdString(asText(input.ConsumeRandomLengthString(6)));
    for (QString& columnText : form.columns)
        columnText = QString::fromStdString(
            zaldora::text::integerToText(input.ConsumeIntegralInRange<int>(-1, 6)));
    std::string file = input.ConsumeRemainingBytesAsString();
    if (repeated && !file.empty()) {
        const std::string once = file;
        while (file.size() <= 2 * zaldora::byteOrderSampleBytes)
            file += once;
    }

    // The stored export, as the window does it.
    const zaldora::LoadedSource stored = zaldora::loadSourceText(file, {encoding, separator});
    const zaldora::PreparedExport storedPlan =
        zaldora::prepareExport(form, stored.lines, separator, stored.columnCount);
    QBuffer storedOut;
    storedOut.open(QIODevice::WriteOnly);
    if (storedPlan.error.isEmpty())
        require(zaldora::writeTemplateRecords(storedPlan.plan, stored.lines, storedOut));

    // The one read, as the converter does it.
    for (const bool rewindable : {true, false}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        std::optional<zaldora::SinglePassExport> exporter;
        if (rewindable)
            exporter.emplace(form, separator, out, [&out] {
                out.buffer().clear();
                return out.seek(0);
            });
        else
            exporter.emplace(form, separator, out);
        require(exporter->open());
        std::size_t line = 0;
        zaldora::LineReader reader({encoding, separator}, [&](const zaldora::CleanLine& clean) {
            require(line < stored.lines.size() && clean.text == stored.lines[line]);
            ++line;
            return exporter->take(clean);
        });
        for (std::size_t at = 0; at < file.size(); at += pieceBytes)
            require(reader.feed(std::string_view(file).substr(at, pieceBytes)));
        require(reader.finish());
        require(line == stored.lines.size());
        require(reader.columnCount() == stored.columnCount);
        require(exporter->finish(reader.columnCount()) == storedPlan.error);
        require(!exporter->outputFailed());
        exporter.reset();
        if (storedPlan.error.isEmpty() || !rewindable)
            require(written(out) == written(storedOut));
    }

    // The two reads, as the converter did them.
    std::size_t next = 0;
    zaldora::StartRowSearch startRow(form.startMarker.toStdString());
    const zaldora::StreamedSource scanned = zaldora::streamSourceText(
        file, {encoding, separator},
        [&](const zaldora::SourceLines& lines) {
            for (std::size_t i = 0; i < lines.size(); ++i, ++next)
                require(next < stored.lines.size() && lines[i] == stored.lines[next]);
            startRow.look(lines);
            return true;
        },
        pieceBytes);
    require(next == stored.lines.size());
    require(scanned.lineCount == stored.lines.size());
    require(scanned.columnCount == stored.columnCount);
    const zaldora::PreparedExport streamedPlan =
        zaldora::prepareExport(form, startRow.startRow(), separator, scanned.columnCount);
    require(streamedPlan.error == storedPlan.error);
    if (!streamedPlan.error.isEmpty())
        return 0;
    require(streamedPlan.plan.startRow == storedPlan.plan.startRow);

    QBuffer streamedOut;
    streamedOut.open(QIODevice::WriteOnly);
    zaldora::RecordWriter writer(streamedPlan.plan, streamedOut);
    const zaldora::StreamedSource again = zaldora::streamSourceText(
        file, {encoding, separator},
        [&](const zaldora::SourceLines& lines) { return writer.write(lines); }, pieceBytes);
    require(writer.finish());
    require(again.lineCount == scanned.lineCount);
    require(written(streamedOut) == written(storedOut));
    return 0;
}
