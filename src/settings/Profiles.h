// Profiles: everything a conversion needs but the source file, kept under a name with the
// heading line of the file it was made from. Here stands the one table that maps the
// conversion's settings to and from a profile's lines, the heading's fingerprint and how
// two headings match, the choice of a profile for a file, and the name a file suggests.
#pragma once

#include "conversion/ConversionSettings.h"
#include "csv_input/PiecedLines.h"
#include "csv_input/SourceLines.h"
#include "settings/ProfileFiles.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <string_view>
#include <variant>
#include <vector>

namespace zaldora {

struct Profile {
    QString name;
    QString path;
    // Keys the file lacks keep the window's initial values. The order account is kept by its
    // name; the check of encoding and separator stays the user's own and is not kept.
    ConversionSettings settings;
    QStringList heading; // the heading line's fields as read; empty: none known
    QDateTime lastUsed;  // invalid: never
    // The lines as read, so that a write keeps those the program does not know.
    settings::KeyValueLines lines;
};

struct BrokenProfile {
    QString name;
    QString path;
    QString message; // German, naming the profile and its file, saying what is wrong
};

struct ProfileShelf {
    std::vector<Profile> profiles;
    std::vector<BrokenProfile> broken;
};

// ---- Reading and writing -----------------------------------------------------------------

// The profile in `content`, or the German reason why it cannot be used (a line that is no
// "Schlüssel: Wert", an unknown encoding, a switch that is neither "ja" nor "nein" …).
std::variant<Profile, QString> parseProfile(QByteArrayView content);

// The profile in `file`, read with the settings file's bound, or why it is broken.
std::variant<Profile, BrokenProfile> readProfile(const settings::ProfileFile& file);

// Every profile in `folder`, the broken ones apart, each in the order of its name.
ProfileShelf readProfiles(const QString& folder);

// The lines of `profile` for its file: its values in the lines that hold them, every other
// line where it stood; a new profile's lines in the table's order under a note.
QByteArray formatProfile(const Profile& profile);

// Keeps `settings` with `heading` as the profile `name` in `folder`, used now. A profile of
// that name (letter case not counting) is replaced, keeping its file name and the lines the
// program does not know. The empty text, or the German message.
QString saveProfile(const QString& folder, const QString& name, const ConversionSettings& settings,
                    const QStringList& heading);

// Notes in its file that `profile` was used now; the empty text, or the German message.
QString markProfileUsed(Profile& profile);

// Takes the profile's values into `settings`: all of them but the check of encoding and
// separator.
void applyProfile(const Profile& profile, ConversionSettings& settings);

// Whether a load with `a` stores the same lines as one with `b`: the same encoding,
// separator and quote rule.
bool readsAlike(const ConversionSettings& a, const ConversionSettings& b);

// ---- Headings ----------------------------------------------------------------------------

// The fields of the heading line of `lines`, loaded with `settings` and split at
// `loadedSeparator`: the line Datenanfang finds, or the first.
template <class Lines>
QStringList headingFields(const Lines& lines, const ConversionSettings& settings,
                          std::string_view loadedSeparator);

// The same for the first bytes of a file, read as `settings` say.
QStringList sampleHeading(std::string_view sample, const ConversionSettings& settings);

// Whether two headings have the same fields: blanks, letter case and empty fields at the
// end do not count. A heading with no text in it matches none.
bool sameHeading(const QStringList& a, const QStringList& b);

// The heading written as the profile keeps it: the fields joined by the separator.
QString headingText(const QStringList& heading, const ConversionSettings& settings);

// Among `profiles`, the ones whose heading stands in a line of the file starting with
// `sample`, read as each says; of several, the one used last. nullptr when none does.
const Profile* matchingProfile(std::string_view sample, const std::vector<Profile>& profiles);

// ---- A name for a new profile ------------------------------------------------------------

// The bank's name where the file shows one: a "Bank:" line, or a well-known bank's name, in
// the lines above the heading (row `headingRow`), else in the file's name. Made safe as a
// profile name; the empty text when none shows.
template <class Lines>
QString suggestedProfileName(const Lines& lines, std::size_t headingRow,
                             const QString& fileName);

} // namespace zaldora
