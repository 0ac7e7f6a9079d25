#include "file_output/FileOutput.h"

#include "file_output/UnnamedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <QDir>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zaldora {

namespace {

// Descriptors below this are noted at the start; a higher one counts when it is open.
constexpr int notedDescriptors = 1024;
std::bitset<notedDescriptors> inheritedDescriptors;
bool descriptorsNoted = false;

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

} // namespace

void noteInheritedDescriptors()
{
    for (int fd = 0; fd < notedDescriptors; ++fd)
        inheritedDescriptors[static_cast<std::size_t>(fd)] = isOpen(fd);
    descriptorsNoted = true;
    // The lowest free number is taken first, so a closed 0, 1 or 2 gets /dev/null.
    for (int fd = 0; fd <= 2; ++fd) {
        if (inheritedDescriptors[static_cast<std::size_t>(fd)])
            continue;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

bool isInheritedDescriptor(int fd)
{
    if (fd < 0 || !isOpen(fd))
        return false;
    if (descriptorsNoted && fd < notedDescriptors)
        return inheritedDescriptors[static_cast<std::size_t>(fd)];
    return true;
}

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

// The hidden name of a new file beside `target`: "." + its name + "." + up to 12 digits.
std::string hiddenPrefixFor(const std::string& target) { return "." + nameOf(target) + '.'; }

// A name beside `target` for the new file, not yet taken when it was chosen.
std::string temporaryNameFor(const std::string& target)
{
    return parentOf(target) + '/' + hiddenPrefixFor(target)
           + std::to_string(QRandomGenerator::global()->generate64() % 1'000'000'000'000ULL);
}

// Removes the new files that a writer killed before its rename left beside `target`. A
// writer holds a lock on its new file from the moment it has a name until it is gone; a
// file nobody holds is a leftover. Only the writer's own kind of name is looked at.
void removeLeftoversBeside(const std::string& target)
{
    const std::string prefix = hiddenPrefixFor(target);
    DIR* folder = ::opendir(parentOf(target).c_str());
    if (folder == nullptr)
        return;
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() == prefix.size()
            || name.size() > prefix.size() + 12
            || !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                            [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        Descriptor leftover;
        leftover.fd = ::openat(folderFd, entry->d_name,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info {};
        if (leftover.fd < 0 || ::fstat(leftover.fd, &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid() || ::flock(leftover.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(folder);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A new file in `folder`, nameless where the system allows, else under a hidden name beside
// `target` (put in `temporary`); the descriptor or -errno. Locked, so that no other writer
// takes it for a leftover.
int openNewFile(const std::string& folder, const std::string& target, std::string& temporary)
{
    int fd = platform::openUnnamedFile(folder);
    if (fd == -EOPNOTSUPP) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = folder == parentOf(target)
                            ? temporaryNameFor(target)
                            : folder + '/' + hiddenPrefixFor(target)
                                  + std::to_string(QRandomGenerator::global()->generate64()
                                                   % 1'000'000'000'000ULL);
            fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0 || errno != EEXIST)
                break;
        }
        if (fd < 0) {
            temporary.clear();
            return -errno;
        }
    }
    if (fd >= 0)
        ::flock(fd, LOCK_EX);
    return fd;
}

// Copies the complete new file `from` over the file `target` in place: its other names, its
// owner and its group stay. Room for the new content is taken first, so a full disk stops
// the copy before it changes a byte. 0 or errno.
int copyInPlace(int from, const std::string& target)
{
    struct stat source {};
    if (::fstat(from, &source) != 0)
        return errno;
    Descriptor to;
    to.fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (to.fd < 0)
        return errno;
#ifdef FALLOC_FL_KEEP_SIZE
    // Reserved without changing the file's size, so a refusal leaves it as it was.
    if (source.st_size > 0 && ::fallocate(to.fd, FALLOC_FL_KEEP_SIZE, 0, source.st_size) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
#endif
    constexpr std::size_t pieceBytes = std::size_t{1} << 20;
    const auto buffer = std::make_unique_for_overwrite<char[]>(pieceBytes);
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.get(), pieceBytes, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = ::pwrite(to.fd, buffer.get() + done,
                                       static_cast<std::size_t>(got - done), at + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            done += n;
        }
        at += got;
    }
    if (::ftruncate(to.fd, at) != 0 || ::fsync(to.fd) != 0)
        return errno;
    const int closed = ::close(to.fd);
    to.fd = -1;
    return closed == 0 ? 0 : errno;
}

// The file a regular target is: its permissions, owner, group and number of names.
struct ExistingFile {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t names = 1;
};

// Writes a new file beside `target` and moves it over `target` when it is complete and on
// the disk; with `existing`, it takes on that file's permissions, owner and group, or where
// it cannot, or where the file has several names, it is copied over the file in place.
int replaceAtomically(const std::string& target, const std::optional<ExistingFile>& existing,
                      const std::function<bool(QIODevice&)>& write)
{
    removeLeftoversBeside(target);
    bool inPlace = existing && existing->names > 1;
    Descriptor file;
    std::string temporary; // the new file's name while it is written; empty: it has none
    file.fd = openNewFile(parentOf(target), target, temporary);
    if (file.fd == -EACCES && existing) {
        // A folder that is not ours may hold a file we may write: it is written in place,
        // its new content made complete in the folder for temporary files first.
        inPlace = true;
        file.fd = openNewFile(QFile::encodeName(QDir::tempPath()).toStdString(), target,
                              temporary);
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

    if (!inPlace) {
        if (existing && (existing->owner != ::geteuid() || existing->group != ::getegid())) {
            // Taken on before the permissions: a change of owner clears the set-ID bits.
            struct stat made {};
            if (::fstat(file.fd, &made) != 0)
                return errno;
            if ((made.st_uid != existing->owner || made.st_gid != existing->group)
                && ::fchown(file.fd, existing->owner, existing->group) != 0)
                inPlace = true;
        }
        const mode_t mode = existing ? existing->mode : (0666 & ~currentUmask());
        if (!inPlace && ::fchmod(file.fd, mode) != 0)
            return errno;
    }
    DescriptorDevice device(file.fd, true);
    if (!write(device))
        return device.error() != 0 ? device.error() : ECANCELED;
    if (::fsync(file.fd) != 0)
        return errno;
    if (inPlace)
        return copyInPlace(file.fd, target);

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
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return errno;
    temporary.clear();
    // Closed only now: the lock tells others the name is still in use until it is gone.
    const int closed = ::close(file.fd);
    file.fd = -1;
    if (closed != 0)
        return errno;
    return 0;
}

// Where a chain of links that leads nowhere ends: the name of the file to be made, or none
// when `path` is no such link.
std::optional<std::string> danglingLinkEnd(std::string path)
{
    constexpr int mostLinks = 32;
    bool followed = false;
    for (int step = 0; step < mostLinks; ++step) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return followed && errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(info.st_mode))
            return std::nullopt;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || length == static_cast<ssize_t>(sizeof target))
            return std::nullopt;
        const std::string next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : parentOf(path) + '/' + next;
        followed = true;
    }
    return std::nullopt;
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
        if (others == OtherTargets::WriteInPlaceExceptDescriptors)
            return {descriptorNameError, true};
        // Checked before anything of ours is opened, which could take a closed number.
        if (!isInheritedDescriptor(*fd))
            return {closedDescriptorError, true};
        return writeInto(*fd, write);
    }

    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return {errno, false};
        // A link to a place where no file is yet makes that file, and stays a link.
        if (const std::optional<std::string> end = danglingLinkEnd(target))
            target = *end;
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
    // A file without write permission is protected by its owner; replacing it would undo
    // that silently. (The superuser passes every permission check: the bits decide.)
    if ((info.st_mode & 0222) == 0
        || (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES))
        return {readOnlyTargetError, false};
    const ExistingFile existing{static_cast<mode_t>(info.st_mode & 07777), info.st_uid,
                                info.st_gid, info.st_nlink};
    return {replaceAtomically(target, existing, write), false};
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
    case closedDescriptorError:
        return QStringLiteral("Der Name steht für einen Dateideskriptor, der dem Programm beim "
                              "Start nicht geöffnet übergeben wurde; dorthin wird nichts "
                              "geschrieben.");
    case descriptorNameError:
        return QStringLiteral("Der Name steht für einen Dateideskriptor des Programms selbst "
                              "(/dev/fd/…, /proc/self/fd/…); dorthin wird nichts geschrieben. "
                              "Bitte eine Datei wählen.");
    case readOnlyTargetError:
        return QStringLiteral("Die Datei ist schreibgeschützt und wird nicht ersetzt.");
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
