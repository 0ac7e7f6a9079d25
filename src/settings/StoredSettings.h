// The settings file's lines for one conversion's settings: which keys it holds in which
// order, how its values are read into the settings and how the settings are written as its
// lines. The file itself (its place, the bounded read, the replacement as a whole) is
// SettingsFile's.
#pragma once

#include "conversion/ConversionSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zaldora {

// What a settings file holds: only the entries that occur in it are set, each with the
// value of its last line.
struct StoredSettings {
    std::array<std::optional<QString>, fieldCount> columns;
    // The row of the encoding menu: the value's leading number, cut towards zero.
    std::optional<std::int64_t> encodingRow;
    // The value of "Kontoname:" as it stands (the account row index, as text).
    std::optional<QString> accountRow;
    // The reading options, from the lines after the fourteen described ones (a number, 0 off),
    // in the order of readingOptions.
    std::array<std::optional<bool>, readingOptionCount> options;
    // The name of the account that was chosen, from its line after the options; none in a
    // file written before the name was kept, or when no account was chosen.
    std::optional<QString> accountName;

    const std::optional<QString>& column(Field field) const { return columns[indexOf(field)]; }
};

// The settings file's keys in the order of its lines: the twelve fields, then "Encoding:"
// and "Kontoname:".
inline constexpr std::size_t storedEntryCount = fieldCount + 2;
const std::array<std::string_view, storedEntryCount>& storedKeys();

// The keys of the reading options, written after those fourteen lines: none of the fourteen
// keys begins one of them, nor does one of them begin one of the fourteen, so a reader that
// knows only the fourteen lines passes over these.
inline constexpr std::size_t storedOptionCount = readingOptionCount;
const std::array<std::string_view, storedOptionCount>& storedOptionKeys();

// The key of the chosen account's name, written after the option lines. "Kontoname:" keeps
// the account's position for older readers; the name finds the account again when the list
// has changed. Like the option keys it neither begins nor is begun by another key.
inline constexpr std::string_view storedAccountNameKey = "Auftragskonto:";

// The values of a settings file's content, and of the file at `path` (a missing, unreadable
// or unusable file gives none).
StoredSettings parseStoredSettings(QByteArrayView content);
StoredSettings readStoredSettings(const QString& path);

// Takes the stored column numbers, encoding row and reading options into `settings`. An
// encoding row the menu does not have selects none (-1).
void applyStoredSettings(const StoredSettings& stored, ConversionSettings& settings);

// The lines of the settings file for `settings` and the chosen account row (-1: none): the
// fourteen described ones, then one per reading option ("1" on, "0" off), then the name of
// the chosen account (settings.account) when a row is chosen. A name that holds a line end
// cannot stand in one line and is left out, so its position alone is kept.
QByteArray formatStoredSettings(const ConversionSettings& settings, std::int64_t accountRow);

// Replaces the settings file at `path` with these values; the empty text on success, else
// the German message for the user.
QString writeStoredSettings(const QString& path, const ConversionSettings& settings,
                            std::int64_t accountRow);

} // namespace zaldora
