// The export of a million source lines (10 fields divided by ";", about 150 MB) with seven
// mapped columns: throughput in MB of input per second, and how much the peak memory grows
// beyond the stored lines while the records are written.
//
//   bench/export_bench --benchmark_counters_tabular=true
#include "conversion/ConversionSettings.h"
#include "template_export/TemplateExport.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using zaldora::ConversionSettings;
using zaldora::SourceLines;

constexpr std::size_t lineCount = 1'000'000;

// Lines like a bank's export: ten fields, about 150 bytes, amounts and dates in German form.
const SourceLines& sourceLines()
{
    static const SourceLines lines = [] {
        SourceLines built;
        built.reserve(lineCount * 160, lineCount);
        built.appendLine("Vorlage;Kunde;IBAN;BIC;Betreff;Betrag;Typ;End2End;Mandat;Datum");
        std::string line;
        for (std::size_t i = 1; i < lineCount; ++i) {
            const std::string n = std::to_string(100000 + i);
            line.clear();
            line += "Vorlage " + n + ";Müller " + n + ";DE8937040044053201" + n.substr(0, 4)
                    + ";COBADEFFXXX;Rechnung " + n + " vom 01.02.2023;" + std::to_string(i % 9000)
                    + "," + std::to_string(10 + i % 90) + ";sepatransfer;E2E-" + n + ";MREF-" + n
                    + ";01.02.2023";
            built.appendLine(line);
        }
        return built;
    }();
    return lines;
}

ConversionSettings sevenColumns()
{
    ConversionSettings form;
    for (std::size_t i = 0; i < 7; ++i)
        form.columns[i] = QString::fromStdString(std::to_string(i + 1));
    form.account = QStringLiteral("Girokonto");
    return form;
}

long procStatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    }
    return -1;
}

// Starts a new peak: the kernel sets the high-water mark back to the current resident size.
void resetPeakMemory()
{
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// Takes everything and keeps nothing: the export without the disk.
class DiscardingDevice : public QIODevice {
protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

void setCounters(benchmark::State& state, long hwmGrowthKiB)
{
    const auto& lines = sourceLines();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lines.textBytes()));
    state.counters["input_MB"] = static_cast<double>(lines.textBytes()) / 1e6;
    state.counters["lines_MiB"] =
        static_cast<double>(lines.textBytes() + lines.size() * sizeof(std::size_t)) / 1048576.0;
    state.counters["peak_growth_MiB"] = static_cast<double>(hwmGrowthKiB) / 1024.0;
}

void exportToFile(benchmark::State& state)
{
    const auto& lines = sourceLines();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vorlagen.txt"));
    // The first run counts most: later runs may reuse the memory an earlier one freed.
    static long growth = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const long before = procStatusKiB("VmHWM:");
        const auto prepared = zaldora::prepareExport(sevenColumns(), lines, ";", 10);
        const QString failure = zaldora::saveTemplatesFile(prepared.plan, lines, path);
        if (!failure.isEmpty())
            state.SkipWithError(failure.toStdString().c_str());
        growth = std::max(growth, procStatusKiB("VmHWM:") - before);
    }
    setCounters(state, growth);
    state.counters["output_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}

void exportToMemorylessDevice(benchmark::State& state)
{
    const auto& lines = sourceLines();
    // The first run counts most: later runs may reuse the memory an earlier one freed.
    static long growth = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const long before = procStatusKiB("VmHWM:");
        const auto prepared = zaldora::prepareExport(sevenColumns(), lines, ";", 10);
        DiscardingDevice sink;
        sink.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        benchmark::DoNotOptimize(zaldora::writeTemplateRecords(prepared.plan, lines, sink));
        growth = std::max(growth, procStatusKiB("VmHWM:") - before);
    }
    setCounters(state, growth);
}

// The same with a start marker in the second line, so the search visits every line.
void exportWithStartMarkerToFile(benchmark::State& state)
{
    const auto& lines = sourceLines();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vorlagen.txt"));
    ConversionSettings form = sevenColumns();
    form.startMarker = QStringLiteral("Vorlage 100001;");
    for (auto _ : state) {
        const auto prepared = zaldora::prepareExport(form, lines, ";", 10);
        const QString failure = zaldora::saveTemplatesFile(prepared.plan, lines, path);
        if (!failure.isEmpty())
            state.SkipWithError(failure.toStdString().c_str());
    }
    setCounters(state, 0);
}

} // namespace

BENCHMARK(exportToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(exportToMemorylessDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(exportWithStartMarkerToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

BENCHMARK_MAIN();
