/*
 * Maps a conversion's settings to the settings file's lines and back, leaving the file's place,
 * its bounded read and its replacement to SettingsFile. Two key tables are built at compile time:
 * the fields' keys followed by "Encoding:" and "Kontoname:", and the keys of the reading options.
 * Reading runs parseValues once for each table and once for the account name key. The result is a
 * StoredSettings in which only the entries found are set, and applyStoredSettings copies just
 * those into a ConversionSettings.
 */
#include "settings/StoredSettings.h"

#include "conversion/Encodings.h"
#include "conversion/ReadingOptions.h"
#include "settings/SettingsFile.h"
#include "text/TextRules.h"

namespace zaldora {

namespace {

constexpr std::size_t encodingEntry = fieldCount;
constexpr std::size_t accountEntry = fieldCount + 1;

// Entry i of the first fieldCount keys is field i's key, so a value found at index i belongs to
// settings.columns[i] when reading and when writing.
constexpr std::array<std::string_view, storedEntryCount> makeStoredKeys()
{
    std::array<std::string_view, storedEntryCount> keys{};
    for (std::size_t i = 0; i < fieldCount; ++i)
        keys[i] = fieldTable[i].settingsKey;
    keys[encodingEntry] = "Encoding:";
    keys[accountEntry] = "Kontoname:";
    return keys;
}

constexpr std::array<std::string_view, storedEntryCount> keys = makeStoredKeys();

constexpr std::array<std::string_view, storedOptionCount> makeOptionKeys()
{
    std::array<std::string_view, storedOptionCount> names{};
    for (std::size_t i = 0; i < storedOptionCount; ++i)
        names[i] = readingOptions[i].settingsKey;
    return names;
}

constexpr std::array<std::string_view, storedOptionCount> optionKeys = makeOptionKeys();

} // namespace

const std::array<std::string_view, storedEntryCount>& storedKeys() { return keys; }

const std::array<std::string_view, storedOptionCount>& storedOptionKeys() { return optionKeys; }

StoredSettings parseStoredSettings(QByteArrayView content)
{
    const auto values = settings::parseValues(content, keys);
    StoredSettings stored;
    for (std::size_t i = 0; i < fieldCount; ++i)
        stored.columns[i] = values[i];
    // A file without an "Encoding:" line leaves encodingRow unset, so applying it keeps the
    // window's own encoding choice.
    if (values[encodingEntry])
        stored.encodingRow = text::textToInteger(values[encodingEntry]->toStdString());
    stored.accountRow = values[accountEntry];
    const auto options = settings::parseValues(content, optionKeys);
    // Only option lines that occur set an option: "0" turns it off and any other number turns it
    // on, so "2" gives true.
    for (std::size_t i = 0; i < storedOptionCount; ++i) {
        if (options[i])
            stored.options[i] = text::textToInteger(options[i]->toStdString()) != 0;
    }
    const std::array<std::string_view, 1> nameKey = {storedAccountNameKey};
    stored.accountName = settings::parseValues(content, nameKey).front();
    return stored;
}

StoredSettings readStoredSettings(const QString& path)
{
    const settings::FileContent content = settings::readSettingsContent(path);
    // A missing, too large, unreadable or non-regular file gives a StoredSettings with nothing
    // set, which changes nothing when applied.
    if (content.status != settings::ReadStatus::Read)
        return {};
    return parseStoredSettings(content.bytes);
}

void applyStoredSettings(const StoredSettings& stored, ConversionSettings& settings)
{
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (stored.columns[i])
            settings.columns[i] = *stored.columns[i];
    }
    if (stored.encodingRow) {
        const std::int64_t row = *stored.encodingRow;
        // Rows outside the menu become -1. For example, a stored -3, or a row equal to
        // encodingRowCount, selects no encoding rather than a row the menu lacks.
        settings.encodingRow = row >= 0 && row < encodingRowCount ? static_cast<int>(row) : -1;
    }
    for (std::size_t i = 0; i < storedOptionCount; ++i) {
        if (const std::optional<bool>& value = stored.options[i])
            settings.*readingOptions[i].member = *value;
    }
}

QByteArray formatStoredSettings(const ConversionSettings& settings, std::int64_t accountRow)
{
    QByteArray out;
    // Each key is followed directly by its value, because the key itself ends in its colon.
    // parseValues reads back everything after the key, untrimmed.
    for (std::size_t entry = 0; entry < storedEntryCount; ++entry) {
        out.append(keys[entry].data(), static_cast<qsizetype>(keys[entry].size()));
        if (entry < fieldCount) {
            out.append(settings.columns[entry].toUtf8());
        } else {
            const std::int64_t row = entry == encodingEntry ? settings.encodingRow : accountRow;
            out.append(QByteArray::fromStdString(text::integerToText(row)));
        }
        out.append('\n');
    }
    for (std::size_t i = 0; i < storedOptionCount; ++i) {
        out.append(optionKeys[i].data(), static_cast<qsizetype>(optionKeys[i].size()));
        out.append(settings.*readingOptions[i].member ? '1' : '0');
        out.append('\n');
    }
    // The reader splits lines at CR or LF and tests each piece against every key. A name holding a
    // line end would therefore spill into a further line, so such a name is left out and only the
    // row is written.
    const bool oneLine = !settings.account.contains(QLatin1Char('\n'))
                         && !settings.account.contains(QLatin1Char('\r'));
    if (accountRow >= 0 && oneLine) {
        out.append(storedAccountNameKey.data(),
                   static_cast<qsizetype>(storedAccountNameKey.size()));
        out.append(settings.account.toUtf8());
        out.append('\n');
    }
    return out;
}

QString writeStoredSettings(const QString& path, const ConversionSettings& settings,
                            std::int64_t accountRow)
{
    return settings::writeSettingsFile(path, formatStoredSettings(settings, accountRow));
}

} // namespace zaldora
