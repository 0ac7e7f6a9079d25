#include "settings/SettingsFile.h"

#include "file_output/FileOutput.h"
#include "text/TextRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void applyLine(std::string_view line, std::span<const std::string_view> keys,
               std::vector<std::optional<QString>>& values)
{
    for (std::size_t entry = 0; entry < keys.size(); ++entry) {
        const std::string_view key = keys[entry];
        // Keys are ASCII: their length in bytes is their length in characters.
        const auto prefix = prefixBytes(line, key.size());
        if (!prefix || !text::equalsIgnoringCase(line.substr(0, *prefix), key))
            continue;
        const std::string_view value = line.substr(*prefix);
        values[entry] = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    }
}

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

// Makes `folder` and the folders above it that are missing; 0 or the errno that stopped it.
int makeFolder(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (const int error = makeFolder(folder.substr(0, slash)); error != 0)
            return error;
    }
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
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

std::vector<std::optional<QString>> parseValues(QByteArrayView content,
                                                std::span<const std::string_view> keys)
{
    std::vector<std::optional<QString>> values(keys.size());
    const std::string_view all = view(content);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = all.size();
        applyLine(all.substr(start, end - start), keys, values);
        if (end == all.size())
            break;
        // CR LF is one line end.
        start = end + ((all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') ? 2 : 1);
    }
    return values;
}

FileContent readSettingsContent(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Opened without waiting, so that a pipe put in the file's place cannot block the start;
    // only a regular file is then read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {ReadStatus::Missing, {}};
        if (error == EISDIR)
            return {ReadStatus::NotAFile, {}};
        return {ReadStatus::Unreadable, {}};
    }
    const FileCloser closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {ReadStatus::Unreadable, {}};
    if (!S_ISREG(info.st_mode))
        return {ReadStatus::NotAFile, {}};
    if (info.st_size > largestFileBytes)
        return {ReadStatus::TooLarge, {}};
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(largestFileBytes) + 1);
    qsizetype got = 0;
    // One byte more than allowed tells a file that grew since the size was taken.
    while (got < bytes.size()) {
        const ssize_t n =
            ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {ReadStatus::Unreadable, {}};
        }
        if (n == 0)
            break;
        got += static_cast<qsizetype>(n);
    }
    if (got > largestFileBytes)
        return {ReadStatus::TooLarge, {}};
    bytes.truncate(got);
    return {ReadStatus::Read, bytes};
}

QString reasonFor(ReadStatus status)
{
    switch (status) {
    case ReadStatus::Read:
        return {};
    case ReadStatus::Missing:
        return QStringLiteral("ist nicht vorhanden");
    case ReadStatus::NotAFile:
        return QStringLiteral("ist keine gewöhnliche Datei");
    case ReadStatus::TooLarge:
        return QStringLiteral("ist zu groß für eine Einstellungsdatei (höchstens %1 KiB)")
            .arg(largestFileBytes / 1024);
    case ReadStatus::Unreadable:
        break;
    }
    return QStringLiteral("ist nicht lesbar");
}

std::optional<ReadStatus> refusedForWriting(const QString& path)
{
    // What the reader refuses as no file of ours (a file too large, one it cannot read) is not
    // overwritten either: it may be anything of the user's.
    const ReadStatus found = readSettingsContent(path).status;
    if (found == ReadStatus::TooLarge
        || (found == ReadStatus::Unreadable && QFileInfo(path).isFile()))
        return found;
    return std::nullopt;
}

int replaceWholeFile(const QString& path, const QByteArray& content)
{
    // The configuration folder may not exist yet on a fresh system.
    int error = makeFolder(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
    // Only a regular file is replaced: a device or a pipe at that place stays what it is.
    if (error == 0)
        error = writeOutputFile(path, OtherTargets::Refuse, [&](QIODevice& out) {
                    return out.write(content) == content.size();
                }).error;
    return error;
}

QString writeSettingsFile(const QString& path, const QByteArray& content)
{
    if (const auto refused = refusedForWriting(path))
        return QStringLiteral("Die Einstellungen wurden nicht gespeichert: %1 %2 und wird "
                              "nicht überschrieben.")
            .arg(QDir::toNativeSeparators(path), reasonFor(*refused));
    const int error = replaceWholeFile(path, content);
    if (error == 0)
        return {};
    return QStringLiteral("Die Einstellungen konnten nicht gespeichert werden (%1).\n\n%2")
        .arg(QDir::toNativeSeparators(path), writeFailureReason(error));
}

} // namespace zaldora::settings
