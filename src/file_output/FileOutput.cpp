#include "file_output/FileOutput.h"

#include "file_output/UnnamedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zaldora {

namespace {

// The writer's view of a descriptor: every byte written or the errno that stopped it.
class DescriptorDevice final : public QIODevice {
public:
    // `newFile`: the descriptor is a new file of our own, which may be emptied again.
    explicit DescriptorDevice(int fd, bool newFile = false) : m_fd(fd), m_newFile(newFile)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    int error() const { return m_error; }
    bool newFile() const { return m_newFile; }

    bool empty()
    {
        if (::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0)
            return true;
        m_error = errno;
        setErrorString(QString::fromLocal8Bit(std::strerror(m_error)));
        return false;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // One call writes at most this much on some systems; larger pieces go in turns.
        constexpr qint64 largestPiece = qint64{1} << 30;
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(
                m_fd, data + done, static_cast<std::size_t>(std::min(size - done, largestPiece)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_error = n < 0 ? errno : EIO;
                setErrorString(QString::fromLocal8Bit(std::strerror(m_error)));
                return done > 0 ? done : -1;
            }
            done += n;
        }
        return done;
    }

private:
    int m_fd;
    bool m_newFile;
    int m_error = 0;
};

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor number when `path` is written as one of this process's descriptors
// (/dev/fd/N, /proc/self/fd/N, /proc/<own pid>/fd/N).
std::optional<int> descriptorIn(const std::string& path)
{
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/",
                                    "/proc/" + std::to_string(::getpid()) + "/fd/"};
    for (const std::string& prefix : prefixes) {
        if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()
            || path.size() > prefix.size() + 9)
            continue;
        const std::string number = path.substr(prefix.size());
        if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::stoi(number);
    }
    return std::nullopt;
}

// The descriptor that `path` names through its links, as /dev/stdout names descriptor 1.
// Opening such a name afresh would start at the file's beginning or, for a regular file,
// replace it, where the user meant the descriptor as it stands, appending to a log included.
std::optional<int> ownDescriptorNamed(std::string path)
{
    constexpr int mostLinks = 32;
    for (int step = 0; step < mostLinks; ++step) {
        if (const auto fd = descriptorIn(path))
            return fd;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || length == static_cast<ssize_t>(sizeof target))
            return std::nullopt;
        std::string next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : parentOf(path) + '/' + next;
    }
    return std::nullopt;
}

// A descriptor to write into the socket at `path`, or -errno.
int connectSocket(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return -ENAMETOOLONG;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -errno;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

OutputOutcome writeInto(int fd, const std::function<bool(QIODevice&)>& write)
{
    DescriptorDevice device(fd);
    if (write(device))
        return {0, true};
    return {device.error() != 0 ? device.error() : ECANCELED, true};
}

// A name beside `target` for the new file, not yet taken when it was chosen.
std::string temporaryNameFor(const std::string& target)
{
    return parentOf(target) + "/." + nameOf(target) + '.'
           + std::to_string(QRandomGenerator::global()->generate64() % 1'000'000'000'000ULL);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Writes a new file beside `target` and moves it over `target` when it is complete and on
// the disk. `keepMode`: the permissions of the file it replaces.
int replaceAtomically(const std::string& target, std::optional<mode_t> keepMode,
                      const std::function<bool(QIODevice&)>& write)
{
    Descriptor file;
    std::string temporary; // the new file's name while it is written; empty: it has none
    file.fd = platform::openUnnamedFile(parentOf(target));
    if (file.fd == -EOPNOTSUPP) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = temporaryNameFor(target);
            file.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (file.fd >= 0 || errno != EEXIST)
                break;
        }
        if (file.fd < 0)
            file.fd = -errno;
    }
    if (file.fd < 0) {
        const int error = -file.fd;
        file.fd = -1;
        return error;
    }
    // Gone again on every failure from here on.
    struct Leftover {
        std::string* name;
        ~Leftover()
        {
            if (!name->empty())
                ::unlink(name->c_str());
        }
    } const leftover{&temporary};

    const mode_t mode = keepMode ? *keepMode : (0666 & ~currentUmask());
    if (::fchmod(file.fd, mode) != 0)
        return errno;
    DescriptorDevice device(file.fd, true);
    if (!write(device))
        return device.error() != 0 ? device.error() : ECANCELED;
    if (::fsync(file.fd) != 0)
        return errno;

    if (temporary.empty()) {
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            temporary = temporaryNameFor(target);
            error = platform::nameUnnamedFile(file.fd, temporary);
        }
        if (error != 0) {
            temporary.clear();
            return error;
        }
    }
    const int closed = ::close(file.fd);
    file.fd = -1;
    if (closed != 0)
        return errno;
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return errno;
    temporary.clear();
    return 0;
}

} // namespace

