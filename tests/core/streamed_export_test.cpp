// The export of lines that are not kept: read twice in pieces, or once with the records
// written while the lines arrive, it must give the same lines, the same column checks and the
// same records as the export of the stored lines.
#include "conversion/ConversionSettings.h"
#include "template_export/SinglePassExport.h"
#include "csv_input/LineReader.h"
#include "csv_input/SourceLoader.h"
#include "csv_input/TwoThreadStream.h"
#include "template_export/TemplateExport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace zaldora {
namespace {

// One way to export a source. Designated initializers in the tests set only what differs from
// these defaults. Each pair in `columns` sets the entry of ConversionSettings::columns at that
// index to that text.
struct Case {
    const char* name;
    std::string bytes; // in UTF-16 cases the text whose characters become UTF-16 units
    std::string separator = ";";
    SourceEncoding encoding = SourceEncoding::Utf8;
    bool bigEndian = false; // UTF-16 only: big-endian without a byte-order mark
    // By default entry 0 gets "1" and entry 1 gets "2"; an empty vector leaves every entry at its
    // default.
    std::vector<std::pair<std::size_t, std::string>> columns = {{0, "1"}, {1, "2"}};
    std::string marker{};
    std::string ignore{};
    bool convertAmounts = false;
    bool noHeading = false;
};

// What one way of exporting gave. expectSameExport compares each field with the stored export's.
// `error` is empty when the column checks passed; `output` stays empty in storedExport and
// streamedExport when they failed.
struct ExportRun {
    std::vector<std::string> lines;
    std::int64_t columnCount = 0;
    QString error;
    std::string output;
};

// The loader gathers the first 4 KiB before it decodes anything; lines ahead of a case's
// own bytes make its pieces be cut and its lines be handed on while it is still read.
const std::string padding = [] {
    std::string lines;
    // `<=` makes the padding strictly longer than byteOrderSampleBytes, so the case's own bytes
    // always begin past the loader's first sample.
    while (lines.size() <= byteOrderSampleBytes)
        lines += "Kopfzeile ohne Trenner\n";
    return lines;
}();

// The case's bytes as they are fed, with the padding in front when `padded` is set. For a UTF-16
// case the padding is widened with the text, so the byte-order mark stays at the very start.
std::string bytesOf(const Case& c, bool padded)
{
    const std::string text = padded ? padding + c.bytes : c.bytes;
    if (c.encoding != SourceEncoding::Utf16)
        return text;
    // Only the little-endian form gets the mark FF FE; the big-endian form starts directly with
    // its first unit.
    std::string units = c.bigEndian ? "" : "\xff\xfe";
    // Each byte becomes one 16-bit unit whose high byte is zero. For example "K;" gives FF FE 4B
    // 00 3B 00 little-endian, or 00 4B 00 3B big-endian, and '\xfc' becomes the unit 00FC.
    for (const char ch : text) {
        units += c.bigEndian ? '\0' : ch;
        units += c.bigEndian ? ch : '\0';
    }
    return units;
}

// Settings of the case for every way of exporting, so all of them prepare the same plan. Fields
// the case does not set keep their defaults, and the account is always "Giro".
ConversionSettings formOf(const Case& c)
{
    ConversionSettings form;
    for (const auto& [index, text] : c.columns)
        form.columns[index] = QString::fromStdString(text);
    form.startMarker = QString::fromStdString(c.marker);
    form.ignoreText = QString::fromStdString(c.ignore);
    form.convertAmounts = c.convertAmounts;
    form.noHeading = c.noHeading;
    form.account = QStringLiteral("Giro");
    return form;
}

// The reference export: all lines are loaded at once, and prepareExport sees every one of them.
ExportRun storedExport(const Case& c, std::string_view bytes)
{
    ExportRun run;
    const LoadedSource source = loadSourceText(bytes, {c.encoding, c.separator});
    for (std::size_t i = 0; i < source.lines.size(); ++i)
        run.lines.emplace_back(source.lines[i]);
    run.columnCount = source.columnCount;
    const PreparedExport prepared =
        prepareExport(formOf(c), source.lines, c.separator, source.columnCount);
    run.error = prepared.error;
    // Records are written only when the checks passed, so a failed case's stored output is empty.
    // The held-back single pass must match that.
    if (run.error.isEmpty()) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(writeTemplateRecords(prepared.plan, source.lines, out));
        run.output = out.data().toStdString();
    }
    return run;
}

