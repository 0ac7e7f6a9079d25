// The conversion session: which lines it plans for as loads start, end and give up, that the
// heading search follows the lines and not their memory, and how its save, conversion and
// check end.
#include "session/ConversionSession.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zaldora {
namespace {

// Builds a ReadLines the way adoptLoad takes it, from the given texts. All texts go into one
// SourceLines piece, read as UTF-8 with the given separator, and that separator is also stored as
// typed. The column count is not worked out from the texts: callers pass it, and the default of 4
// matches the four fields of payments.
ReadLines readLines(const std::vector<std::string>& texts, const std::string& separator = ";",
                    std::int64_t columns = 4)
{
    ReadLines read;
    read.spec = ReadingSpec(SourceEncoding::Utf8, separator);
    read.typedSeparator = QString::fromStdString(separator);
    SourceLines piece;
    for (const std::string& text : texts)
        piece.appendLine(text);
    read.lines->append(std::move(piece));
    read.columnCount = columns;
    return read;
}

// Adds the texts as one more piece after the pieces already held, so a test can feed a running
// load bit by bit through incomingLines.
void appendLines(PiecedLines& lines, const std::vector<std::string>& texts)
{
    SourceLines piece;
    for (const std::string& text : texts)
        piece.appendLine(text);
    lines.append(std::move(piece));
}

// Maps template name, client name, IBAN and amount to columns 1 to 4 and sets the account, so
// these settings fit the four fields of payments. The marker becomes startMarker, the text the
// heading search looks for; the default leaves it empty.
ConversionSettings form(const QString& marker = {})
{
    ConversionSettings settings;
    settings.column(Field::TemplateName) = QStringLiteral("1");
    settings.column(Field::ClientName) = QStringLiteral("2");
    settings.column(Field::Iban) = QStringLiteral("3");
    settings.column(Field::Amount) = QStringLiteral("4");
    settings.startMarker = marker;
    settings.account = QStringLiteral("Giro");
    return settings;
}

// One line comes before the heading, so rows are counted from zero: "Vorlage" or "Name" is found
// in row 1 and "V2" in row 3.
const std::vector<std::string> payments = {
    "Export vom 01.12.",
    "Vorlage;Name;IBAN;Betrag",
    "V1;Meier;DE89370400440532013000;12.50",
    "V2;Schulz;DE89370400440532013000;3.00",
};

// Reads the start row from prepared() even when planning failed, because prepared() keeps the row
// found either way. Tests therefore check currentPlan separately to learn whether a plan was made.
std::size_t plannedStartRow(ConversionSession& session, const ConversionSettings& settings)
{
    session.plan(settings);
    return session.prepared().plan.startRow;
}

// With no load at all, planning with a marker leaves nothing on show and no plan.
TEST(ConversionSessionLines, nothingIsPlannedBeforeALoad)
{
    ConversionSession session;
    session.plan(form(QStringLiteral("Name")));
    EXPECT_FALSE(session.hasLinesOnShow());
    EXPECT_EQ(session.currentPlan(), nullptr);
    EXPECT_TRUE(session.linesOnShow().empty());
}

// New lines may take the memory of the lines before them; what was sought in those must not
// count for these.
TEST(ConversionSessionLines, theHeadingIsSoughtAgainInEveryNewLoad)
{
    ConversionSession session;
    const ConversionSettings settings = form(QStringLiteral("Name"));
    // Loads alternate between payments, where "Name" is in row 1, and two lines where it is in row
    // 0. Each new load thus follows one whose row differs: if the row found for the last load were
    // kept, the second round would give 1 instead of 0.
    for (int load = 0; load < 20; ++load) {
        const bool first = load % 2 == 0;
        session.adoptLoad(readLines(first ? payments
                                          : std::vector<std::string>{"Name;Vorlage;IBAN;Betrag",
                                                                     "X;V1;DE89;1.00"}));
        // ASSERT stops the loop at the first wrong row, and the message names the round.
        ASSERT_EQ(plannedStartRow(session, settings), first ? 1U : 0U) << "load " << load;
        ASSERT_NE(session.currentPlan(), nullptr);
    }
}

TEST(ConversionSessionLines, aRunningLoadIsPlannedOnceOnShowAndGivesWayWhenItFails)
{
    ConversionSession session;
    session.adoptLoad(readLines(payments));
    const ConversionSettings settings = form(QStringLiteral("Vorlage"));
    // The adopted payments give the heading "Vorlage" in row 1.
    EXPECT_EQ(plannedStartRow(session, settings), 1U);

    // Until its first lines show, the loaded ones stay on show.
    session.startIncoming(ReadingSpec(SourceEncoding::Utf8, ","), QStringLiteral(","));
    // incomingAdded reports lines, yet the loaded lines stay on show until showIncoming is called.
    appendLines(session.incomingLines(), {"a,b", "Vorlage,Name", "V9,Kurz"});
    session.incomingAdded(2);
    EXPECT_EQ(&session.linesOnShow(), &session.loadedLines());
    session.showIncoming();
    EXPECT_EQ(&session.linesOnShow(), &session.incomingLines());
    // Once shown, the incoming lines also bring their own separator, here the comma.
    EXPECT_EQ(session.specOnShow().storedSeparator(), ",");
    // Row 1 again, but this time it is "Vorlage,Name", the second of the incoming lines.
    EXPECT_EQ(plannedStartRow(session, settings), 1U);
    // Column 4 is beyond the new lines' two.
    EXPECT_EQ(session.currentPlan(), nullptr);
    // When no plan comes out, the reason is left as text in prepared().error.
    EXPECT_FALSE(session.prepared().error.isEmpty());

    // Dropping the incoming lines gives back the loaded ones, and with their four columns a plan
    // is made again.
    session.dropIncoming();
    EXPECT_EQ(&session.linesOnShow(), &session.loadedLines());
    EXPECT_EQ(plannedStartRow(session, settings), 1U);
    EXPECT_NE(session.currentPlan(), nullptr);

    // Loaded lines that gave their memory back are not on show when the next load fails.
    session.startIncoming(ReadingSpec(SourceEncoding::Utf8, ";"), QStringLiteral(";"));
    appendLines(session.incomingLines(), {"x;y"});
    session.showIncoming();
    // Releasing the loaded lines while the incoming ones are on show still leaves their count, 4,
    // readable.
    session.releaseLoadedLines();
    EXPECT_EQ(session.loadedLineCount(), payments.size());
    session.dropIncoming();
    // With the incoming lines dropped and the loaded ones released, nothing is left to show or to
    // plan on.
    EXPECT_FALSE(session.hasLinesOnShow());
    session.plan(settings);
    EXPECT_EQ(session.currentPlan(), nullptr);
}

TEST(ConversionSessionLines, aLoadThatEndsWellKeepsWhatWasSoughtAndFindsTheRest)
{
    ConversionSession session;
    // This load starts with no lines loaded before it, so the incoming lines are the only ones
    // that can be shown.
    session.startIncoming(ReadingSpec(SourceEncoding::Utf8, ";"), QStringLiteral(";"));
    appendLines(session.incomingLines(), {payments[0], payments[1]});
    session.showIncoming();
    const ConversionSettings settings = form(QStringLiteral("V2"));
    EXPECT_EQ(plannedStartRow(session, settings), 0U); // not there yet

    // The rest arrives. finishIncoming takes the column count and turns the incoming lines into
    // the loaded ones.
    appendLines(session.incomingLines(), {payments[2], payments[3]});
    session.finishIncoming(4);
    EXPECT_FALSE(session.hasIncoming());
    EXPECT_EQ(session.loadedLineCount(), 4U);
    EXPECT_EQ(&session.linesOnShow(), &session.loadedLines());
    // The earlier miss is not kept: the search runs over all four lines and finds "V2" in row 3.
    EXPECT_EQ(plannedStartRow(session, settings), 3U);
}

// A separator typed after the load, without reading the file again, splits nothing yet: the
// plan splits and searches the lines as they were read. Lines read with CSV quotes hold their
// fields joined by csvFieldSeparator, and Datenanfang is typed with the separator of the load.
TEST(ConversionSessionLines, thePlanSplitsAtTheSeparatorTheLinesWereReadWith)
{
    ConversionSession session;
    // A one-character string of csvFieldSeparator, the character that lines read with CSV quotes
    // use to join their fields.
    const std::string unit(1, csvFieldSeparator);
    // The second field of the last line holds a semicolon. Because the fields are joined by unit,
    // that semicolon never splits the field, and three columns are passed for the three fields.
    ReadLines read = readLines({"Export vom 01.12.", "Vorlage" + unit + "Name" + unit + "IBAN",
                                "V1" + unit + "Meier; Anna" + unit + "DE89"},
                               ";", 3);
    read.spec = ReadingSpec(SourceEncoding::Utf8, ";", QuoteRule::Csv);
    session.adoptLoad(std::move(read));
    // The marker is typed with the load's ";" but has to match the heading, whose fields are
    // joined by unit.
    ConversionSettings settings = form(QStringLiteral("Vorlage;Name"));
    // The amount is cleared because the lines have only three columns, and column 4 would fail the
    // column check.
    settings.column(Field::Amount).clear();
    settings.csvQuotes = true;
    settings.separator = QStringLiteral(",");
    session.plan(settings);
    ASSERT_NE(session.currentPlan(), nullptr) << session.prepared().error.toStdString();
    EXPECT_EQ(session.currentPlan()->separator, unit);
    EXPECT_EQ(session.currentPlan()->startRow, 1U);
}

class ConversionSessionFiles : public ::testing::Test {
protected:
    // Writes the bytes to a file in the temporary directory and returns its path. A failed open is
    // recorded as a failed expectation, but the test goes on.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Returns "<missing>" when the file cannot be opened, so a file that is absent fails a
    // comparison instead of passing as empty bytes.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    // The heading is in row 1 and one valid record follows it.
    const QByteArray clean = "Export vom 01.12.\nVorlage;Name;IBAN;Betrag\n"
                             "V1;Meier;DE89370400440532013000;12.50\n";
    // The second record's IBAN has wrong check digits.
    const QByteArray withError = clean + "V2;Schulz;DE88370400440532013000;3.00\n";
};

TEST_F(ConversionSessionFiles, aSaveChecksFirstAndWritesWhatWasChecked)
{
    const QString source = write(QStringLiteral("zahlungen.csv"), withError);
    ConversionSession session;
    ReadLines loaded;
    loaded.typedSeparator = QStringLiteral(";");
    PiecedLoadEnd end;
    // readWhole reads the whole file at once into loaded and end; the test stops here if that read
    // is not done.
    ASSERT_TRUE(
        ConversionSession::readWhole(source, ConversionSettings().readingSpec(), loaded, end)
            .done());
    session.adoptLoad(std::move(loaded));

    ConversionSettings settings = form(QStringLiteral("Vorlage"));
    // Purpose is mapped to column 5, past the four columns, so the check fails on the columns
    // first and names the field Betreff.
    settings.column(Field::Purpose) = QStringLiteral("5");
    Outcome checked = session.checkForSave(settings);
    EXPECT_EQ(checked.status, Status::ColumnCheckFailed);
    EXPECT_EQ(checked.message, QStringLiteral("Eintrag in Betreff zu groß, so viele Spalten gibt "
                                              "es nicht"));

    // With valid columns, the check goes on to the records: one of the two has an error.
    checked = session.checkForSave(form(QStringLiteral("Vorlage")));
    EXPECT_EQ(checked.status, Status::RecordsWithErrors);
    EXPECT_TRUE(checked.message.startsWith(QStringLiteral("1 von 2 Vorlagen hat Fehler")))
        << checked.message.toStdString();

    const QString target = dir.filePath(QStringLiteral("Vorlagen.txt"));
    // A target that is the source itself is refused as NotWritten, and the source keeps its bytes.
    Outcome saved = session.save(source, source);
    EXPECT_EQ(saved.status, Status::NotWritten);
    EXPECT_EQ(read(source), withError);
    // Any other target is written even though one record has an error: both records, one line
    // each, while the line before the heading and the heading itself are not among them.
    saved = session.save(target, source);
    ASSERT_TRUE(saved.done()) << saved.message.toStdString();
    EXPECT_EQ(session.savedRecords(), 2U);
    EXPECT_EQ(read(target).count('\n'), 2);
}

TEST_F(ConversionSessionFiles, aConversionEndsAsItsSourceAndTargetAllow)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool csvQuotes = false;
        int betreffColumn = 0;
        bool strict = false;
        bool targetIsSource = false;
        Status status;
        int records; // written; -1: no templates file
    };
    // In order: a clean file, errors written, errors stopped by strict, Purpose in column 5 of 4,
    // the source as target, and an unclosed quote read with CSV quotes, which makes the source
    // unreadable.
    const std::vector<Case> cases = {
        {"written", clean, false, 0, false, false, Status::Done, 1},
        {"errors are written without strict", withError, false, 0, false, false, Status::Done, 2},
        {"strict writes nothing with errors", withError, false, 0, true, false,
         Status::RecordsWithErrors, -1},
        {"a column beyond the source", clean, false, 5, false, false, Status::ColumnCheckFailed,
         -1},
        {"the source as target", clean, false, 0, false, true, Status::NotWritten, -1},
        {"a quote left open", clean + "V3;\"Offen;DE89;1.00\n", true, 0, false, false,
         Status::SourceUnreadable, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = write(QStringLiteral("quelle.csv"), c.bytes);
        const QString target = c.targetIsSource ? source : dir.filePath(QStringLiteral("v.txt"));
        // Removes any templates file an earlier case left behind, so that the existence check
        // belongs to this case alone.
        QFile::remove(dir.filePath(QStringLiteral("v.txt")));
        ConversionSettings settings = form(QStringLiteral("Vorlage"));
        settings.csvQuotes = c.csvQuotes;
        if (c.betreffColumn > 0)
            settings.column(Field::Purpose) = QString::number(c.betreffColumn);
        ConversionSession session;
        const Outcome outcome = session.convert(source, settings, target, c.strict);
        EXPECT_EQ(outcome.status, c.status) << outcome.message.toStdString();
        // The message is empty exactly when the status is Done or RecordsWithErrors; each other
        // status brings text.
        EXPECT_EQ(outcome.message.isEmpty(), c.status == Status::Done
                                                 || c.status == Status::RecordsWithErrors);
        // When no templates file is expected, the target must be absent unless it is the source,
        // and the source must keep its bytes.
        if (c.records < 0) {
            if (!c.targetIsSource) {
                EXPECT_FALSE(QFile::exists(target));
            }
            EXPECT_EQ(read(source), c.bytes);
        } else {
            // Each written record is one line, so counting line ends counts records.
            EXPECT_EQ(read(target).count('\n'), c.records);
        }
    }
}

