// The preview window's model over a million source lines: how long the UI thread is held by
// one turn of the record search (a reset and its first slice), what all the slices cost
// together, and a screenful of cells.
//
//   bench/preview_bench --benchmark_counters_tabular=true
#include "main_window/PreviewModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>
#include <string>

namespace {

constexpr std::size_t lineCount = 1'000'000;

// A bank export of transfers: every fifth with a German amount (an error), every seventh
// negative (a hint), every hundredth a closing-balance line that is ignored.
const zaldora::PiecedLines& millionLines()
{
    static const zaldora::PiecedLines lines = [] {
        zaldora::SourceLines made;
        made.appendLine("Vorlage;Name;IBAN;BIC;Betreff;Betrag");
        for (std::size_t i = 1; i < lineCount; ++i) {
            const std::string n = std::to_string(100000 + i);
            const std::string amount = i % 5 == 0   ? "1.234,56"
                                       : i % 7 == 0 ? "-12.50"
                                                    : std::to_string(i % 9000) + ".10";
            made.appendLine(i % 100 == 0 ? "Saldo;;;;;99.00"
                                         : "Vorlage " + n + ";Müller Bau GmbH " + n
                                               + ";DE89370400440532013000;COBADEFFXXX;Rechnung " + n
                                               + ";" + amount);
        }
        zaldora::PiecedLines pieced;
        pieced.append(std::move(made));
        return pieced;
    }();
    return lines;
}

zaldora::ExportPlan paymentsPlan()
{
    zaldora::ExportPlan plan;
    for (std::size_t i = 0; i < 6; ++i)
        plan.columns[i] = static_cast<std::int64_t>(i + 1);
    plan.separator = ";";
    plan.ignoreText = "Saldo";
    plan.accountName = "Girokonto";
    return plan;
}

// What the UI thread does when the plan changes: the model reset and the first slice.
void BM_OneTurnOfTheSearch(benchmark::State& state)
{
    const zaldora::PiecedLines& lines = millionLines();
    const zaldora::ExportPlan plan = paymentsPlan();
    zaldora::PreviewModel model;
    for (auto _ : state) {
        model.show(&lines, plan);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows_after_turn"] = model.rowCount();
}
BENCHMARK(BM_OneTurnOfTheSearch)->Unit(benchmark::kMillisecond);

// Every line looked at, in all slices together (the summary's final counts).
void BM_AllSlices(benchmark::State& state)
{
    const zaldora::PiecedLines& lines = millionLines();
    const zaldora::ExportPlan plan = paymentsPlan();
    zaldora::PreviewModel model;
    for (auto _ : state) {
        model.show(&lines, plan);
        model.completeNow();
        benchmark::DoNotOptimize(model.tally());
    }
    state.counters["records"] = static_cast<double>(model.tally().records.records);
}
BENCHMARK(BM_AllSlices)->Unit(benchmark::kMillisecond);

// The cells of a screenful of 40 rows, deep in the file, as a view asks for them.
void BM_AScreenful(benchmark::State& state)
{
    const zaldora::PiecedLines& lines = millionLines();
    zaldora::PreviewModel model;
    model.show(&lines, paymentsPlan());
    model.completeNow();
    for (auto _ : state) {
        for (int row = 500000; row < 500040; ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                const QModelIndex index = model.index(row, column);
                benchmark::DoNotOptimize(model.data(index, Qt::DisplayRole));
                benchmark::DoNotOptimize(model.data(index, Qt::BackgroundRole));
            }
        }
    }
}
BENCHMARK(BM_AScreenful)->Unit(benchmark::kMicrosecond);

// One record whose Betreff holds `state.range(0)` MiB, and an account name of
// `state.range(1)` MiB: what one turn of the event loop costs with them. A view must stay
// under 100 ms per turn.
const zaldora::PiecedLines& longValueLines(std::size_t mebibytes)
{
    static std::map<std::size_t, zaldora::PiecedLines> made;
    auto [at, added] = made.try_emplace(mebibytes);
    if (added) {
        zaldora::SourceLines lines;
        lines.appendLine("Vorlage;Name;IBAN;BIC;Betreff;Betrag");
        lines.appendLine("V1;Meier;DE89370400440532013000;COBADEFFXXX;"
                         + std::string(mebibytes << 20U, 'x') + ";12.50");
        at->second.append(std::move(lines));
    }
    return at->second;
}

zaldora::ExportPlan longAccountPlan(std::size_t mebibytes)
{
    zaldora::ExportPlan plan = paymentsPlan();
    plan.accountName = std::string(mebibytes << 20U, 'G');
    return plan;
}

// The record search over the long line (all slices).
void BM_LongValueSearch(benchmark::State& state)
{
    const zaldora::PiecedLines& lines = longValueLines(static_cast<std::size_t>(state.range(0)));
    const zaldora::ExportPlan plan = longAccountPlan(static_cast<std::size_t>(state.range(1)));
    zaldora::PreviewModel model;
    for (auto _ : state) {
        model.show(&lines, plan);
        model.completeNow();
    }
}
// A long field, and a long account name beside it: the account comes from Zaldora's list.
BENCHMARK(BM_LongValueSearch)
    ->ArgNames({"field", "account"})
    ->Args({10, 10})
    ->Args({200, 10})
    ->Args({200, 200})
    ->Unit(benchmark::kMillisecond);

// The cells of the long record's row as a view paints them (text, tint), the record looked at
// afresh; and, in a turn of its own, the tooltip of the long cell when the mouse rests on it.
void BM_LongValueRow(benchmark::State& state)
{
    const zaldora::PiecedLines& lines = longValueLines(static_cast<std::size_t>(state.range(0)));
    const zaldora::ExportPlan plan = longAccountPlan(static_cast<std::size_t>(state.range(1)));
    const bool hover = state.range(2) != 0;
    zaldora::PreviewModel model;
    for (auto _ : state) {
        state.PauseTiming();
        model.show(&lines, plan);
        model.completeNow();
        if (hover)
            benchmark::DoNotOptimize(model.data(model.index(0, 1), Qt::DisplayRole));
        state.ResumeTiming();
        if (hover) {
            benchmark::DoNotOptimize(model.data(model.index(0, 5), Qt::ToolTipRole));
            benchmark::DoNotOptimize(model.data(model.index(0, 0), Qt::ToolTipRole));
            continue;
        }
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(0, column);
            benchmark::DoNotOptimize(model.data(index, Qt::DisplayRole));
            benchmark::DoNotOptimize(model.data(index, Qt::BackgroundRole));
        }
    }
}
BENCHMARK(BM_LongValueRow)
    ->ArgNames({"field", "account", "hover"})
    ->Args({10, 10, 0})
    ->Args({200, 10, 0})
    ->Args({200, 200, 0})
    ->Args({200, 10, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