// The two reads as the converter does them, the bytes fed in pieces of `pieceBytes`.
ExportRun streamedExport(const Case& c, std::string_view bytes, std::size_t pieceBytes)
{
    // Two reads of the same bytes. The first gathers the lines and the start row, chunk by chunk.
    // The second writes each chunk as it arrives. No chunk is kept beyond its callback.
    ExportRun run;
    const ConversionSettings form = formOf(c);
    // It must see every chunk of the first read, in order, before startRow() is asked for the
    // plan.
    StartRowSearch startRow(form.startMarker.toStdString());
    const StreamedSource scanned = streamSourceText(
        bytes, {c.encoding, c.separator},
        [&](const SourceLines& lines) {
            for (std::size_t i = 0; i < lines.size(); ++i)
                run.lines.emplace_back(lines[i]);
            startRow.look(lines);
            // Returning true lets the stream go on; the first read never stops early.
            return true;
        },
        pieceBytes);
    // The stream's own count must equal the lines gathered across all chunks, so no line is lost
    // or doubled where pieces are cut.
    EXPECT_EQ(scanned.lineCount, run.lines.size());
    run.columnCount = scanned.columnCount;
    // This overload takes only the start row found by the search instead of the stored lines, as
    // the lines are gone by now.
    const PreparedExport prepared =
        prepareExport(form, startRow.startRow(), c.separator, scanned.columnCount);
    run.error = prepared.error;
    if (run.error.isEmpty()) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        RecordWriter writer(prepared.plan, out);
        // The second read decodes the bytes again. The writer's result decides whether the stream
        // goes on.
        const StreamedSource written = streamSourceText(
            bytes, {c.encoding, c.separator},
            [&](const SourceLines& lines) { return writer.write(lines); }, pieceBytes);
        // The writer may still hold records, so finish comes before the buffer is read.
        EXPECT_TRUE(writer.finish());
        EXPECT_EQ(written.lineCount, scanned.lineCount);
        run.output = out.data().toStdString();
        // Counted across the pieces, one per record.
        EXPECT_EQ(writer.recordCount(),
                  static_cast<std::size_t>(std::count(run.output.begin(), run.output.end(), '\n')));
    }
    return run;
}

// How the single pass writes: into an output it may empty again, or into one it must hold
// back until the records are sure to stay.
enum class Output { Rewindable, HeldBack };

// The one read as the converter does it, the bytes fed in pieces of `pieceBytes`. What reached
// the output is kept even when the column checks failed, to show that nothing did.
ExportRun singlePassExport(const Case& c, std::string_view bytes, std::size_t pieceBytes,
                           Output kind)
{
    // A single read. Each clean line goes straight to the exporter, and the column count is known
    // only when the reader is done. A rewindable output lets the exporter start over; a held-back
    // one does not.
    ExportRun run;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Held in an optional so that either constructor can be chosen, and so it can be destroyed
    // before the buffer is read.
    std::optional<SinglePassExport> exporter;
    if (kind == Output::Rewindable)
        exporter.emplace(formOf(c), c.separator, out, [&out] {
            // Clearing the bytes leaves the position where it was; the seek back to 0 makes the
            // next write start the buffer again. Its result tells the exporter whether the rewind
            // worked.
            out.buffer().clear();
            return out.seek(0);
        });
    else
        exporter.emplace(formOf(c), c.separator, out);
    EXPECT_TRUE(exporter->open());
    LineReader reader({c.encoding, c.separator}, [&](const CleanLine& line) {
        run.lines.emplace_back(line.text);
        // take's result is the reader's answer, so a false ends the read.
        return exporter->take(line);
    });
    // A piece size of 0 would never advance the loop below; it is raised to 1.
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    // substr clamps the last piece, so it may be shorter than `pieceBytes`. Empty bytes are never
    // fed.
    for (std::size_t at = 0; at < bytes.size(); at += pieceBytes)
        EXPECT_TRUE(reader.feed(bytes.substr(at, pieceBytes)));
    EXPECT_TRUE(reader.finish());
    EXPECT_EQ(reader.lineCount(), run.lines.size());
    run.columnCount = reader.columnCount();
    // The column checks can be judged only now, with the count over all lines. The returned
    // message is empty when they passed.
    run.error = exporter->finish(run.columnCount);
    EXPECT_FALSE(exporter->outputFailed());
    // Destroyed here, before out.data() is read, so anything its destruction does to the output is
    // in run.output.
    exporter.reset();
    run.output = out.data().toStdString();
    return run;
}

