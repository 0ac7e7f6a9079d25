// The settings file "csv-vorlagenimport.plist": its place, the reader that turns its lines
// into the values to apply, and the writer of its fourteen lines. Free of widgets, so the
// main window and the command-line converter share it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

class QIODevice;

namespace zaldora::settings {

// The twelve mapping fields, in the order of their lines in the file.
enum class Column : std::size_t {
    Vorlagenname,
    Klientenname,
    Iban,
    Bic,
    Betreff,
    Betrag,
    Typ,
    End2EndId,
    MandatsReferenz,
    MandatsDatum,
    Lastschriftfolge,
    CreditorId,
};
inline constexpr std::size_t columnCount = 12;
inline constexpr std::size_t entryCount = 14;

// The keys, in the order in which the lines are written: the twelve mapping fields, then
// "Encoding:" and "Kontoname:". Each key ends with its colon; a line matches a key when its
// first characters, as many as the key has, equal it without regard to letter case.
inline constexpr std::array<std::string_view, entryCount> keys = {
    "Vorlagenname:",  "Klientenname:",     "IBAN:",
    "BIC:",           "Betreff:",          "Betrag:",
    "Typ:",           "End2End-ID:",       "Mandats-Referenz:",
    "Mandats-Datum:", "Lastschriftfolge:", "Creditor-ID:",
    "Encoding:",      "Kontoname:"};

inline constexpr std::string_view fileName = "csv-vorlagenimport.plist";

// What a settings file holds: only the entries that occur in it are set, each with the
// value of its last line.
struct SavedSettings {
    std::array<std::optional<QString>, columnCount> columns;
    // The row of the encoding popup: the value's leading number, cut towards zero.
    std::optional<std::int64_t> encodingRow;
    // The value of "Kontoname:" as it stands (the account row index, as text).
    std::optional<QString> kontoname;

    const std::optional<QString>& column(Column c) const
    {
        return columns[static_cast<std::size_t>(c)];
    }
};

// What the writer stores: the texts of the twelve fields and the two selected row indexes
// (-1 for no selected row).
struct SettingsToWrite {
    std::array<QString, columnCount> columns;
    std::int64_t encodingRow = 0;
    std::int64_t accountRow = -1;

    QString& column(Column c) { return columns[static_cast<std::size_t>(c)]; }
};

// Full path of the settings file in the user's preferences folder (~/Library/Preferences on
// macOS, the XDG configuration folder elsewhere); the empty text when there is none.
QString settingsFilePath();

// The values of a settings file's content. Lines end with CR, LF or CR LF; every line is
// tested against every key, a later line wins, values are taken untrimmed.
SavedSettings parseSettings(QByteArrayView content);

// The values of the file at `path`; a file that is missing or cannot be read gives none.
SavedSettings readSettingsFile(const QString& path);

// The fourteen lines, key immediately followed by value, each ending with LF.
QByteArray formatSettings(const SettingsToWrite& values);

// Writes the fourteen lines to `device`; false when the device refused them.
bool writeSettings(QIODevice& device, const SettingsToWrite& values);

// Replaces the file at `path` as a whole, creating its folder if needed; the old file stays
// untouched when anything fails. The empty text on success, otherwise the German message
// for the user.
QString writeSettingsFile(const QString& path, const SettingsToWrite& values);

} // namespace zaldora::settings
