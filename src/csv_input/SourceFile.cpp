/*
 * Reads a file from disk in pieces of a fixed size through POSIX calls, handing each piece to a
 * callback and reporting progress, and turns errno values into German messages for the user. One
 * entry opens a path and reads from the descriptor's current offset. KeptFile instead holds a
 * regular file open, and each read of it starts again from byte 0 at explicit offsets. Both run
 * through readOpenedFile: it stats the file, lets `prepare` refuse it, and after the last piece
 * stats again to fail a regular file whose size or modification time moved.
 */
#include "csv_input/SourceFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zaldora {

namespace {

// Both branches return the modification time; only the field's name differs by platform.
const timespec& changeTime(const struct stat& info)
{
#ifdef __APPLE__
    return info.st_mtimespec;
#else
    return info.st_mtim;
#endif
}

// Device and inode name the file, while size and modification time mark its contents.
FileStamp stampOf(const struct stat& info)
{
    const timespec& changed = changeTime(info);
    return FileStamp{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(changed.tv_sec),
        static_cast<std::int64_t>(changed.tv_nsec)};
}

// Whether a file has the same size and time of change as before.
bool unchanged(const struct stat& before, const struct stat& after)
{
    const timespec& was = changeTime(before);
    const timespec& is = changeTime(after);
    return before.st_size == after.st_size && was.tv_sec == is.tv_sec && was.tv_nsec == is.tv_nsec;
}

// Closes the file when the read ends, however it ends.
struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

FileReadEnd failed(const QString& reason) { return FileReadEnd{false, reason}; }

} // namespace

QString readFailureReason(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Die Datei ist nicht vorhanden.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Es fehlt die Berechtigung, sie zu lesen.");
    case EISDIR:
        return QStringLiteral("Das ist ein Ordner, keine Datei.");
    case EIO:
        return QStringLiteral("Beim Lesen vom Datenträger ist ein Fehler aufgetreten.");
    case ENOMEM:
        return QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Es sind zu viele Dateien geöffnet.");
    default:
        return QStringLiteral("Systemfehler %1 (%2).")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString changedWhileReadReason()
{
    return QStringLiteral("Die Datei hat sich während des Lesens verändert.");
}

namespace {

// Reads an opened file to its end: from where it stands, or from its start at explicit
// offsets (`positional`), which leaves the descriptor's own offset to others.
FileReadEnd
readOpenedFile(int fd, bool positional, std::size_t pieceBytes,
               const std::function<std::optional<QString>(const OpenedFile&)>& prepare,
               const std::function<bool(std::string_view)>& piece,
               const std::function<bool(std::uint64_t done, std::uint64_t total)>& progress)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failed(readFailureReason(errno));
    if (S_ISDIR(info.st_mode))
        return failed(readFailureReason(EISDIR));
    // A negative size counts as 0; progress then reports max(total, done), so a pipe reporting 0
    // that has given 10 bytes is told (10, 10).
    const auto total = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    try {
        if (prepare) {
            if (std::optional<QString> refused =
                    prepare({stampOf(info), S_ISREG(info.st_mode), total}))
                return failed(*refused);
        }
        // Allocated only after `prepare` accepts the file; a failed allocation ends in the
        // bad_alloc handler below, whose result sets its third field.
        const auto buffer = std::make_unique_for_overwrite<char[]>(pieceBytes);
        std::uint64_t done = 0;
        for (;;) {
            const ssize_t got =
                positional ? ::pread(fd, buffer.get(), pieceBytes, static_cast<off_t>(done))
                           : ::read(fd, buffer.get(), pieceBytes);
            if (got < 0) {
                // A read cut off by a signal is retried; `done` is unchanged, so pread asks for
                // the same offset again.
                if (errno == EINTR)
                    continue;
                return failed(readFailureReason(errno));
            }
            if (got == 0)
                break;
            // Stopping at the callback's request ends with success and no reason, unlike a failed
            // read.
            if (!piece(std::string_view(buffer.get(), static_cast<std::size_t>(got))))
                return FileReadEnd{true, {}};
            done += static_cast<std::uint64_t>(got);
            if (progress && !progress(done, std::max(total, done)))
                return FileReadEnd{true, {}};
        }
        // A pipe has no contents to compare.
        struct stat after {};
        if (::fstat(fd, &after) != 0)
            return failed(readFailureReason(errno));
        // Only a regular file is compared, since the stamps of a pipe or device say nothing about
        // its contents.
        if (S_ISREG(info.st_mode) && !unchanged(info, after))
            return failed(changedWhileReadReason());
    } catch (const std::bad_alloc&) {
        return FileReadEnd{false, readFailureReason(ENOMEM), true};
    }
    return {};
}

} // namespace

FileReadEnd
readFileInPieces(const QString& path, std::size_t pieceBytes,
                 const std::function<std::optional<QString>(const OpenedFile&)>& prepare,
                 const std::function<bool(std::string_view)>& piece,
                 const std::function<bool(std::uint64_t done, std::uint64_t total)>& progress)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(readFailureReason(errno));
    // Closes the descriptor on every return and on any exception that the callbacks let escape.
    const FileCloser closer{fd};
    return readOpenedFile(fd, false, pieceBytes, prepare, piece, progress);
}

std::unique_ptr<KeptFile> KeptFile::open(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    // Only a regular file is kept, because reading it again from offset 0 needs a file that can be
    // reread. There is no closer here, so the descriptor is closed by hand.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<KeptFile>(new KeptFile(fd, stampOf(info)));
}

KeptFile::~KeptFile() { ::close(m_fd); }

FileReadEnd
readFileInPieces(const KeptFile& file, std::size_t pieceBytes,
                 const std::function<std::optional<QString>(const OpenedFile&)>& prepare,
                 const std::function<bool(std::string_view)>& piece,
                 const std::function<bool(std::uint64_t done, std::uint64_t total)>& progress)
{
    // Being positional, each read of the kept file starts at byte 0, whatever earlier reads did.
    return readOpenedFile(file.m_fd, true, pieceBytes, prepare, piece, progress);
}

// Follows symbolic links; a pipe, device, directory or missing path gives false.
bool isRereadable(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace zaldora