// `droppedOnFailure`: the caller drops the output when a check failed, so it is not compared.
void expectSameExport(const ExportRun& run, const ExportRun& stored, bool droppedOnFailure = false)
{
    // Lines, column count and error are compared for every run, even when its output is not.
    EXPECT_EQ(run.lines, stored.lines);
    EXPECT_EQ(run.columnCount, stored.columnCount);
    EXPECT_EQ(run.error, stored.error);
    // Output is skipped only for a failed stored export whose caller drops the output. Otherwise a
    // failed export must match the stored empty output.
    if (stored.error.isEmpty() || !droppedOnFailure) {
        // Told by the first difference: a diff of two long outputs would take all memory.
        const auto differ = std::mismatch(run.output.begin(), run.output.end(),
                                          stored.output.begin(), stored.output.end());
        // EXPECT_TRUE on == instead of EXPECT_EQ, so gtest prints only this message and not both
        // outputs.
        EXPECT_TRUE(run.output == stored.output)
            << "the records differ from byte " << differ.first - run.output.begin() << " of "
            << run.output.size() << " (expected " << stored.output.size() << "): "
            << run.output.substr(static_cast<std::size_t>(differ.first - run.output.begin()), 80);
    }
}

TEST(StreamedExport, equalsTheStoredExportForEveryPieceSize)
{
    // A heading and two records with four fields each, used by several cases.
    const std::string records = "Vorlage;Kunde;IBAN;BIC\nV1;Meier;DE1;BIC1\nV2;Schulz;DE2;BIC2\n";
    // Every other record has the BIC 00000000, which is also the marker in the case that uses it.
    // V3 has seven zeros, which the marker text does not contain.
    const std::string withBic = "Kopf;x\nV0;K0;DE0;00000000\nV1;K1;DE1;BIC1\nV2;K2;DE2;00000000\n"
                                "V3;K3;DE3;0000000\n";
    const std::vector<Case> cases = {
        {.name = "plain lines, no marker", .bytes = records},
        {.name = "marker in the last line", .bytes = records, .marker = "Schulz"},
        {.name = "marker never found", .bytes = records, .marker = "Nirgends"},
        {.name = "marker in several lines",
         .bytes = records + "Kopf;Meier\n" + records,
         .marker = "Meier"},
        {.name = "the BIC rule at the start row and after it",
         .bytes = withBic,
         .columns = {{0, "1"}, {1, "2"}, {3, "4"}},
         .marker = "00000000"},
        {.name = "last line without a line end",
         .bytes = "Kopf\nV1;Meier\nV2;Schulz",
         .columns = {{0, "2"}, {1, "1"}}},
        {.name = "empty file", .bytes = ""},
        {.name = "empty file, a column too large", .bytes = "", .columns = {{0, "1"}, {1, "2"}}},
        {.name = "one line without a line end", .bytes = "a;b"},
        {.name = "empty lines, CR, LF and CR LF", .bytes = "Kopf;x\r\n\r\nV1;A\rV2;B\n\nV3;C\r\n"},
        {.name = "quotes, blanks before a closing quote, trailing white space",
         .bytes = "Kopf;x\n\"V1 \";\"M\"\"ü\"  \t\nV2;\"Sch;ulz\"   \n  V3 ; C \n"},
        {.name = "tabs inside fields", .bytes = "K;x\nV\t1;A\tB\nV2;C\n"},
        {.name = "a tab as the separator, empty fields at the end",
         .bytes = "K\tx\nV1\t\t\nV2\tB\t \n",
         .separator = "\t",
         .columns = {{0, "1"}, {1, "2"}, {2, "3"}}},
        {.name = "a separator of two characters",
         .bytes = "K;;x\nV1;;A;B\nV2;C;;D\n",
         .separator = ";;"},
        {.name = "a column check fails", .bytes = records, .columns = {{0, "1"}, {4, "5"}}},
        {.name = "ignore text", .bytes = records + "V3;Summe;;\n", .ignore = "Summe"},
        {.name = "umlauts in UTF-8 cut inside a character",
         .bytes = "Kopf;Straße\nVü;Müller€\nV2;Öß\n",
         .marker = "Straße"},
        {.name = "Latin 1",
         .bytes = "Kopf;x\nV\xfc;M\xfcller\xa0\n",
         .encoding = SourceEncoding::Latin1},
        {.name = "UTF-16 with a byte-order mark",
         .bytes = std::string("\xff\xfe"
                              "K\0;\0x\0\n\0V\0;\0\xfc\0\r\0\n\0",
                              20),
         .encoding = SourceEncoding::Utf16},
        {.name = "amounts converted, short and long ones",
         .bytes = "Kopf;Betrag\nV1;1.234,56 \xe2\x82\xac\nV2;12,50-\nV3;100.000.000.000.000,00\n"
                  "V4;kein Betrag\n",
         .columns = {{0, "1"}, {5, "2"}},
         .convertAmounts = true},
        {.name = "no heading line: the first line is a record", .bytes = records, .noHeading = true},
        {.name = "no heading line: the marker's last line is the first record",
         .bytes = records + "Summe;1\nKopf;Meier\nV5;Neu\n",
         .marker = "Kopf",
         .noHeading = true},
        {.name = "no heading line and a marker never found",
         .bytes = records,
         .marker = "Nirgends",
         .noHeading = true},
        {.name = "heading found after records: they are dropped",
         .bytes = records + "Summe;1\nKopf;Meier\nV5;Neu\nV6;Neu2\n",
         .marker = "Kopf"},
        {.name = "a column reached only by the last line",
         .bytes = "a;b\nV1;K1\nV2;K2\nV3;K3;x;y;z\n",
         .columns = {{0, "1"}, {1, "5"}}},
        {.name = "a column check fails after a heading was found",
         .bytes = records + "Kopf;Meier\nV5;Neu\n",
         .columns = {{0, "1"}, {4, "5"}},
         .marker = "Kopf"},
        {.name = "a negative column", .bytes = records, .columns = {{0, "1"}, {3, "-2"}}},
        {.name = "no column mapped, blank lines", .bytes = "K\n \n\t\nx\n", .columns = {}},
        {.name = "Windows ANSI: 0x85 is no white space, 0xA0 is",
         .bytes = "Kopf;x\nV\x80;M\x85\nV2;S\xa0\nV3;\x85\xa0 \n",
         .encoding = SourceEncoding::Cp1252},
        {.name = "Latin 1: NEL and no-break space are trimmed, before a quote they stay",
         .bytes = "Kopf;x\nV1;M\x85\nV2;\"S\xa0\"\xa0\nV3;a\x85\xa0 \n",
         .encoding = SourceEncoding::Latin1},
        {.name = "Mac Roman and DOS Latin 1 umlauts",
         .bytes = "Kopf;x\nV\x8a;M\x9a\xca\n",
         .encoding = SourceEncoding::MacRoman},
        {.name = "DOS Latin 1",
         .bytes = "Kopf;x\nV\x84;M\x81\xff\n",
         .encoding = SourceEncoding::Cp850},
        {.name = "UTF-8: a byte-order mark, bad bytes, cut and overlong sequences",
         .bytes = "\xEF\xBB\xBFKopf;x\nV\xC3;\xE2\x82M\nV2;\xC0\xAF\xF0\x9F\x98\x80\xED\xA0\x80\n"
                  "V3;\xF4\x90\x80\x80\xE2\x82",
         .encoding = SourceEncoding::Utf8},
        {.name = "UTF-8: only part of a byte-order mark",
         .bytes = "\xEF\xBB",
         .encoding = SourceEncoding::Utf8},
        {.name = "a blank as the separator is not trimmed",
         .bytes = "K x\nV1 A  \nV2 B\t \n",
         .separator = " ",
         .columns = {{0, "1"}, {1, "2"}, {2, "3"}}},
        {.name = "long lines and quotes around CR LF in blocks",
         .bytes = "Kopf;x\r\n" + std::string(40, 'a') + ";\"" + std::string(37, 'b') + "\"\r\n"
                  + std::string(33, 'c') + "\xfc;" + std::string(20, ' ') + "\r\r\n",
         .encoding = SourceEncoding::Latin1},
        {.name = "UTF-16 without a mark, big-endian",
         .bytes = std::string("\0K\0;\0x\0\n\0V\0;\0\xe4\0\n", 16),
         .encoding = SourceEncoding::Utf16},
    };
    // The cases run in order; a failure shows its name, the padding and the piece size through
    // SCOPED_TRACE.
    for (const Case& c : cases) {
        for (const bool padded : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (padded ? ", after 4 KiB of lines" : ""));
            const std::string bytes = bytesOf(c, padded);
            // Computed once per case and padding, as it does not depend on the piece size.
            const ExportRun stored = storedExport(c, bytes);
            // Pieces of one byte cut at every position; the larger ones cut at fewer.
            for (std::size_t piece = 1; piece <= bytesOf(c, false).size() + 1; ++piece) {
                SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
                expectSameExport(streamedExport(c, bytes, piece), stored);
                // Held back, a failed check leaves the output empty; rewindable, the caller
                // drops what was written.
                expectSameExport(singlePassExport(c, bytes, piece, Output::HeldBack), stored);
                expectSameExport(singlePassExport(c, bytes, piece, Output::Rewindable), stored,
                                 true);
            }
        }
    }
}