bool isRewindableOutput(const QIODevice& out)
{
    const auto* device = dynamic_cast<const DescriptorDevice*>(&out);
    return device != nullptr && device->newFile();
}

bool rewindOutput(QIODevice& out)
{
    auto* device = dynamic_cast<DescriptorDevice*>(&out);
    return device != nullptr && device->newFile() && device->empty();
}

OutputOutcome writeOutputFile(const QString& path, OtherTargets others,
                              const std::function<bool(QIODevice&)>& write)
{
    if (path.isEmpty())
        return {ENOENT, false};
    std::string target = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    if (const auto fd = ownDescriptorNamed(target)) {
        if (others == OtherTargets::Refuse)
            return {EEXIST, false};
        return writeInto(*fd, write);
    }

    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return {errno, false};
        // A new file, or a link to a place where none is yet: the name itself is written.
        return {replaceAtomically(target, std::nullopt, write), false};
    }
    if (S_ISDIR(info.st_mode))
        return {EISDIR, false};
    if (!S_ISREG(info.st_mode)) {
        if (others == OtherTargets::Refuse)
            return {EEXIST, false};
        Descriptor out;
        // No O_TRUNC and no creation: what is there is written as it is.
        out.fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (out.fd < 0 && errno == ENXIO && S_ISSOCK(info.st_mode))
            out.fd = connectSocket(target);
        else if (out.fd < 0)
            out.fd = -errno;
        if (out.fd < 0) {
            const int error = -out.fd;
            out.fd = -1;
            return {error, true};
        }
        return writeInto(out.fd, write);
    }
    // A link to a regular file: the file it leads to is replaced, and the link stays.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    return {replaceAtomically(target, info.st_mode & 07777, write), false};
}

QString writeFailureReason(int error)
{
    QString reason;
    switch (error) {
    case EACCES:
    case EPERM:
        reason = QStringLiteral("Das System erlaubt das Schreiben hier nicht: Es fehlt die "
                                "Berechtigung, oder die Datei oder der Ordner ist gesperrt.");
        break;
    case EROFS:
        reason = QStringLiteral("Der Datenträger ist schreibgeschützt.");
        break;
    case ENOSPC:
        reason = QStringLiteral("Der Datenträger ist voll.");
        break;
    case EDQUOT:
        reason = QStringLiteral("Der Ihnen zugeteilte Speicherplatz auf dem Datenträger ist "
                                "aufgebraucht.");
        break;
    case EFBIG:
        reason = QStringLiteral("Die Datei würde größer, als hier erlaubt ist.");
        break;
    case EISDIR:
        reason = QStringLiteral("An diesem Ort steht ein Ordner.");
        break;
    case EEXIST:
        reason = QStringLiteral("An diesem Ort steht etwas anderes als eine gewöhnliche Datei; "
                                "es wird nicht ersetzt.");
        break;
    case ENOENT:
        reason = QStringLiteral("Der Ordner ist nicht vorhanden.");
        break;
    case ENOTDIR:
        reason = QStringLiteral("Ein Teil des Pfades ist kein Ordner.");
        break;
    case ENAMETOOLONG:
        reason = QStringLiteral("Der Name oder der Pfad ist zu lang.");
        break;
    case EIO:
        reason = QStringLiteral("Der Datenträger meldet einen Fehler beim Schreiben.");
        break;
    case EPIPE:
        reason = QStringLiteral("Das empfangende Programm hat das Lesen beendet.");
        break;
    case ECANCELED:
        return QStringLiteral("Das Schreiben wurde abgebrochen.");
    default:
        reason = QStringLiteral("Beim Schreiben ist ein Fehler aufgetreten.");
        break;
    }
    return reason + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error))
           + QLatin1Char(')');
}

bool isSameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace zaldora
