// Reading a source file through the system's own calls: opening it, its state, reading it in
// pieces, and telling a file that changed while it was read. Every failure comes back as a
// German reason; nothing here knows what the bytes mean.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace zaldora {

// What tells one state of a file from another between two reads: the file itself, its size
// and its time of change.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The opened file, as it was before the first read.
struct OpenedFile {
    FileStamp stamp;
    bool regular = false; // a regular file, not a pipe or a device
    std::uint64_t size = 0;
};

struct FileReadEnd {
    bool cancelled = false;
    QString reason; // German; empty when the file was read to its end or the read cancelled
    bool outOfMemory = false; // the reason is that memory ran out
};

// Reads the file at `path` in pieces of `pieceBytes`. `prepare` is told the opened file first
// and may refuse it with a reason; `piece` gets each piece (false from it cancels), `progress`
// the bytes read so far and the size when the read began (false cancels). A regular file that
// another program changed while it was read is refused: its bytes are neither the old file
// nor the new one. Running out of memory in `prepare` or `piece` ends the read with a reason.
FileReadEnd
readFileInPieces(const QString& path, std::size_t pieceBytes,
                 const std::function<std::optional<QString>(const OpenedFile&)>& prepare,
                 const std::function<bool(std::string_view)>& piece,
                 const std::function<bool(std::uint64_t done, std::uint64_t total)>& progress);

// A regular file held open, so that it can be read again as it was when opened: a file put in
// its place or its name removed does not touch it. Only a program writing into the file
// itself changes it, which its stamp then tells.
class KeptFile {
public:
    // The regular file at `path`, opened now; none where it cannot be opened or is no
    // regular file.
    static std::unique_ptr<KeptFile> open(const QString& path);
    ~KeptFile();
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // The file as it was opened.
    const FileStamp& stamp() const noexcept { return m_stamp; }

private:
    friend FileReadEnd
    readFileInPieces(const KeptFile& file, std::size_t pieceBytes,
                     const std::function<std::optional<QString>(const OpenedFile&)>& prepare,
                     const std::function<bool(std::string_view)>& piece,
                     const std::function<bool(std::uint64_t, std::uint64_t)>& progress);
    KeptFile(int fd, const FileStamp& stamp) : m_fd(fd), m_stamp(stamp) {}
    int m_fd;
    FileStamp m_stamp;
};

// Reads a kept file from its start as the other form reads a named one; several reads may run
// at once.
FileReadEnd
readFileInPieces(const KeptFile& file, std::size_t pieceBytes,
                 const std::function<std::optional<QString>(const OpenedFile&)>& prepare,
                 const std::function<bool(std::string_view)>& piece,
                 const std::function<bool(std::uint64_t done, std::uint64_t total)>& progress);

// Whether the file at `path` can be read more than once: a regular file, not a pipe.
bool isRereadable(const QString& path);

// The German reasons the reader gives.
QString readFailureReason(int error);
QString changedWhileReadReason();

} // namespace zaldora