// More records than the writer buffers, so that they have reached the output when a heading
// line or the column count that fails the checks turns up.
TEST(StreamedExport, aSinglePassEqualsTheStoredExportWhenTheHeadingOrTheColumnsComeLate)
{
    // 90000 records with three fields; i = 12 gives "V12;Kunde 5;DE12".
    std::string many;
    for (int i = 0; i < 90000; ++i)
        many += "V" + std::to_string(i) + ";Kunde " + std::to_string(i % 7) + ";DE"
                + std::to_string(i) + "\n";
    // Only what differs from Case's defaults; the rest keeps ";" and UTF-8.
    struct Late {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::size_t, std::string>> columns;
        std::string marker;
    };
    const Late cases[] = {
        {"a heading line after them",
         many + "Vorlage;Kunde;IBAN\n" + many,
         {{0, "1"}, {2, "3"}},
         "Vorlage"},
        {"a heading line in the very last line", many + "Vorlage;Kunde", {{0, "1"}}, "Vorlage"},
        {"a column that only the last line has", many + "a;b;c;d;e\n", {{0, "1"}, {4, "5"}}, ""},
        {"a column that no line has", many, {{0, "1"}, {4, "5"}}, ""},
        {"a column that no line has, with a heading",
         many + "Vorlage;x\n" + many,
         {{0, "1"}, {4, "4"}},
         "Vorlage"},
    };
    for (const Late& late : cases) {
        SCOPED_TRACE(late.name);
        const Case c{
            .name = late.name, .bytes = late.bytes, .columns = late.columns, .marker = late.marker};
        const ExportRun stored = storedExport(c, c.bytes);
        // Pieces of 4096 bytes and of 1 MiB (1 << 20 = 1048576 bytes).
        for (const std::size_t piece : {std::size_t{4096}, std::size_t{1} << 20U}) {
            expectSameExport(singlePassExport(c, c.bytes, piece, Output::HeldBack), stored);
            expectSameExport(singlePassExport(c, c.bytes, piece, Output::Rewindable), stored, true);
        }
    }
}

