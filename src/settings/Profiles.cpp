/*
 * Turns profile files into Profile objects and back, chooses a profile for a bank file by its
 * heading, and suggests names for new profiles. A single table of settings entries drives both
 * directions: parseProfile reads each key through takeEntry, and formatProfile writes it through
 * entryValue. readProfiles sorts the listed files into usable and broken profiles. saveProfile and
 * markProfileUsed read the existing file again before writing, so lines the program does not know
 * are kept. matchingProfile compares case-folded headings against the first lines of a file and
 * prefers the profile used most recently.
 */
#include "settings/Profiles.h"

#include "csv_input/SourceLoader.h"
#include "csv_input/SourceSniffer.h"
#include "settings/SettingsFile.h"
#include "text/TextRules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace zaldora {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// ---- The one table of the settings a profile keeps ----------------------------------------

enum class Kind { Text, Switch, Column, Encoding };

// Only the member that matches the kind is set: text for Text rows, on for Switch rows, and
// column, an index into settings.columns, for Column rows. entryValue and takeEntry dereference by
// kind, so a row whose kind disagrees with its members would dereference a null member pointer.
struct SettingsEntry {
    std::string_view key;
    Kind kind;
    QString ConversionSettings::*text = nullptr; // Kind::Text
    bool ConversionSettings::*on = nullptr;      // Kind::Switch
    std::size_t column = 0;                      // Kind::Column
};

// In the order of a new profile's lines. A new reading option is one more Switch row.
const std::vector<SettingsEntry>& settingsEntries()
{
    // The table is built once, on the first call. Its row order is the order of entry lines in a
    // new profile, because formatProfile appends missing keys in this order.
    static const std::vector<SettingsEntry> entries = [] {
        std::vector<SettingsEntry> rows{
            {"Encoding", Kind::Encoding},
            {"Trennzeichen", Kind::Text, &ConversionSettings::separator},
            {"Anführungszeichen beachten", Kind::Switch, nullptr, &ConversionSettings::csvQuotes},
            {"Beträge umwandeln", Kind::Switch, nullptr, &ConversionSettings::convertAmounts},
            {"Datenanfang", Kind::Text, &ConversionSettings::startMarker},
            {"Ignorieren", Kind::Text, &ConversionSettings::ignoreText},
            {"Ohne Überschriftszeile", Kind::Switch, nullptr, &ConversionSettings::noHeading},
        };
        // The mapping fields as typed: a column, several ("8+9") or a fixed value ("=RCUR").
        for (std::size_t i = 0; i < fieldCount; ++i)
            rows.push_back({fieldName(fieldTable[i].field), Kind::Column, nullptr, nullptr, i});
        rows.push_back({"Auftragskonto", Kind::Text, &ConversionSettings::account});
        return rows;
    }();
    return entries;
}

// These two keys stay outside the table: the heading can only be split after the separator and
// quote settings have been read, and the date is not a setting.
constexpr std::string_view headingKey = "Kopfzeile";
constexpr std::string_view lastUsedKey = "Zuletzt verwendet";

// Switches are written as these words. When read, "1" and "0" are also accepted, regardless of
// letter case and surrounding blanks.
const QString yes = QStringLiteral("ja");
const QString no = QStringLiteral("nein");

QString entryValue(const SettingsEntry& entry, const ConversionSettings& settings)
{
    switch (entry.kind) {
    case Kind::Text:
        return settings.*entry.text;
    case Kind::Switch:
        return settings.*entry.on ? yes : no;
    case Kind::Column:
        return settings.columns[entry.column];
    case Kind::Encoding:
        // A row outside the table, such as -1, is written as an empty value, which takeEntry reads
        // back as -1.
        return settings.encodingRow >= 0 && settings.encodingRow < encodingRowCount
                   ? fromView(encodingTable[static_cast<std::size_t>(settings.encodingRow)].name)
                   : QString();
    }
    return {};
}

QStringList encodingNames()
{
    QStringList names;
    for (const EncodingInfo& row : encodingTable)
        names.append(fromView(row.name));
    return names;
}

