// The grid as a live preview over the 153 MB file of a million lines (BenchmarkFile.h, UTF-8),
// loaded into the window as a user does:
//
//   live_preview_bench --benchmark_filter=StartRow   the search for Datenanfang alone
//   live_preview_bench --benchmark_filter=LivePlan   a changed Datenanfang to LivePlan::changed():
//                                                    the UI thread's share (the plan made again),
//                                                    and the whole way with the pause and events
//   live_preview_bench --benchmark_filter=Grid       the roles, tints and tooltips of a screenful
//                                                    of rows; a page scrolled and painted
//   live_preview_bench --benchmark_filter=UiThread   the longest time the UI thread is away from
//                                                    its event loop while Datenanfang is typed
//
// "First": the marker stands only in the first line, so the whole text is searched;
// "Nowhere": in no line; "Every": in every line, the last one found at once.
#include "BenchWindow.h"
#include "BenchmarkFile.h"
#include "conversion/ConversionSettings.h"
#include "main_window/MainWindow.h"
#include "main_window/GridModel.h"
#include "main_window/LivePlan.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using zaldora::MainWindow;
using zaldora::LivePlan;
using zaldora::bench::lineCount;
using zaldora::bench::NoDialogs;
using zaldora::bench::quietServices;

// The window with the file loaded as UTF-8 and ten columns mapped, shown offscreen.
struct LoadedWindow {
    QTemporaryDir dir;
    NoDialogs dialogs;
    std::unique_ptr<MainWindow> window;

    LoadedWindow()
    {
        dialogs.file = dir.filePath(QStringLiteral("utf8.csv"));
        zaldora::bench::writeBenchmarkFile(dialogs.file, false);
        window = std::make_unique<MainWindow>(quietServices(dialogs));
        zaldora::bench::control<QComboBox>(*window, "pop_Encoding").setCurrentIndex(2);
        window->resize(1200, 900);
        window->show();
        window->chooseFileClicked();
        zaldora::bench::waitForLoad(*window);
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
    const zaldora::PiecedLines& lines = loaded().window->loadedLines();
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
    MainWindow& window = *loaded().window;
    LivePlan& live = *window.livePlan();
    QLineEdit& startpos = zaldora::bench::control<QLineEdit>(window, "ed_startpos");
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startpos.setText(QString::fromUtf8(markers[turn++ % 2]));
        state.ResumeTiming();
        live.update();
    }
    state.counters["lines"] = static_cast<double>(live.session().linesOnShow().size());
}
BENCHMARK(LivePlanUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole way from a changed Datenanfang to LivePlan::changed(), through the event loop and
// the pause that lets a burst of keystrokes cost one search.
void LivePlanKeystrokeToChanged(benchmark::State& state)
{
    MainWindow& window = *loaded().window;
    LivePlan& live = *window.livePlan();
    QLineEdit& startpos = zaldora::bench::control<QLineEdit>(window, "ed_startpos");
    int turn = 0;
    for (auto _ : state) {
        // Another text than the one in the field, so that the field does change.
        QString marker = QString::fromUtf8(markers[turn++ % 2]);
        if (marker == startpos.text())
            marker = QString::fromUtf8(markers[turn++ % 2]);
        QEventLoop wait;
        bool changed = false;
        const auto done = QObject::connect(&live, &LivePlan::changed, &wait, [&] {
            changed = true;
            wait.quit();
        });
        QTimer::singleShot(2000, &wait, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        startpos.setText(marker);
        wait.exec();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(done);
        if (!changed) {
            state.SkipWithError("no change within 2 s");
            break;
        }
    }
    state.counters["pause_ms"] = LivePlan::pauseMs;
    if (live.session().linesOnShow().size() != static_cast<std::size_t>(lineCount))
        state.SkipWithError("not loaded");
}
BENCHMARK(LivePlanKeystrokeToChanged)->Unit(benchmark::kMillisecond)->UseManualTime();

// The grid's share of a change: the roles, tints and tooltips of a screenful of rows (40 rows of
// ten columns) asked of the model after the plan changed, as the view asks when it repaints.
void GridScreenful(benchmark::State& state)
{
    MainWindow& window = *loaded().window;
    LivePlan& live = *window.livePlan();
    const QAbstractItemModel& model = *window.gridModel();
    constexpr int rows = 40;
    const int columns = model.columnCount();
    int top = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A plan made again forgets what the rows became.
        live.update();
        top = (top + 99'991) % (lineCount - rows);
        state.ResumeTiming();
        for (int r = top; r < top + rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model.index(r, c);
                for (const int role : {Qt::DisplayRole, Qt::BackgroundRole, Qt::ForegroundRole,
                                       Qt::FontRole, Qt::ToolTipRole})
                    benchmark::DoNotOptimize(model.data(index, role));
            }
        }
    }
    state.counters["cells"] = rows * columns;
}
BENCHMARK(GridScreenful)->Unit(benchmark::kMillisecond);

// Scrolling: a page down and the grid's rows painted, with the checks of the rows that come
// into view.
void GridScrollPage(benchmark::State& state)
{
    MainWindow& window = *loaded().window;
    auto& grid = zaldora::bench::control<QTableView>(window, "Listbox1");
    QScrollBar& bar = *grid.verticalScrollBar();
    for (auto _ : state) {
        bar.setValue((bar.value() + bar.pageStep()) % bar.maximum());
        grid.viewport()->repaint();
    }
    state.counters["rows_per_page"] = bar.pageStep();
}
BENCHMARK(GridScrollPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest time the UI thread stays away from the event loop while a user types a
// Datenanfang of five letters that no line holds, one every 120 ms, until the grid shows the new
// heading: a timer due every 5 ms notes the largest gap between its calls.
void UiThreadLongestBlockWhileTyping(benchmark::State& state)
{
    QLineEdit& startpos = zaldora::bench::control<QLineEdit>(*loaded().window, "ed_startpos");
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer since;
        qint64 gap = 0;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] { gap = std::max(gap, since.restart()); });
        startpos.clear();
        QApplication::processEvents();
        since.start();
        ticks.start();
        QElapsedTimer all;
        all.start();
        const QString typed = QStringLiteral("Konto");
        for (int i = 1; i <= typed.size(); ++i) {
            startpos.setText(typed.left(i));
            QEventLoop pause;
            QTimer::singleShot(120, &pause, &QEventLoop::quit);
            pause.exec();
        }
        state.SetIterationTime(static_cast<double>(all.nsecsElapsed()) / 1e9);
        ticks.stop();
        longest = std::max(longest, static_cast<double>(gap));
    }
    state.counters["longest_block_ms"] = longest;
}
BENCHMARK(UiThreadLongestBlockWhileTyping)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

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