// A source without line ends (a device, an endless pipe) ends the read at the line limit, in
// both ways of reading: the fused scan and the loader.
TEST(StreamedExport, aLineLongerThanTheLimitEndsTheRead)
{
    // One combination of reading options. The names say which way of reading it goes through, and
    // every one must stop at the limit alike.
    struct Limit {
        const char* name;
        SourceEncoding encoding;
        std::string separator;
        QuoteRule quotes = QuoteRule::DeleteAll;
    };
    const Limit cases[] = {{"fused scan", SourceEncoding::Latin1, ";"},
                           {"fused scan, UTF-8", SourceEncoding::Utf8, ";"},
                           {"loader", SourceEncoding::Utf16, ";"},
                           {"loader, separator of two characters", SourceEncoding::Utf8, ";;"},
                           {"loader, CSV quotes", SourceEncoding::Utf8, ";", QuoteRule::Csv}};
    // The limit passed as LineReader's third argument.
    constexpr std::size_t limit = 100000;
    for (const Limit& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        LineReader reader(
            {c.encoding, c.separator, c.quotes},
            [&](const CleanLine& line) {
                lines.emplace_back(line.text);
                return true;
            },
            limit);
        // Two whole lines come first; at most these may be handed on before the overlong one.
        const std::string shortLines = "a;b\nc;d\n";
        ASSERT_TRUE(reader.feed(shortLines));
        const std::string piece(4096, 'x');
        std::size_t fed = 0;
        // Pieces without a line end are fed until feed refuses one or 400000 bytes are in; `fed`
        // counts only pieces that were accepted.
        while (fed < 4 * limit && reader.feed(piece))
            fed += piece.size();
        EXPECT_TRUE(reader.lineTooLong());
        // The refusal must come before 300000 bytes, about 73 pieces of 4096.
        EXPECT_LT(fed, 3 * limit) << "the read went on far beyond the limit";
        // After an overlong line the read ends as failed.
        EXPECT_FALSE(reader.finish());
        EXPECT_LE(lines.size(), 2U);
    }
    // A line of exactly the limit is read.
    std::size_t longest = 0;
    // A line of exactly 100000 bytes before its "\n" is accepted: the limit counts the text
    // without its line end.
    LineReader reader(
        {SourceEncoding::Latin1, ";"},
        [&](const CleanLine& line) {
            longest = std::max(longest, line.text.size());
            return true;
        },
        limit);
    EXPECT_TRUE(reader.feed(std::string(limit, 'y') + "\n"));
    EXPECT_TRUE(reader.finish());
    EXPECT_FALSE(reader.lineTooLong());
    EXPECT_EQ(longest, limit);
}

