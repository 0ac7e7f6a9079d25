// The macOS account query: the compiled script goes to osascript as its first argument, the
// parameters after it untouched, and osascript's answer is the result. A stand-in osascript
// written by the test records what it was given.
#include "banking_bridge/AccountQuery.h"
#include "banking_bridge/ScriptLauncher.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zaldora;

namespace {

const QString scriptName = QStringLiteral("Kontennamen ermitteln.scpt");

// A bundle: Contents/MacOS/<program>, Contents/Resources/<script>, and a stand-in osascript
// that writes its arguments, each ended by a NUL byte, into a file and then runs `body`.
class OsascriptLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QDir bundle(root.path());
        ASSERT_TRUE(bundle.mkpath(QStringLiteral("Import.app/Contents/MacOS")));
        ASSERT_TRUE(bundle.mkpath(QStringLiteral("Import.app/Contents/Resources")));
        // A compiled script is data for osascript: it need not be executable.
        QFile script(scriptPath());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("FasdUAS");
    }

    QString scriptPath() const
    {
        return root.filePath(QStringLiteral("Import.app/Contents/Resources/") + scriptName);
    }
    QString recordPath() const { return root.filePath(QStringLiteral("arguments")); }
    QString osascript() const { return root.filePath(QStringLiteral("osascript")); }

    void writeOsascript(const QByteArray& body) const
    {
        QFile file(osascript());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
                   + recordPath().toUtf8() + "'\n" + body + "\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner));
    }

    QString query(const QStringList& params) const
    {
        return Kontennamenermitteln(
            params, {root.filePath(QStringLiteral("Import.app/Contents/MacOS/Import")),
                     std::chrono::seconds(30), osascript()});
    }

    QStringList recordedArguments() const
    {
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<osascript did not run>")};
        QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

    QTemporaryDir root;
};

} // namespace

TEST(OsascriptLaunch, runsTheScriptThroughTheSystemsOsascript)
{
    const ScriptLaunch launch =
        scriptLaunch(QStringLiteral("/A.app/Contents/Resources/S.scpt"), {QStringLiteral("x")});
    EXPECT_EQ(launch.program, QStringLiteral("/usr/bin/osascript"));
    EXPECT_EQ(launch.arguments, (QStringList{QStringLiteral("/A.app/Contents/Resources/S.scpt"),
                                             QStringLiteral("x")}));
}

TEST_F(OsascriptLauncher, givesTheScriptThenTheParametersAndAnswersWithTheOutput)
{
    writeOsascript("printf 'Girokonto, Tagesgeld\\n'");
    struct {
        QStringList params;
    } const cases[] = {
        {{}},
        {{QStringLiteral("eins")}},
        {{QStringLiteral("a b"), QStringLiteral("$HOME;`x`"), QString(), QStringLiteral("Ä")}},
    };
    for (const auto& [params] : cases) {
        EXPECT_EQ(query(params), QStringLiteral("Girokonto, Tagesgeld"));
        EXPECT_EQ(recordedArguments(), QStringList{scriptPath()} + params);
    }
}

TEST_F(OsascriptLauncher, failingOrMissingOsascriptGivesTheEmptyText)
{
    // osascript reports a script error (Zaldora not running, no account book) by its exit code.
    writeOsascript("printf 'Girokonto\\n'; echo 'execution error' >&2; exit 1");
    EXPECT_EQ(query({}), QString());
    EXPECT_EQ(recordedArguments(), QStringList{scriptPath()});
    ASSERT_TRUE(QFile::remove(osascript()));
    EXPECT_EQ(query({}), QString());
}

TEST(OsascriptHint, namesNoFileForTheNamesComeFromZaldora)
{
    EXPECT_EQ(accountListHint(), QString());
    const QString message = QStringLiteral("Zuerst bitte Zaldora Plus starten.");
    EXPECT_EQ(withAccountListHint(message), message);
}