// Takes `value` into `settings`; the reason when it does not fit.
QString takeEntry(const SettingsEntry& entry, const QString& value, ConversionSettings& settings)
{
    switch (entry.kind) {
    case Kind::Text:
        settings.*entry.text = value;
        return {};
    case Kind::Column:
        settings.columns[entry.column] = value;
        return {};
    case Kind::Switch: {
        // Example: "  JA " becomes "ja", which switches the setting on; "vielleicht" is refused
        // with a message naming the key.
        const QString word = value.trimmed().toLower();
        if (word == yes || word == QLatin1String("1")) {
            settings.*entry.on = true;
            return {};
        }
        if (word == no || word == QLatin1String("0")) {
            settings.*entry.on = false;
            return {};
        }
        return QStringLiteral("„%1: %2“ – erlaubt sind „ja“ und „nein“.")
            .arg(fromView(entry.key), value);
    }
    case Kind::Encoding: {
        const QString name = value.trimmed();
        // An empty Encoding value gives the row -1, the same value that entryValue writes as
        // empty.
        if (name.isEmpty()) {
            settings.encodingRow = -1;
            return {};
        }
        // An unknown name fails the whole profile, and the message lists every encoding name in
        // table order.
        if (const auto row = encodingRowNamed(name.toStdString())) {
            settings.encodingRow = *row;
            return {};
        }
        return QStringLiteral("„%1: %2“ – das Encoding gibt es nicht; möglich sind %3.")
            .arg(fromView(entry.key), value, encodingNames().join(QStringLiteral(", ")));
    }
    }
    return {};
}

// ---- Headings -------------------------------------------------------------------------------

QStringList splitLine(std::string_view line, std::string_view separator)
{
    std::vector<std::string_view> fields;
    text::splitFields(line, separator, fields);
    QStringList out;
    out.reserve(static_cast<qsizetype>(fields.size()));
    for (const std::string_view field : fields)
        out.append(fromView(field));
    return out;
}

// The heading as the profile's line "Kopfzeile" holds it, read by the profile's own rule.
QStringList splitHeadingText(const QString& text, const ConversionSettings& settings)
{
    // The stored heading is UTF-8 text from the profile file, so it is read as UTF-8 whatever
    // encoding the bank file uses, but with the profile's separator and quote rule. Only the first
    // loaded line counts.
    if (text.trimmed().isEmpty())
        return {};
    const std::string bytes = text.toStdString();
    const ReadingSpec spec = settings.readingSpec();
    const LoadedSource loaded =
        loadSourceText(bytes, ReadingSpec(SourceEncoding::Utf8, spec.separator(), spec.quotes()),
                       bytes.size() + 1);
    if (loaded.lines.empty())
        return {};
    return splitLine(loaded.lines[0], loaded.separator);
}

// A heading as it is compared: no white space, letters folded, empty fields at the end gone.
QStringList fingerprint(const QStringList& heading)
{
    // Example: " Buchungs tag ", "BETRAG", "", "" gives "buchungstag", "betrag". U+FEFF is removed
    // as well, so a byte-order mark stuck to the first field does not prevent a match.
    QStringList out;
    out.reserve(heading.size());
    for (const QString& field : heading) {
        QString folded;
        for (const QChar c : field) {
            if (!c.isSpace() && c != QChar(0xFEFF))
                folded += c;
        }
        out.append(folded.toCaseFolded());
    }
    // Dropping trailing empty fields makes a heading that ends with a separator equal to the same
    // heading without it.
    while (!out.isEmpty() && out.back().isEmpty())
        out.removeLast();
    return out;
}

QString brokenMessage(const settings::ProfileFile& file, const QString& reason)
{
    // The path is made absolute so the message points at the file even when the folder was given
    // as a relative path.
    return QStringLiteral("Das Profil „%1“ (%2) ist beschädigt und wird nicht verwendet. %3")
        .arg(file.name, QDir::toNativeSeparators(QFileInfo(file.path).absoluteFilePath()), reason);
}

// ---- Bank names -----------------------------------------------------------------------------

// Banks whose exports users bring, as their names are written; a blank or dash in a name
// also matches none, a blank, a dash or an underscore, as in file names.
constexpr std::array<std::string_view, 34> knownBanks = {
    "DKB",          "Sparkasse",     "Raiffeisenbank", "Raiffeisen",   "Volksbank",
    "Commerzbank",  "Deutsche Bank", "Postbank",       "comdirect",    "Consorsbank",
    "HypoVereinsbank", "Targobank",  "Santander",      "N26",          "GLS Bank",
    "Sparda-Bank",  "PSD Bank",      "norisbank",      "1822direkt",   "Triodos",
    "Revolut",      "ING",           "PostFinance",    "UBS",          "Credit Suisse",
    "Migros Bank",  "Valiant",       "Kantonalbank",   "Erste Bank",   "BAWAG",
    "Bank Austria", "easybank",      "Cornèrbank",     "Hypo",
};

