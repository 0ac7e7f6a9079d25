// Loading a large source file: the core load's throughput and peak memory for ISO 8859-1 and
// UTF-8, and the widget path from the button press to the first rows on screen.
//
//   loading_bench --benchmark_filter=Core     core load: MB/s, peak memory over file size
//                                             (CsvQuotes: reading CSV quotes)
//   loading_bench --benchmark_filter=Window   button press to first rows painted (offscreen)
//
// The input is generated in a temporary folder (see BenchmarkFile.h).
#include "BenchWindow.h"
#include "BenchmarkFile.h"
#include "csv_input/SourceLoader.h"
#include "main_window/Fenster1.h"
#include "main_window/GridModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

using zaldora::bench::lineCount;
using zaldora::bench::NoDialogs;
using zaldora::bench::quietServices;
using zaldora::bench::writeBenchmarkFile;

struct Inputs {
    QTemporaryDir dir;
    QString latin1;
    QString utf8;
    std::uint64_t latin1Bytes = 0;
    std::uint64_t utf8Bytes = 0;

    Inputs()
    {
        latin1 = dir.filePath(QStringLiteral("latin1.csv"));
        utf8 = dir.filePath(QStringLiteral("utf8.csv"));
        latin1Bytes = writeBenchmarkFile(latin1, true);
        utf8Bytes = writeBenchmarkFile(utf8, false);
    }
};

Inputs& inputs()
{
    static Inputs in;
    return in;
}

long statusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

// Resets the process's peak resident size to its current one (Linux 4.0 and later).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void coreLoad(benchmark::State& state, bool latin1,
              zaldora::QuoteRule quotes = zaldora::QuoteRule::DeleteAll)
{
    const QString path = latin1 ? inputs().latin1 : inputs().utf8;
    const std::uint64_t bytes = latin1 ? inputs().latin1Bytes : inputs().utf8Bytes;
    const auto encoding = latin1 ? zaldora::SourceEncoding::Latin1 : zaldora::SourceEncoding::Utf8;
    double peakOverFile = 0;
    double afterOverFile = 0;
    std::size_t lines = 0;
    std::int64_t columns = 0;
    for (auto _ : state) {
        const long before = statusKilobytes("VmRSS:");
        resetPeak();
        auto result = zaldora::loadSourceFile(path, encoding, ";", {}, quotes);
        const long peak = statusKilobytes("VmHWM:");
        const long after = statusKilobytes("VmRSS:");
        auto* loaded = std::get_if<zaldora::LoadedSource>(&result);
        if (loaded == nullptr) {
            state.SkipWithError("load failed");
            break;
        }
        lines = loaded->lines.size();
        columns = loaded->columnCount;
        peakOverFile = static_cast<double>(peak - before) * 1024.0 / static_cast<double>(bytes);
        afterOverFile = static_cast<double>(after - before) * 1024.0 / static_cast<double>(bytes);
        benchmark::DoNotOptimize(loaded->lines.textBytes());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["columns"] = static_cast<double>(columns);
    state.counters["peak_over_file"] = peakOverFile;
    state.counters["kept_over_file"] = afterOverFile;
}

void CoreLoadLatin1(benchmark::State& state) { coreLoad(state, true); }
void CoreLoadUtf8(benchmark::State& state) { coreLoad(state, false); }
BENCHMARK(CoreLoadLatin1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(CoreLoadUtf8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
void CoreLoadLatin1CsvQuotes(benchmark::State& state)
{
    coreLoad(state, true, zaldora::QuoteRule::Csv);
}
void CoreLoadUtf8CsvQuotes(benchmark::State& state)
{
    coreLoad(state, false, zaldora::QuoteRule::Csv);
}
BENCHMARK(CoreLoadLatin1CsvQuotes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(CoreLoadUtf8CsvQuotes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// From the press of "CSV-Datei auswählen" (the dialog answering at once) to the grid's first
// rows painted.
void windowLoad(benchmark::State& state, bool latin1)
{
    NoDialogs dialogs;
    dialogs.file = latin1 ? inputs().latin1 : inputs().utf8;
    zaldora::Fenster1 window(quietServices(dialogs));
    window.pop_Encoding->setCurrentIndex(latin1 ? 0 : 2);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window.btn_datei_Action();
        window.Listbox1->viewport()->repaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (window.gridModel()->rowCount() != lineCount) {
            state.SkipWithError("grid not filled");
            break;
        }
    }
    state.counters["rows"] = window.gridModel()->rowCount();
}

void WindowLoadLatin1(benchmark::State& state) { windowLoad(state, true); }
void WindowLoadUtf8(benchmark::State& state) { windowLoad(state, false); }
BENCHMARK(WindowLoadLatin1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(WindowLoadUtf8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
