// Soak: load and export a file of 1,000,000 lines many times in one process and show that
// the memory does not grow from run to run. Run by hand, not in CI:
//
//   soak_bench [runs]        (50 runs when no number is given)
//
// Each run loads the file while the previous load is still held, as the window keeps its
// lines until a new load is complete, then replaces it and writes the templates file. After
// every run it prints the resident memory (VmRSS) and its peak so far (VmHWM). It ends with
// exit code 1 when the memory after the last run exceeds that after the second by more
// than 16 MB.
#include "conversion/ConversionSettings.h"
#include "csv_input/SourceLoader.h"
#include "template_export/TemplateExport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <variant>

namespace {

constexpr int lineCount = 1'000'000;

// Megabytes of a line "VmRSS:" or "VmHWM:" in /proc/self/status; 0 where there is none.
double statusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return static_cast<double>(std::strtol(line.c_str() + prefix.size(), nullptr, 10))
                   / 1024.0;
    }
    return 0;
}

// Lines of about 150 bytes in ISO 8859-1: names with umlauts, an IBAN, an amount, and every
// seventh line a quoted subject, ending in CR LF.
bool writeSource(const QString& path)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    std::string block;
    out << "Name;IBAN;BIC;Betreff;Betrag;Typ;E2E;Mandat;Datum;Folge\r\n";
    for (int i = 0; i < lineCount; ++i) {
        block += "M\xFCller Bau GmbH & Co. KG " + std::to_string(i % 5000) + ";DE8937040044053201"
                 + std::to_string(3000 + i % 1000) + ";COBADEFFXXX;";
        block += i % 7 == 0 ? "\"Rechnung " + std::to_string(i) + ", Gr\xF6\xDF" + "e L\""
                            : "Rechnung " + std::to_string(i) + " Stra\xDF" + "e";
        block += ";" + std::to_string(i % 5000) + "," + std::to_string(10 + i % 90)
                 + ";sepadebitcor1;E2E-" + std::to_string(i) + ";MREF-" + std::to_string(i)
                 + ";31.01.2024;RCUR\r\n";
        if (block.size() > (1U << 20U)) {
            out << block;
            block.clear();
        }
    }
    out << block;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("zahlungen.csv"));
    const QString target = dir.filePath(QStringLiteral("Vorlagen.txt"));
    if (!dir.isValid() || !writeSource(source)) {
        std::fprintf(stderr, "cannot write the source file\n");
        return 2;
    }
    std::printf("source: %d lines, %lld bytes\n", lineCount + 1,
                static_cast<long long>(QFile(source).size()));

    zaldora::ConversionSettings form;
    const char* columns[] = {"1", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "0"};
    for (std::size_t i = 0; i < zaldora::fieldCount; ++i)
        form.columns[i] = QString::fromStdString(columns[i]);
    form.account = QStringLiteral("Girokonto");

    std::optional<zaldora::LoadedSource> kept;
    double rssAfterSecond = 0;
    double rssAfterLast = 0;
    std::printf("%4s %9s %9s %11s %10s\n", "run", "VmRSS MB", "VmHWM MB", "templates", "seconds");
    for (int run = 1; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        zaldora::LoadResult loaded =
            zaldora::loadSourceFile(source, {zaldora::SourceEncoding::Latin1, ";"});
        if (const auto* error = std::get_if<zaldora::LoadError>(&loaded)) {
            std::fprintf(stderr, "%s\n", error->message.toLocal8Bit().constData());
            return 2;
        }
        // The earlier lines go only now; a move assignment would leave their buffer in
        // `loaded` until the end of the run.
        kept.reset();
        kept.emplace(std::get<zaldora::LoadedSource>(std::move(loaded)));
        const zaldora::PreparedExport prepared =
            zaldora::prepareExport(form, kept->lines, kept->separator, kept->columnCount);
        const QString failure = prepared.error.isEmpty()
                                    ? zaldora::saveTemplatesFile(prepared.plan, kept->lines, target)
                                    : prepared.error;
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
            return 2;
        }
        const double rss = statusMegabytes("VmRSS");
        std::printf("%4d %9.1f %9.1f %11lld %10.2f\n", run, rss, statusMegabytes("VmHWM"),
                    static_cast<long long>(QFile(target).size()),
                    static_cast<double>(timer.elapsed()) / 1000.0);
        std::fflush(stdout);
        if (run == 2)
            rssAfterSecond = rss;
        rssAfterLast = rss;
    }
    if (runs < 2)
        return 0;
    const double growth = rssAfterLast - rssAfterSecond;
    std::printf("VmRSS after run 2: %.1f MB, after run %d: %.1f MB, growth %.1f MB\n",
                rssAfterSecond, runs, rssAfterLast, growth);
    return growth > 16.0 ? 1 : 0;
}
