// Loading a large source file: the core load's throughput and peak memory for ISO 8859-1 and
// UTF-8, and the widget path from the button press to the first rows on screen.
//
//   loading_bench --benchmark_filter=Core     core load: MB/s, peak memory over file size
//                                             (CsvQuotes: reading CSV quotes)
//   loading_bench --benchmark_filter=Window   button press to first rows painted (offscreen);
//                                             a whole load while the user types and scrolls,
//                                             with the UI thread's longest block; the window's
//                                             memory over a reload
//   loading_bench --benchmark_filter=Preview  opening the preview window on the loaded file:
//                                             the UI thread's longest block
//
// The input is generated in a temporary folder (see BenchmarkFile.h).
#include "BenchWindow.h"
#include "BenchmarkFile.h"
#include "csv_input/SourceLoader.h"
#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"
#include "main_window/LivePlan.h"
#include "main_window/PreviewModel.h"
#include "main_window/PreviewWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <memory>
#include <string>

namespace {

using zaldora::bench::control;
using zaldora::bench::lineCount;
using zaldora::bench::NoDialogs;
using zaldora::bench::quietServices;
using zaldora::bench::waitForLoad;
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

// CPU time of the whole process, all its threads, in milliseconds: on a busy machine a
// steadier measure than the wall clock.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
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
    double cpuMs = 0;
    for (auto _ : state) {
        const long before = statusKilobytes("VmRSS:");
        resetPeak();
        const double cpuBefore = processCpuMs();
        auto result = zaldora::loadSourceFile(path, {encoding, ";", quotes});
        cpuMs += processCpuMs() - cpuBefore;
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
    state.counters["process_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    state.counters["peak_over_file"] = peakOverFile;
    state.counters["kept_over_file"] = afterOverFile;
}

// The load as the window runs it, without the window: in pieces, on a worker thread, the
// pieces gathered as they come. Beside CoreLoadLatin1 it tells the cost of the pieces from
// the cost of the window.
void CorePiecedLoadLatin1(benchmark::State& state)
{
    double cpuMs = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuMs();
        zaldora::PiecedLines gathered;
        std::mutex lock;
        const zaldora::PiecedLoadResult end =
            zaldora::loadSourceFileInPieces(inputs().latin1, {zaldora::SourceEncoding::Latin1, ";"},
                                            [&](zaldora::SourceLines&& piece, std::int64_t) {
                                                const std::lock_guard held(lock);
                                                gathered.append(std::move(piece));
                                            });
        cpuMs += processCpuMs() - cpuBefore;
        if (!std::holds_alternative<zaldora::PiecedLoadEnd>(end)) {
            state.SkipWithError("load failed");
            break;
        }
        lines = gathered.size();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["process_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
}
BENCHMARK(CorePiecedLoadLatin1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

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
// rows painted; the rest of the load is waited for outside the time.
void windowLoad(benchmark::State& state, bool latin1)
{
    NoDialogs dialogs;
    dialogs.file = latin1 ? inputs().latin1 : inputs().utf8;
    zaldora::MainWindow window(quietServices(dialogs));
    control<QComboBox>(window, "pop_Encoding").setCurrentIndex(latin1 ? 0 : 2);
    QWidget& viewport = *control<QTableView>(window, "Listbox1").viewport();
    window.show();
    QApplication::processEvents();
    double wholeMs = 0;
    double wholeCpuMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = processCpuMs();
        window.chooseFileClicked();
        while (window.loadRunning() && window.gridModel()->shownLines() == &window.loadedLines())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        viewport.repaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        waitForLoad(window);
        wholeMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        wholeCpuMs += processCpuMs() - cpuBefore;
        if (window.gridModel()->rowCount() != lineCount) {
            state.SkipWithError("grid not filled");
            break;
        }
    }
    state.counters["rows"] = window.gridModel()->rowCount();
    // The whole load, to the last line.
    state.counters["whole_ms"] = wholeMs / static_cast<double>(state.iterations());
    state.counters["whole_process_cpu_ms"] = wholeCpuMs / static_cast<double>(state.iterations());
}

// Notes the longest time the UI thread stays away from its event loop: a timer due every
// 5 ms keeps the largest gap between its calls.
class EventLoopProbe {
public:
    EventLoopProbe()
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(5);
        QObject::connect(&m_ticks, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_since.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_ticks.start();
    }
    // The longest gap so far, in milliseconds; a block that is still going on counts too.
    qint64 longest() const { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_ticks;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// A whole load in the background while the user types a column number and scrolls the grid
// by a page every 40 ms: the time to the last line, and the longest block of the UI thread.
void windowLoadWhileTyping(benchmark::State& state, bool latin1)
{
    NoDialogs dialogs;
    dialogs.file = latin1 ? inputs().latin1 : inputs().utf8;
    zaldora::MainWindow window(quietServices(dialogs));
    control<QComboBox>(window, "pop_Encoding").setCurrentIndex(latin1 ? 0 : 2);
    window.resize(1200, 900);
    window.show();
    for (int i = 0; i < 6; ++i)
        window.mappingFields()[static_cast<std::size_t>(i)]->setText(QString::number(i + 1));
    QApplication::processEvents();
    EventLoopProbe probe;
    QTimer user;
    user.setInterval(40);
    int turn = 0;
    QLineEdit& betrag = control<QLineEdit>(window, "ed_betrag");
    QScrollBar* bar = control<QTableView>(window, "Listbox1").verticalScrollBar();
    QObject::connect(&user, &QTimer::timeout, [&] {
        betrag.setText(QString::number(5 + turn % 2));
        bar->setValue(bar->maximum() > 0 ? (turn * bar->pageStep()) % bar->maximum() : 0);
        ++turn;
    });
    double longest = 0;
    for (auto _ : state) {
        probe.start();
        user.start();
        QElapsedTimer timer;
        timer.start();
        window.chooseFileClicked();
        waitForLoad(window);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        user.stop();
        longest = std::max(longest, static_cast<double>(probe.longest()));
        if (window.gridModel()->rowCount() != lineCount) {
            state.SkipWithError("grid not filled");
            break;
        }
    }
    state.counters["longest_block_ms"] = longest;
    state.counters["user_turns"] = turn;
}

void WindowLoadWhileTypingLatin1(benchmark::State& state) { windowLoadWhileTyping(state, true); }
BENCHMARK(WindowLoadWhileTypingLatin1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// Opening the preview window (Ctrl+P) on `file` once loaded, as often as the state asks: the
// longest block of the UI thread from the call until the records are all found and drawn.
void timePreviewOpen(benchmark::State& state, const QString& file)
{
    NoDialogs dialogs;
    dialogs.file = file;
    zaldora::MainWindow window(quietServices(dialogs));
    window.resize(1200, 900);
    window.show();
    for (int i = 0; i < 6; ++i)
        window.mappingFields()[static_cast<std::size_t>(i)]->setText(QString::number(i + 1));
    window.chooseFileClicked();
    waitForLoad(window);
    window.livePlan()->update();
    // The grid drawn as the user sees it before asking for the preview.
    window.repaint();
    QApplication::processEvents();
    EventLoopProbe probe;
    double longest = 0;
    for (auto _ : state) {
        probe.start();
        QElapsedTimer timer;
        timer.start();
        window.openPreview();
        while (!window.preview()->model()->complete())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        window.preview()->repaint();
        QApplication::processEvents();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        longest = std::max(longest, static_cast<double>(probe.longest()));
        window.preview()->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["longest_block_ms"] = longest;
}

// The preview of the million-line file.
void PreviewOpen(benchmark::State& state) { timePreviewOpen(state, inputs().latin1); }
BENCHMARK(PreviewOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The preview of one payment whose Betreff holds `state.range(0)` MiB.
void PreviewOpenLongValue(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lang.csv"));
    {
        std::ofstream out(file.toStdString(), std::ios::binary);
        out << "Vorlage;Name;IBAN;BIC;Betreff;Betrag\nV1;Meier;DE89370400440532013000;"
               "COBADEFFXXX;"
            << std::string(static_cast<std::size_t>(state.range(0)) << 20U, 'x') << ";12.50\n";
    }
    timePreviewOpen(state, file);
}
BENCHMARK(PreviewOpenLongValue)
    ->Arg(10)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The window's memory over a reload of the same file: the peak and the memory kept, each
// over the file's size, counted from before the reload (the first load's lines included).
void WindowReloadMemory(benchmark::State& state)
{
    NoDialogs dialogs;
    dialogs.file = inputs().latin1;
    zaldora::MainWindow window(quietServices(dialogs));
    window.show();
    QApplication::processEvents();
    const auto bytes = static_cast<double>(inputs().latin1Bytes);
    const long start = statusKilobytes("VmRSS:");
    window.chooseFileClicked();
    waitForLoad(window);
    const long afterFirst = statusKilobytes("VmRSS:");
    double peakOverFile = 0;
    double keptOverFile = 0;
    for (auto _ : state) {
        resetPeak();
        window.reloadClicked();
        waitForLoad(window);
        peakOverFile = static_cast<double>(statusKilobytes("VmHWM:") - start) * 1024.0 / bytes;
        keptOverFile = static_cast<double>(statusKilobytes("VmRSS:") - start) * 1024.0 / bytes;
    }
    state.counters["first_over_file"] = static_cast<double>(afterFirst - start) * 1024.0 / bytes;
    state.counters["reload_peak_over_file"] = peakOverFile;
    state.counters["reload_kept_over_file"] = keptOverFile;
}
BENCHMARK(WindowReloadMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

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
