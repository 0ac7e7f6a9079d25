// The account-name query: where the script is found, how its answer is taken, and that every
// failure, a hung script included, gives the empty text.
#include "banking_bridge/AccountQuery.h"
#include "banking_bridge/ScriptLauncher.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

using namespace zaldora;
using namespace std::chrono_literals;

namespace {

const QString scriptName = QStringLiteral("Kontennamen ermitteln.scpt");

// A program laid out like a bundle: <root>/bin/program and <root>/Resources/<script>.
class AccountQueryTest : public ::testing::Test {
protected:
    // Turns on the test mode of QStandardPaths and makes the bin and Resources folders under the
    // fresh temporary root. The program path root/bin/program then has its Resources folder beside
    // it, although the program file itself is never created.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Resources")));
    }

    QString resource(const QString& name) const
    {
        return root.filePath(QStringLiteral("Resources/") + name);
    }

    // Puts a /bin/sh line first and gives the owner read, write and run rights, so the query can
    // start the file as a program. One test later takes the run right away to get a script that is
    // present but cannot run.
    void writeScript(const QByteArray& body) const
    {
        QFile script(resource(scriptName));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The added final line end closes the body's last line, so a body ending in a command
        // without a line end still runs.
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner));
    }

    // Runs the query as if the program were root/bin/program, with the given arguments and time
    // limit and the options' third member left value-initialized. The default limit of 30 seconds
    // lies far above any answering script's run time.
    QString query(const QStringList& params = {}, std::chrono::milliseconds limit = 30s) const
    {
        return Kontennamenermitteln(params,
                                    {root.filePath(QStringLiteral("bin/program")), limit, {}});
    }

    QTemporaryDir root;
};

} // namespace

// The script lies in Resources/ beside the folder that holds the executable, whatever that folder
// is called: Contents/MacOS/Import gives Contents/Resources/<script>, and bin/zaldora-csv-import
// gives Resources/<script>.
TEST(AccountScriptPath, isResourcesBesideTheExecutablesFolder)
{
    EXPECT_EQ(accountScriptPath(QStringLiteral("/Apps/Import.app/Contents/MacOS/Import")),
              QStringLiteral("/Apps/Import.app/Contents/Resources/Kontennamen ermitteln.scpt"));
    EXPECT_EQ(accountScriptPath(QStringLiteral("/opt/zaldora/bin/zaldora-csv-import")),
              QStringLiteral("/opt/zaldora/Resources/Kontennamen ermitteln.scpt"));
}

TEST(AccountScriptPath, isTheFirstThatExistsOfResourcesAndTheInstalledDataFolder)
{
    const QString resources = QStringLiteral("Resources/") + scriptName;
    const QString installed = QStringLiteral("share/zaldora-csv-import/") + scriptName;
    // Each row lists the paths, relative to the root, that exist before the lookup, and the path
    // the lookup should return.
    struct {
        QStringList present;
        QString found;
    } const layouts[] = {
        {{}, resources},                     // none: the bundle's place, which then fails
        {{installed}, installed},            // installed with bin/ and share/
        {{resources, installed}, resources}, // a build tree or bundle goes first
        {{QStringLiteral("share/zaldora-csv-import")}, resources}, // only the folder
    };
    // Each layout gets its own empty root, so files made for one row never show up in the next.
    for (const auto& [present, found] : layouts) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        for (const QString& file : present) {
            // Makes the parent folder of each entry. A script path is then opened for writing,
            // which leaves an empty file; any other entry becomes a folder. The last row shows
            // that the installed data folder without the script in it is not chosen.
            ASSERT_TRUE(QDir(root.path()).mkpath(QFileInfo(root.filePath(file)).path()));
            if (file.endsWith(scriptName)) {
                QFile script(root.filePath(file));
                ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            } else {
                ASSERT_TRUE(QDir(root.path()).mkpath(file));
            }
        }
        // The program file need not exist; only its path counts. On failure the message names the
        // layout's paths.
        EXPECT_EQ(accountScriptPath(root.filePath(QStringLiteral("bin/zaldora-csv-import"))),
                  root.filePath(found))
            << present.join(QLatin1Char(' ')).toStdString();
    }
}

