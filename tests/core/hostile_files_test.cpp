// Hostile source files, each loaded and exported through the core: every one ends either in
// the right lines and records or in a German message, and a templates file already at the
// target stays whole whenever the export does not write a new one.
#include "conversion/ConversionSettings.h"
#include "csv_input/SourceLoader.h"
#include "template_export/TemplateExport.h"
#include "text/TextRules.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zaldora {
using namespace testfiles;

namespace {

using namespace std::string_literals;

constexpr std::size_t fiftyMegabytes = std::size_t{50} << 20;
const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD
const QByteArray oldTemplates = "Alt\tVorlage\tdie bleiben muss\n";

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One record of the templates file: "Giro", the twelve mapped fields (missing ones empty)
// and the line feed.
std::string record(std::initializer_list<std::string> mapped)
{
    std::string out = "Giro";
    std::size_t n = 0;
    for (const auto& value : mapped) {
        out += '\t' + value;
        ++n;
    }
    out.append(fieldCount - n, '\t');
    return out + '\n';
}

// A form that maps the given field indexes (record order) to the given column texts.
ConversionSettings form(std::initializer_list<std::pair<std::size_t, std::string>> columns)
{
    ConversionSettings f;
    for (const auto& [index, column] : columns)
        f.columns[index] = QString::fromStdString(column);
    f.account = QStringLiteral("Giro");
    return f;
}

std::string lineOfFields(std::size_t count)
{
    std::string line;
    for (std::size_t i = 1; i <= count; ++i) {
        if (i > 1)
            line += ';';
        line += 'f' + std::to_string(i);
    }
    return line;
}

std::string pngBytes()
{
    // A complete 1x1 picture: signature, IHDR, IDAT and IEND chunks.
    return "\x89PNG\x0D\x0A\x1A\x0A\x00\x00\x00\x0DIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
           "\x00"
           "\x00\x1F\x15\xC4\x89\x00\x00\x00\x0DIDATx\x9C"
           "c\xF8\xCF\xC0\xF0\x1F\x00\x05\x00\x01\xFF\x89"
           "\x99=\x1D\x00\x00\x00\x00IEND\xAE"
           "B`\x82"s;
}

std::string pngIhdrLine()
{
    return "IHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1F\x15\xC4\x89\x00\x00\x00"s;
}

std::string pngIdatLine()
{
    return "IDATx\xEF\xBF\xBD"
           "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\x1F\x00\x05\x00\x01\xEF\xBF"
           "\xBD\xEF\xBF\xBD\xEF\xBF\xBD=\x1D\x00\x00\x00\x00IEND\xEF\xBF\xBD"
           "B`\xEF\xBF\xBD"s;
}

// What a case expects of the load.
struct LoadExpectation {
    // Non-empty: the load fails with a message giving this reason.
    QString error{};
    std::vector<std::string> lines{}; // exact lines, when given
    std::size_t lineCount = 0;        // with no exact lines
    std::int64_t columnCount = 0;
};

struct HostileCase {
    const char* name{};
    // Makes the source file (or folder) in the folder given and returns its path.
    std::function<QString(const QDir&)> make{};
    SourceEncoding encoding = SourceEncoding::Latin1;
    std::string separator = ";";
    LoadExpectation load{};
    ConversionSettings form = {};
    // The templates file expected; or, with `exportError`, the message that refuses it.
    std::function<std::string()> templates{};
    QString exportError{};
    // Called once, after the first piece of the file has been read.
    std::function<void(const QString& path)> duringRead{};
    // A limit on the size of any file written during the export (a full disk).
    std::optional<rlim_t> writeLimit{};
    // The templates file's name, in the same folder as the source.
    QString target = QStringLiteral("Vorlagen.txt");
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

QString fileIn(const QDir& dir, const QString& name, const std::string& bytes)
{
    const QString path = dir.filePath(name);
    return writeBytes(path, bytes) ? path : QString();
}

std::function<QString(const QDir&)> fileOf(std::string bytes,
                                           QString name = QStringLiteral("Quelle.csv"))
{
    return [bytes = std::move(bytes), name](const QDir& dir) { return fileIn(dir, name, bytes); };
}

// A large file is made only when its case runs.
std::function<QString(const QDir&)> fileMadeBy(std::string (*bytes)())
{
    return [bytes](const QDir& dir) { return fileIn(dir, QStringLiteral("Quelle.csv"), bytes()); };
}

// A heading line, then one line of 50 MB without a line end.
std::string fiftyMegabyteFile()
{
    return "Kopf;Wert\n" + std::string(fiftyMegabytes / 2, 'A') + ";"
           + std::string(fiftyMegabytes / 2, 'B');
}

std::string hundredThousandFields() { return "Kopf\n" + lineOfFields(100'000) + "\n"; }

// Two megabytes of lines, so the file is read in more than one piece.
std::string twoMegabytesOfLines()
{
    std::string text = "Name;Betrag\n";
    for (int i = 0; text.size() < (std::size_t{2} << 20); ++i)
        text += "Kunde " + std::to_string(i) + ";" + std::to_string(i % 1000) + ",00\n";
    return text;
}

const std::vector<HostileCase>& hostileCases()
{
    const QString changed = QStringLiteral("Die Datei hat sich während des Lesens verändert.");
    static const std::vector<HostileCase> cases = {
        {.name = "PngPicture",
         .make = fileOf(pngBytes()),
         .encoding = SourceEncoding::Utf8,
         // The letter D divides the chunk names, so that fields of the picture are written.
         .separator = "D",
         // Every byte that is no valid UTF-8 becomes U+FFFD (C4 89 is a valid letter), and
         // the CR and LF bytes inside the picture divide it into lines like any others.
         .load = {.lines = {"\xEF\xBF\xBDPNG", "\x1A", "\x00\x00\x00"s, pngIhdrLine(),
                            pngIdatLine()},
                  .columnCount = 3},
         .form = form({{0, "1"}, {1, "2"}}),
         // The control bytes in it are written as blanks, so that no reader sees a line end.
         .templates =
             [] {
                 const auto asWritten = [](std::string field) {
                     field.resize(text::blankControlCharacters(field.data(), field.size()));
                     return field;
                 };
                 const std::string idat = pngIdatLine();
                 return record({" "}) + record({"   "})
                        + record({"IH", asWritten(pngIhdrLine().substr(3))})
                        + record({"I", asWritten(idat.substr(2, idat.find("IEND") + 1))});
             }},
        {.name = "NulBytesInsideLines",
         .make = fileOf("Name;Wert\na\0b;c\0\n\0;x\n"s),
         .load = {.lines = {"Name;Wert", "a\0b;c\0"s, "\0;x"s}, .columnCount = 2},
         .form = form({{0, "1"}, {1, "2"}}),
         .templates =
             [] {
                 // A NUL byte is written as a blank: a reader in C would end the field there.
                 return record({"a b", "c "}) + record({" ", "x"});
             }},
        {.name = "FiftyMegabyteLineWithoutLineEnd",
         .make = fileMadeBy(fiftyMegabyteFile),
         .encoding = SourceEncoding::Utf8,
         .load = {.lineCount = 2, .columnCount = 2},
         .form = form({{0, "2"}, {1, "1"}}),
         .templates =
             [] {
                 return record(
                     {std::string(fiftyMegabytes / 2, 'B'), std::string(fiftyMegabytes / 2, 'A')});
             }},
        {.name = "FiftyMegabyteLineOnAFullDisk",
         .make = fileMadeBy(fiftyMegabyteFile),
         .encoding = SourceEncoding::Utf8,
         .load = {.lineCount = 2, .columnCount = 2},
         .form = form({{0, "2"}, {1, "1"}}),
         // A file-size limit stands in for a full disk, also for the superuser.
         .exportError = QStringLiteral("Die Datei würde größer, als hier erlaubt ist."),
         .writeLimit = rlim_t{1} << 20},
        {.name = "InvalidUtf8",
         .make = fileOf("a;\xC3(;\xFF\n\xE2\x82;ok\n\xED\xA0\x80;\xC0\xAF;\xF0\x9F\x98"),
         .encoding = SourceEncoding::Utf8,
         // The longest start of a valid sequence, or one bad byte, becomes one U+FFFD.
         .load = {.lines = {"a;" + replacement + "(;" + replacement, replacement + ";ok",
                            replacement + replacement + replacement + ";" + replacement
                                + replacement + ";" + replacement},
                  .columnCount = 3},
         .form = form({{0, "1"}, {1, "3"}}),
         .templates =
             [] {
                 return record({replacement, ""})
                        + record({replacement + replacement + replacement, replacement});
             }},
        {.name = "Utf16OddNumberOfBytes",
         .make = fileOf(utf16Bytes(u"Kopf;x\na;b\ncd") + "e"),
         .encoding = SourceEncoding::Utf16,
         .load = {.lines = {"Kopf;x", "a;b", "cd" + replacement}, .columnCount = 2},
         .form = form({{0, "2"}, {1, "1"}}),
         .templates =
             [] {
                 return record({"b", "a"}) + record({"", "cd" + replacement});
             }},
        {.name = "Utf16UnpairedSurrogates",
         .make = fileOf(utf16Bytes(u"Kopf;x\nx\xD800;y\n\xDC00z;\xD83D\xDE00")),
         .encoding = SourceEncoding::Utf16,
         .load = {.lines = {"Kopf;x", "x" + replacement + ";y", replacement + "z;\xF0\x9F\x98\x80"},
                  .columnCount = 2},
         .form = form({{0, "1"}, {1, "2"}}),
         .templates =
             [] {
                 return record({"x" + replacement, "y"})
                        + record({replacement + "z", "\xF0\x9F\x98\x80"});
             }},
        {.name = "OnlySeparators",
         .make = fileOf(";;;;\n;;;;\n;;;;"),
         .load = {.lines = {";;;;", ";;;;", ";;;;"}, .columnCount = 5},
         .form = form({{0, "5"}, {11, "1"}}),
         // Lines of empty fields give no template of the account alone.
         .templates = [] { return std::string(); }},
        {.name = "HundredThousandFields",
         .make = fileMadeBy(hundredThousandFields),
         .load = {.lineCount = 2, .columnCount = 100'000},
         .form = form({{0, "100000"}, {1, "1"}, {2, "99999.9"}}),
         .templates =
             [] {
                 return record({"f100000", "f1", "f99999"});
             }},
        {.name = "ColumnBeyondHundredThousandFields",
         .make = fileMadeBy(hundredThousandFields),
         .load = {.lineCount = 2, .columnCount = 100'000},
         .form = form({{1, "100001"}}),
         .exportError =
             QStringLiteral("Eintrag in Klient zu groß, so viele Spalten gibt es nicht")},
        {.name = "CarriageReturnsOnly",
         .make = fileOf("Kopf;x\rA;1\r\rB;2\r"),
         .encoding = SourceEncoding::MacRoman,
         .load = {.lines = {"Kopf;x", "A;1", "", "B;2"}, .columnCount = 2},
         .form = form({{0, "2"}, {1, "1"}}),
         .templates =
             [] {
                 return record({"1", "A"}) + record({"2", "B"});
             }},
        {.name = "FileGrowsWhileRead",
         .make = fileMadeBy(twoMegabytesOfLines),
         .load = {.error = changed},
         .duringRead =
             [](const QString& path) {
                 QFile file(path);
                 ASSERT_TRUE(file.open(QIODevice::Append));
                 file.write("Neu;1,00\n");
             }},
        {.name = "FileShrinksWhileRead",
         .make = fileMadeBy(twoMegabytesOfLines),
         .load = {.error = changed},
         .duringRead = [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 100)); }},
        {.name = "PipeFedWhileRead",
         .make =
             [](const QDir& dir) {
                 const QString path = dir.filePath(QStringLiteral("Zahlungen.fifo"));
                 if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                     return QString();
                 // The writer's open waits for the load to open the pipe for reading.
                 std::thread([name = QFile::encodeName(path)] {
                     const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
                     for (const std::string_view piece : {"Kopf;x\nA;1", "\nB;2\n"}) {
                         if (::write(fd, piece.data(), piece.size()) < 0)
                             break;
                     }
                     ::close(fd);
                 }).detach();
                 return path;
             },
         .load = {.lines = {"Kopf;x", "A;1", "B;2"}, .columnCount = 2},
         .form = form({{0, "2"}, {1, "1"}}),
         .templates =
             [] {
                 return record({"1", "A"}) + record({"2", "B"});
             }},
        {.name = "PathWithBlanksUmlautsAndLeadingDash",
         .make =
             [](const QDir& dir) {
                 dir.mkdir(QStringLiteral("Ordner mit Leerzeichen"));
                 return fileIn(QDir(dir.filePath(QStringLiteral("Ordner mit Leerzeichen"))),
                               QStringLiteral("-Zahlungen März ß.csv"),
                               "Name;Betrag\nM\xFCller;1,50\n");
             },
         .load = {.lines = {"Name;Betrag", "M\xC3\xBCller;1,50"}, .columnCount = 2},
         .form = form({{0, "1"}, {5, "2"}}),
         .templates =
             [] {
                 return record({"M\xC3\xBCller", "", "", "", "", "1,50"});
             },
         .target = QStringLiteral("-Vorlagen für März.txt")},
        {.name = "NameOfAFolder",
         .make =
             [](const QDir& dir) {
                 dir.mkdir(QStringLiteral("Zahlungen.csv"));
                 return dir.filePath(QStringLiteral("Zahlungen.csv"));
             },
         .load = {.error = QStringLiteral("Das ist ein Ordner, keine Datei.")}},
    };
    return cases;
}

class HostileFile : public testing::TestWithParam<HostileCase> {
protected:
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }
};

bool isCleanLine(std::string_view line)
{
    const QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
    return line.find_first_of("\r\n\"") == std::string_view::npos
           && QString::fromUtf8(bytes).toUtf8() == bytes;
}

TEST_P(HostileFile, EndsInTheRightResultOrAGermanMessageAndLosesNothing)
{
    const HostileCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = c.make(QDir(dir.path()));
    ASSERT_FALSE(source.isEmpty());
    const QString target = QDir(QFileInfo(source).absolutePath()).filePath(c.target);
    ASSERT_TRUE(writeBytes(target, oldTemplates.toStdString()));

    bool changed = false;
    const LoadResult loaded =
        loadSourceFile(source, {c.encoding, c.separator}, [&](std::uint64_t, std::uint64_t) {
            if (c.duringRead && !changed) {
                changed = true;
                c.duringRead(source);
            }
            return true;
        });
    if (c.duringRead) {
        EXPECT_TRUE(changed) << "the file was read in one piece";
    }

    if (!c.load.error.isEmpty()) {
        const auto* error = std::get_if<LoadError>(&loaded);
        ASSERT_NE(error, nullptr) << "the load did not fail";
        EXPECT_FALSE(error->cancelled);
        EXPECT_EQ(error->message, QStringLiteral("Datei ") + source
                                      + QStringLiteral(" kann nicht gelesen werden. ")
                                      + c.load.error);
        EXPECT_EQ(readBytes(target), oldTemplates);
        return;
    }
    const auto* error = std::get_if<LoadError>(&loaded);
    ASSERT_EQ(error, nullptr) << error->message.toStdString();
    const LoadedSource& result = std::get<LoadedSource>(loaded);

    EXPECT_EQ(result.columnCount, c.load.columnCount);
    if (!c.load.lines.empty()) {
        ASSERT_EQ(result.lines.size(), c.load.lines.size());
        for (std::size_t i = 0; i < result.lines.size(); ++i)
            EXPECT_EQ(result.lines[i], c.load.lines[i]) << "line " << i;
    } else {
        EXPECT_EQ(result.lines.size(), c.load.lineCount);
    }
    for (std::size_t i = 0; i < result.lines.size(); ++i)
        EXPECT_TRUE(isCleanLine(result.lines[i])) << "line " << i;

    const PreparedExport prepared =
        prepareExport(c.form, result.lines, result.separator, result.columnCount);
    QString exportError = prepared.error;
    if (exportError.isEmpty()) {
        struct rlimit before {};
        if (c.writeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
            struct rlimit limited = before;
            limited.rlim_cur = *c.writeLimit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        exportError = saveTemplatesFile(prepared.plan, result.lines, target);
        if (c.writeLimit) {
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        }
    }

    if (!c.exportError.isEmpty()) {
        EXPECT_TRUE(exportError.contains(c.exportError)) << exportError.toStdString();
        EXPECT_EQ(readBytes(target), oldTemplates);
    } else {
        ASSERT_TRUE(exportError.isEmpty()) << exportError.toStdString();
        const QByteArray written = readBytes(target);
        EXPECT_TRUE(written == QByteArray::fromStdString(c.templates()))
            << written.left(200).toStdString();
        for (const QByteArray& line : written.split('\n').mid(0, written.count('\n'))) {
            const std::string_view view(line.constData(), static_cast<std::size_t>(line.size()));
            EXPECT_EQ(text::fieldCount(view, "\t"), 13U);
            EXPECT_EQ(text::field(view, "\t", 1), "Giro");
        }
    }
    // Nothing but the source and the templates file is left in the folder.
    const QStringList names =
        QDir(QFileInfo(target).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        EXPECT_TRUE(name == QFileInfo(source).fileName() || name == c.target) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFile, testing::ValuesIn(hostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace zaldora
