// The grid as a live preview over the 153 MB file of a million lines (BenchmarkFile.h, UTF-8),
// loaded into the window as a user does:
//
//   live_preview_bench --benchmark_filter=StartRow   the search for Datenanfang alone
//   live_preview_bench --benchmark_filter=LivePlan   a changed Datenanfang to LivePlan::changed():
//                                                    the UI thread's share (the plan made again),
//                                                    and the whole way with the pause and events
//
// "First": the marker stands only in the first line, so the whole text is searched;
// "Nowhere": in no line; "Every": in every line, the last one found at once.
#include "BenchWindow.h"
#include "BenchmarkFile.h"
#include "conversion/ConversionSettings.h"
#include "main_window/Fenster1.h"
#include "main_window/LivePlan.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using zaldora::Fenster1;
using zaldora::LivePlan;
using zaldora::bench::lineCount;
using zaldora::bench::NoDialogs;
using zaldora::bench::quietServices;

// The window with the file loaded as UTF-8 and ten columns mapped, shown offscreen.
struct LoadedWindow {
    QTemporaryDir dir;
    NoDialogs dialogs;
    std::unique_ptr<Fenster1> window;

    LoadedWindow()
    {
        dialogs.file = dir.filePath(QStringLiteral("utf8.csv"));
        zaldora::bench::writeBenchmarkFile(dialogs.file, false);
        window = std::make_unique<Fenster1>(quietServices(dialogs));
        window->pop_Encoding->setCurrentIndex(2);
        window->resize(1200, 900);
        window->show();
        window->btn_datei_Action();
        const auto fields = window->mappingFields();
        for (int i = 0; i < 10; ++i)
            fields[static_cast<std::size_t>(i)]->setText(QString::number(i + 1));
        window->livePlan()->update();
        QApplication::processEvents();
    }
};

LoadedWindow& loaded()
{
    static LoadedWindow in;
    return in;
}

const char* const markers[] = {"E2E-0;", "Kontoauszug", "GmbH"};

void startRow(benchmark::State& state)
{
    const zaldora::SourceLines& lines = loaded().window->loadedLines();
    const std::string marker = markers[state.range(0)];
    std::size_t row = 0;
    for (auto _ : state) {
        row = zaldora::findStartRow(lines, marker);
        benchmark::DoNotOptimize(row);
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["start_row"] = static_cast<double>(row);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * lines.textBytes()));
}

BENCHMARK(startRow)->Arg(0)->Name("StartRow/First")->Unit(benchmark::kMillisecond);
BENCHMARK(startRow)->Arg(1)->Name("StartRow/Nowhere")->Unit(benchmark::kMillisecond);
BENCHMARK(startRow)->Arg(2)->Name("StartRow/Every")->Unit(benchmark::kMillisecond);

// The UI thread's share of a keystroke in Datenanfang: the plan made again, with the search.
void LivePlanUpdate(benchmark::State& state)
{
    Fenster1& window = *loaded().window;
    LivePlan& live = *window.livePlan();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.ed_startpos->setText(QString::fromUtf8(markers[turn++ % 2]));
        state.ResumeTiming();
        live.update();
    }
    state.counters["lines"] = static_cast<double>(live.lines().size());
}
BENCHMARK(LivePlanUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole way from a changed Datenanfang to LivePlan::changed(), through the event loop and
// the pause that lets a burst of keystrokes cost one search.
void LivePlanKeystrokeToChanged(benchmark::State& state)
{
    Fenster1& window = *loaded().window;
    LivePlan& live = *window.livePlan();
    int turn = 0;
    for (auto _ : state) {
        QEventLoop wait;
        const auto done = QObject::connect(&live, &LivePlan::changed, &wait, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        window.ed_startpos->setText(QString::fromUtf8(markers[turn++ % 2]));
        QTimer::singleShot(2000, &wait, &QEventLoop::quit);
        wait.exec();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(done);
    }
    state.counters["pause_ms"] = LivePlan::pauseMs;
    if (live.lines().size() != static_cast<std::size_t>(lineCount))
        state.SkipWithError("not loaded");
}
BENCHMARK(LivePlanKeystrokeToChanged)->Unit(benchmark::kMillisecond)->UseManualTime();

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
