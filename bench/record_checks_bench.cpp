// The checks of template records as the converter runs them for every record of a file and
// the grid for the rows shown: time per record, and what a million records cost.
//
//   bench/record_checks_bench --benchmark_counters_tabular=true
#include "record_checks/GermanBanks.h"
#include "record_checks/RecordChecks.h"
#include "record_checks/RecordFindings.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zaldora::fieldCount;
using zaldora::checks::Finding;
using zaldora::checks::MappedFields;

using Texts = std::array<std::string, fieldCount>;

constexpr std::size_t recordCount = 4096;

// The published example IBANs, so that the IBAN check runs to its end.
constexpr std::string_view ibans[] = {"DE89370400440532013000", "DE89 3704 0044 0532 0130 00",
                                      "AT611904300234573201", "NL91ABNA0417164300",
                                      "FR1420041010050500013M02606"};

Texts transfer(std::size_t i)
{
    const std::string n = std::to_string(100000 + i);
    return {"Vorlage " + n,
            "Müller Bau GmbH " + n,
            std::string(ibans[i % std::size(ibans)]),
            "COBADEFFXXX",
            "Rechnung " + n + " vom 01.02.2023",
            std::to_string(i % 9000) + "." + std::to_string(10 + i % 90),
            "sepatransfer",
            "E2E-" + n,
            "",
            "",
            "",
            ""};
}

Texts debit(std::size_t i)
{
    Texts texts = transfer(i);
    texts[6] = "sepadebitcor1";
    texts[8] = "MREF-" + std::to_string(i);
    texts[9] = "01.02.2023";
    texts[10] = "RCUR";
    texts[11] = "DE98ZZZ09999999999";
    return texts;
}

// What a bank's export brings: German amounts, masked IBANs, accents, a missing mandate date.
Texts flawed(std::size_t i)
{
    Texts texts = debit(i);
    texts[1] = "Café Noël " + std::to_string(i);
    texts[2] = "DE89 3704 XXXX XXXX XX30 00";
    texts[5] = "-1.234,56";
    texts[9] = "";
    return texts;
}

struct Records {
    std::vector<Texts> texts;
    std::vector<std::array<std::string_view, fieldCount>> views;

    void finish()
    {
        for (const auto& record : texts) {
            std::array<std::string_view, fieldCount> view;
            for (std::size_t f = 0; f < fieldCount; ++f)
                view[f] = record[f];
            views.push_back(view);
        }
    }
};

// Seven in ten transfers, two debits and one flawed record, the mix of a payment list.
const Records& typicalRecords()
{
    static const Records records = [] {
        Records built;
        for (std::size_t i = 0; i < recordCount; ++i)
            built.texts.push_back(i % 10 < 7 ? transfer(i) : i % 10 < 9 ? debit(i) : flawed(i));
        built.finish();
        return built;
    }();
    return records;
}

const Records& flawedRecords()
{
    static const Records records = [] {
        Records built;
        for (std::size_t i = 0; i < recordCount; ++i)
            built.texts.push_back(flawed(i));
        built.finish();
        return built;
    }();
    return records;
}

void checkAll(benchmark::State& state, const Records& records)
{
    // The directory is read once, on first use; that is not what is measured.
    zaldora::checks::bankDirectoryAvailable();
    MappedFields mapped;
    mapped.set();
    std::vector<Finding> findings;
    zaldora::checks::CheckSummary summary;
    for (auto _ : state) {
        for (const auto& record : records.views) {
            zaldora::checks::checkRecord(record, mapped, findings);
            summary.add(findings);
        }
        benchmark::DoNotOptimize(summary);
    }
    const auto checked = static_cast<double>(state.iterations() * records.views.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(checked));
    const auto perTime = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["per_record"] = benchmark::Counter(checked, perTime);
    state.counters["per_million"] = benchmark::Counter(checked / 1e6, perTime);
}

void checkTypicalRecords(benchmark::State& state) { checkAll(state, typicalRecords()); }
void checkFlawedRecords(benchmark::State& state) { checkAll(state, flawedRecords()); }

// Whole lines as the converter and the preview look at them: split, checked, compared with
// the heading's field count and with every template before (the repeats), German IBANs
// looked up in the bank directory. A fresh walk per iteration, so the repeat index grows
// from empty as it does for a file.
void walkTypicalLines(benchmark::State& state)
{
    const Records& records = typicalRecords();
    zaldora::SourceLines lines;
    lines.appendLine("Vorlage;Name;IBAN;BIC;Betreff;Betrag;Typ;E2E;Mandat;Datum;Folge;Glaeubiger");
    for (const auto& record : records.texts) {
        std::string line;
        for (std::size_t f = 0; f < fieldCount; ++f)
            line.append(f == 0 ? "" : ";").append(record[f]);
        lines.appendLine(line);
    }
    zaldora::ExportPlan plan;
    for (std::size_t f = 0; f < fieldCount; ++f)
        plan.columns[f] = static_cast<std::int64_t>(f + 1);
    plan.separator = ";";
    plan.headingFields = fieldCount;
    zaldora::checks::bankDirectoryAvailable();
    for (auto _ : state) {
        zaldora::checks::RecordFindings findings(plan);
        findings.walk(lines, {});
        benchmark::DoNotOptimize(findings.tally());
    }
    const auto checked = static_cast<double>(state.iterations() * records.texts.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(checked));
    const auto perTime = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["per_record"] = benchmark::Counter(checked, perTime);
    state.SetLabel(zaldora::checks::bankDirectoryAvailable() ? "with bank directory"
                                                             : "without bank directory");
}

} // namespace

BENCHMARK(checkTypicalRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(checkFlawedRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(walkTypicalLines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