TEST(StreamedExport, linesOfALargeFileArriveInSeveralChunksAndEqualTheStoredOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Zahlungen.csv"));
    std::string bytes;
    // Each line holds a quoted field with a blank before the closing quote and one after it,
    // ending in CR LF; for example `V0;"Kunde 0 " ;x`.
    for (int i = 0; i < 60000; ++i)
        bytes += "V" + std::to_string(i) + ";\"Kunde " + std::to_string(i % 7) + " \" ;x\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    const LoadResult loaded = loadSourceFile(path, {SourceEncoding::Latin1, ";"});
    ASSERT_TRUE(std::holds_alternative<LoadedSource>(loaded));
    const LoadedSource& stored = std::get<LoadedSource>(loaded);
    // Runs across chunks. Bounded by the stored count, so surplus streamed lines are not indexed;
    // the count checks below catch them.
    std::size_t next = 0;
    int chunks = 0;
    const StreamResult streamed =
        streamSourceFile(path, {SourceEncoding::Latin1, ";"}, [&](const SourceLines& lines) {
            ++chunks;
            for (std::size_t i = 0; i < lines.size() && next < stored.lines.size(); ++i, ++next)
                EXPECT_EQ(lines[i], stored.lines[next]) << "line " << next;
            return true;
        });
    ASSERT_TRUE(std::holds_alternative<StreamedSource>(streamed));
    EXPECT_EQ(std::get<StreamedSource>(streamed).lineCount, stored.lines.size());
    EXPECT_EQ(std::get<StreamedSource>(streamed).columnCount, stored.columnCount);
    EXPECT_EQ(next, stored.lines.size());
    // More than two chunks shows that the file was handed on in pieces and not at once.
    EXPECT_GT(chunks, 2);
}

