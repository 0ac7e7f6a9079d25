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
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include <unistd.h>

namespace {

int run(int argc, char** argv)
{
    // The converter needs no GLib main loop, and GLib ends the process when memory runs out
    // instead of letting the run end with its own message.
    qputenv("QT_NO_GLIB", "1");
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

// The messages of a run broken off inside a library function that lets no exception pass
// (Qt's parser allocates in such a function): made before they are needed, as memory may be
// gone by then.
const std::string& brokenOffText(bool memory)
{
    static const std::string outOfMemory =
        zaldora::unexpectedFailureMessage(std::make_exception_ptr(std::bad_alloc()))
            .toStdString()
        + '\n';
    static const std::string unexpected =
        zaldora::unexpectedFailureMessage(std::make_exception_ptr(0)).toStdString() + '\n';
    return memory ? outOfMemory : unexpected;
}

// Ends such a run as any other run broken off ends, with the message and the exit code,
// instead of an abort. Nothing half-written is left: the templates file is replaced only
// once complete, and a hidden file of an unfinished write is removed by the next one.
[[noreturn]] void endBrokenOff() noexcept
{
    bool memory = false;
    try {
        if (const std::exception_ptr failure = std::current_exception())
            std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        memory = true;
    } catch (...) {
    }
    const std::string& text = brokenOffText(memory);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    std::_Exit(zaldora::cli::BrokenOff);
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened: -o /dev/fd/N must name what the caller handed over.
    zaldora::noteInheritedDescriptors();
    brokenOffText(true);
    std::set_terminate(endBrokenOff);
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