// One script run: the name is shown by gtest and used as the test's name, the body runs under
// /bin/sh, and the result is what the query must return.
struct ScriptCase {
    const char* name;
    QByteArray body;
    QString result;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class AccountScript : public AccountQueryTest, public ::testing::WithParamInterface<ScriptCase> {};

// The cases show that only one final line end, LF or CRLF, is taken off, that the output is read
// as UTF-8, and that a script ending with a nonzero status or by a signal gives the empty text
// even after it printed names.
TEST_P(AccountScript, answersWithItsOutputOrTheEmptyText)
{
    writeScript(GetParam().body);
    EXPECT_EQ(query(), GetParam().result);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Results, AccountScript, ::testing::Values(
    ScriptCase{"threeNames", "printf 'A, B, C\\n'", QStringLiteral("A, B, C")},
    ScriptCase{"commaWithoutBlank", "printf 'A,B\\n'", QStringLiteral("A,B")},
    ScriptCase{"trailingSeparator", "printf 'A, B, \\n'", QStringLiteral("A, B, ")},
    ScriptCase{"noFinalLineEnd", "printf 'A'", QStringLiteral("A")},
    ScriptCase{"crLfLineEnd", "printf 'A\\r\\n'", QStringLiteral("A")},
    ScriptCase{"onlyTheFinalLineEndGoes", "printf 'A\\n\\n'", QStringLiteral("A\n")},
    ScriptCase{"utf8Names", "printf 'Gr\\303\\266\\303\\237e, \\303\\204\\n'", QStringLiteral("Größe, Ä")},
    ScriptCase{"empty", "exit 0", QString()},
    ScriptCase{"failingAfterOutput", "printf 'A, B\\n'; exit 3", QString()},
    ScriptCase{"killedBySignal", "printf 'A\\n'; kill -9 $$", QString()}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });
// clang-format on

TEST_F(AccountQueryTest, parametersAreTheScriptsArgumentsUnquoted)
{
    // Prints the argument count, then each argument, each followed by '|'. 'a b' staying one
    // argument and '$HOME;x' staying unexpanded show that the arguments reach the script without
    // passing through a shell.
    writeScript("printf '%s|' \"$#\" \"$@\"");
    EXPECT_EQ(query({}), QStringLiteral("0|"));
    EXPECT_EQ(query({QStringLiteral("a b"), QStringLiteral("$HOME;x")}),
              QStringLiteral("2|a b|$HOME;x|"));
}

// The first query runs before any script is written, so it checks the missing case; the second
// runs a script that can be read but not run.
TEST_F(AccountQueryTest, missingOrNotRunnableScriptGivesTheEmptyText)
{
    EXPECT_EQ(query(), QString());
    writeScript("printf 'A\\n'");
    ASSERT_TRUE(QFile::setPermissions(resource(scriptName), QFileDevice::ReadOwner));
    EXPECT_EQ(query(), QString());
}

TEST_F(AccountQueryTest, hungScriptIsEndedAndGivesTheEmptyText)
{
    const QString pidFile = resource(QStringLiteral("pid"));
    // exec makes sleep take over the shell's process, so the pid written to the file is the very
    // process that hangs; the 'A' printed before the hang must not count.
    writeScript("echo $$ > '" + pidFile.toUtf8() + "'; printf 'A\\n'; exec sleep 60");
    EXPECT_EQ(query({}, 300ms), QString());

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // trimmed() drops the line end that echo wrote after the number.
    const auto pid = static_cast<pid_t>(file.readAll().trimmed().toLongLong());
    ASSERT_GT(pid, 0);
    // The process is gone (ended and reaped), not left sleeping.
    EXPECT_EQ(::kill(pid, 0), -1);
    // ESRCH means no such process. A zombie still accepts kill(pid, 0), so this also shows that
    // the ended process was reaped.
    EXPECT_EQ(errno, ESRCH);
}

// Whether process `pid` still runs: a zombie that nobody has reaped yet runs no more.
bool isRunning(pid_t pid)
{
    // The state letter in /proc/<pid>/stat follows the ')' that closes the command name, after one
    // blank; lastIndexOf copes with a ')' inside the name. For example, '123 (sleep) Z ...' gives
    // 'Z', so the process counts as not running. Without /proc, kill(pid, 0) is the fallback, and
    // it counts a zombie as running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return ::kill(pid, 0) == 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    // A line without ')' counts as running.
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

// Waits until none of `pids` runs any more, for at most ten seconds; whether none does.
bool allEnded(const QList<pid_t>& pids)
{
    // 1000 turns of 10 ms each come to the ten seconds.
    for (int turn = 0; turn < 1000; ++turn) {
        if (std::none_of(pids.begin(), pids.end(), isRunning))
            return true;
        ::usleep(10000);
    }
    return false;
}

// Answers the wait by cancelling it once the event loop has run `turns` times round a timer.
class CancellingWait final : public AccountQueryWait {
public:
    // These count the calls to begin and end. eventsHandled turns true only once the timer has
    // fired.
    int begun = 0;
    int ended = 0;
    bool eventsHandled = false;
    // begin is handed the cancel of the running query. The 50 ms timer fires only if the query
    // runs the event loop while it waits.
    void begin(std::function<void()> cancel) override
    {
        ++begun;
        // Only a query that handles events meanwhile sees this timer, and so the cancel.
        QTimer::singleShot(50, [this, cancel] {
            eventsHandled = true;
            cancel();
        });
    }
    void end() override { ++ended; }
};

TEST_F(AccountQueryTest, aScriptEndedEarlyIsEndedWithEverythingItStarted)
{
    // QCoreApplication keeps a reference to argc and uses argv, so both live as long as app does.
    // The application object lets the wait's timer run during the query.
    char name[] = "banking_bridge_test";
    char* argv[] = {name, nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);
    const QString pidFile = resource(QStringLiteral("pids"));
    // The script starts a child that would outlive it, and hangs.
    writeScript("sleep 1000 & echo $$ $! > '" + pidFile.toUtf8() + "'; printf 'A\\n'; wait");
    // Reads the two pids, shell first; the list is empty if the file is missing.
    const auto startedPids = [&] {
        QFile file(pidFile);
        QList<pid_t> pids;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& pid : file.readAll().trimmed().split(' '))
                pids.append(static_cast<pid_t>(pid.toLongLong()));
        }
        return pids;
    };