// A load in the background hands its lines over as it reads them; they are the lines a
// whole read gives. A load started while another runs makes the other's news stale.
TEST_F(ConversionSessionFiles, aLoadInTheBackgroundGivesTheLinesOfAWholeRead)
{
    QByteArray bytes = "Vorlage;Name;IBAN;Betrag\n";
    // 200000 records make the file large enough that the load hands over its lines in many steps.
    for (int i = 0; i < 200000; ++i)
        bytes += "V" + QByteArray::number(i) + ";Meier;DE89370400440532013000;1.00\n";
    const QString source = write(QStringLiteral("gross.csv"), bytes);
    const ReadingSpec spec = ConversionSettings().readingSpec();

    std::mutex mutex;
    std::condition_variable told;
    std::vector<std::uint64_t> news; // the numbers of the loads that told
    // The callback may run on the load's own thread, so news is guarded by the mutex and the
    // waiting loop is woken through told.
    const auto arrived = [&](std::uint64_t load) {
        const std::lock_guard lock(mutex);
        news.push_back(load);
        told.notify_one();
    };
    ConversionSession session;
    const std::uint64_t givenUp = session.startLoad({source, spec, nullptr}, QStringLiteral(";"),
                                                    arrived);
    // Starting the second load gives up the first: only the number of the second still counts as
    // running.
    const std::uint64_t load = session.startLoad({source, spec, nullptr}, QStringLiteral(";"),
                                                 arrived);
    EXPECT_FALSE(session.isRunningLoad(givenUp));
    EXPECT_TRUE(session.isRunningLoad(load));

    int firstLines = 0;
    std::optional<PiecedLoadResult> end;
    // Waits up to 30 seconds for news from the current load and removes it from news. News left by
    // the given-up load stays in the list and is never waited on. The session's news is taken with
    // the lock released.
    while (!end) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(news.begin(), news.end(), load) != news.end();
        }));
        std::erase(news, load);
        lock.unlock();
        ConversionSession::LoadNews taken = session.takeLoadNews();
        firstLines += taken.firstLines ? 1 : 0;
        end = std::move(taken.end);
    }
    EXPECT_FALSE(session.loadRunning());
    // Exactly one of all the news that was taken reported first lines.
    EXPECT_EQ(firstLines, 1);
    ASSERT_TRUE(std::holds_alternative<PiecedLoadEnd>(*end));
    // The end holds the column count that finishIncoming needs to turn the incoming lines into the
    // loaded ones.
    session.finishIncoming(std::get<PiecedLoadEnd>(*end).columnCount);

    ReadLines whole;
    PiecedLoadEnd wholeEnd;
    ASSERT_TRUE(ConversionSession::readWhole(source, spec, whole, wholeEnd).done());
    ASSERT_EQ(session.loadedLineCount(), whole.lines->size());
    EXPECT_EQ(session.loadedColumnCount(), 4);
    // Every 997th line is compared with the whole read, and then the last line by its text, which
    // keeps the comparison short over 200001 lines.
    for (std::size_t i = 0; i < whole.lines->size(); i += 997)
        ASSERT_EQ(session.loadedLines().line(i), whole.lines->line(i)) << i;
    EXPECT_EQ(session.loadedLines().line(whole.lines->size() - 1),
              "V199999;Meier;DE89370400440532013000;1.00");
    // Called at the end, after the last news has been taken.
    session.retireLoads();
}