// The lines decoded on a second thread arrive whole and in order, and a taker that stops
// ends the reading.
TEST(StreamedExport, linesHandedOverFromASecondThreadGiveTheSameRecords)
{
    // Each record holds a UTF-8 ü (C3 BC), and every eleventh one the BIC 00000000.
    std::string bytes = "Vorlage;Kunde;BIC\n";
    for (int i = 0; i < 40000; ++i)
        bytes += "V" + std::to_string(i) + ";\"K\xc3\xbc " + std::to_string(i % 9) + " \" ;"
                 + (i % 11 == 0 ? "00000000" : "BIC") + "\r\n";
    const Case c{.name = "many chunks", .bytes = bytes, .columns = {{0, "1"}, {1, "2"}, {3, "3"}}};
    const ExportRun stored = storedExport(c, bytes);
    ASSERT_TRUE(stored.error.isEmpty());
    // Start row 0 is given directly, as the case has no marker and its first line is the heading.
    const PreparedExport prepared = prepareExport(formOf(c), 0, ";", stored.columnCount);
    // streamOnTwoThreads calls this with its own taker. The text is decoded in 4096-byte pieces.
    const auto read = [&](const LineChunks& put) {
        return StreamResult(streamSourceText(bytes, {c.encoding, ";"}, put, 4096));
    };

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    RecordWriter writer(prepared.plan, out);
    int chunks = 0;
    // writer.write runs as the taker of the lines handed over; its records must equal the stored
    // output byte for byte.
    const StreamResult result = streamOnTwoThreads(read, [&](const SourceLines& lines) {
        ++chunks;
        return writer.write(lines);
    });
    ASSERT_TRUE(writer.finish());
    ASSERT_TRUE(std::holds_alternative<StreamedSource>(result));
    EXPECT_EQ(std::get<StreamedSource>(result).lineCount, stored.lines.size());
    EXPECT_GT(chunks, 100);
    EXPECT_EQ(out.data().toStdString(), stored.output);

    int taken = 0;
    const StreamResult stopped =
        streamOnTwoThreads(read, [&](const SourceLines&) { return ++taken < 2; });
    EXPECT_EQ(taken, 2);
    // A reading stopped by the taker is still a StreamedSource, not a LoadError. Fewer than a
    // tenth of the lines counted shows that it stopped soon.
    ASSERT_TRUE(std::holds_alternative<StreamedSource>(stopped));
    EXPECT_LT(std::get<StreamedSource>(stopped).lineCount, stored.lines.size() / 10)
        << "the reading went on after the taker stopped";
}

// A file read a second time must still be the file of the first read.
TEST(StreamedExport, aFileChangedSinceTheFirstReadIsRefused)
{
    const QString changed = QStringLiteral("Die Datei hat sich während des Lesens verändert.");
    struct Change {
        const char* name;
        // A plain function pointer, which the capture-free lambdas below convert to.
        void (*apply)(const QString& path, const QString& other);
    };
    const Change changes[] = {
        {"a line appended",
         [](const QString& path, const QString&) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             // Appending makes the file longer than at the first read.
             file.write("V3;Neu\n");
         }},
        {"replaced by a file of the same size and time",
         [](const QString& path, const QString& other) {
             // The first file's times, copied onto the new one below.
             struct stat before {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
             QFile file(other);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Exactly as long as the first content (13 bytes, "Mayer" in place of "Meier"), so
             // sizes match.
             file.write("K;x\nV1;Mayer\n");
             file.close();
             // utimensat takes the access time first, then the modification time. With the size
             // and the times alike, the read must still refuse the file, so the stamp rests on
             // more than these.
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);
             // Renamed over the original, so the path now names a different file.
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A fresh directory for each change, so each one starts from the same original file.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Zahlungen.csv"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("K;x\nV1;Meier\n");
        }
        const auto take = [](const SourceLines&) { return true; };
        // The first read takes no stamp; the stamp in its result is what the later reads are
        // checked against.
        const StreamResult first = streamSourceFile(path, {SourceEncoding::Utf8, ";"}, take);
        ASSERT_TRUE(std::holds_alternative<StreamedSource>(first));
        const FileStamp stamp = std::get<StreamedSource>(first).stamp;
        // With the file unchanged, the stamp is accepted.
        const StreamResult again = streamSourceFile(path, {SourceEncoding::Utf8, ";"}, take, stamp);
        EXPECT_TRUE(std::holds_alternative<StreamedSource>(again)) << "the unchanged file";

        change.apply(path, dir.filePath(QStringLiteral("neu.csv")));
        const StreamResult second =
            streamSourceFile(path, {SourceEncoding::Utf8, ";"}, take, stamp);
        // A changed file gives a LoadError that is not a cancellation, and its message names the
        // path.
        ASSERT_TRUE(std::holds_alternative<LoadError>(second));
        const LoadError& error = std::get<LoadError>(second);
        EXPECT_FALSE(error.cancelled);
        EXPECT_EQ(error.message, QStringLiteral("Datei ") + path
                                     + QStringLiteral(" kann nicht gelesen werden. ") + changed);
    }
}

} // namespace
} // namespace zaldora