    // Over the time limit.
    EXPECT_EQ(query({}, 300ms), QString());
    QList<pid_t> pids = startedPids();
    ASSERT_EQ(pids.size(), 2);
    // Both the script and the sleep it started must end. Ending only the script would leave the
    // sleep running.
    EXPECT_TRUE(allEnded(pids)) << "the script " << pids[0] << " or its child " << pids[1];

    // Cancelled by the user.
    QFile::remove(pidFile);
    CancellingWait wait;
    // The 60 second limit is far longer than the 50 ms before the cancel, so an empty answer here
    // can only come from the cancel.
    AccountQueryOptions options{root.filePath(QStringLiteral("bin/program")), 60s, {}};
    options.wait = &wait;
    EXPECT_EQ(Kontennamenermitteln({}, options), QString());
    EXPECT_TRUE(wait.eventsHandled);
    EXPECT_EQ(wait.begun, 1);
    // end follows begin exactly once, also when the query was cancelled.
    EXPECT_EQ(wait.ended, 1);
    pids = startedPids();
    ASSERT_EQ(pids.size(), 2);
    EXPECT_TRUE(allEnded(pids)) << "the script " << pids[0] << " or its child " << pids[1];
}

// A script that answers but leaves a child behind: the answer counts, and the child ends
// with it instead of living on as an orphan.
TEST_F(AccountQueryTest, aScriptThatAnswersLeavesNothingBehind)
{
    const QString pidFile = resource(QStringLiteral("pid"));
    // The background sleep writes to /dev/null and not to the script's output. The shell answers
    // at once and ends while its child still runs.
    writeScript("sleep 1000 >/dev/null 2>&1 & echo $! > '" + pidFile.toUtf8()
                + "'; printf 'Giro, Tagesgeld\\n'");
    // The answer counts once the script has ended, even though its child still runs; allEnded then
    // checks that the child was ended as well.
    EXPECT_EQ(query({}, 10s), QStringLiteral("Giro, Tagesgeld"));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto child = static_cast<pid_t>(file.readAll().trimmed().toLongLong());
    ASSERT_GT(child, 0);
    EXPECT_TRUE(allEnded({child})) << "the script's child " << child;
}

