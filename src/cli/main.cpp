// zaldora-vorlagen: the window's conversion from a CSV file to a templates file, for scripts
// and batches, on the core alone.
#include "cli/CheckRun.h"
#include "cli/CommandLine.h"
#include "cli/Conversion.h"
#include "cli/ProfileRun.h"
#include "cli/ProgressLine.h"
#include "conversion/UnexpectedFailure.h"
#include "file_output/FileOutput.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zaldora-vorlagen"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZALDORA_VERSION));
    zaldora::cli::installGermanParserTexts();

    auto parsed = zaldora::cli::parseCommandLine(QCoreApplication::arguments());
    if (const auto* early = std::get_if<zaldora::cli::EarlyExit>(&parsed)) {
        std::FILE* stream = early->toStandardError ? stderr : stdout;
        std::fputs(early->text.toUtf8().constData(), stream);
        if (!early->text.endsWith(QLatin1Char('\n')))
            std::fputc('\n', stream);
        return early->exitCode;
    }
    if (std::holds_alternative<zaldora::cli::ProfileListing>(parsed))
        return zaldora::cli::listProfiles();
    zaldora::cli::ProgressLine progress;
    const auto& request = std::get<zaldora::cli::Request>(parsed);
    if (request.checkOnly)
        return zaldora::cli::checkRecords(request, progress);
    return zaldora::cli::convert(request, progress);
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened: -o /dev/fd/N must name what the caller handed over.
    zaldora::noteInheritedDescriptors();
    // Whatever breaks off the run, memory running out included, ends it with a message and
    // an exit code of its own instead of an abort.
    try {
        return run(argc, argv);
    } catch (...) {
        std::fprintf(
            stderr, "%s\n",
            zaldora::unexpectedFailureMessage(std::current_exception()).toUtf8().constData());
        return zaldora::cli::BrokenOff;
    }
}
