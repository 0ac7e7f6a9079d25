// One conversion from the command line: the form completed from the settings file, the
// source file loaded, the columns checked, the templates file written.
#pragma once

#include "cli/CommandLine.h"

#include <QString>

#include <optional>

namespace zaldora {
struct ConversionSettings;
enum class Status;
} // namespace zaldora

namespace zaldora::cli {

class ProgressLine;

// Runs the request; messages go to standard error. Returns the exit code.
int convert(const Request& request, ProgressLine& progress);

// What every run does first: completes `settings` from the request (options, else the
// settings file, else the window's initial values) and names the source by its full path in
// `sourcePath`. The exit code, its message shown, when the settings file cannot be used or
// the source is not there.
std::optional<int> startRun(const Request& request, ProgressLine& progress,
                            ConversionSettings& settings, QString& sourcePath);

// The exit code for the way a conversion step ended.
int exitCodeOf(Status status);

// Shows `message` on standard error, on a line of its own.
void report(ProgressLine& progress, const QString& message);

} // namespace zaldora::cli