TEST_F(AccountQueryTest, aQuickAnswerIsTakenWithTheWaitBegunAndEnded)
{
    char name[] = "banking_bridge_test";
    char* argv[] = {name, nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);
    writeScript("printf 'A, B\\n'");
    // This wait only counts calls and never uses the cancel it is handed.
    struct Counting final : AccountQueryWait {
        int begun = 0;
        int ended = 0;
        void begin(std::function<void()>) override { ++begun; }
        void end() override { ++ended; }
    } wait;
    AccountQueryOptions options{root.filePath(QStringLiteral("bin/program")), 60s, {}};
    options.wait = &wait;
    EXPECT_EQ(Kontennamenermitteln({}, options), QStringLiteral("A, B"));
    EXPECT_EQ(wait.begun, 1);
    EXPECT_EQ(wait.ended, 1);
}

TEST(AccountQueryOptions, waitTwoMinutesForTheSystemsPermissionPrompt)
{
    // The default limit is 120 seconds, far above the 30 seconds that query() passes in the other
    // tests.
    EXPECT_EQ(AccountQueryOptions{}.timeLimit, std::chrono::milliseconds(120s));
}

// The shipped stand-in script, in Resources/ beside bin/, with the user's config folder (and
// home) set to empty folders of the test.
class ShippedStandIn : public AccountQueryTest {
protected:
    // Copies the shipped script and its Konten.txt into Resources/. It points HOME and
    // XDG_CONFIG_HOME at folders of the test, so a list in the real user's config folder is never
    // read. The config folder itself is not created here.
    void SetUp() override
    {
#ifdef Q_OS_MACOS
        GTEST_SKIP() << "on macOS the account script is the compiled AppleScript";
#endif
        AccountQueryTest::SetUp();
        const QDir shipped(QStringLiteral(ZALDORA_FIXTURES_DIR "/../../resources"));
        ASSERT_TRUE(QFile::copy(shipped.filePath(scriptName), resource(scriptName)));
        ASSERT_TRUE(QFile::copy(shipped.filePath(QStringLiteral("Konten.txt")),
                                resource(QStringLiteral("Konten.txt"))));
        ASSERT_TRUE(user.isValid());
        ASSERT_TRUE(QDir(user.path()).mkpath(QStringLiteral("home")));
        setVariable("HOME", user.filePath(QStringLiteral("home")));
        setVariable("XDG_CONFIG_HOME", user.filePath(QStringLiteral("config")));
    }

    // Gives each variable changed during the test its value from before the test back, or unsets
    // it if it was not set then.
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    // Saves the old value only at the first change of a variable, so that TearDown restores the
    // state from before the test. A null value unsets the variable, while an empty one that is not
    // null sets it to the empty text.
    void setVariable(const char* name, const QString& value)
    {
        if (!saved.contains(name)) {
            saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                          : std::nullopt;
        }
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }

    // Makes the parent folders if needed. Truncate replaces the whole earlier list.
    static void writeList(const QString& path, const QByteArray& list)
    {
        ASSERT_TRUE(QFileInfo(path).dir().mkpath(QStringLiteral(".")));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(list);
    }

    QTemporaryDir user;
    std::map<const char*, std::optional<QByteArray>> saved;
};

