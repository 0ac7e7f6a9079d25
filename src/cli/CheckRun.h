// The converter's check run (--pruefen): the records a conversion would write, looked at by
// the same checks as the preview window, with nothing written.
#pragma once

#include "cli/CommandLine.h"

namespace zaldora::cli {

class ProgressLine;

// Lists each finding on standard output, one line each: the source line number, the field,
// the value as it would be written and the reason, separated by tabs; then the summary.
// Messages go to standard error. Returns the exit code: RecordsWithErrors when a record has
// an error, else Written.
int checkRecords(const Request& request, ProgressLine& progress);

} // namespace zaldora::cli
