/*
 * Holds everything written to this QIODevice in an unlinked temporary file until release() copies
 * it to the target device; after that, writes go straight to the target. openHeld must come first
 * to obtain the file. drop() empties the file so that the output held so far can be thrown away. A
 * failure on the held file stores a German message naming the temporary folder.
 */
#include "template_export/HeldOutput.h"

#include "file_output/FileOutput.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <memory>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace zaldora {

namespace {

// release copies the held bytes in pieces of up to 1 MiB.
constexpr std::size_t copyBytes = std::size_t{1} << 20;

// An unlinked file in `folder` open for reading and writing, or -errno.
int openUnlinkedFile(const std::string& folder)
{
#ifdef O_TMPFILE
    // O_TMPFILE gives a file that never has a name. Only the errors of a system or file system
    // lacking it fall back to the named file below.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // Older kernels and some file systems know no O_TMPFILE.
    if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL)
        return -errno;
#endif
    std::string name = folder + "/zaldora-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named < 0)
        return -errno;
    // Unlinked at once: nothing is left behind, however the program ends.
    ::unlink(name.c_str());
    return named;
}

// The folder for temporary files; one named by TMPDIR that does not exist is still named,
// so that a message can say which.
QString temporaryFolder()
{
    const QString folder = QDir::tempPath();
    return folder.isEmpty() ? qEnvironmentVariable("TMPDIR") : folder;
}

} // namespace

HeldOutput::HeldOutput(QIODevice& target) : m_target(target), m_folder(temporaryFolder()) {}

HeldOutput::~HeldOutput()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool HeldOutput::fail(const QString& reason)
{
    setErrorString(reason);
    return false;
}

bool HeldOutput::failHeld(int error)
{
    m_heldFailure = QStringLiteral("Die Vorlagen werden bis zum Schluss im Ordner für temporäre "
                                   "Dateien gehalten (%1); dort kann nicht geschrieben werden. %2")
                        .arg(QDir::toNativeSeparators(m_folder), writeFailureReason(error));
    return fail(m_heldFailure);
}

bool HeldOutput::openHeld()
{
    // A failure comes back as -errno. It is turned back into the errno, and m_fd is reset to -1 so
    // that the destructor closes nothing.
    m_fd = openUnlinkedFile(QFile::encodeName(m_folder).toStdString());
    if (m_fd < 0) {
        const int error = -m_fd;
        m_fd = -1;
        return failHeld(error);
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool HeldOutput::drop()
{
    // Both steps are needed: writeData writes at the descriptor's own position, and without the
    // rewind the next write would leave a hole of zero bytes before it.
    if (::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0)
        return true;
    return failHeld(errno);
}

bool HeldOutput::release()
{
    if (m_released)
        return true;
    m_released = true;
    const auto buffer = std::make_unique_for_overwrite<char[]>(copyBytes);
    off_t at = 0;
    for (;;) {
        // pread at offset `at` reads the file from its start, whatever position writeData left the
        // descriptor at.
        const ssize_t got = ::pread(m_fd, buffer.get(), copyBytes, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failHeld(errno);
        if (got == 0)
            break;
        if (m_target.write(buffer.get(), got) != got)
            return fail(m_target.errorString());
        at += got;
    }
    ::close(m_fd);
    m_fd = -1;
    return true;
}

qint64 HeldOutput::readData(char*, qint64) { return -1; }

qint64 HeldOutput::writeData(const char* data, qint64 size)
{
    if (m_released) {
        const qint64 written = m_target.write(data, size);
        if (written != size)
            setErrorString(m_target.errorString());
        return written;
    }
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write returning 0 counts as EIO, so the loop cannot spin. Bytes already held are still
        // reported: 60 of 100 written gives 60, and none gives -1.
        if (n <= 0) {
            failHeld(n < 0 ? errno : EIO);
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

} // namespace zaldora
