// A writer killed in the middle of replacing the templates file or the settings file: the
// file already there stays whole, byte for byte, and no temporary file is left beside it.
//
// A child process writes a large file over an existing one; the parent watches the child's
// open files until the new file is partly written, then sends SIGKILL.
#include "conversion/ConversionSettings.h"
#include "settings/SettingsFile.h"
#include "settings/StoredSettings.h"
#include "template_export/TemplateExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zaldora {
namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file that the child has open for writing in `folder`, other than `existing` itself.
struct OpenFile {
    std::string link; // what /proc shows as its name
    std::int64_t size = 0;
};

std::optional<OpenFile> fileBeingWritten(pid_t child, const std::string& folder,
                                         const std::string& existing)
{
    const std::string fds = "/proc/" + std::to_string(child) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::optional<OpenFile> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string fd = fds + "/" + entry->d_name;
        char target[4096];
        const ssize_t length = ::readlink(fd.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string link(target, static_cast<std::size_t>(length));
        if (link.rfind(folder + "/", 0) != 0 || link == existing)
            continue;
        struct stat info {};
        if (::stat(fd.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            found = OpenFile{link, static_cast<std::int64_t>(info.st_size)};
    }
    ::closedir(dir);
    return found;
}

struct KillCase {
    const char* name;
    QString fileName;
    // Prepares the large content in the parent and returns the write that the child runs;
    // the write returns the empty text on success.
    std::function<std::function<QString(const QString&)>()> prepare;
    std::int64_t killAfterBytes; // the new file's size when the child is killed
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

std::function<QString(const QString&)> largeTemplates()
{
    // About 90 MB of records, written through the export's 1 MiB buffer.
    auto lines = std::make_shared<SourceLines>();
    lines->appendLine("Vorlage;Kunde;IBAN;Betrag");
    for (int i = 0; i < 1'000'000; ++i)
        lines->appendLine("Vorlage " + std::to_string(i) + ";Kunde " + std::to_string(i)
                          + ";DE89370400440532013" + std::to_string(i % 1000) + ";"
                          + std::to_string(i % 997) + ",50");
    ConversionSettings form;
    for (std::size_t i = 0; i < 4; ++i)
        form.columns[i] = QString::fromStdString(std::to_string(i + 1));
    form.account = QStringLiteral("Girokonto");
    const PreparedExport prepared = prepareExport(form, *lines, ";", 4);
    return [lines, plan = prepared.plan](const QString& path) {
        return saveTemplatesFile(plan, *lines, path);
    };
}

std::function<QString(const QString&)> largeSettings()
{
    // Twelve field texts of 8 million characters: one write of about 96 MB.
    ConversionSettings values;
    for (std::size_t i = 0; i < fieldCount; ++i)
        values.columns[i] = QString(8'000'000, QChar(u'0' + static_cast<char16_t>(i % 10)));
    values.encodingRow = 2;
    return [values](const QString& path) { return writeStoredSettings(path, values, 1); };
}

class AtomicWriteKill : public testing::TestWithParam<KillCase> {
protected:
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }
};

TEST_P(AtomicWriteKill, ExistingFileStaysWholeAndNoTemporaryFileIsLeft)
{
#ifndef __linux__
    GTEST_SKIP() << "the child's open files are watched through /proc";
#endif
    const KillCase& c = GetParam();
    const auto write = c.prepare();

    // A write of this size takes long enough to be caught in its middle nearly always; a
    // child that finished before it was caught is tried again.
    constexpr int attempts = 5;
    bool killedInTheMiddle = false;
    for (int attempt = 0; attempt < attempts && !killedInTheMiddle; ++attempt) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath(c.fileName);
        // Small enough to be a settings file: a larger one is never overwritten.
        QByteArray existing;
        for (int i = 0; i < 1024; ++i)
            existing += "Vorhanden\t" + QByteArray::number(i) + "\tdarf nicht verloren gehen\n";
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(existing), existing.size());
        }

        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            const QString failure = write(target);
            ::_exit(failure.isEmpty() ? 0 : 1);
        }

        const std::string folder = QFileInfo(dir.path()).canonicalFilePath().toStdString();
        const std::string existingPath = QFileInfo(target).canonicalFilePath().toStdString();
        std::optional<OpenFile> seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        pid_t ended = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended != 0)
                break;
            seen = fileBeingWritten(child, folder, existingPath);
            if (seen && seen->size >= c.killAfterBytes) {
                ::kill(child, SIGKILL);
                ended = ::waitpid(child, &status, 0);
                break;
            }
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the child neither wrote nor ended";
        }
        ASSERT_EQ(ended, child);

        // Whether the child was caught or not, the file is whole: old or new, never half.
        const QByteArray now = readBytes(target);
        const QStringList names =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_NE(now, existing);
            EXPECT_EQ(names, QStringList{c.fileName});
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_TRUE(seen.has_value());
        killedInTheMiddle = true;
        std::cout << "killed with " << seen->size << " bytes of the new file written to "
                  << seen->link << '\n';

        EXPECT_TRUE(now == existing) << "the existing file changed: " << now.size() << " bytes";
        // The new file had no name of its own (it would have been linked in place only when
        // complete), so nothing is left beside the existing one.
        EXPECT_NE(seen->link.find(" (deleted)"), std::string::npos) << seen->link;
        EXPECT_EQ(names, QStringList{c.fileName});
    }
    EXPECT_TRUE(killedInTheMiddle) << "no child was caught in the middle of its write";
}

INSTANTIATE_TEST_SUITE_P(
    Writers, AtomicWriteKill,
    testing::Values(KillCase{"TemplatesFile", QStringLiteral("Vorlagen.txt"), largeTemplates,
                             std::int64_t{4} << 20},
                    KillCase{"SettingsFile", QStringLiteral("csv-vorlagenimport.plist"),
                             largeSettings, 1}),
    [](const testing::TestParamInfo<KillCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace zaldora