TEST_F(ConversionSessionFiles, aCheckTellsTheHeadingFirstThenEachRecordWithFindings)
{
    const QString source = write(QStringLiteral("pruefen.csv"), withError);
    std::vector<std::string> told;
    ConversionSession::CheckTakers takers;
    // Each taker adds a line to told, so the test can compare the order in which the check calls
    // them.
    takers.onHeading = [&told](const HeadingReport& heading) {
        told.push_back("heading " + std::to_string(heading.startRow));
    };
    takers.onFindings = [&told](const checks::RecordFindings&, std::size_t row) {
        told.push_back("record " + std::to_string(row));
    };
    // flush returns true each time it is called.
    takers.flush = [] { return true; };
    ConversionSession session;
    const Outcome outcome = session.check(source, form(QStringLiteral("Vorlage")), takers);
    EXPECT_EQ(outcome.status, Status::RecordsWithErrors);
    // The heading is reported first, at row 1. Only row 3, the record with the wrong IBAN check
    // digits, brings findings; the valid record in row 2 brings no call.
    EXPECT_EQ(told, (std::vector<std::string>{"heading 1", "record 3"}));
    EXPECT_EQ(session.checkedTally().records.records, 2U);
    EXPECT_EQ(session.checkedTally().records.withErrors, 1U);

    // The same session checks a clean file, and its tally then shows no errors.
    const Outcome fine =
        session.check(write(QStringLiteral("sauber.csv"), clean), form(QStringLiteral("Vorlage")),
                      takers);
    EXPECT_TRUE(fine.done());
    EXPECT_EQ(session.checkedTally().records.withErrors, 0U);
}

} // namespace
} // namespace zaldora
