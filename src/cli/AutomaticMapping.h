// --automatisch: the mapping and the amount conversion proposed from the source's first
// lines, each choice named on standard error; what the request gives explicitly stays.
#pragma once

#include "cli/CommandLine.h"

#include <QString>

namespace zaldora {
struct ConversionSettings;
} // namespace zaldora

namespace zaldora::cli {

class ProgressLine;

// Fills the mapping fields that the request and its settings file leave empty, and switches
// amount conversion on for German amounts unless the request decides it. A field the
// proposal cannot decide is named and left empty. Reads at most the first lines of the
// source; a source that cannot be read twice is not looked at (its first lines would be gone).
void proposeMappingAutomatically(const Request& request, ProgressLine& progress,
                                 ConversionSettings& settings, const QString& sourcePath);

} // namespace zaldora::cli
