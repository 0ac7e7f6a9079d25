// The command-line converter, run as a separate program: its options, its exit codes with
// their messages, the settings file of the window, and standard output.
#include "conversion/ConversionSettings.h"
#include "conversion/ReadingOptions.h"
#include "settings/SettingsFile.h"

#include "QtPrinters.h"
#include "TestFiles.h"
#include "settings/StoredSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <csignal>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testfiles;

namespace {

// The converter under test, in the build folder given by ZALDORA_BIN_DIR; every test starts it as
// a separate process.
const QString converter = QStringLiteral(ZALDORA_BIN_DIR "/zaldora-vorlagen");

// What one run of the converter left: its exit code and the bytes of standard output and standard
// error.
struct Outcome {
    // Stays -1 when run() gives up on a run that did not finish. runMeasured() stores a process
    // ended by a signal as that signal's number negated, e.g. -9 after SIGKILL.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    long peakKilobytes = 0; // the largest resident memory, where measured
};

// The sanitizers' allocator copies on every realloc and keeps freed blocks a while, so
// memory figures hold only for a plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool plainAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool plainAllocator = false;
#else
// Clang reports the address sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. A
// build with neither counts as plain.
constexpr bool plainAllocator = true;
#endif
#else
constexpr bool plainAllocator = true;
#endif

// ru_maxrss counts in kilobytes, so 256 * mebibyte is 262144, the figure for 256 MiB.
constexpr long mebibyte = 1024; // in kilobytes

// How long a large run may take before it counts as hung: it only tells a hung run from a slow
// one. Under the sanitizers a run takes about twenty times as long, and the longest of these
// took 69 to 87 s of a plain 120 with other tests beside it.
constexpr int hungAfterSeconds(int plain) { return plainAllocator ? plain : 4 * plain; }

// Passes only when the peak is strictly below `kilobytes`, and checks nothing under the sanitizer.
// run() leaves the peak at 0, so only figures from runMeasured() say anything here.
void expectPeakBelow(const Outcome& r, long kilobytes)
{
    if (plainAllocator) {
        EXPECT_LT(r.peakKilobytes, kilobytes) << "kilobytes of resident memory at most";
    }
}

// A record: the account, then the twelve mapped fields, joined by tabs.
QByteArray record(const QByteArray& account, QList<QByteArray> fields)
{
    // {"V1", "Meier"} gets ten empty fields added, so the record is the account and twelve fields
    // with twelve tabs in all. A longer list is not cut.
    while (fields.size() < 12)
        fields.append(QByteArray());
    return account + '\t' + fields.join('\t') + '\n';
}

// Whether standard error holds nothing but the summary of the errors the templates have,
// which a run that writes them prints (see checkingFindsTheTrapsOfRealExports): these tests
// are about what is written, not about the checks.
bool onlyFindingsSummary(const QByteArray& err)
{
    // The summary is a count line such as "4 von 6 Vorlagen haben Fehler:", then one to three
    // lines indented by two spaces, then "--pruefen zeigt alle.". The whole block is optional, so
    // an empty standard error matches too. The pattern is static, so it is built once.
    static const QRegularExpression summary(QStringLiteral(
        "^(\\d+ von \\d+ Vorlagen? ha(t|ben) Fehler:\\n(  Zeile \\d+, [^\\n]*\\n){1,3}"
        "--pruefen zeigt alle\\.\\n)?$"));
    // The messages hold umlauts, so the bytes are decoded as UTF-8 before matching.
    return summary.match(QString::fromUtf8(err)).hasMatch();
}

// Every run happens in a folder of its own with a configuration folder of its own, so no
// test sees the real settings file or leaves a file behind.
class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Each run's XDG_CONFIG_HOME points here, so the window's settings file is looked for
        // inside the test folder.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("config")));
    }

    // Paths in the temporary folder, which is also each run's working directory.
    QString path(const QString& name) const { return folder.filePath(name); }
    QString configFolder() const { return path(QStringLiteral("config")); }

    // Writes the source and returns its full path. A second call with the same name replaces the
    // earlier file.
    QString source(const QByteArray& bytes, const QString& name = QStringLiteral("quelle.csv"))
    {
        const QString file = path(name);
        EXPECT_TRUE(writeBytes(file, bytes));
        return file;
    }

    // `fileSizeLimit`: when set, the converter may write no file larger than this many bytes,
    // so a write fails even for the superuser, whom no permission stops.
    // `pipedInput`: when set, standard input is a pipe that carries these bytes.
    Outcome run(const QStringList& arguments, rlim_t fileSizeLimit = RLIM_INFINITY,
                const std::optional<QByteArray>& pipedInput = std::nullopt) const
    {
        QProcess process;
        if (fileSizeLimit != RLIM_INFINITY) {
            // The modifier runs in the child between fork and exec, so the limit holds for the
            // converter alone.
            process.setChildProcessModifier([fileSizeLimit] {
                // A write past the limit then fails with EFBIG instead of ending the process.
                ::signal(SIGXFSZ, SIG_IGN);
                // Soft and hard limit alike, so the converter cannot raise the soft one again.
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        // The test's own environment is kept, with HOME and the configuration folder moved into
        // the test folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
        // Inserted last, so these override anything inherited, as TMPDIR does for the
        // temporary-folder test.
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        // Relative arguments such as "quelle.csv", and the default output Vorlagen.txt, resolve in
        // the test folder.
        process.setWorkingDirectory(folder.path());
        process.start(converter, arguments);
        // Written before waiting. Closing the write channel gives the converter end of file once
        // these bytes are read.
        if (pipedInput) {
            process.write(*pipedInput);
            process.closeWriteChannel();
        }
        Outcome result;
        // After a minute the run counts as hung: it is killed and reaped, and the Outcome keeps
        // exitCode -1 and no output.
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "the converter did not finish: "
                          << process.errorString().toStdString();
            process.kill();
            process.waitForFinished();
            return result;
        }
        // A normal exit keeps the converter's own code; otherwise the value QProcess reports is
        // stored negated.
        result.exitCode =
            process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -process.exitCode();
        // Both channels are read only after the process has ended; QProcess has buffered them
        // meanwhile.
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // The converter run directly, so that its own peak memory can be read when it ends;
    // standard output and error go to files. It may use at most `addressSpace` bytes of
    // memory and is killed after `seconds`.
    // `inChild`: done in the converter's process before it starts, e.g. to close or open a
    // descriptor it inherits.
    Outcome runMeasured(const QStringList& arguments, rlim_t addressSpace, int seconds,
                        const std::function<void()>& inChild = {}) const
    {
        // The strings are owned by `words` and argv only points into them, so `words` must not
        // change before execve.
        std::vector<std::string> words{converter.toStdString()};
        for (const QString& a : arguments)
            words.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // All paths and environment strings are built before fork, so between fork and execve the
        // child works only with ready buffers and system calls.
        const std::string out = path(QStringLiteral("standardausgabe")).toStdString();
        const std::string err = path(QStringLiteral("standardfehler")).toStdString();
        const std::string home = "HOME=" + folder.path().toStdString();
        const std::string config = "XDG_CONFIG_HOME=" + configFolder().toStdString();
        const std::string where = folder.path().toStdString();
        // Unlike run(), this gives the converter only these two variables: no PATH, no TMPDIR,
        // nothing inherited.
        std::vector<char*> environment{const_cast<char*>(home.c_str()),
                                       const_cast<char*>(config.c_str()), nullptr};
        const pid_t child = ::fork();
        if (child == 0) {
            // The address sanitizer reserves terabytes of address space for its shadow: under
            // it the limit is left off, and the peak is not judged (expectPeakBelow).
            if (plainAllocator) {
                // The limit covers all address space the converter may map, so an allocation
                // beyond it fails inside the converter.
                const rlimit limit{addressSpace, addressSpace};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            // Each file is created fresh for each run (O_TRUNC) and readable only by its owner.
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Any failure in this preparation ends the child with 127, the same code as a failed
            // execve, instead of with the converter's output.
            if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(where.c_str()))
                ::_exit(127);
            ::close(o);
            ::close(e);
            // Runs after descriptors 1 and 2 are redirected, so closing 1 here closes the file
            // meant for standard output. A descriptor opened here without close-on-exec passes to
            // the converter.
            if (inChild)
                inChild();
            ::execve(argv[0], argv.data(), environment.data());
            ::_exit(127);
        }
        Outcome result;
        // A failed fork leaves exitCode at -1.
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return result;
        }
        int status = 0;
        rusage usage{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // wait4 with WNOHANG returns 0 while the child still runs. Once it reaps the child,
        // `usage` holds the child's resource use, including its peak resident memory. The loop
        // polls every 20 ms.
        while (::wait4(child, &status, WNOHANG, &usage) == 0) {
            // Past the deadline the child is killed and reaped without WNOHANG, so status and
            // usage are still filled in.
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the converter did not finish within " << seconds << " s";
                ::kill(child, SIGKILL);
                ::wait4(child, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A run killed by a signal gets the signal number negated, e.g. -9 after the SIGKILL
        // above.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        result.out = readAll(QString::fromStdString(out));
        result.err = readAll(QString::fromStdString(err));
        // ru_maxrss is in kilobytes, the unit of mebibyte and of expectPeakBelow.
        result.peakKilobytes = usage.ru_maxrss;
        return result;
    }

    // Removed with all its files when the test ends.
    QTemporaryDir folder;
    // runMeasured() does not use these.
    QMap<QString, QString> extraEnvironment; // set for the runs of run()
};

// A heading line and two payments; with columns 1 and 2 mapped, they give paymentsRecords.
const QByteArray paymentsLines = "Vorlage;Kunde\nV1;Meier\nV2;Schulz\n";
const QByteArray paymentsRecords =
    record("Giro", {"V1", "Meier"}) + record("Giro", {"V2", "Schulz"});

struct OptionCase {
    const char* what;
    QByteArray input;
    QStringList options;
    QByteArray expected;
    QByteArray warning{}; // on standard error; the records are written all the same
};

TEST_F(ConverterTest, eachOptionShapesTheTemplatesFileLikeTheForm)
{
    const OptionCase cases[] = {
        {"two mapped columns, the heading line yields no record",
         paymentsLines,
         {"--vorlagenname", "1", "--klientenname", "2"},
         paymentsRecords},
        {"each mapping option fills its own record field",
         "h\nc1;c2;c3;c4;c5;c6;c7;c8;c9;c10;c11;c12\n",
         {"--vorlagenname",
          "12",
          "--klientenname",
          "11",
          "--iban",
          "10",
          "--bic",
          "9",
          "--betreff",
          "8",
          "--betrag",
          "7",
          "--typ",
          "6",
          "--end2end-id",
          "5",
          "--mandats-referenz",
          "4",
          "--mandats-datum",
          "3",
          "--lastschriftfolge",
          "2",
          "--creditor-id",
          "1"},
         record("Giro",
                {"c12", "c11", "c10", "c9", "c8", "c7", "c6", "c5", "c4", "c3", "c2", "c1"})},
        {"column numbers are read like the form's texts: 2.9 is 2, x is none",
         paymentsLines,
         {"--vorlagenname", "2.9", "--klientenname", "x"},
         record("Giro", {"Meier"}) + record("Giro", {"Schulz"})},
        {"\\t stands for a tab",
         "h\tk\na\tb;c\n",
         {"--trennzeichen", "\\t", "--vorlagenname", "2"},
         record("Giro", {"b;c"})},
        {"\\T stands for a tab too",
         "h\tk\na\tb\n",
         {"--trennzeichen", "\\T", "--iban", "2"},
         record("Giro", {"", "", "b"})},
        {"a separator of two characters divides only at the pair",
         "h\na;;b;c\n",
         {"--trennzeichen", ";;", "--vorlagenname", "2"},
         record("Giro", {"b;c"})},
        {"quotes are deleted and give no protection",
         "h\n\"M\xfcller; Anna\";5\n",
         {"--vorlagenname", "2", "--klientenname", "3"},
         record("Giro", {" Anna", "5"}),
         "Warnung: Die Datei hat Felder in Anführungszeichen, die das Trennzeichen enthalten. "
         "Mit --anfuehrungszeichen bleiben sie ganz.\n"},
        {"ISOLatin1 is the encoding when none is given",
         "h;k\nM\xfcller;1\n",
         {"--vorlagenname", "1"},
         record("Giro", {"Müller"})},
        {"ISOLatin1",
         "h;k\nM\xfcller;1\n",
         {"--encoding", "ISOLatin1", "--vorlagenname", "1"},
         record("Giro", {"Müller"})},
        {"MacRoman",
         "h;k\nM\x9fller;1\n",
         {"--encoding", "MacRoman", "--vorlagenname", "1"},
         record("Giro", {"Müller"})},
        {"UTF-8, the name in other letter case",
         "h;k\nMüller €;1\n",
         {"--encoding", "utf-8", "--vorlagenname", "1"},
         record("Giro", {"Müller €"})},
        {"UTF-16",
         QByteArray::fromStdString(utf16Bytes(u"h;k\nMüller €;1\n")),
         {"--encoding", "UTF-16", "--vorlagenname", "1"},
         record("Giro", {"Müller €"})},
        {"DOSLatin1",
         "h;k\nM\x81ller;1\n",
         {"--encoding", "DOSLatin1", "--vorlagenname", "1"},
         record("Giro", {"Müller"})},
        {"WindowsANSI",
         "h;k\nM\xfcller \x80;1\n",
         {"--encoding", "WindowsANSI", "--vorlagenname", "1"},
         record("Giro", {"Müller €"})},
        {"the heading is the last line holding the start marker",
         "Bericht\nVorlage;Kunde\nV1;Meier\nV2;Schulz\n",
         {"--datenanfang", "Kunde", "--vorlagenname", "1"},
         record("Giro", {"V1"}) + record("Giro", {"V2"})},
        {"without a start marker the first line is the heading",
         "Bericht\nVorlage;Kunde\nV1;Meier\n",
         {"--vorlagenname", "1"},
         record("Giro", {"Vorlage"}) + record("Giro", {"V1"})},
        {"lines holding the ignore text yield no record",
         "h\nV1;a\nSTORNO;b\nV2;c\n",
         {"--ignorieren", "STORNO", "--vorlagenname", "1"},
         record("Giro", {"V1"}) + record("Giro", {"V2"})},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString input = source(c.input);
        // One output path serves all cases and is removed first, so a case that writes nothing
        // cannot pass on the previous case's file.
        const QString output = path(QStringLiteral("Vorlagen-Test.txt"));
        QFile::remove(output);
        // The case's options follow "-o"; their order on the command line does not matter.
        const Outcome r = run(QStringList{input, "--konto", "Giro", "-o", output} + c.options);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The case's warning, then at most the summary of the templates' findings.
        EXPECT_TRUE(r.err.startsWith(c.warning)
                    && onlyFindingsSummary(r.err.mid(c.warning.size())))
            << r.err.toStdString();
        EXPECT_EQ(readAll(output), c.expected);
    }
}

TEST_F(ConverterTest, theAccountNameIsTheFirstFieldOfEveryRecordInUtf8)
{
    const QString input = source(paymentsLines);
    // An account name with spaces and umlauts is one argument and is written unchanged at the
    // start of each record.
    const Outcome r =
        run({input, "--konto", "Geschäftskonto Müller", "--vorlagenname", "1", "-o", "-"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              record("Geschäftskonto Müller", {"V1"}) + record("Geschäftskonto Müller", {"V2"}));
}

TEST_F(ConverterTest, aDashAsOutputWritesToStandardOutputAndNoFile)
{
    const QString input = source(paymentsLines);
    const Outcome r = run(
        {input, "--konto", "Giro", "--vorlagenname", "1", "--klientenname", "2", "--ausgabe", "-"});
    // "--ausgabe" is the long form of "-o".
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, paymentsRecords);
    EXPECT_TRUE(onlyFindingsSummary(r.err)) << r.err.toStdString();
    // Neither a file named "-" nor the default Vorlagen.txt is made.
    EXPECT_FALSE(QFileInfo::exists(path("-")));
    EXPECT_FALSE(QFileInfo::exists(path("Vorlagen.txt")));
}

TEST_F(ConverterTest, withoutOutputOptionItWritesVorlagenTxtInTheCurrentFolder)
{
    source(paymentsLines);
    // A relative source path is taken from the working directory, and the default output lands
    // there too.
    const Outcome r =
        run({"quelle.csv", "--konto", "Giro", "--vorlagenname", "1", "--klientenname", "2"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_TRUE(onlyFindingsSummary(r.err)) << r.err.toStdString();
    EXPECT_EQ(readAll(path("Vorlagen.txt")), paymentsRecords);
}

struct FailureCase {
    const char* what;
    QStringList arguments; // {source} and {folder} stand for the paths
    int exitCode;
    QString message; // the first line of standard error
};

TEST_F(ConverterTest, eachFailureEndsWithItsExitCodeAndGermanMessageAndTouchesNoFile)
{
    // Every case runs against the same source, folder and earlier templates file, and must leave
    // all three unchanged.
    source(paymentsLines);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("ordner")));
    // Exit code 1 is for the command line, 2 for the source, 3 for columns the source lacks, and 4
    // for the output. Bare "--einstellungen" takes no value, so "{source}" after it stays the
    // source, and the window's own file is looked for in the configuration folder. Of two columns
    // too large, the message names BIC, not creditor-id, although creditor-id comes first on the
    // command line.
    const FailureCase cases[] = {
        {"an unknown option",
         {"{source}", "--konto", "G", "--gibtsnicht"},
         1,
         "Unbekannte Option „gibtsnicht“."},
        {"an option without its value",
         {"{source}", "--konto"},
         1,
         "Nach „--konto“ fehlt ein Wert."},
        {"no source file", {"--konto", "G"}, 1, "Es fehlt die Quelldatei."},
        {"two source files",
         {"{source}", "{source}", "--konto", "G"},
         1,
         "Nur eine Quelldatei angeben, nicht 2: {source}, {source}"},
        {"no account", {"{source}"}, 1, "Es fehlt --konto mit dem Namen des Auftragskontos."},
        {"an empty account",
         {"{source}", "--konto", ""},
         1,
         "Es muss ein Auftragskonto eingestellt werden"},
        {"the window's placeholder account, in any letter case",
         {"{source}", "--konto", "UNBEKANNT"},
         1,
         "Es muss ein Auftragskonto eingestellt werden"},
        {"an unknown encoding",
         {"{source}", "--konto", "G", "--encoding", "Latin9"},
         1,
         "Unbekanntes Encoding „Latin9“; möglich sind ISOLatin1, MacRoman, UTF-8, UTF-16, "
         "DOSLatin1, WindowsANSI."},
        {"a named settings file that is missing",
         {"{source}", "--konto", "G", "--einstellungen={folder}/fehlt.plist"},
         1,
         "Einstellungsdatei {folder}/fehlt.plist ist nicht vorhanden"},
        {"the window's settings file missing",
         {"--einstellungen", "{source}", "--konto", "G"},
         1,
         "Einstellungsdatei {folder}/config/csv-vorlagenimport.plist ist nicht vorhanden"},
        {"the source file missing",
         {"fehlt.csv", "--konto", "G"},
         2,
         "Datei {folder}/fehlt.csv ist nicht vorhanden"},
        {"a column beyond the last",
         {"{source}", "--konto", "G", "--iban", "3"},
         3,
         "Eintrag in IBAN zu groß, so viele Spalten gibt es nicht"},
        {"two columns too large: the first in check order",
         {"{source}", "--konto", "G", "--creditor-id", "9", "--bic", "3", "--iban", "2"},
         3,
         "Eintrag in BIC zu groß, so viele Spalten gibt es nicht"},
        {"a negative column",
         {"{source}", "--konto", "G", "--betrag", "-1"},
         3,
         "Eintrag in Betrag ist negativ, so eine Spalte gibt es nicht"},
        {"a check with a templates file",
         {"{source}", "--pruefen", "-o", "Vorlagen.txt"},
         1,
         "--pruefen schreibt keine Vorlagendatei; --ausgabe entfällt dabei."},
        {"a check of a missing source file",
         {"fehlt.csv", "--pruefen"},
         2,
         "Datei {folder}/fehlt.csv ist nicht vorhanden"},
        {"a check with a column beyond the last",
         {"{source}", "--pruefen", "--iban", "3"},
         3,
         "Eintrag in IBAN zu groß, so viele Spalten gibt es nicht"},
        {"the templates file in a missing folder",
         {"{source}", "--konto", "G", "-o", "{folder}/fehlt/Vorlagen.txt"},
         4,
         "Die Vorlagendatei konnte nicht gespeichert werden:"},
        {"the source itself as the output",
         {"{source}", "--konto", "G", "-o", "{source}"},
         4,
         "Die Vorlagendatei würde die Quelldatei überschreiben:"},
        {"a folder where the templates file should go",
         {"{source}", "--konto", "G", "-o", "{folder}/ordner"},
         4,
         "Die Vorlagendatei konnte nicht gespeichert werden:"},
    };
    // A templates file from earlier sits in the default place. No failure may change it, not even
    // one that names another output.
    const QByteArray earlier = "eine frühere Vorlagendatei\n";
    ASSERT_TRUE(writeBytes(path("Vorlagen.txt"), earlier));
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Fills the placeholders with this test's paths, for both the arguments and the expected
        // messages.
        const auto expand = [&](QString text) {
            return text.replace(QStringLiteral("{source}"), path("quelle.csv"))
                .replace(QStringLiteral("{folder}"), folder.path());
        };
        QStringList arguments;
        for (const QString& a : c.arguments)
            arguments.append(expand(a));
        const Outcome r = run(arguments);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // Only the first line of standard error is compared; later lines may add detail.
        EXPECT_EQ(QString::fromUtf8(r.err).section(QLatin1Char('\n'), 0, 0), expand(c.message));
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_EQ(readAll(path("Vorlagen.txt")), earlier);
        // The folder used as output in one case is still a folder.
        EXPECT_TRUE(QFileInfo(path("ordner")).isDir());
        EXPECT_EQ(readAll(path("quelle.csv")), paymentsLines);
    }
}

TEST_F(ConverterTest, aSourceThatCannotBeReadEndsWithExitCodeTwoNamingIt)
{
    // A folder named like a CSV file exists but cannot be read as one.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("ordner.csv")));
    const Outcome r = run({path("ordner.csv"), "--konto", "G"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(path("ordner.csv"))) << r.err.toStdString();
    // The window keeps its earlier data; the converter has none, and says nothing of it.
    EXPECT_FALSE(r.err.contains("bisher geladenen Daten")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("Vorlagen.txt")));
}

TEST_F(ConverterTest, underAnyMemoryLimitItEndsWithAnExitCodeNeverAnAbort)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit here allows";
#endif
    // Somewhere in this band of address-space limits the program starts but runs out of
    // memory on its way (a thread or a buffer it cannot get); there it must say so in German
    // and end with its own exit code, and leave no templates file behind.
    const QString input = source(paymentsLines);
    // Counts the limits at which the converter ended with 6; the count is printed, not checked.
    int brokenOff = 0;
    for (rlim_t megabytes = 40; megabytes <= 90; megabytes += 2) {
        // Megabytes to bytes: 40 << 20 is 41943040.
        const rlim_t bytes = megabytes << 20;
        QProcess process;
        process.setChildProcessModifier([bytes] {
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        process.setWorkingDirectory(folder.path());
        process.start(converter, {input, "--konto", "Giro", "--vorlagenname", "1"});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QByteArray err = process.readAllStandardError();
        // A normal exit means the converter ended on its own, not by a signal such as SIGABRT.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit)
            << megabytes << " MB: " << err.toStdString();
        // Exit code 6 is the converter's end for memory it could not get or for an unexpected
        // error. Any other code, including 0, passes as long as the exit was normal.
        if (process.exitCode() == 6) {
            ++brokenOff;
            EXPECT_TRUE(err.startsWith("Der Arbeitsspeicher reicht für diese Aufgabe nicht aus")
                        || err.startsWith("Ein unerwarteter Fehler"))
                << err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(path("Vorlagen.txt")));
        }
        // A successful run writes Vorlagen.txt by default, so it is removed before the next limit
        // is tried.
        QFile::remove(path("Vorlagen.txt"));
    }
    std::cout << brokenOff << " limits broke the run off\n";
}

TEST_F(ConverterTest, anOutputThatIsNoRegularFileIsWrittenInPlaceAndStaysWhatItWas)
{
    const QString input = source(paymentsLines);
    const QStringList options{"--konto", "Giro", "--vorlagenname", "1", "--klientenname", "2"};

    // /dev/null's inode and device number before the run, to show afterwards that it was not
    // replaced by another file.
    struct stat before {};
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    Outcome r = run(QStringList{input, "-o", "/dev/null"} + options);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    struct stat after {};
    ASSERT_EQ(::stat("/dev/null", &after), 0);
    // Still the same character device: a file renamed over it would have a different inode or
    // type.
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);

    const QString fifo = path("rohr");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a FIFO for reading blocks until a writer opens it, so the reader waits on its own
    // thread while the converter runs.
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    r = run(QStringList{input, "-o", fifo} + options);
    // join waits for readAll, which returns once the converter has closed its end of the FIFO.
    reader.join();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received, paymentsRecords);
    struct stat pipe {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
}

TEST_F(ConverterTest, standardOutputByNameAppendsToWhereItLeads)
{
    // "zaldora-vorlagen … -o /dev/stdout >> log.txt" keeps the log and adds the records.
    const QString input = source(paymentsLines);
    const QString log = path("log.txt");
    ASSERT_TRUE(writeBytes(log, "frühere Zeile\n"));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    // The converter's standard output is the log opened for appending, so writing to /dev/stdout
    // must add at the end rather than empty the file.
    process.setStandardOutputFile(log, QIODevice::Append);
    process.start(converter, {input, "--konto", "Giro", "--vorlagenname", "1", "--klientenname",
                              "2", "-o", "/dev/stdout"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(readAll(log), "frühere Zeile\n" + paymentsRecords);
}

TEST_F(ConverterTest, theSourceUnderAnotherNameIsNeverTheOutput)
{
    const QString input = source(paymentsLines);
    // A symbolic link and a hard link to the source name the same file under other names.
    ASSERT_TRUE(QFile::link(input, path("verweis.csv")));
    ASSERT_EQ(::link(QFile::encodeName(input).constData(),
                     QFile::encodeName(path("harter.csv")).constData()),
              0);
    // A source that is itself named Vorlagen.txt, tested both for the default output and for the
    // "./" spelling of it.
    const QString named = source(paymentsLines, QStringLiteral("Vorlagen.txt"));
    const QStringList runs[] = {
        {input, "-o", path("verweis.csv")},
        {path("verweis.csv"), "-o", input},
        {input, "-o", path("harter.csv")},
        {"Vorlagen.txt"}, // the default output is Vorlagen.txt in the current folder
        {named, "-o", "./Vorlagen.txt"},
    };
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome r = run(arguments + QStringList{"--konto", "Giro", "--vorlagenname", "1"});
        // Refused with 4 before anything is written, whichever name is the source and whichever is
        // the output.
        EXPECT_EQ(r.exitCode, 4);
        EXPECT_TRUE(r.err.startsWith("Die Vorlagendatei würde die Quelldatei überschreiben:"))
            << r.err.toStdString();
        EXPECT_EQ(readAll(input), paymentsLines);
        EXPECT_EQ(readAll(named), paymentsLines);
        // The link is still a link: nothing replaced it.
        EXPECT_TRUE(QFileInfo(path("verweis.csv")).isSymLink());
    }
}

TEST_F(ConverterTest, aFailedWriteLeavesTheExistingTemplatesFileAsItWas)
{
    const QString input = source(paymentsLines);
    const QString target = path("Vorlagen.txt");
    const QByteArray existing = "alt\n";
    ASSERT_TRUE(writeBytes(target, existing));
    // Hidden files count too, so a temporary file left behind by the failed write would show.
    const auto filesNow = [this] {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = filesNow();
    // The records take more than eight bytes: the write fails part-way.
    const Outcome r = run({input, "--konto", "G", "--vorlagenname", "1", "-o", target}, 8);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(r.err.startsWith("Die Vorlagendatei konnte nicht gespeichert werden:"))
        << r.err.toStdString();
    EXPECT_EQ(readAll(target), existing);
    // The same set of files: the failed write left nothing next to the target.
    EXPECT_EQ(filesNow(), before);
}

// The records written before a later heading line are dropped, after more of them than the
// writer buffers reached the output: a new file is emptied, standard output never saw them.
TEST_F(ConverterTest, aHeadingLineAfterManyRecordsDropsThemInEveryOutput)
{
    QByteArray lines;
    // About 1.5 MB of lines come before the heading. They are written as records until the heading
    // line near the end shows them to be preamble.
    for (int i = 0; i < 60000; ++i)
        lines += "V" + QByteArray::number(i) + ";Kunde Nummer " + QByteArray::number(i) + "\n";
    const QString input = source(lines + "Vorlage;Kunde\nV1;Meier\nV2;Schulz\n");
    // Both a file and standard output.
    for (const char* output : {"Vorlagen.txt", "-"}) {
        SCOPED_TRACE(output);
        const Outcome r = run({input, "--konto", "Giro", "--datenanfang", "Vorlage",
                               "--vorlagenname", "1", "--klientenname", "2", "-o", output});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray written =
            QByteArray(output) == "-" ? r.out : readAll(path(QString::fromLatin1(output)));
        // EXPECT_TRUE is used so that a failure prints only the size, not megabytes of records.
        EXPECT_TRUE(written == paymentsRecords) << written.size() << " bytes";
    }
}

// A source without line ends, such as a device that never ends, cannot take all memory: the
// line limit ends the run with a message, and nothing is written.
TEST_F(ConverterTest, aSourceWithoutLineEndsEndsAtTheLineLimitWithExitCodeTwoAndNoOutput)
{
    for (const char* output : {"Vorlagen.txt", "-"}) {
        SCOPED_TRACE(output);
        const Outcome r =
            runMeasured({"/dev/zero", "--konto", "G", "--vorlagenname", "1", "-o", output},
                        rlim_t{2} << 30U, 60);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith("Datei /dev/zero kann nicht gelesen werden. Sie enthält "
                                     "eine Zeile von mehr als 256 MiB."))
            << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_FALSE(QFileInfo::exists(path("Vorlagen.txt")));
        // 320 MiB: the 256 MiB line limit plus 64 MiB for everything else.
        expectPeakBelow(r, 256 * mebibyte + 64 * mebibyte);
    }
    // The check reads a device once and keeps its lines: the same limit ends it.
    const Outcome checked = runMeasured({"/dev/zero", "--pruefen", "--vorlagenname", "1"},
                                        rlim_t{2} << 30U, 60);
    EXPECT_EQ(checked.exitCode, 2);
    EXPECT_TRUE(checked.err.startsWith("Datei /dev/zero kann nicht gelesen werden. Sie enthält "
                                       "eine Zeile von mehr als 256 MiB."))
        << checked.err.toStdString();
    EXPECT_EQ(checked.out, QByteArray());
    expectPeakBelow(checked, 256 * mebibyte + 64 * mebibyte);
}

// "-o /dev/fd/4" names what the caller handed over as descriptor 4. When nothing was, the
// number is no file of the converter's own either: it refuses, and nothing is written.
TEST_F(ConverterTest, aDescriptorsNameIsWrittenOnlyWhenTheCallerHandedItOver)
{
    const QString input = source(paymentsLines);
    const QString log = path("log.txt");
    ASSERT_TRUE(writeBytes(log, "frühere Zeile\n"));
    const std::string logName = log.toStdString();
    // Opens the log for appending and moves it to descriptor 4. If open already returned 4, the
    // descriptor stays where it is.
    const auto handOver = [&logName] {
        const int fd = ::open(logName.c_str(), O_WRONLY | O_APPEND);
        if (fd >= 0 && fd != 4) {
            ::dup2(fd, 4);
            ::close(fd);
        }
    };
    // Makes sure descriptor 4 is closed, even if the child inherited one from the test process.
    const auto closeFour = [] { ::close(4); };
    const QStringList options{"--konto", "Giro", "--vorlagenname", "1", "--klientenname", "2"};
    // Each case runs once as written and once with a Datenanfang.
    for (const QStringList& more : {QStringList{}, QStringList{"--datenanfang", "Vorlage"}}) {
        SCOPED_TRACE(more.join(' ').toStdString());
        const Outcome given =
            runMeasured(QStringList{input, "-o", "/dev/fd/4"} + options + more, RLIM_INFINITY, 60,
                        handOver);
        EXPECT_EQ(given.exitCode, 0) << given.err.toStdString();
        EXPECT_EQ(readAll(log), "frühere Zeile\n" + paymentsRecords);
        // The log goes back to its first line for the run with descriptor 4 closed.
        ASSERT_TRUE(writeBytes(log, "frühere Zeile\n"));

        const Outcome closed =
            runMeasured(QStringList{input, "-o", "/dev/fd/4"} + options + more, RLIM_INFINITY, 60,
                        closeFour);
        EXPECT_EQ(closed.exitCode, 4);
        EXPECT_TRUE(closed.err.contains("/dev/fd/4")) << closed.err.toStdString();
        EXPECT_TRUE(closed.err.contains("nicht geöffnet übergeben")) << closed.err.toStdString();
        EXPECT_EQ(closed.out, QByteArray());
        // The log, handed over before and closed now, gets nothing.
        EXPECT_EQ(readAll(log), "frühere Zeile\n");
    }
    // A closed standard output is no place either, and no file takes its number.
    const Outcome noOutput = runMeasured(QStringList{input, "-o", "-"} + options, RLIM_INFINITY,
                                         60, [] { ::close(1); });
    EXPECT_EQ(noOutput.exitCode, 4);
    EXPECT_TRUE(noOutput.err.contains("Standardausgabe")) << noOutput.err.toStdString();
    // The refusal does not fall back to the default file either.
    EXPECT_FALSE(QFileInfo::exists(path("Vorlagen.txt")));
}

// Records held back for standard output or a device wait in the folder for temporary files;
// when that fails, the message names the folder and the real reason, and nothing is written.
TEST_F(ConverterTest, anUnusableTemporaryFolderIsNamedWithTheRealReason)
{
    const QString input = source(paymentsLines);
    // Standard output as the target together with a Datenanfang: the records wait in a temporary
    // file.
    const QStringList options{input,           "--konto",        "Giro", "--datenanfang",
                              "Vorlage",       "--vorlagenname", "1",    "--klientenname",
                              "2",             "-o",             "-"};
    const QString missing = path("fehlt");
    // TMPDIR names a folder that does not exist.
    extraEnvironment.insert(QStringLiteral("TMPDIR"), missing);
    const Outcome noFolder = run(options);
    EXPECT_EQ(noFolder.exitCode, 4);
    EXPECT_TRUE(noFolder.err.contains(("(" + missing + ")").toUtf8())) << noFolder.err.toStdString();
    EXPECT_TRUE(noFolder.err.contains("Der Ordner ist nicht vorhanden.")) << noFolder.err.toStdString();
    // The message gives the actual cause, not a generic system text.
    EXPECT_FALSE(noFolder.err.contains("Unknown error")) << noFolder.err.toStdString();
    EXPECT_EQ(noFolder.out, QByteArray());

    // A temporary file that may not grow: the write into it fails part-way.
    extraEnvironment.insert(QStringLiteral("TMPDIR"), folder.path());
    // TMPDIR is now the test folder, and fileSizeLimit 8 lets the temporary file hold less than
    // one record.
    const Outcome full = run(options, 8);
    EXPECT_EQ(full.exitCode, 4);
    EXPECT_TRUE(full.err.contains("Die Datei würde größer, als hier erlaubt ist."))
        << full.err.toStdString();
    // The failure is reported as the file growing too large, not as an interruption.
    EXPECT_FALSE(full.err.contains("abgebrochen")) << full.err.toStdString();
    EXPECT_EQ(full.out, QByteArray());
}

// "--encoding auto" would read any bytes as some encoding and write templates of garbage: a
// file that is plainly no text is refused, and a UTF-16 file full of zero bytes is not.
TEST_F(ConverterTest, automaticEncodingRefusesAFileThatIsPlainlyNoText)
{
    // A fixed seed gives the same 4096 bytes in every run.
    std::mt19937 random(24);
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(static_cast<char>(random() & 0xFFU));
    // Each file starts with the header of its kind and may carry a line of text after it, which
    // must not make it pass as text.
    const std::pair<const char*, QByteArray> binaries[] = {
        {"program", QByteArray("\x7F" "ELF\x02\x01\x01", 7) + QByteArray(57, '\0') + "a;b\n"},
        {"gzip", QByteArray("\x1F\x8B\x08\x00", 4) + "a;b\nc;d\n"},
        {"image", QByteArray("\x89PNG\r\n\x1A\n", 8) + "a;b\n"},
        {"random bytes", noise},
    };
    for (const auto& [what, bytes] : binaries) {
        SCOPED_TRACE(what);
        // No -o: a refused file must not leave the default Vorlagen.txt behind.
        const Outcome r = run({source(bytes), "--konto", "Giro", "--encoding", "auto",
                               "--vorlagenname", "1", "--klientenname", "2"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("offenbar keine Textdatei")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("Vorlagen.txt")));
    }
    // UTF-16 with CR LF line ends. Its ASCII letters come with zero bytes, which must not count
    // against it.
    const Outcome text = run({source(QByteArray::fromStdString(utf16Bytes(u"Vorlage;Name\r\nV1;Meier\r\n"))),
                              "--konto", "Giro", "--encoding", "auto", "--vorlagenname", "1",
                              "--klientenname", "2", "-o", "-"});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, record("Giro", {"V1", "Meier"}));
}

// A pipe is read once, as it arrives, without keeping its lines.
TEST_F(ConverterTest, aPipeIsConvertedWithLittleMemory)
{
    // The converter reads the FIFO as the data arrive; a FIFO has no size and cannot be read
    // twice.
    const QString fifo = path(QStringLiteral("zahlungen.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::string lines = "Vorlage;Kunde\n";
    std::string records;
    for (int i = 0; i < 4096; ++i) {
        const std::string name = "V" + std::to_string(i);
        lines += name + ";Kunde M\xfcller " + std::string(16, 'x') + "\n";
        // Each record is the account G, the template name, the client in UTF-8 (ü as two bytes)
        // and ten empty fields.
        records += "G\t" + name + "\tKunde M\xc3\xbcller " + std::string(16, 'x')
                   + std::string(10, '\t') + "\n";
    }
    constexpr int rounds = 800; // about 100 MB through the pipe
    std::thread writer([&] {
        // Opening for writing blocks until the converter opens the FIFO for reading.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
        if (fd < 0)
            return;
        for (int round = 0; round < rounds; ++round) {
            // Only the first round carries the heading; later rounds skip its 14 bytes,
            // "Vorlage;Kunde\n".
            const std::string_view piece =
                round == 0 ? std::string_view(lines) : std::string_view(lines).substr(14);
            // write may take less than asked for, so the loop carries on from where it stopped and
            // gives up on an error.
            for (std::size_t at = 0; at < piece.size();) {
                const ssize_t n = ::write(fd, piece.data() + at, piece.size() - at);
                if (n <= 0)
                    break;
                at += static_cast<std::size_t>(n);
            }
        }
        ::close(fd);
    });
    const Outcome r =
        runMeasured({fifo, "--konto", "G", "--encoding", "ISOLatin1", "--vorlagenname", "1",
                     "--klientenname", "2", "-o", "Vorlagen.txt"},
                    RLIM_INFINITY, hungAfterSeconds(120));
    // Joined after the converter has ended; the converter reads until the writer closes the FIFO.
    writer.join();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray written = readAll(path("Vorlagen.txt"));
    // Every round yields the same 4096 records, so the file is exactly 800 times their size.
    EXPECT_EQ(written.size(), static_cast<qsizetype>(records.size()) * rounds);
    EXPECT_TRUE(written.startsWith(QByteArray::fromStdString(records)));
    EXPECT_TRUE(written.endsWith(QByteArray::fromStdString(records)));
    // Under 40 MiB while about 100 MB pass through, so the lines are not kept.
    expectPeakBelow(r, 40 * mebibyte);
}

// One line of a hundred megabytes is held once, not twice.
TEST_F(ConverterTest, aSingleLongLineCostsAboutItsOwnSize)
{
    // 96 MiB (96 << 20 bytes) of 'x' form the client field of one line.
    constexpr qsizetype lineBytes = qsizetype{96} << 20U;
    QByteArray lines = "Vorlage;Kunde\nV1;";
    lines.append(lineBytes, 'x');
    const QString input = source(lines);
    // The test's copy is no longer needed once the file is written.
    lines.clear();
    const Outcome r = runMeasured(
        {input, "--konto", "G", "--vorlagenname", "1", "--klientenname", "2", "-o", "Vorlagen.txt"},
        RLIM_INFINITY, hungAfterSeconds(120));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray written = readAll(path("Vorlagen.txt"));
    // "G\tV1\t" is 5 bytes, then come the long field, the ten tabs of the empty fields and the
    // line end.
    EXPECT_EQ(written.size(), 5 + lineBytes + 10 + 1);
    EXPECT_TRUE(written.startsWith("G\tV1\txxx"));
    EXPECT_TRUE(written.endsWith("xxx" + QByteArray(10, '\t') + '\n'));
    // 136 MiB: the 96 MiB line held once plus 40 MiB; a second copy would exceed it.
    expectPeakBelow(r, 96 * mebibyte + 40 * mebibyte);
}

// The window writes its settings file with this writer when the user ends the program.
QString writeWindowSettings(const QString& path)
{
    using zaldora::Field;
    // The column fields hold text, as the form does; here they are column numbers.
    zaldora::ConversionSettings values;
    values.column(Field::TemplateName) = QStringLiteral("2");
    values.column(Field::ClientName) = QStringLiteral("1");
    values.column(Field::Amount) = QStringLiteral("3");
    values.encodingRow = 2; // UTF-8
    // Returns an error text, which is empty on success, as the tests check.
    return zaldora::writeStoredSettings(path, values, 1);
}

// "1.234,56" stays as it is, since no run below converts amounts.
const QByteArray utf8Payments = "Kunde;Vorlage;Betrag\nMüller;V1;1.234,56\nSchäfer;V2;7\n";

TEST_F(ConverterTest, settingsOfTheWindowGiveTheColumnsAndTheEncoding)
{
    const QString input = source(utf8Payments);
    const QString settingsFile = path("einstellungen.plist");
    ASSERT_EQ(writeWindowSettings(settingsFile), QString());
    const Outcome r = run({input, "--konto", "Giro", "--einstellungen=" + settingsFile, "-o", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // From the settings: template name column 2, client column 1, amount column 3, read as UTF-8.
    EXPECT_EQ(r.out, record("Giro", {"V1", "Müller", "", "", "", "1.234,56"})
                         + record("Giro", {"V2", "Schäfer", "", "", "", "7"}));
}

TEST_F(ConverterTest, optionsGivenOnTheCommandLineWinOverTheSettings)
{
    const QString input = source(utf8Payments);
    const QString settingsFile = path("einstellungen.plist");
    ASSERT_EQ(writeWindowSettings(settingsFile), QString());
    // The client column and the encoding given here replace those from the settings; the other
    // columns stay.
    const Outcome r = run({input, "--konto", "Giro", "--einstellungen=" + settingsFile,
                           "--klientenname", "3", "--encoding", "ISOLatin1", "-o", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The UTF-8 bytes of ü read as ISO 8859-1 are two characters.
    EXPECT_EQ(r.out, record("Giro", {"V1", "1.234,56", "", "", "", "1.234,56"})
                         + record("Giro", {"V2", "7", "", "", "", "7"}));
    const Outcome latin = run({input, "--konto", "Giro", "--einstellungen=" + settingsFile,
                               "--encoding", "ISOLatin1", "-o", "-"});
    // With only the encoding replaced, the UTF-8 names show as pairs of ISO 8859-1 characters.
    EXPECT_EQ(latin.out, record("Giro", {"V1", "MÃ¼ller", "", "", "", "1.234,56"})
                             + record("Giro", {"V2", "SchÃ¤fer", "", "", "", "7"}));
}

TEST_F(ConverterTest, theBareSettingsOptionReadsTheWindowsOwnFileAndLeavesTheSourceAlone)
{
    source(utf8Payments);
    // The window's own file in the configuration folder that run() sets.
    const QString settingsFile = QDir(configFolder()).filePath("csv-vorlagenimport.plist");
    ASSERT_EQ(writeWindowSettings(settingsFile), QString());
    const QByteArray before = readAll(settingsFile);
    // Bare "--einstellungen" takes no value, so "quelle.csv" is the source, not a settings file.
    const Outcome r = run({"--einstellungen", "quelle.csv", "--konto", "Giro", "-o", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, record("Giro", {"V1", "Müller", "", "", "", "1.234,56"})
                         + record("Giro", {"V2", "Schäfer", "", "", "", "7"}));
    // Reading the settings does not rewrite them.
    EXPECT_EQ(readAll(settingsFile), before);
}

// The window keeps the chosen account's name after its position; without --konto the
// converter takes that name, as the window selects it at its next start.
TEST_F(ConverterTest, theSettingsGiveTheAccountTheWindowChoseWhenKontoIsMissing)
{
    const QString input = source(utf8Payments);
    const QString settingsFile = path("einstellungen.plist");
    zaldora::ConversionSettings values;
    values.column(zaldora::Field::TemplateName) = QStringLiteral("2");
    values.encodingRow = 2;
    // The account name the window keeps with its position.
    values.account = QStringLiteral("Vereinskonto Süd");
    ASSERT_EQ(zaldora::writeStoredSettings(settingsFile, values, 1), QString());

    const Outcome named = run({input, "--einstellungen=" + settingsFile, "-o", "-"});
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_EQ(named.out, record("Vereinskonto Süd", {"V1"}) + record("Vereinskonto Süd", {"V2"}));
    // --konto wins over the account in the settings.
    const Outcome given = run({input, "--konto", "Giro", "--einstellungen=" + settingsFile, "-o", "-"});
    EXPECT_EQ(given.out, record("Giro", {"V1"}) + record("Giro", {"V2"}));

    // A file from before the name was kept, or one with no account chosen, names none.
    for (const QByteArray& content : {QByteArray("Vorlagenname:2\nKontoname:1\n"),
                                      QByteArray("Kontoname:-1\nAuftragskonto:Unbekannt\n")}) {
        ASSERT_TRUE(writeBytes(settingsFile, content));
        const Outcome none = run({input, "--einstellungen=" + settingsFile, "-o", "-"});
        EXPECT_EQ(none.exitCode, 1);
        EXPECT_EQ(none.out, QByteArray());
        // The message names the settings file that lacks an account.
        EXPECT_EQ(QString::fromUtf8(none.err).trimmed(),
                  QStringLiteral("Es fehlt --konto mit dem Namen des Auftragskontos. Die "
                                 "Einstellungsdatei %1 nennt keines.")
                      .arg(settingsFile));
    }
}

TEST_F(ConverterTest, anEncodingRowTheWindowDoesNotHaveReadsLikeNoSelectedRow)
{
    // The window selects no row for it, and a load without a row reads UTF-8.
    const QString input = source("h;k\nMüller;1\n");
    const QString settingsFile = path("einstellungen.plist");
    // Written by hand, with an encoding row number the window has no row for.
    ASSERT_TRUE(writeBytes(settingsFile, "Encoding:7\nVorlagenname:1\n"));
    const Outcome r = run({input, "--konto", "Giro", "--einstellungen=" + settingsFile, "-o", "-"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, record("Giro", {"Müller"}));
}

// The reading options that the converter has are in --help and in the manual page, each with
// what it does, as their table says; a "auto" form is named in both.
TEST_F(ConverterTest, everyReadingOptionOfItsTableIsInTheHelpAndTheManualPage)
{
    // simplified() collapses line breaks and runs of blanks, so text wrapped in the help still
    // matches as one line.
    const QString help = QString::fromUtf8(run({"--help"}).out).simplified();
#ifdef ZALDORA_MANUAL_PAGE
    QFile page(QStringLiteral(ZALDORA_MANUAL_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll());
#endif
    int options = 0;
    // Options without a command-line name are not on the converter's command line and are skipped.
    for (const zaldora::ReadingOption& option : zaldora::readingOptions) {
        if (option.commandOption.empty())
            continue;
        ++options;
        const QString name = QString::fromUtf8(option.commandOption.data(),
                                               static_cast<qsizetype>(option.commandOption.size()));
        const QString told = QString::fromUtf8(option.commandHelp.data(),
                                               static_cast<qsizetype>(option.commandHelp.size()));
        // An option that also takes "auto" is shown as "--name <auto>".
        EXPECT_TRUE(help.contains("--" + name + (option.commandAuto ? " <auto>" : QString())))
            << name.toStdString();
        // The first 40 characters of the option's text must appear in the help.
        EXPECT_TRUE(help.contains(told.left(40))) << name.toStdString();
#ifdef ZALDORA_MANUAL_PAGE
        // roff writes a hyphen as "\-", so "--encoding" appears as "\-\-encoding".
        QString roffName = name;
        roffName.replace('-', "\\-");
        // The manual's heading for an option is ".TP" followed by ".B" with its name, or by ".BR"
        // with "[auto]" after the name.
        const QString heading = option.commandAuto
                                    ? ".TP\n.BR \\-\\-" + roffName + " \" [\" auto ]\n"
                                    : ".TP\n.B \\-\\-" + roffName + "\n";
        const QString manualText =
            QString::fromUtf8(option.manual.data(), static_cast<qsizetype>(option.manual.size()));
        // The option's manual text must follow its heading directly.
        EXPECT_TRUE(manual.contains(heading + manualText + "\n")) << name.toStdString();
#endif
    }
    EXPECT_GT(options, 0); // the converter has some
}

TEST_F(ConverterTest, helpAndVersionGoToStandardOutput)
{
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    EXPECT_TRUE(text.startsWith("Aufruf: zaldora-vorlagen [Optionen] QUELLDATEI"))
        << help.out.toStdString();
    for (const char* option : {"--ausgabe",       "--konto",
                               "--trennzeichen",  "--encoding",
                               "--datenanfang",   "--ignorieren",
                               "--einstellungen", "--vorlagenname",
                               "--klientenname",  "--iban",
                               "--bic",           "--betreff",
                               "--betrag",        "--typ",
                               "--end2end-id",    "--mandats-referenz",
                               "--mandats-datum", "--lastschriftfolge",
                               "--creditor-id",   "--version",
                               "--pruefen"}) {
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
    }
    // The help explains exit code 5 and the --streng option.
    EXPECT_TRUE(text.contains(QStringLiteral("5 --pruefen hat Fehler gefunden")));
    EXPECT_TRUE(text.contains(QStringLiteral("--streng")));
    // Nothing goes to standard error.
    EXPECT_EQ(help.err, QByteArray());

    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The second line says what German bank codes are checked by.
    EXPECT_TRUE(version.out.startsWith("zaldora-vorlagen " ZALDORA_VERSION "\n"
                                       "Deutsche Bankleitzahlen: "))
        << version.out.toStdString();
    // Exactly two lines: the version, then the bank code line.
    EXPECT_EQ(version.out.count('\n'), 2);
}

// Lines of the check run: source line number, field, value as written, reason.
QByteArray findingLine(int line, const char* field, const QByteArray& value, const char* reason)
{
    // The check's findings go to standard output, one per line, with tab-separated fields.
    return QByteArray::number(line) + '\t' + field + '\t' + value + '\t' + reason + '\n';
}

// A preamble line, the heading on line 2, records from line 3 on; Vorlage 1, Klient 2,
// IBAN 3, Betrag 4.
const QByteArray checkedPayments = "Umsätze Dezember\n"
                                   "Vorlage;Name;IBAN;Betrag\n"
                                   "V1;Meier;DE89370400440532013000;12.50\n"
                                   "V2;Schulz;DE88370400440532013000;-3.00\n"
                                   "Saldo;;;99.00\n"
                                   "\n"
                                   "V3;Krause;DE89 3704 0044 0532 0130 00;-1.00\n";
const QStringList checkedColumns = {"--pruefen", "--encoding",     "UTF-8", "--datenanfang",
                                    "IBAN",      "--ignorieren",   "Saldo", "--vorlagenname",
                                    "1",         "--klientenname", "2",     "--iban",
                                    "3",         "--betrag",       "4"};

struct CheckCase {
    const char* what;
    QByteArray input;
    QStringList options;
    QByteArray expected;
    // 5 when the check finds errors, 0 with hints alone or with no findings.
    int exitCode;
};

TEST_F(ConverterTest, checkingListsEachFindingByItsSourceLineThenTheSummary)
{
    // In the first case V2 has an error (check digit) and a hint (negative amount), and V3 only a
    // hint. The summary counts V2 once, among the errors, so "1 mit Fehlern, 1 mit Hinweisen".
    // V3's IBAN, written with blanks, has no finding.
    const CheckCase cases[] = {
        {"an error and hints: exit code 5", checkedPayments, checkedColumns,
         findingLine(4, "IBAN", "DE88370400440532013000", "Prüfziffer der IBAN stimmt nicht")
             + findingLine(4, "Betrag", "-3.00", "Betrag ist negativ")
             + findingLine(7, "Betrag", "-1.00", "Betrag ist negativ")
             + "3 Vorlagen, davon 1 mit Fehlern, 1 mit Hinweisen; 2 Zeilen übersprungen\n",
         5},
        {"hints alone: exit code 0",
         "Vorlage;Betrag;IBAN\nV1;-1.00;DE89370400440532013000\nV2;2.00;DE89370400440532013000\n",
         {"--pruefen", "--vorlagenname", "1", "--klientenname", "1", "--betrag", "2", "--iban",
          "3"},
         findingLine(2, "Betrag", "-1.00", "Betrag ist negativ")
             + "2 Vorlagen, davon 0 mit Fehlern, 1 mit Hinweisen; 0 Zeilen übersprungen\n",
         0},
        {"no findings: the summary alone",
         "Vorlage;Name;IBAN\nV1;Meier;DE89370400440532013000\n",
         {"--pruefen", "--vorlagenname", "1", "--klientenname", "2", "--iban", "3", "--konto",
          "Giro"},
         "1 Vorlage, davon 0 mit Fehlern, 0 mit Hinweisen; 0 Zeilen übersprungen\n",
         0},
        {"the source's lines are counted from 1, the heading and blank lines included",
         "h\n\n\nx;;12345\n",
         {"--pruefen", "--vorlagenname", "1", "--klientenname", "1", "--iban", "3"},
         findingLine(4, "IBAN", "12345",
                     "IBAN beginnt nicht mit dem Ländercode eines SEPA-Landes, z. B. DE")
             + "1 Vorlage, davon 1 mit Fehlern, 0 mit Hinweisen; 2 Zeilen übersprungen\n",
         5},
        {"a quote left open is an error of the file, named by the line where it opened",
         "Datum;Name\n\"01.12.2026;Meier\n02.12.2026;Schulz\n03.12.2026;Bauer\n",
         {"--pruefen", "--anfuehrungszeichen", "--vorlagenname", "1", "--klientenname", "2"},
         findingLine(2, "Klientenname", "", "Klientenname fehlt")
             + findingLine(2, "Klientenname", "",
                           "Die Zeile hat weniger Felder als die Überschrift; die Spalten "
                           "können verrutscht sein")
             + findingLine(2, "IBAN", "", "IBAN fehlt: Für IBAN ist keine Spalte eingetragen")
             + "2\t\t\tDas Anführungszeichen in Zeile 2 ist bis zum Ende der Datei nicht "
               "geschlossen; alle Zeilen danach stünden in einem Feld.\n"
               "1 Vorlage, davon 1 mit Fehlern, 0 mit Hinweisen; 0 Zeilen übersprungen\n",
         5},
        {"an amount that cannot be converted without a guess stays and is an error",
         "Vorlage;Betrag;IBAN\nV1;5 EUR 3;DE89370400440532013000\nV2;1.230;DE89370400440532013000\n"
         "V3;1 234,50 EUR;DE89370400440532013000\n",
         {"--pruefen", "--betraege-umwandeln", "--vorlagenname", "1", "--klientenname", "1",
          "--betrag", "2", "--iban", "3"},
         findingLine(2, "Betrag", "5 EUR 3", "Betrag hat nicht die Form 1234.56")
             + findingLine(3, "Betrag", "1.230", "Betrag hat nicht die Form 1234.56")
             + "3 Vorlagen, davon 2 mit Fehlern, 0 mit Hinweisen; 0 Zeilen übersprungen\n",
         5},
        {"a control character is shown escaped, and hinted at",
         "Vorlage;Name;IBAN\nV1;Meier\x1B[2J;DE89370400440532013000\n"
         "V2;Schulz\xE2\x80\xA8" "Bauer;DE02120300000000202051\n",
         {"--pruefen", "--encoding", "UTF-8", "--vorlagenname", "1", "--klientenname", "2",
          "--iban", "3"},
         findingLine(2, "Klientenname", "Meier\\u001B[2J",
                     "Enthält Zeichen außerhalb des SEPA-Zeichensatzes, die die Bank ersetzen "
                     "kann")
             + findingLine(2, "Klientenname", "Meier\\u001B[2J",
                           "Enthält Steuerzeichen (z. B. Seitenvorschub oder Zeilentrenner); sie "
                           "werden als Leerzeichen geschrieben")
             + findingLine(3, "Klientenname", "Schulz\\u2028Bauer",
                           "Enthält Steuerzeichen (z. B. Seitenvorschub oder Zeilentrenner); sie "
                           "werden als Leerzeichen geschrieben")
             + "2 Vorlagen, davon 0 mit Fehlern, 2 mit Hinweisen; 0 Zeilen übersprungen\n",
         0},
        {"a tab inside a value is shown as the blank written",
         "Vorlage;Typ;IBAN\nV1;sepa\tdebit;DE89370400440532013000\n",
         {"--pruefen", "--vorlagenname", "1", "--klientenname", "1", "--typ", "2", "--iban",
          "3"},
         findingLine(2, "Typ", "sepa debit",
                     "Unbekannter Typ; erlaubt sind sepadebitb2b, sepadebitcor1, sepadebit, "
                     "sepatransfer oder leer")
             + "1 Vorlage, davon 1 mit Fehlern, 0 mit Hinweisen; 0 Zeilen übersprungen\n",
         5},
        {"a template without name, client and IBAN, whose columns are not mapped",
         "Betrag;Notiz\n1.00;x\n",
         {"--pruefen", "--betrag", "1"},
         findingLine(2, "Vorlagenname", "",
                     "Vorlagenname fehlt: Für Vorlage ist keine Spalte eingetragen")
             + findingLine(2, "Klientenname", "",
                           "Klientenname fehlt: Für Klient ist keine Spalte eingetragen")
             + findingLine(2, "IBAN", "", "IBAN fehlt: Für IBAN ist keine Spalte eingetragen")
             + "1 Vorlage, davon 1 mit Fehlern, 0 mit Hinweisen; 0 Zeilen übersprungen\n",
         5},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList arguments = QStringList{source(c.input)} + c.options;
        // As a file: standard output holds the findings and the summary.
        const Outcome file = run(arguments);
        EXPECT_EQ(file.exitCode, c.exitCode);
        EXPECT_EQ(file.out, c.expected);
        // Standard error names the heading line and why, and nothing else.
        EXPECT_TRUE(file.err.startsWith("Überschrift: Zeile ")) << file.err.toStdString();
        // A single line on standard error.
        EXPECT_EQ(file.err.count('\n'), 1);

        // A pipe is read once and kept; its findings are the file's.
        const Outcome pipe = run(QStringList{"/dev/stdin"} + c.options, RLIM_INFINITY, c.input);
        EXPECT_EQ(pipe.exitCode, c.exitCode);
        EXPECT_EQ(pipe.out, c.expected);
    }
    // No check writes a templates file.
    EXPECT_FALSE(QFileInfo::exists(path("Vorlagen.txt")));
}

// Control characters from the source or the account name would end a line for a reader that
// splits by Unicode, or act on a terminal: each is written as a blank, as a tab is.
TEST_F(ConverterTest, controlCharactersAreWrittenAsBlanks)
{
    // Vertical tab, form feed, U+0085, U+2028, U+2029 and ESC, in UTF-8.
    const QString input = source("Vorlage;Name\nV1;a\x0B" "b\x0C" "c\xC2\x85" "d\n"
                                 "V2;e\xE2\x80\xA8" "f\xE2\x80\xA9" "g\x1B[2J\n");
    // Once with each way of splitting fields: plain and with CSV quotes.
    for (const QStringList& more : {QStringList{}, QStringList{"--anfuehrungszeichen"}}) {
        const Outcome r = run(QStringList{input, "--konto", QStringLiteral("Gi\u2028ro"),
                                          "--encoding", "UTF-8", "--vorlagenname", "1",
                                          "--klientenname", "2", "-o", "-"}
                              + more);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // ESC becomes a blank and the rest of its sequence stays text; the account's U+2028
        // becomes a blank as well.
        EXPECT_EQ(r.out, record("Gi ro", {"V1", "a b c d"}) + record("Gi ro", {"V2", "e f g [2J"}));
    }
}

// A quote left open would take every later payment into one field of one template: the
// conversion refuses the file and writes nothing, into a file or standard output.
TEST_F(ConverterTest, aQuoteLeftOpenWritesNothingAndNamesTheLineWhereItOpened)
{
    const QString input = source("Datum;Name\n\"a\nb\";X\n\"01.12.2026;Meier\n"
                                 "02.12.2026;Schulz\n03.12.2026;Bauer\n");
    const QString existing = path("Vorlagen.txt");
    // An existing file, a new file and standard output.
    for (const char* output : {"Vorlagen.txt", "neu.txt", "-"}) {
        SCOPED_TRACE(output);
        ASSERT_TRUE(writeBytes(existing, "alt\n"));
        const Outcome r = run({input, "--konto", "Giro", "--anfuehrungszeichen",
                               "--vorlagenname", "1", "--klientenname", "2", "-o", output});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("Das Anführungszeichen in Zeile 4 ist bis zum Ende der Datei "
                                   "nicht geschlossen"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Es wurde nichts geschrieben.")) << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray());
        // "alt\n" in the existing file survives, whichever output was named.
        EXPECT_EQ(readAll(existing), "alt\n");
        EXPECT_FALSE(QFileInfo::exists(path("neu.txt")));
    }
}

// With quotes on, a Datenanfang or Ignorieren text that holds the separator finds it as a
// border between fields and inside one quoted field alike, in the one-pass conversion and in
// the check.
TEST_F(ConverterTest, aTextWithTheSeparatorFindsAQuotedFieldThatHoldsIt)
{
    const QString input = source("V0;Vorspann\n\"H1;H2\";Name\nV1;Meier\n\"S;1\";Summe\n"
                                 "V2;Schulz\n\"S\";\"1\"\n");
    const QStringList options{input, "--konto", "Giro", "--anfuehrungszeichen", "--datenanfang",
                              "H1;H2", "--ignorieren", "S;1", "--vorlagenname", "1",
                              "--klientenname", "2"};
    const Outcome r = run(options + QStringList{"-o", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, record("Giro", {"V1", "Meier"}) + record("Giro", {"V2", "Schulz"}));
    // The check skips the same two lines. Both templates have errors because no IBAN column is
    // mapped.
    const Outcome check = run(options + QStringList{"--pruefen"});
    EXPECT_TRUE(check.err.contains("Überschrift: Zeile 2, die Zeile mit „H1;H2“"))
        << check.err.toStdString();
    EXPECT_TRUE(check.out.contains("2 Vorlagen, davon 2 mit Fehlern, 0 mit Hinweisen; 2 Zeilen "
                                   "übersprungen"))
        << check.out.toStdString();
}

// A bank export with the traps of real files: a balance line before the heading, a BIC of
// another country, a placeholder BIC, a zero and a German amount, a payment twice, a short
// line. Name and client 1, IBAN 2, BIC 3, Betrag 4, Betreff 5.
const QByteArray trappedExport = "Kontoauszug Girokonto\n"
                                 "Saldo;150,00;EUR\n"
                                 "Name;IBAN;BIC;Betrag;Zweck\n"
                                 "Meier;DE89370400440532013000;COBADEFFXXX;12.50;Miete\n"
                                 "Dupont;FR1420041010050500013M02606;COBADEFFXXX;1.00;Loyer\n"
                                 "Roth;DE89370400440532013000;XXXXXXXXXXX;-62,3;Beitrag\n"
                                 "Notiz;DE89370400440532013000;COBADEFFXXX;0.00;Hinweis\n"
                                 "Meier;DE89370400440532013000;COBADEFFXXX;12.50;Miete\n"
                                 "Kurz;DE89370400440532013000;EUR\n";
const QStringList trappedColumns = {"--encoding",     "UTF-8", "--vorlagenname", "1",
                                    "--klientenname", "1",     "--iban",         "2",
                                    "--bic",          "3",     "--betrag",       "4",
                                    "--betreff",      "5"};

TEST_F(ConverterTest, checkingFindsTheTrapsOfRealExports)
{
    const Outcome checked = run(QStringList{source(trappedExport), "--pruefen", "--datenanfang",
                                            "IBAN"} + trappedColumns);
    EXPECT_EQ(checked.exitCode, 5);
    EXPECT_EQ(checked.out,
              findingLine(5, "BIC", "COBADEFFXXX",
                          "Das Land der BIC (5. und 6. Stelle) ist nicht das der IBAN")
                  + findingLine(6, "BIC", "XXXXXXXXXXX",
                                "BIC ist ein Platzhalter, nicht die BIC einer Bank")
                  + findingLine(6, "Betrag", "-62,3",
                                "Betrag mit Komma; erwartet wird die Form 1234.56 mit Punkt und "
                                "ohne Tausendertrennzeichen")
                  + findingLine(7, "Betrag", "0.00",
                                "Betrag ist 0; eine Zahlung braucht mindestens 0.01")
                  + findingLine(8, "IBAN", "DE89370400440532013000",
                                "Gleiche IBAN, gleicher Betrag und Betreff wie Zeile 4")
                  + findingLine(9, "BIC", "EUR",
                                "BIC/BLZ ist weder eine BIC aus 8 oder 11 Zeichen (z. B. "
                                "COBADEFFXXX) noch eine 8-stellige Bankleitzahl")
                  + findingLine(9, "Betreff", "",
                                "Die Zeile hat weniger Felder als die Überschrift; die Spalten "
                                "können verrutscht sein")
                  + findingLine(9, "Betrag", "", "Betrag fehlt; die Vorlage wird ohne Betrag "
                                                 "angelegt")
                  + "6 Vorlagen, davon 4 mit Fehlern, 1 mit Hinweisen; 0 Zeilen übersprungen\n");
    EXPECT_EQ(checked.err, "Überschrift: Zeile 3, die Zeile mit „IBAN“ (Datenanfang)\n");

    // A Datenanfang in no line is an error of its own, named before the records.
    const Outcome typo = run(QStringList{source(trappedExport), "--pruefen", "--datenanfang",
                                         "IBNA"} + trappedColumns);
    EXPECT_EQ(typo.exitCode, 5);
    EXPECT_TRUE(typo.out.startsWith(
        "1\tDatenanfang\tIBNA\tDatenanfang „IBNA“ steht in keiner Zeile der Datei; als "
        "Überschrift gilt Zeile 1. Bitte den Text unter Datenanfang prüfen.\n2\t"))
        << typo.out.toStdString();
    EXPECT_EQ(typo.err, "Datenanfang „IBNA“ steht in keiner Zeile; als Überschrift gilt Zeile 1\n");
}

TEST_F(ConverterTest, aNormalRunNamesTheFirstErrorsAndWritesAnywayButNotWhenStrict)
{
    const QString input = source(trappedExport);
    const QStringList options =
        QStringList{input, "--konto", "Giro", "--datenanfang", "IBAN"} + trappedColumns;
    const Outcome normal = run(options);
    // A normal run ends with 0 despite errors and names the first three findings.
    EXPECT_EQ(normal.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(normal.err),
              "4 von 6 Vorlagen haben Fehler:\n"
              "  Zeile 5, BIC „COBADEFFXXX“: Das Land der BIC (5. und 6. Stelle) ist nicht das "
              "der IBAN\n"
              "  Zeile 6, BIC „XXXXXXXXXXX“: BIC ist ein Platzhalter, nicht die BIC einer Bank\n"
              "  Zeile 6, Betrag „-62,3“: Betrag mit Komma; erwartet wird die Form 1234.56 mit "
              "Punkt und ohne Tausendertrennzeichen\n"
              "--pruefen zeigt alle.\n");
    const QByteArray written = readAll(path("Vorlagen.txt"));
    // All six templates are written, errors and all.
    EXPECT_EQ(written.count('\n'), 6);

    // The heading's troubles come first, with the line that counts as the heading.
    const Outcome typo =
        run(QStringList{input, "--konto", "Giro", "--datenanfang", "IBNA"} + trappedColumns);
    EXPECT_EQ(typo.exitCode, 0);
    // With "IBNA", eight templates: the preamble's two lines now count as templates too.
    EXPECT_TRUE(typo.err.startsWith(
        "Datenanfang „IBNA“ steht in keiner Zeile; als Überschrift gilt Zeile 1\n"
        "Fehler: Datenanfang „IBNA“ steht in keiner Zeile der Datei; als Überschrift gilt "
        "Zeile 1. Bitte den Text unter Datenanfang prüfen.\n"
        "6 von 8 Vorlagen haben Fehler:\n"))
        << typo.err.toStdString();

    // --streng writes nothing, leaves a file there as it was, and ends with 5; to standard
    // output too.
    ASSERT_TRUE(writeBytes(path("Vorlagen.txt"), "alt\n"));
    const Outcome strict = run(options + QStringList{"--streng"});
    EXPECT_EQ(strict.exitCode, 5);
    EXPECT_TRUE(strict.err.endsWith("Wegen der Fehler wurde nichts geschrieben (--streng).\n"))
        << strict.err.toStdString();
    // The earlier file is left as it was.
    EXPECT_EQ(readAll(path("Vorlagen.txt")), "alt\n");
    const Outcome strictOut = run(options + QStringList{"--streng", "-o", "-"});
    EXPECT_EQ(strictOut.exitCode, 5);
    EXPECT_EQ(strictOut.out, QByteArray());

    // Without errors the run is silent, strict or not.
    QByteArray clean = trappedExport;
    clean.replace("Saldo;150,00;EUR\n", "")
        .replace("Dupont;FR1420041010050500013M02606;COBADEFFXXX;1.00;Loyer\n", "")
        .replace("Roth;DE89370400440532013000;XXXXXXXXXXX;-62,3;Beitrag\n", "")
        .replace("Notiz;DE89370400440532013000;COBADEFFXXX;0.00;Hinweis\n", "")
        .replace("Kurz;DE89370400440532013000;EUR\n", "");
    const Outcome quiet = run(QStringList{source(clean, QStringLiteral("sauber.csv")), "--konto",
                                          "Giro", "--datenanfang", "IBAN", "--streng", "-o",
                                          "-"} + trappedColumns);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, QByteArray());
    // Two records.
    EXPECT_EQ(quiet.out.count('\n'), 2);
}

// Bank exports in their real shapes (preamble, heading, quoted fields, "1.234,56", a balance
// line, CR LF, a byte-order mark, UTF-8 and ISO 8859-1, ";" and ","), read with the encoding
// and separator chosen by the file, CSV quotes and converted amounts.
TEST_F(ConverterTest, bankExportsReadByTheirOwnShapeGiveCleanRecords)
{
    // The heading text for --datenanfang, the balance text for --ignorieren, the column options,
    // and how many records the file must give.
    struct BankFile {
        const char* name;
        const char* heading;
        const char* balance;
        QStringList columns;
        int records;
    };
    const BankFile files[] = {
        {"bank_giro_utf8_bom_crlf.csv",
         "Buchungstag",
         "Kontostand",
         {"--klientenname", "4", "--iban", "5", "--bic", "6", "--betreff", "7", "--betrag", "8"},
         3},
        {"bank_tagesgeld_latin1_komma.csv",
         "Datum",
         "Saldo",
         {"--klientenname", "2", "--betreff", "3", "--betrag", "4"},
         3},
    };
    // A converted amount: an optional minus, digits, a dot and two decimals.
    const QRegularExpression amount(QStringLiteral("^-?[0-9]+\\.[0-9][0-9]$"));
    for (const BankFile& file : files) {
        SCOPED_TRACE(file.name);
        const Outcome outcome =
            run(QStringList{QStringLiteral(ZALDORA_FIXTURES_DIR "/") + file.name, "--konto", "Giro",
                            "-o", "-", "--encoding", "auto", "--trennzeichen", "auto",
                            "--anfuehrungszeichen", "--betraege-umwandeln", "--datenanfang",
                            file.heading, "--ignorieren", file.balance}
                + file.columns);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        const QString text = QString::fromUtf8(outcome.out);
        // Signs of a wrong encoding: UTF-8 bytes read as single-byte characters, or replacement
        // characters.
        EXPECT_FALSE(text.contains(QStringLiteral("Ã")) || text.contains(QStringLiteral("â€"))
                     || text.contains(QChar(0xFFFD)))
            << outcome.out.toStdString();
        QStringList records = text.split(QLatin1Char('\n'));
        // The output ends with a line end, so the split leaves one empty string last.
        ASSERT_EQ(records.takeLast(), QString());
        EXPECT_EQ(records.size(), file.records);
        for (const QString& record : records) {
            const QStringList fields = record.split(QLatin1Char('\t'));
            // The account and the twelve mapped fields.
            ASSERT_EQ(fields.size(), 13) << record.toStdString();
            // Index 6 is Betrag: account, template name, client, IBAN, BIC, Betreff, Betrag.
            const QString betrag = fields[6];
            EXPECT_TRUE(betrag.isEmpty() || amount.match(betrag).hasMatch())
                << record.toStdString();
            // No record is blank past the account, as a written balance or preamble line could be.
            EXPECT_TRUE(std::any_of(fields.begin() + 1, fields.end(), [](const QString& f) {
                return !f.trimmed().isEmpty();
            })) << record.toStdString();
        }
    }
}

TEST_F(ConverterTest, automaticChoicesAreNamedAndContradictionsWarnedWithoutChangingTheExit)
{
    // Comma-separated UTF-8 with a quoted "1,50" that holds the separator.
    const QByteArray utf8 = QStringLiteral("Name,Betrag\nMüller,\"1,50\"\nGroß,2\n").toUtf8();
    const QString file = source(utf8);
    const Outcome chosen = run({file, "--konto", "Giro", "-o", "-", "--encoding", "auto",
                                "--trennzeichen", "auto", "--anfuehrungszeichen",
                                "--betraege-umwandeln", "--klientenname", "1", "--betrag", "2"});
    EXPECT_EQ(chosen.exitCode, 0);
    EXPECT_TRUE(chosen.err.startsWith("Encoding: UTF-8\nTrennzeichen: „,“\n"))
        << chosen.err.toStdString();
    // "“" is three bytes in UTF-8 and the line end is one, so adding 4 skips past the separator
    // line.
    EXPECT_TRUE(onlyFindingsSummary(chosen.err.mid(chosen.err.indexOf("“\n") + 4)))
        << chosen.err.toStdString();
    // Amounts are converted: "1,50" to "1.50" and "2" to "2.00".
    EXPECT_EQ(chosen.out, record("Giro", {"", "Müller", "", "", "", "1.50"})
                              + record("Giro", {"", "Groß", "", "", "", "2.00"}));

    const Outcome warned = run({file, "--konto", "Giro", "-o", "-", "--encoding", "ISOLatin1"});
    EXPECT_EQ(warned.exitCode, 0);
    // Exactly these two warnings, and the exit code is 0 regardless.
    EXPECT_EQ(warned.err,
              QByteArray("Warnung: Die Datei scheint UTF-8 zu sein; eingestellt ist ISOLatin1.\n"
                         "Warnung: Die Datei scheint das Trennzeichen „,“ zu haben; eingestellt "
                         "ist „;“.\n"));

    // The settings file's options count, the check switched off among them.
    const QString settingsFile = path(QStringLiteral("optionen.plist"));
    // Encoding row 2, as writeWindowSettings stores UTF-8, with CSV quotes and amount conversion
    // switched on.
    ASSERT_TRUE(writeBytes(settingsFile, "Encoding:2\nCSV-Anfuehrungszeichen:1\n"
                                         "Betraege-umwandeln:1\nQuelle-pruefen:0\n"));
    const Outcome stored = run({file, "--konto", "Giro", "-o", "-", "--trennzeichen", ",",
                                "--einstellungen=" + settingsFile, "--betrag", "2"});
    EXPECT_EQ(stored.exitCode, 0);
    EXPECT_TRUE(onlyFindingsSummary(stored.err)) << stored.err.toStdString();
    // The quotes and the conversion from the settings file give "1.50" and "2.00".
    EXPECT_EQ(stored.out, record("Giro", {"", "", "", "", "", "1.50"})
                              + record("Giro", {"", "", "", "", "", "2.00"}));
}

TEST_F(ConverterTest, quotedFieldsHoldingTheSeparatorAreWarnedAboutOrDecideAutomaticQuotes)
{
    // Each amount holds the separator "," inside quotes.
    const QString quoted = source("Datum,Name,Betrag\n01.02.2024,Meier,\"-6,19\"\n"
                                  "02.02.2024,Kurz,\"12,00\"\n");
    const QStringList options{"--konto", "Giro", "-o", "-", "--trennzeichen", ",", "--betrag",
                              "3"};
    // What the run says of the quotes, then no more than the summary of the templates' errors.
    const auto says = [](const QByteArray& err, const QByteArray& said) {
        return err.startsWith(said) && onlyFindingsSummary(err.mid(said.size()));
    };
    const QByteArray whole = record("Giro", {"", "", "", "", "", "-6,19"})
                             + record("Giro", {"", "", "", "", "", "12,00"});

    // "auto" finds the quoted fields and turns quotes on.
    const Outcome automatic = run(QStringList{quoted, "--anfuehrungszeichen", "auto"} + options);
    EXPECT_EQ(automatic.exitCode, 0);
    EXPECT_TRUE(says(automatic.err, "Anführungszeichen: beachten\n")) << automatic.err.constData();
    EXPECT_EQ(automatic.out, whole);
    // The same written as one word, and after the source.
    EXPECT_EQ(run(QStringList{"--anfuehrungszeichen=auto", quoted} + options).out, whole);
    // The bare switch does not take the next word as its value, so the source path after it stays
    // the source.
    EXPECT_EQ(run(QStringList{"--anfuehrungszeichen", quoted} + options).out, whole);

    const Outcome warned = run(QStringList{quoted} + options);
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_TRUE(says(warned.err, "Warnung: Die Datei hat Felder in Anführungszeichen, die das "
                                 "Trennzeichen enthalten. Mit --anfuehrungszeichen bleiben "
                                 "sie ganz.\n"))
        << warned.err.constData();
    // Without quotes, the quoted "-6,19" splits at the comma and its quote is deleted, leaving
    // "-6" in column 3.
    EXPECT_EQ(warned.out, record("Giro", {"", "", "", "", "", "-6"})
                              + record("Giro", {"", "", "", "", "", "12"}));

    const QString plain = source("Datum,Name,Betrag\n01.02.2024,Meier,-6.19\n",
                                 QStringLiteral("ohne.csv"));
    // Without quoted fields, "auto" turns quotes off.
    const Outcome off = run(QStringList{plain, "--anfuehrungszeichen", "auto"} + options);
    EXPECT_TRUE(says(off.err, "Anführungszeichen: nicht beachten\n")) << off.err.constData();
    EXPECT_EQ(off.out, record("Giro", {"", "", "", "", "", "-6.19"}));

    // Any value other than "auto" is a command-line error.
    const Outcome wrong = run(QStringList{quoted, "--anfuehrungszeichen=ja"} + options);
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.startsWith("--anfuehrungszeichen steht allein oder als "
                                     "--anfuehrungszeichen auto, nicht mit „ja“."))
        << wrong.err.toStdString();
}

TEST_F(ConverterTest, withoutAHeadingLineTheFirstLineIsATemplate)
{
    // Two payments and no heading.
    const QString file = source("02.01.2023;Strom;-56.90\n03.01.2023;Gas;-24.83\n");
    const QStringList options{file, "--konto", "Giro", "-o", "-", "--betreff", "2", "--betrag",
                              "3"};
    const QByteArray strom = record("Giro", {"", "", "", "", "Strom", "-56.90"});
    const QByteArray gas = record("Giro", {"", "", "", "", "Gas", "-24.83"});
    EXPECT_EQ(run(options).out, gas);
    EXPECT_EQ(run(options + QStringList{"--ohne-ueberschrift"}).out, strom + gas);
    // With Datenanfang, the line it finds is the first template.
    EXPECT_EQ(run(options + QStringList{"--ohne-ueberschrift", "--datenanfang", "Gas"}).out, gas);

    const QString settingsFile = path(QStringLiteral("ohne.plist"));
    // The settings key for the same switch.
    ASSERT_TRUE(writeBytes(settingsFile, "Betreff:2\nBetrag:3\nOhne-Ueberschrift:1\n"));
    EXPECT_EQ(run({file, "--konto", "Giro", "-o", "-", "--einstellungen=" + settingsFile}).out,
              strom + gas);
}

TEST_F(ConverterTest, aFileWithoutItsSeparatorIsOneColumn)
{
    // No ";" in any line, so each line is a single field.
    const QString file = source("DE89370400440532013000\nDE02120300000000202051\n");
    const Outcome outcome = run({file, "--konto", "Giro", "-o", "-", "--iban", "1",
                                 "--ohne-ueberschrift"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, record("Giro", {"", "", "DE89370400440532013000"})
                               + record("Giro", {"", "", "DE02120300000000202051"}));
    EXPECT_EQ(run({file, "--konto", "Giro", "-o", "-", "--iban", "2"}).exitCode, 3);
}

// --automatisch also finds where the data stand: after a preamble, before a line of sums, or
// from line 1 of a file without a heading line; each choice is said, and an option wins.
TEST_F(ConverterTest, automaticReadingFindsThePreambleTheSumsAndAMissingHeading)
{
    const QString framed = source(
        "Kontoauszug;Vereinskonto\nZeitraum;01.01.2025 - 31.01.2025\n\n"
        "Name;IBAN;Verwendungszweck;Betrag\n"
        "Hausverwaltung Nord;DE89370400440532013000;Miete Januar;-850.00\n"
        "Stadtwerke;DE02120300000000202051;Abschlag Strom;-62.30\n"
        "Anna Maier;DE02100100100006820101;Erstattung Sommerfest;12.50\n"
        "Summe Januar;;;-899.80\n");
    // --automatisch alone chooses the encoding, separator, heading, sums line and columns.
    const Outcome automatic = run({framed, "--konto", "Giro", "-o", "-", "--automatisch"});
    EXPECT_EQ(automatic.exitCode, 0) << automatic.err.toStdString();
    const Outcome byHand =
        run({framed, "--konto", "Giro", "-o", "-", "--encoding", "UTF-8", "--datenanfang",
             "Name;IBAN", "--ignorieren", "Summe", "--vorlagenname", "1", "--klientenname", "1",
             "--iban", "2", "--betreff", "3", "--betrag", "4"});
    // The same records as the careful hand mapping.
    EXPECT_EQ(automatic.out, byHand.out);
    // Three payments; the "Summe Januar" line is left out.
    EXPECT_EQ(automatic.out.count('\n'), 3);
    EXPECT_TRUE(automatic.err.contains("\nDatenanfang: „")) << automatic.err.toStdString();
    EXPECT_TRUE(automatic.err.contains("\nIgnorieren: „")) << automatic.err.toStdString();
    // A Datenanfang given is kept; the sums are still left out.
    const Outcome given = run({framed, "--konto", "Giro", "-o", "-", "--automatisch",
                               "--datenanfang", "Name;IBAN"});
    // A given Datenanfang is not announced again.
    EXPECT_FALSE(given.err.contains("\nDatenanfang:")) << given.err.toStdString();
    EXPECT_EQ(given.out, byHand.out);

    // No heading line: the first line is already data.
    const QString bare = source(
        "Hausverwaltung Nord;DE89370400440532013000;-850,00;Miete Januar Wohnung 3 links\n"
        "Stadtwerke;DE02120300000000202051;-62,30;Abschlag Strom Kundennummer 4711\n"
        "Anna Maier;DE02100100100006820101;12,50;Erstattung Auslagen Sommerfest\n",
                                QStringLiteral("ohne.csv"));
    const Outcome headless = run({bare, "--konto", "Giro", "-o", "-", "--automatisch"});
    EXPECT_EQ(headless.exitCode, 0) << headless.err.toStdString();
    EXPECT_TRUE(headless.err.contains("\nÜberschriftszeile: keine – "))
        << headless.err.toStdString();
    EXPECT_EQ(headless.out.count('\n'), 3) << headless.out.toStdString();
    // Column 1 became the template and client name, and column 2 the IBAN.
    EXPECT_TRUE(headless.out.startsWith("Giro\tHausverwaltung Nord\tHausverwaltung Nord\t"
                                        "DE89370400440532013000\t"))
        << headless.out.toStdString();
}

// --automatisch alone on a bank-shaped list writes what a careful hand mapping writes, and
// names each choice; an explicit option wins, and a field it cannot decide stays empty.
TEST_F(ConverterTest, automaticMappingWritesWhatAHandMappingWritesAndNamesEachChoice)
{
    const QString list = source(
        "Auftragskonto;Verwendungszweck;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter;Betrag\n"
        "DE44500105175407324931;Miete Januar;Hausverwaltung Nord;DE89370400440532013000;-850,00\n"
        "DE44500105175407324931;Strom;Stadtwerke;DE02120300000000202051;-1.234,56\n"
        "DE44500105175407324931;Erstattung;Anna Maier;DE02100100100006820101;12,50\n");
    const Outcome automatic = run({list, "--konto", "Giro", "-o", "-", "--automatisch"});
    // The hand mapping the automatic one must equal: names from column 3, IBAN from 4, Betreff
    // from 2, and the amount from 5, converted.
    const Outcome byHand =
        run({list, "--konto", "Giro", "-o", "-", "--encoding", "UTF-8", "--betraege-umwandeln",
             "--vorlagenname", "3", "--klientenname", "3", "--iban", "4", "--betreff", "2",
             "--betrag", "5"});
    EXPECT_EQ(automatic.exitCode, 0);
    EXPECT_EQ(byHand.exitCode, 0);
    EXPECT_EQ(automatic.out, byHand.out);
    EXPECT_EQ(automatic.out.count('\n'), 3);
    const QStringList said = QString::fromUtf8(automatic.err).split(QLatin1Char('\n'));
    for (const char* line :
         {"Encoding: UTF-8", "Trennzeichen: „;“",
          "Klientenname: Spalte 3 („Name Zahlungsbeteiligter“) – Überschrift; Spalte 1 "
          "(„Auftragskonto“) gehört zum eigenen Konto",
          "Betrag: Spalte 5 („Betrag“) – Überschrift", "Typ: keine passende Spalte; bleibt leer",
          "Beträge umwandeln: ja – die Beträge in Spalte 5 haben die Form 1.234,56"})
        EXPECT_TRUE(said.contains(QString::fromUtf8(line))) << line << "\n" << automatic.err.constData();
    // One line per reading choice (encoding, separator, quotes), per field and for the
    // amounts, and the empty text after the last line end.
    EXPECT_EQ(said.size(), 3 + 12 + 1 + 1);

    // A given IBAN column wins, even the own account's column that the automatic choice passed
    // over.
    const Outcome given = run({list, "--konto", "Giro", "-o", "-", "--automatisch", "--iban", "1"});
    EXPECT_TRUE(given.err.contains("IBAN: 1 – angegeben\n")) << given.err.constData();
    EXPECT_TRUE(given.out.startsWith("Giro\tHausverwaltung Nord\tHausverwaltung Nord\t"
                                     "DE44500105175407324931\t"));

    // Amount and balance without a heading: said, not guessed; the field stays empty.
    const QString balance = source("02.01.2025;Kartenzahlung Supermarkt;-17,22;1.982,78\n"
                                "03.01.2025;Gehalt Januar Arbeitgeber;2.500,00;4.482,78\n"
                                "04.01.2025;Miete Wohnung Januar;-850,00;3.632,78\n");
    const Outcome undecided = run({balance, "--konto", "Giro", "-o", "-", "--automatisch"});
    EXPECT_EQ(undecided.exitCode, 0);
    EXPECT_TRUE(undecided.err.contains("Betrag: nicht entschieden: Die Werte passen in Spalte 3 "
                                       "oder Spalte 4; bleibt leer\n"))
        << undecided.err.constData();
    // The last split piece is empty and skipped; every record keeps Betrag, field 6, empty.
    for (const QByteArray& record : undecided.out.split('\n')) {
        if (!record.isEmpty()) {
            EXPECT_EQ(record.split('\t').at(6), QByteArray()) << record.constData();
        }
    }
}

} // namespace
