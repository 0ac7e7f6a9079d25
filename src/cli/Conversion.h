// One conversion from the command line: the form completed from the settings file, the
// source file loaded, the columns checked, the templates file written.
#pragma once

#include "cli/CommandLine.h"

namespace zaldora::cli {

class ProgressLine;

// Runs the request; messages go to standard error. Returns the exit code.
int convert(const Request& request, ProgressLine& progress);

} // namespace zaldora::cli
