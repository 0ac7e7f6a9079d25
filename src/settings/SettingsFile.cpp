#include "settings/SettingsFile.h"

#include "text/TextRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace zaldora::settings {

namespace {

std::string_view view(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

// Byte length of the first `count` characters of a UTF-8 line (the whole line when it is
// shorter), or nothing when the line has fewer characters.
std::optional<std::size_t> prefixBytes(std::string_view line, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Continuation bytes belong to the character before them.
        if ((static_cast<unsigned char>(line[i]) & 0xC0U) == 0x80U)
            continue;
        if (characters == count)
            return i;
        ++characters;
    }
    if (characters == count)
        return line.size();
    return std::nullopt;
}

void applyLine(std::string_view line, SavedSettings& saved)
{
    for (std::size_t entry = 0; entry < entryCount; ++entry) {
        const std::string_view key = keys[entry];
        // Keys are ASCII: their length in bytes is their length in characters.
        const auto prefix = prefixBytes(line, key.size());
        if (!prefix || !text::equalsIgnoringCase(line.substr(0, *prefix), key))
            continue;
        const std::string_view value = line.substr(*prefix);
        if (entry < columnCount) {
            saved.columns[entry] =
                QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        } else if (entry == columnCount) {
            saved.encodingRow = text::textToInteger(value);
        } else {
            saved.kontoname = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        }
    }
}

} // namespace

QString settingsFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(
        QString::fromLatin1(fileName.data(), static_cast<qsizetype>(fileName.size())));
}

SavedSettings parseSettings(QByteArrayView content)
{
    SavedSettings saved;
    const std::string_view all = view(content);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = all.size();
        applyLine(all.substr(start, end - start), saved);
        if (end == all.size())
            break;
        // CR LF is one line end.
        start = end + ((all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') ? 2 : 1);
    }
    return saved;
}

SavedSettings readSettingsFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    // A read that breaks off counts like a missing file: nothing half-read is applied.
    if (file.error() != QFileDevice::NoError)
        return {};
    return parseSettings(content);
}

QByteArray formatSettings(const SettingsToWrite& values)
{
    QByteArray out;
    for (std::size_t entry = 0; entry < entryCount; ++entry) {
        out.append(keys[entry].data(), static_cast<qsizetype>(keys[entry].size()));
        if (entry < columnCount) {
            out.append(values.columns[entry].toUtf8());
        } else {
            const std::int64_t row = entry == columnCount ? values.encodingRow : values.accountRow;
            out.append(QByteArray::fromStdString(text::integerToText(row)));
        }
        out.append('\n');
    }
    return out;
}

bool writeSettings(QIODevice& device, const SettingsToWrite& values)
{
    const QByteArray content = formatSettings(values);
    return device.write(content) == content.size();
}

QString writeSettingsFile(const QString& path, const SettingsToWrite& values)
{
    const QString failure =
        QStringLiteral("Die Einstellungen konnten nicht gespeichert werden (%1).")
            .arg(QDir::toNativeSeparators(path));
    // The configuration folder may not exist yet on a fresh system.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return failure;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure;
    if (!writeSettings(file, values)) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return failure;
    return {};
}

} // namespace zaldora::settings
