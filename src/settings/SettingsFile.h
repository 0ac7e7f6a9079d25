// The settings file "csv-vorlagenimport.plist": its place, a bounded reader that finds the
// values of given keys in its lines, and the writer that replaces it as a whole. Which keys
// it holds is the conversion's business; this unit knows only lines of key and value.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zaldora::settings {

inline constexpr std::string_view fileName = "csv-vorlagenimport.plist";

// The written file is well under a kilobyte; anything larger than this is not one of ours.
inline constexpr std::int64_t largestFileBytes = 64 * 1024;

// Full path of the settings file in the user's preferences folder (~/Library/Preferences on
// macOS, the XDG configuration folder elsewhere); the empty text when there is none.
QString settingsFilePath();

// The value of each key, in the order of `keys`. Lines end with CR, LF or CR LF; a line
// matches a key when its first characters, as many as the key has, equal the key without
// regard to letter case; every line is tested against every key, a later line wins, and
// values are taken untrimmed.
std::vector<std::optional<QString>> parseValues(QByteArrayView content,
                                                std::span<const std::string_view> keys);

enum class ReadStatus {
    Read,
    Missing,    // nothing at that path
    NotAFile,   // a folder, a pipe, a device …: never read, so it can neither block nor flood
    TooLarge,   // more than largestFileBytes
    Unreadable, // refused or broken off
};

struct FileContent {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes; // only with ReadStatus::Read
};

// The content of the regular file at `path` (a link to one counts as one).
FileContent readSettingsContent(const QString& path);

// The German reason for a status other than Read, for a message naming the file.
QString reasonFor(ReadStatus status);

// Why the file at `path` is not to be overwritten: the reader would refuse it (too large, or
// a file it cannot read), so it may be anything of the user's. None when it may be replaced.
std::optional<ReadStatus> refusedForWriting(const QString& path);

// Replaces the file at `path` with `content` as a whole, creating its folder and the folders
// above it if needed; 0, or the errno that stopped it, the old file then untouched. Only a
// regular file (or nothing) at `path` is replaced.
int replaceWholeFile(const QString& path, const QByteArray& content);

// Replaces the file at `path` with `content` as a whole, creating its folder if needed; the
// old file stays untouched when anything fails. The empty text on success, otherwise the
// German message for the user.
QString writeSettingsFile(const QString& path, const QByteArray& content);

} // namespace zaldora::settings