// Each bank is tried in table order, and the first match returns the table's spelling. Its words
// are joined by any run of blanks, underscores or dashes, so "Deutsche Bank" also matches
// "deutsche_bank" and "DeutscheBank". The lookarounds require no letter or digit on either side,
// so "ING" does not match inside "Leasing".
QString knownBankIn(const QString& text)
{
    for (const std::string_view bank : knownBanks) {
        QString pattern;
        for (const QString& word :
             fromView(bank).split(QRegularExpression(QStringLiteral("[ -]")), Qt::SkipEmptyParts)) {
            if (!pattern.isEmpty())
                pattern += QStringLiteral("[\\s_-]*");
            pattern += QRegularExpression::escape(word);
        }
        const QRegularExpression whole(
            QStringLiteral("(?<![\\p{L}\\p{N}])") + pattern + QStringLiteral("(?![\\p{L}\\p{N}])"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        if (whole.match(text).hasMatch())
            return fromView(bank);
    }
    return {};
}

// The value of a line that names the bank: "Bank: X", or "Bank:" and X in the next field.
QString labelledBank(const QStringList& fields)
{
    // A field matches when it starts with one of the labels and a colon. When nothing follows the
    // colon, the next non-empty field is the value: "Bank:", "", "Sparkasse Köln" gives "Sparkasse
    // Köln". A label with only empty fields after it is passed over, and the search goes on.
    static const QRegularExpression label(
        QStringLiteral("^\\s*(?:bank|bankname|name der bank|kreditinstitut|institut)\\s*:\\s*(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QRegularExpressionMatch match = label.match(fields[i]);
        if (!match.hasMatch())
            continue;
        QString value = match.captured(1).trimmed();
        for (qsizetype next = i + 1; value.isEmpty() && next < fields.size(); ++next)
            value = fields[next].trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

// ---- Reading and writing ----------------------------------------------------------------------

std::variant<Profile, QString> parseProfile(QByteArrayView content)
{
    // The first entry that does not fit stops parsing with its message. Keys the file lacks leave
    // the defaults of a fresh ConversionSettings.
    auto parsed = settings::KeyValueLines::parse(content);
    if (const auto* problem = std::get_if<QString>(&parsed))
        return *problem;
    Profile profile;
    profile.lines = std::get<settings::KeyValueLines>(std::move(parsed));
    for (const SettingsEntry& entry : settingsEntries()) {
        if (const auto value = profile.lines.value(entry.key)) {
            if (QString problem = takeEntry(entry, *value, profile.settings); !problem.isEmpty())
                return problem;
        }
    }
    // The heading is read after the entries, because splitting it needs the separator and quote
    // settings just taken.
    if (const auto heading = profile.lines.value(headingKey))
        profile.heading = splitHeadingText(*heading, profile.settings);
    // A date nobody can read is only a date: the profile counts as not used yet.
    if (const auto used = profile.lines.value(lastUsedKey))
        profile.lastUsed = QDateTime::fromString(used->trimmed(), Qt::ISODate);
    return profile;
}

std::variant<Profile, BrokenProfile> readProfile(const settings::ProfileFile& file)
{
    // Any status other than Read, including a file over the settings file's size bound, makes a
    // broken profile carrying the German reason.
    const settings::FileContent content = settings::readSettingsContent(file.path);
    if (content.status != settings::ReadStatus::Read) {
        const QString reason =
            content.status == settings::ReadStatus::TooLarge
                ? QStringLiteral("Die Datei ist größer als %1 KiB.")
                      .arg(settings::largestFileBytes / 1024)
                : QStringLiteral("Die Datei ") + settings::reasonFor(content.status)
                      + QLatin1Char('.');
        return BrokenProfile{file.name, file.path, brokenMessage(file, reason)};
    }
    auto parsed = parseProfile(content.bytes);
    if (const auto* problem = std::get_if<QString>(&parsed))
        return BrokenProfile{file.name, file.path, brokenMessage(file, *problem)};
    auto& profile = std::get<Profile>(parsed);
    profile.name = file.name;
    profile.path = file.path;
    return std::move(profile);
}

ProfileShelf readProfiles(const QString& folder)
{
    ProfileShelf shelf;
    // Both lists keep the listing's order, sorted by name without regard to letter case.
    for (const settings::ProfileFile& file : settings::listProfileFiles(folder)) {
        auto read = readProfile(file);
        if (auto* broken = std::get_if<BrokenProfile>(&read))
            shelf.broken.push_back(std::move(*broken));
        else
            shelf.profiles.push_back(std::get<Profile>(std::move(read)));
    }
    return shelf;
}

QByteArray formatProfile(const Profile& profile)
{
    // Starting from the file's own lines keeps notes and unknown keys. The two explanatory notes
    // are added only when there are no lines, that is for a new profile. A new profile thus gets
    // the notes, then Kopfzeile, then the table's keys in order, then the date.
    settings::KeyValueLines lines = profile.lines;
    if (lines.lines().empty()) {
        lines.appendNote(QStringLiteral(
            "# Profil von Zaldora CSV-Import für Vorlagen: je Zeile „Schlüssel: Wert“."));
        lines.appendNote(QStringLiteral(
            "# Kopfzeile erkennt die Datei; fehlende Schlüssel gelten als leer bzw. Vorgabe."));
    }
    lines.set(headingKey, headingText(profile.heading, profile.settings));
    for (const SettingsEntry& entry : settingsEntries())
        lines.set(entry.key, entryValue(entry, profile.settings));
    if (profile.lastUsed.isValid())
        lines.set(lastUsedKey, profile.lastUsed.toUTC().toString(Qt::ISODate));
    return lines.toBytes();
}

QString saveProfile(const QString& folder, const QString& name, const ConversionSettings& settings,
                    const QStringList& heading)
{
    // The name is checked before the folder, so an invalid name is reported even where there is no
    // place for profiles.
    if (const QString problem = settings::profileNameProblem(name); !problem.isEmpty())
        return problem;
    if (folder.isEmpty())
        return QStringLiteral("Für die Profile gibt es auf diesem System keinen Ort.");
    Profile profile;
    profile.name = name;
    profile.path = QDir(folder).filePath(name + QLatin1String(settings::profileSuffix));
    // An existing file whose name differs only in letter case keeps its path, so saving "dkb"
    // writes into "DKB.profil" instead of creating a second file.
    if (const auto existing = settings::findProfileFile(folder, name)) {
        profile.path = existing->path;
        // What the program does not know of the old one stays; a broken one is replaced.
        if (auto old = readProfile(*existing); std::holds_alternative<Profile>(old))
            profile.lines = std::get<Profile>(old).lines;
    }
    profile.settings = settings;
    profile.heading = heading;
    // Saving counts as use, so matchingProfile prefers the profile just saved over older ones with
    // the same heading.
    profile.lastUsed = QDateTime::currentDateTimeUtc();
    return settings::writeProfileFile(profile.path, name, formatProfile(profile));
}

QString markProfileUsed(Profile& profile)
{
    // lastUsed changes in memory even when the file turns out broken or cannot be written.
    profile.lastUsed = QDateTime::currentDateTimeUtc();
    // Read again: the file may have been edited since it was read.
    auto current = readProfile({profile.name, profile.path});
    if (!std::holds_alternative<Profile>(current))
        return std::get<BrokenProfile>(current).message;
    settings::KeyValueLines lines = std::get<Profile>(current).lines;
    // Only the date line is changed in the file as read now, so edits made since it was first read
    // are kept, and the in-memory settings are not written.
    lines.set(lastUsedKey, profile.lastUsed.toString(Qt::ISODate));
    return settings::writeProfileFile(profile.path, profile.name, lines.toBytes());
}

void applyProfile(const Profile& profile, ConversionSettings& settings)
{
    // Everything comes from the profile except checkSource, which stays as the caller had it.
    const bool checkSource = settings.checkSource;
    settings = profile.settings;
    settings.checkSource = checkSource;
}

bool readsAlike(const ConversionSettings& a, const ConversionSettings& b)
{
    // Two settings read alike when their reading specs are equal; mapping columns and other
    // entries do not count.
    return a.readingSpec() == b.readingSpec();
}

// ---- Headings ---------------------------------------------------------------------------------

template <class Lines>
QStringList headingFields(const Lines& lines, const ConversionSettings& settings,
                          std::string_view loadedSeparator)
{
    if (lines.empty())
        return {};
    // The heading is the line that findStartRow picks for the start marker, after the marker has
    // been converted by textInStoredLines.
    const std::size_t row =
        findStartRow(lines, textInStoredLines(settings.startMarker, settings, loadedSeparator));
    return splitLine(lines[row], loadedSeparator);
}

namespace {

// The lines of a file's first bytes, read as `settings` say; a full sample may end inside a
// line, which is then left out.
LoadedSource sampleLines(std::string_view sample, const ConversionSettings& settings)
{
    // Example: when a sample is exactly sniffSampleBytes long and holds five lines, the fifth may
    // be cut off, so only the first four are kept. A shorter sample holds the whole file and keeps
    // all its lines, and so does a full sample with fewer than two lines.
    LoadedSource loaded = loadSourceText(sample, settings.readingSpec(), sample.size() + 1);
    if (sample.size() < sniffSampleBytes || loaded.lines.size() < 2)
        return loaded;
    SourceLines whole;
    for (std::size_t i = 0; i + 1 < loaded.lines.size(); ++i)
        whole.appendLine(loaded.lines[i]);
    loaded.lines = std::move(whole);
    return loaded;
}

// Whether a line of the file's first bytes, read as the profile says, is its heading. Any
// line: a preamble's length varies from one export to the next.
bool showsHeading(std::string_view sample, const Profile& profile)
{
    const QStringList wanted = fingerprint(profile.heading);
    // A profile without a stored heading never matches, so it is never chosen automatically.
    if (wanted.isEmpty())
        return false;
    const LoadedSource loaded = sampleLines(sample, profile.settings);
    for (std::size_t row = 0; row < loaded.lines.size(); ++row) {
        if (fingerprint(splitLine(loaded.lines[row], loaded.separator)) == wanted)
            return true;
    }
    return false;
}

} // namespace

QStringList sampleHeading(std::string_view sample, const ConversionSettings& settings)
{
    const LoadedSource loaded = sampleLines(sample, settings);
    return headingFields(loaded.lines, settings, loaded.separator);
}

bool sameHeading(const QStringList& a, const QStringList& b)
{
    const QStringList left = fingerprint(a);
    // An empty or blank-only heading is never the same as another one, not even as another empty
    // heading.
    return !left.isEmpty() && left == fingerprint(b);
}

QString headingText(const QStringList& heading, const ConversionSettings& settings)
{
    // Example with separator ";" and quotes on: the field Betrag; EUR becomes "Betrag; EUR", and
    // a"b becomes "a""b". With quotes off, every field is joined exactly as it stands.
    const QString separator = QString::fromStdString(settings.readingSpec().separator());
    QStringList fields;
    for (const QString& field : heading) {
        // Read back by the CSV rule, a field that holds the separator or a quote is quoted.
        const bool quote = settings.csvQuotes
                           && ((!separator.isEmpty() && field.contains(separator))
                               || field.contains(QLatin1Char('"')));
        fields.append(quote ? QLatin1Char('"') + QString(field).replace(QStringLiteral("\""),
                                                                         QStringLiteral("\"\""))
                                  + QLatin1Char('"')
                            : field);
    }
    return fields.join(separator);
}

const Profile* matchingProfile(std::string_view sample, const std::vector<Profile>& profiles)
{
    const Profile* best = nullptr;
    for (const Profile& profile : profiles) {
        if (!showsHeading(sample, profile))
            continue;
        // QDateTime orders an invalid date before every valid one: never used is oldest.
        if (best == nullptr || profile.lastUsed > best->lastUsed)
            best = &profile;
    }
    return best;
}

// ---- A name for a new profile -----------------------------------------------------------------

template <class Lines>
QString suggestedProfileName(const Lines& lines, std::size_t headingRow,
                             const QString& fileName)
{
    QStringList preamble;
    // Only lines before the heading row are searched. Each line is split at any common separator,
    // so "Bank;DKB" and "Bank:,DKB" both yield a label and a value.
    for (std::size_t row = 0; row < std::min(headingRow, lines.size()); ++row) {
        const std::string_view line = lines[row];
        // Any of the usual separators divides a preamble's label from its value.
        QStringList fields = fromView(line).split(QRegularExpression(QStringLiteral("[;\\t,|\\x1F]")));
        // A labelled value that cleans to nothing does not end the search; the next lines and the
        // known banks are still tried.
        if (const QString bank = settings::safeProfileName(labelledBank(fields)); !bank.isEmpty())
            return bank;
        preamble.append(fields.join(QLatin1Char(' ')));
    }
    // The preamble is searched before the file name. Example: "umsaetze_dkb.csv" gives the base
    // name "umsaetze_dkb", where "dkb" matches because the underscore before it is neither a
    // letter nor a digit, and the result is "DKB".
    for (const QString& text : {preamble.join(QLatin1Char('\n')), QFileInfo(fileName).completeBaseName()}) {
        if (const QString bank = knownBankIn(text); !bank.isEmpty())
            return settings::safeProfileName(bank);
    }
    return {};
}

// Explicit instantiations let callers use both templates with either kind of line container while
// the definitions stay in this file.
template QStringList headingFields(const SourceLines&, const ConversionSettings&,
                                   std::string_view);
template QStringList headingFields(const PiecedLines&, const ConversionSettings&,
                                   std::string_view);
template QString suggestedProfileName(const SourceLines&, std::size_t, const QString&);
template QString suggestedProfileName(const PiecedLines&, std::size_t, const QString&);

} // namespace zaldora