TEST_F(ShippedStandIn, listsTheNamesOfKontenTxt)
{
    // The shipped Konten.txt yields its names joined by ', '.
    EXPECT_EQ(query(), QStringLiteral("Girokonto, Tagesgeld"));

    struct {
        QByteArray list;
        QString result;
    } const lists[] = {
        {"A\r\n\r\nB b\n", QStringLiteral("A, B b")}, // blank lines skipped, CR dropped
        {"Einziges", QStringLiteral("Einziges")},     // no final line end
        {"\n\n", QString()},                          // no names: the empty text
    };
    // Each list replaces the shipped file. Blank lines are skipped, CR is dropped and a missing
    // final line end is fine, while a list with only blank lines gives the empty text.
    for (const auto& [list, result] : lists) {
        writeList(resource(QStringLiteral("Konten.txt")), list);
        EXPECT_EQ(query(), result) << list.constData();
    }
    ASSERT_TRUE(QFile::remove(resource(QStringLiteral("Konten.txt"))));
    EXPECT_EQ(query(), QString());
}

TEST_F(ShippedStandIn, readsTheUsersListInTheFileTheMessageNames)
{
    // The place the message names is the one Qt gives for the user's config, not the tests'.
    QStandardPaths::setTestModeEnabled(false);
    struct {
        const char* configHome; // null: not set, so ~/.config
        const char* folder;     // where the user's list lies, below the test's folder
    } const places[] = {
        {"config", "config"},
        {nullptr, "home/.config"},
        {"", "home/.config"},
    };
    for (const auto& [configHome, folder] : places) {
        // A non-empty name becomes a folder of the test. A null pointer gives a null text, so the
        // variable is unset. The empty name sets it to empty, which leads to home/.config just as
        // when it is not set.
        setVariable("XDG_CONFIG_HOME", configHome && *configHome
                                           ? user.filePath(QString::fromLatin1(configHome))
                                           : QString::fromLatin1(configHome));
        const QString list = user.filePath(QString::fromLatin1(folder)
                                           + QStringLiteral("/zaldora-csv-import/Konten.txt"));
        // The hint must name the list's full path on a line of its own.
        const QString hint = accountListHint();
        EXPECT_TRUE(hint.contains(QLatin1Char('\n') + list + QLatin1Char('\n')))
            << hint.toStdString();

        // Present, the user's list wins over the shipped one, even when it lists nothing.
        writeList(list, "Eigenes Konto\n");
        EXPECT_EQ(query(), QStringLiteral("Eigenes Konto")) << folder;
        writeList(list, "");
        EXPECT_EQ(query(), QString()) << folder;
        // Once the user's list is removed, the shipped list answers again.
        ASSERT_TRUE(QFile::remove(list));
        EXPECT_EQ(query(), QStringLiteral("Girokonto, Tagesgeld")) << folder;
    }
}

// Off macOS, the hint follows the message after one blank line; on macOS the message stays as it
// is.
TEST(AccountListHint, followsTheNoAccountsMessageAsItsOwnParagraph)
{
    const QString message = QStringLiteral("Zuerst bitte Zaldora Plus starten.");
    const QString hint = accountListHint();
#ifdef Q_OS_MACOS
    EXPECT_EQ(withAccountListHint(message), message);
#else
    ASSERT_FALSE(hint.isEmpty());
    EXPECT_EQ(withAccountListHint(message), message + QStringLiteral("\n\n") + hint);
#endif
}

// Names are split only at ', '. A comma alone does not split, empty names and the blanks around a
// name are kept, and the empty text gives no names at all, not one empty name.
TEST(AccountNames, splitAtEveryCommaBlank)
{
    struct {
        QString result;
        QStringList names;
    } const cases[] = {
        {QStringLiteral("A, B, C"),
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {QStringLiteral("A,B"), {QStringLiteral("A,B")}},
        {QStringLiteral("A, B, "), {QStringLiteral("A"), QStringLiteral("B"), QString()}},
        {QStringLiteral(", A"), {QString(), QStringLiteral("A")}},
        {QStringLiteral("A, , A"), {QStringLiteral("A"), QString(), QStringLiteral("A")}},
        {QStringLiteral(" A ,  B"), {QStringLiteral(" A "), QStringLiteral(" B")}},
        {QStringLiteral("Größe, Ä"), {QStringLiteral("Größe"), QStringLiteral("Ä")}},
        {QString(), {}},
    };
    for (const auto& [result, names] : cases)
        EXPECT_EQ(splitAccountNames(result), names) << result.toStdString();
}
