// The converter's profiles: listing them, taking the one a run asks for, and keeping a run's
// settings as one.
#pragma once

#include <QString>

#include <optional>

namespace zaldora {
struct ConversionSettings;
} // namespace zaldora

namespace zaldora::cli {

class ProgressLine;

// --profile: each profile with its heading line on standard output, one a line, the broken
// ones' messages on standard error. The exit code.
int listProfiles();

// --profil: takes the profile `wanted` into `settings`, or with autoProfile the one whose
// heading the source at `sourcePath` shows (named on standard error). The exit code, its
// message shown, when there is no such profile.
std::optional<int> takeProfile(const QString& wanted, const QString& sourcePath,
                               ProgressLine& progress, ConversionSettings& settings);

// --profil-speichern: keeps `settings` with the heading of the source at `sourcePath` as the
// profile `name`. The exit code, its message shown, when it could not be saved.
std::optional<int> saveRunAsProfile(const QString& name, const QString& sourcePath,
                                    ProgressLine& progress, const ConversionSettings& settings);

} // namespace zaldora::cli
