// Where the templates file and the settings file are written: a regular file is replaced as a
// whole, anything else (a device, a pipe, a socket, an open descriptor's name) is written in
// place and stays what it was; the output is never the source; and a write the system refuses
// is told in German by its real reason, with the old file left whole.
#include "conversion/ConversionSettings.h"
#include "file_output/FileOutput.h"
#include "settings/SettingsFile.h"
#include "settings/StoredSettings.h"
#include "template_export/TemplateExport.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace zaldora {
namespace {

// The content every save writes: two tab-separated record lines. Each target is read back and
// compared with it byte for byte.
const QByteArray records =
    "Giro\tV1\tMeier\t\t\t\t\t\t\t\t\t\t\t\nGiro\tV2\tSchulz\t\t\t\t\t\t\t\t\t\t\t\n";

// True only when the file opened and every byte was written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A failed open yields a marker text instead of an empty array, so a check expecting empty
    // content, as for the descriptor test's file, cannot pass by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Saves records through saveTemplatesFile. The callback reports success only for a complete write.
// The returned message is empty on success, which is how every caller checks the result.
QString saveRecords(const QString& path)
{
    return saveTemplatesFile(path,
                             [](QIODevice& out) { return out.write(records) == records.size(); });
}

// A failing stat is recorded as a test failure and the zeroed struct is returned, so later field
// checks fail instead of reading garbage.
struct stat statOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// Local 8-bit encoding of a path for the POSIX calls.
std::string c(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Reads everything that arrives on `fd` until the writer closes, on a thread of its own.
class Collector {
public:
    // The thread starts at once and runs open itself. Opening a FIFO for reading blocks until a
    // writer opens it, and accept blocks until a client connects, so doing either on the test's
    // thread would wait forever before the save ran. If open fails, the thread ends with nothing
    // received.
    explicit Collector(std::function<int()> open)
        : m_thread([this, open] {
              const int fd = open();
              if (fd < 0)
                  return;
              char buffer[4096];
              ssize_t n = 0;
              // Reads until read returns 0, when the writer has closed its end, or -1 on an error.
              // The save must therefore close the target, or finish never returns.
              while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                  m_received.append(buffer, static_cast<qsizetype>(n));
              ::close(fd);
          })
    {
    }
    // Must be called before the Collector is destroyed, because destroying a joinable std::thread
    // terminates the program. The join also makes m_received safe to read here.
    QByteArray finish()
    {
        m_thread.join();
        return m_received;
    }

private:
    // Declared before m_thread, so it is constructed before the thread starts appending to it.
    QByteArray m_received;
    std::thread m_thread;
};

class OutputTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test mode keeps QStandardPaths from pointing at the user's real locations during the
        // test.
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
    }
    QString at(const QString& name) const { return dir.filePath(name); }
    // Each test gets its own temporary folder, which is removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(OutputTargets, theNullDeviceIsWrittenAndStaysTheDevice)
{
    // The inode and device number are taken before and after the save. Matching values show the
    // save wrote into the device and did not replace /dev/null with a regular file.
    const struct stat before = statOf(QStringLiteral("/dev/null"));
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    EXPECT_EQ(saveRecords(QStringLiteral("/dev/null")), QString());
    const struct stat after = statOf(QStringLiteral("/dev/null"));
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    // The settings file is never written into a device.
    EXPECT_FALSE(settings::writeSettingsFile(QStringLiteral("/dev/null"), "x").isEmpty());
    // The refused settings write also left the device as it was.
    EXPECT_TRUE(S_ISCHR(statOf(QStringLiteral("/dev/null")).st_mode));
}

TEST_F(OutputTargets, aPipeGetsTheRecordsAndStaysAPipe)
{
    const QString fifo = at(QStringLiteral("rohr"));
    // The FIFO is created in the temporary folder. The reader's open blocks until saveRecords
    // opens it for writing.
    ASSERT_EQ(::mkfifo(c(fifo).c_str(), 0600), 0);
    Collector reader([&] { return ::open(c(fifo).c_str(), O_RDONLY | O_CLOEXEC); });
    EXPECT_EQ(saveRecords(fifo), QString());
    // finish returns only once the save has closed the pipe, so this also checks that the write
    // end is released.
    EXPECT_EQ(reader.finish(), records);
    // Still a FIFO, so nothing was renamed over it.
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
}

TEST_F(OutputTargets, aSocketGetsTheRecordsAndStaysASocket)
{
    const QString name = at(QStringLiteral("buchse"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = c(name);
    // Strictly less leaves room for the terminating zero, which the zero-initialized address
    // already holds.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    // bind creates the socket's name in the folder. saveRecords is given that name, and the
    // records must arrive through the accepted connection.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    Collector reader([&] { return ::accept(listener, nullptr, nullptr); });
    EXPECT_EQ(saveRecords(name), QString());
    EXPECT_EQ(reader.finish(), records);
    ::close(listener);
    // Still a socket after the save.
    EXPECT_TRUE(S_ISSOCK(statOf(name).st_mode));
}

TEST_F(OutputTargets, anOpenDescriptorsNameIsWrittenWhereItStandsAppendingIncluded)
{
#ifndef __linux__
    // GTEST_SKIP returns from the test, so the code below runs only on Linux.
    GTEST_SKIP() << "names of open descriptors under /proc";
#endif
    // As "-o /dev/stdout >> log" does: the descriptor appends to a log that must stay.
    const QString log = at(QStringLiteral("log.txt"));
    // Pre-existing content that must survive. O_APPEND on the descriptor below puts each save
    // after it.
    ASSERT_TRUE(writeBytes(log, "frühere Zeile\n"));
    const struct stat before = statOf(log);
    const int fd = ::open(c(log).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Both names lead to the same open descriptor. Two saves through it leave the earlier line
    // followed by the records twice, each appended rather than replacing the file.
    for (const QString& name :
         {QStringLiteral("/proc/self/fd/%1").arg(fd), QStringLiteral("/dev/fd/%1").arg(fd)})
        EXPECT_EQ(saveRecords(name), QString()) << name.toStdString();
    ::close(fd);
    EXPECT_EQ(readBytes(log), "frühere Zeile\n" + records + records);
    // Same inode: the log was written where it stands, never replaced.
    EXPECT_EQ(statOf(log).st_ino, before.st_ino);
}

TEST_F(OutputTargets, aRegularFileIsReplacedAndALinkToOneStaysALink)
{
    const QString file = at(QStringLiteral("Vorlagen.txt"));
    const QString link = at(QStringLiteral("Verweis.txt"));
    ASSERT_TRUE(writeBytes(file, "alt\n"));
    ASSERT_TRUE(QFile::link(file, link));
    // Unusual permissions on the target show that they carry over to the replacing file.
    ASSERT_EQ(::chmod(c(file).c_str(), 0640), 0);
    // Saving through the symbolic link replaces the file it points to, while the link itself stays
    // a link.
    EXPECT_EQ(saveRecords(link), QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(file), records);
    // The replaced file keeps its permissions.
    EXPECT_EQ(statOf(file).st_mode & 07777, 0640U);
    // Only the two names remain, so no temporary file was left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("Verweis.txt"), QStringLiteral("Vorlagen.txt")}));
}

// The window's own descriptors are its connections (the display's among them): a save there
// would write the records into them. Such names are refused, whatever they lead to.
TEST_F(OutputTargets, theWindowRefusesEveryNameOfADescriptor)
{
#ifndef __linux__
    // Skipped outside Linux, like the other descriptor test.
    GTEST_SKIP() << "names of open descriptors under /proc";
#endif
    const QString file = at(QStringLiteral("offen.txt"));
    ASSERT_TRUE(writeBytes(file, ""));
    const int fd = ::open(c(file).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A symbolic link to the descriptor's name must be refused as well, since it leads to the same
    // open file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd/%1").arg(fd), at(QStringLiteral("verweis"))));
    for (const QString& name :
         {QStringLiteral("/dev/fd/%1").arg(fd), QStringLiteral("/proc/self/fd/%1").arg(fd),
          at(QStringLiteral("verweis")), QStringLiteral("/dev/stdout")}) {
        // WriteInPlaceExceptDescriptors is the mode in which names of the program's own
        // descriptors, /dev/stdout among them, are refused rather than written.
        const QString message = saveTemplatesFile(
            name, [](QIODevice& out) { return out.write(records) == records.size(); },
            OtherTargets::WriteInPlaceExceptDescriptors);
        EXPECT_TRUE(message.contains(QStringLiteral("Dateideskriptor des Programms selbst")))
            << name.toStdString() << ": " << message.toStdString();
    }
    ::close(fd);
    // Still empty: none of the refused names wrote through the open descriptor.
    EXPECT_EQ(readBytes(file), QByteArray());
}

// A replaced file stays whose it was, with its group; a file with a second name is written in
// place, so both names see the new content; a link to no file yet makes that file.
TEST_F(OutputTargets, aReplacedFileKeepsItsOwnerGroupAndNames)
{
    const QString owned = at(QStringLiteral("fremd.txt"));
    ASSERT_TRUE(writeBytes(owned, "alt\n"));
    ASSERT_EQ(::chmod(c(owned).c_str(), 0664), 0);
    // chown succeeds only with privilege. Without it the whole test is skipped, including the
    // hard-link and dangling-link parts below.
    if (::chown(c(owned).c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "only the superuser can give a file away";
    EXPECT_EQ(saveRecords(owned), QString());
    EXPECT_EQ(readBytes(owned), records);
    // The owner, group and mode of the replaced file are those given above, not the saver's.
    EXPECT_EQ(statOf(owned).st_uid, 65534U);
    EXPECT_EQ(statOf(owned).st_gid, 65534U);
    EXPECT_EQ(statOf(owned).st_mode & 07777, 0664U);

    const QString first = at(QStringLiteral("Vorlagen.txt"));
    const QString second = at(QStringLiteral("zweiter Name.txt"));
    // The old content is longer than records. Reading back exactly records therefore shows the
    // in-place write also cut off the old tail.
    ASSERT_TRUE(writeBytes(first, "alt, länger als die neuen Vorlagen: " + QByteArray(200, 'x')));
    ASSERT_EQ(::link(c(first).c_str(), c(second).c_str()), 0);
    const ino_t inode = statOf(first).st_ino;
    // Saving through the second hard link writes in place: the inode is the same, both names see
    // the new content, and the link count stays 2.
    EXPECT_EQ(saveRecords(second), QString());
    EXPECT_EQ(readBytes(first), records);
    EXPECT_EQ(readBytes(second), records);
    EXPECT_EQ(statOf(first).st_ino, inode);
    EXPECT_EQ(statOf(second).st_nlink, 2U);

    const QString link = at(QStringLiteral("verweis.txt"));
    // The relative target "ziel/neu.txt" is resolved from the link's folder. That folder is made
    // only afterwards, and the file itself does not exist until the save creates it.
    ASSERT_TRUE(QFile::link(QStringLiteral("ziel/neu.txt"), link));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ziel")));
    EXPECT_EQ(saveRecords(link), QString());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(at(QStringLiteral("ziel/neu.txt"))), records);

    // Sorted so the comparison does not depend on listing order. The list shows no temporary files
    // and no replaced link.
    QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("Vorlagen.txt"), QStringLiteral("fremd.txt"),
                                 QStringLiteral("verweis.txt"), QStringLiteral("ziel"),
                                 QStringLiteral("zweiter Name.txt")}));
}

// A member of a file's group may write it, but cannot give a new file the owner: the file is
// written in place, and stays the owner's and the group's.
TEST_F(OutputTargets, aGroupMemberSavingASharedFileLeavesItToItsOwnerAndGroup)
{
    // setgroups, setgid and setuid below need the superuser.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to act as another user";
    const gid_t shared = 100;
    // The folder is opened to everyone, so the child could also create files there. The checks
    // below show the save still wrote into the existing file.
    ASSERT_EQ(::chmod(c(dir.path()).c_str(), 0777), 0);
    const QString file = at(QStringLiteral("gemeinsam.txt"));
    ASSERT_TRUE(writeBytes(file, "alt\n"));
    ASSERT_EQ(::chown(c(file).c_str(), 0, shared), 0);
    ASSERT_EQ(::chmod(c(file).c_str(), 0664), 0);
    // The child becomes another user whose only supplementary group is the file's group. It may
    // write the file, but it cannot give a new file the owner.
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {shared};
        // setgroups and setgid come before setuid, because after giving up the superuser's id the
        // child could no longer change its groups. Exit code 2 marks a failed switch and 1 a
        // failed save. _exit leaves the child without running the test framework's exit handlers.
        if (::setgroups(1, groups) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(saveRecords(file).isEmpty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal fails here, instead of yielding a meaningless exit status.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readBytes(file), records);
    // The owner stays root (uid 0) and the group stays the shared one, so the file was written in
    // place rather than replaced by one owned by the child.
    EXPECT_EQ(statOf(file).st_uid, 0U);
    EXPECT_EQ(statOf(file).st_gid, shared);
    EXPECT_EQ(statOf(file).st_mode & 07777, 0664U);
}

// A writer killed between naming its new file and the rename leaves it behind; the next save
// beside it removes it, but never one that another writer still holds, nor other names.
TEST_F(OutputTargets, aKilledWritersHiddenFileIsRemovedAtTheNextSave)
{
    const QString target = at(QStringLiteral("Vorlagen.txt"));
    // Each of these names is the target's hidden name plus a suffix. left has a numeric suffix, as
    // a killed writer leaves behind. held has the same shape but is locked below, and other's
    // suffix is not numeric.
    const QString left = at(QStringLiteral(".Vorlagen.txt.123456"));
    const QString held = at(QStringLiteral(".Vorlagen.txt.654321"));
    const QString other = at(QStringLiteral(".Vorlagen.txt.alt"));
    for (const QString& name : {target, left, held, other})
        ASSERT_TRUE(writeBytes(name, "x"));
    const int holder = ::open(c(held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // An exclusive flock on held stands for a writer that is still busy, and the save must leave
    // that file alone.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(saveRecords(target), QString());
    ::close(holder);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(held));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(readBytes(target), records);
}

TEST_F(OutputTargets, theOutputIsRefusedWhenItIsTheSourceUnderAnyName)
{
    // quelle.csv is reached below through a symbolic link, a hard link and a path with "/./".
    // andere.csv has the same bytes but is a different file.
    const QString source = at(QStringLiteral("quelle.csv"));
    ASSERT_TRUE(writeBytes(source, "a;b\n"));
    ASSERT_TRUE(QFile::link(source, at(QStringLiteral("verweis.csv"))));
    ASSERT_EQ(::link(c(source).c_str(), c(at(QStringLiteral("harter.csv"))).c_str()), 0);
    ASSERT_TRUE(writeBytes(at(QStringLiteral("andere.csv")), "a;b\n"));

    const struct {
        QString output;
        bool refused;
    } cases[] = {
        {source, true},
        {at(QStringLiteral("verweis.csv")), true},
        {at(QStringLiteral("harter.csv")), true},
        {dir.path() + QStringLiteral("/./quelle.csv"), true},
        {at(QStringLiteral("andere.csv")), false},
        {at(QStringLiteral("neu.txt")), false},
        {QStringLiteral("/dev/null"), false},
    };
    for (const auto& [output, refused] : cases) {
        // checkOutputIsNotSource returns an empty string when output and source differ, and
        // otherwise the refusal message.
        const QString message = checkOutputIsNotSource(output, source);
        // Only names of the source itself are refused. A missing file and /dev/null are allowed,
        // and equal content alone is not enough.
        EXPECT_EQ(!message.isEmpty(), refused) << output.toStdString();
        if (refused) {
            EXPECT_TRUE(message.startsWith(
                QStringLiteral("Die Vorlagendatei würde die Quelldatei überschreiben:")))
                << message.toStdString();
        }
    }
    // A device read and written is not destroyed by it.
    EXPECT_EQ(checkOutputIsNotSource(QStringLiteral("/dev/null"), QStringLiteral("/dev/null")),
              QString());
    // The checks only read, so the source is unchanged.
    EXPECT_EQ(readBytes(source), "a;b\n");
}

// ---- Writes the system refuses ------------------------------------------------------------

// Sets or clears the immutable flag (chattr +i); false where the file system has none.
bool setImmutable(const QString& path, bool on)
{
#ifdef __linux__
    // A read-only open works for folders as well as files, which the immutable-folder case needs,
    // and the flag ioctls below work on it.
    const int fd = ::open(c(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // Reads the current flags first, so that only the immutable bit changes.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Setting the flag needs privilege. Failure gives false, which the callers turn into a
        // skipped case.
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#else
    (void)path;
    (void)on;
    return false;
#endif
}

// A place prepared to refuse the write; undone when it goes.
class Refusal {
public:
    Refusal() = default;
    // Copying is deleted so each undo runs exactly once, in the one destructor.
    Refusal(const Refusal&) = delete;
    Refusal& operator=(const Refusal&) = delete;
    ~Refusal()
    {
        // Undoes in reverse order of registration, so later preparations are undone before the
        // earlier ones they may rest on.
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
            (*it)();
    }
    void onEnd(std::function<void()> undo) { m_undo.push_back(std::move(undo)); }
    // Set by a case's prepare. The test then skips, and the destructor still undoes whatever was
    // registered.
    std::optional<std::string> skipped; // why this system cannot show the case

private:
    std::vector<std::function<void()>> m_undo;
};

// One way the system can refuse a write. It is run with the templates writer and, where
// settingsToo holds, with the settings writer too.
struct RefusalCase {
    const char* name;
    // Makes the folder (or the file in it) refuse; returns the target's path.
    std::function<QString(const QString& folder, Refusal&)> prepare;
    // German text that the returned message must contain.
    QString reason;
    bool settingsToo = true; // the settings writer makes missing folders, so some cases differ
    // When set, the soft RLIMIT_FSIZE is lowered to this many bytes around the write.
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
};

// Lets googletest print a parameter by its name.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// Content of the old file, which must be intact after each refused write.
const QByteArray existing = "Vorhanden\tdarf nicht verloren gehen\n";

// Writes the old file as Vorlagen.txt in folder. The test later looks for that name in the
// target's folder.
QString existingFileIn(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Vorlagen.txt"));
    EXPECT_TRUE(writeBytes(path, existing));
    return path;
}

// A tmpfs of 64 KiB over `folder`.
bool mountSmallDisk(const QString& folder, Refusal& refusal)
{
    // Mounting needs privilege; false means the case is skipped.
    if (::mount("tmpfs", c(folder).c_str(), "tmpfs", 0, "size=64k") != 0)
        return false;
    // The unmount is registered as soon as the mount exists. MNT_DETACH lets it succeed even while
    // files on it are still open.
    refusal.onEnd([folder] { ::umount2(c(folder).c_str(), MNT_DETACH); });
    return true;
}

// Fills the disk of `folder` to the last block.
bool fill(const QString& folder)
{
    // The filler stays in the folder, so it is part of the listing taken before the write.
    QFile filler(QDir(folder).filePath(QStringLiteral("Füllung")));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    // Writes 4 KiB blocks until a write or flush fails. flush pushes Qt's buffer to the system, so
    // the full disk stops the loop. A true result means only that the filler could be opened.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    return true;
}

std::vector<RefusalCase> refusalCases()
{
    // Each case's prepare receives a fresh folder and returns the path to write.
    return {
        {"ImmutableFile",
         [](const QString& folder, Refusal& refusal) {
             const QString path = existingFileIn(folder);
             // The undo is registered even when setting the flag failed.
             if (!setImmutable(path, true))
                 refusal.skipped = "the file system has no immutable flag";
             refusal.onEnd([path] { setImmutable(path, false); });
             return path;
         },
         QStringLiteral("Das System erlaubt das Schreiben hier nicht"), true, std::nullopt},
        {"ImmutableFolder",
         [](const QString& folder, Refusal& refusal) {
             const QString path = existingFileIn(folder);
             // Only the folder is flagged. The old file's content stays writable, but no name in
             // the folder can be created, renamed or removed.
             if (!setImmutable(folder, true))
                 refusal.skipped = "the file system has no immutable flag";
             refusal.onEnd([folder] { setImmutable(folder, false); });
             return path;
         },
         QStringLiteral("Das System erlaubt das Schreiben hier nicht"), true, std::nullopt},
        {"FullDisk",
         [](const QString& folder, Refusal& refusal) {
             // The small tmpfs goes on a subfolder, and the old file and the filler are written
             // inside it.
             const QString disk = QDir(folder).filePath(QStringLiteral("klein"));
             QDir().mkpath(disk);
             if (!mountSmallDisk(disk, refusal)) {
                 refusal.skipped = "no tmpfs can be mounted here";
                 // An empty path is returned only with skipped set, and the test skips before
                 // using it.
                 return QString();
             }
             const QString path = existingFileIn(disk);
             // Filled after the old file is written, so that file is complete before space runs
             // out.
             EXPECT_TRUE(fill(disk));
             return path;
         },
         QStringLiteral("Der Datenträger ist voll."), true, std::nullopt},
        {"ReadOnlyDisk",
         [](const QString& folder, Refusal& refusal) {
             const QString path = existingFileIn(folder);
             const std::string place = c(folder);
             // The folder is bind-mounted onto itself first, because a bind mount takes the
             // read-only flag only through the remount below.
             if (::mount(place.c_str(), place.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                 refusal.skipped = "no bind mount can be made here";
                 return path;
             }
             // The unmount is registered before the remount, so it is undone even when the remount
             // fails.
             refusal.onEnd([place] { ::umount2(place.c_str(), MNT_DETACH); });
             if (::mount(nullptr, place.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
                 != 0)
                 refusal.skipped = "a bind mount cannot be made read-only here";
             return path;
         },
         QStringLiteral("Der Datenträger ist schreibgeschützt."), true, std::nullopt},
        {"ReadOnlyFile",
         [](const QString& folder, Refusal&) {
             const QString path = existingFileIn(folder);
             // Only the file is read-only; its folder stays writable.
             EXPECT_EQ(::chmod(c(path).c_str(), 0444), 0);
             return path;
         },
         QStringLiteral("Die Datei ist schreibgeschützt und wird nicht ersetzt."), true,
         std::nullopt},
        {"FolderUnderAFile",
         [](const QString& folder, Refusal&) {
             // The target's parent is the regular file just written, so the path runs through a
             // file.
             return existingFileIn(folder) + QStringLiteral("/Vorlagen.txt");
         },
         QStringLiteral("Ein Teil des Pfades ist kein Ordner."), true, std::nullopt},
        {"MissingFolder",
         [](const QString& folder, Refusal&) {
             existingFileIn(folder);
             // The subfolder fehlt is never made.
             return QDir(folder).filePath(QStringLiteral("fehlt/Vorlagen.txt"));
         },
         QStringLiteral("Der Ordner ist nicht vorhanden."), false, std::nullopt},
        {"NameTooLong",
         [](const QString& folder, Refusal&) {
             existingFileIn(folder);
             // A 300-character name, over the 255-byte name limit of common Linux file systems.
             return QDir(folder).filePath(QString(300, QLatin1Char('n')));
         },
         QStringLiteral("Der Name oder der Pfad ist zu lang."), true, std::nullopt},
        {"FolderInThePlace",
         [](const QString& folder, Refusal&) {
             existingFileIn(folder);
             const QString path = QDir(folder).filePath(QStringLiteral("Ordner.txt"));
             // A folder takes the target's name.
             QDir().mkpath(path);
             return path;
         },
         QStringLiteral("An diesem Ort steht ein Ordner."), true, std::nullopt},
        {"FileSizeLimit", [](const QString& folder, Refusal&) { return existingFileIn(folder); },
         QStringLiteral("Die Datei würde größer, als hier erlaubt ist."), true, rlim_t{16}},
    };
}

// Runs the test once per RefusalCase, named after the case.
class RefusedWrite : public testing::TestWithParam<RefusalCase> {
protected:
    // Set once for the whole suite.
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }
};

TEST_P(RefusedWrite, SaysWhyInGermanAndLeavesTheOldFileWhole)
{
    const RefusalCase& c = GetParam();
    // Both writers return an empty string on success and a message otherwise.
    const std::pair<const char*, std::function<QString(const QString&)>> writers[] = {
        {"templates file", saveRecords},
        {"settings file",
         [](const QString& path) {
             ConversionSettings values;
             // A long column value makes the written settings larger than the 16-byte limit of the
             // file-size case.
             values.columns[0] = QString(200, QLatin1Char('1'));
             return writeStoredSettings(path, values, 1);
         }},
    };
    for (const auto& [writer, write] : writers) {
        // Skips the settings writer where the case differs for it.
        if (!c.settingsToo && std::string(writer) == "settings file")
            continue;
        // Each writer gets a fresh temporary folder, so what one writer left cannot change the
        // next. It is declared outside the block below, so the Refusal is undone first, before an
        // immutable or mounted folder has to be removed.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("ort"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QString message;
        QStringList before;
        {
            Refusal refusal;
            const QString target = c.prepare(folder, refusal);
            // GTEST_SKIP returns from the test, and the Refusal destructor still runs on the way
            // out.
            if (refusal.skipped)
                GTEST_SKIP() << *refusal.skipped;
            // The folder that holds the target. In the FolderUnderAFile case this is the old file
            // itself, so both listings are empty and the old-file check below is skipped.
            const QString place = QFileInfo(target).absolutePath();
            // Listed after prepare, so the filler and the old file count as already there. Any
            // other name after the write is something the writer left behind.
            before = QDir(place).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            rlimit saved{};
            // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG, instead of the
            // signal ending the process.
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            if (c.fileSizeLimit) {
                ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
                rlimit small = saved;
                // Only the soft limit is lowered, so restoring the saved limits needs no
                // privilege.
                small.rlim_cur = *c.fileSizeLimit;
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            }
            message = write(target);
            // The limit and the signal handling are restored right after the write, before any
            // check runs.
            if (c.fileSizeLimit)
                ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);

            EXPECT_TRUE(message.contains(c.reason)) << writer << ": " << message.toStdString();
            // The system's own words come only as a detail in brackets, after the reason.
            EXPECT_TRUE(message.trimmed().endsWith(QLatin1Char(')'))
                        || message.endsWith(QStringLiteral("unverändert."))
                        || message.endsWith(c.reason))
                << message.toStdString();
            // A general guess at a full disk must not take the place of the case's own reason.
            EXPECT_FALSE(message.contains(QStringLiteral("vielleicht ist der Datenträger voll")));
            const QString old = QDir(place).filePath(QStringLiteral("Vorlagen.txt"));
            // Checked only where the old file is still a regular file at that place. For
            // MissingFolder, the place does not exist.
            if (QFileInfo(old).isFile()) {
                EXPECT_EQ(readBytes(old), existing) << writer;
            }
            EXPECT_EQ(QDir(place).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      before)
                << writer << ": something was left beside the file";
        }
    }
}

// The name generator uses each case's name, which has no spaces, as the test name.
INSTANTIATE_TEST_SUITE_P(Table, RefusedWrite, testing::ValuesIn(refusalCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WriteFailureReason, namesTheUsualErrorsInGermanWithTheSystemsTextAsADetail)
{
    // Each of these errors must get its own reason rather than the generic "Beim Schreiben ist ein
    // Fehler" opening.
    for (const int error : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EISDIR, ENOENT, ENAMETOOLONG, EIO,
                            EFBIG, ENOTDIR}) {
        const QString reason = writeFailureReason(error);
        EXPECT_FALSE(reason.startsWith(QStringLiteral("Beim Schreiben ist ein Fehler")))
            << error << ": " << reason.toStdString();
        // The system's text from strerror follows the reason in brackets, after a space.
        EXPECT_TRUE(reason.endsWith(
            QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')')))
            << reason.toStdString();
    }
    // Distinct errors give distinct reasons: for example, a full disk is not reported like a
    // refused permission.
    EXPECT_NE(writeFailureReason(ENOSPC), writeFailureReason(EACCES));
    EXPECT_NE(writeFailureReason(EROFS), writeFailureReason(EIO));
}

} // namespace
} // namespace zaldora
