/*
 * Checks, repairs, finds and writes the names and files of profiles, and reads and edits their
 * "Schlüssel: Wert" lines. safeProfileName cleans a text and then runs profileNameProblem as its
 * final check, so both always agree on what a valid name is. findProfileFile builds on
 * listProfileFiles, so it sees only the files that the listing accepts. KeyValueLines keeps every
 * line in file order: parse fills it, value and set work on the entries, and toBytes writes it
 * back, so notes and unknown keys survive an edit.
 */
#include "settings/ProfileFiles.h"

#include "file_output/FileOutput.h"
#include "settings/ProfilePlace.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace zaldora::settings {

namespace {

// The blank is among the allowed marks, so a name may contain spaces; only runs of blanks and
// blanks at either end are handled elsewhere.
const QString allowedMarks = QStringLiteral("-_.,+&()' ");

bool allowedInName(QChar c) { return c.isLetterOrNumber() || allowedMarks.contains(c); }

QString keyText(std::string_view key)
{
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Used both for profile names and for keys, so "dkb" finds "DKB" and "trennzeichen" finds
// "Trennzeichen".
bool sameKey(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

QString profileFolder()
{
    const QString base = profileBaseFolder();
    if (base.isEmpty())
        return {};
    // An empty base gives an empty folder, which listProfileFiles answers with no files.
    return QDir(base).filePath(QStringLiteral("zaldora-csv-import/Profile"));
}

QString tidyProfileName(const QString& typed) { return typed.simplified(); }

QString profileNameProblem(const QString& name)
{
    const QString intro = QStringLiteral("Der Name „%1“ taugt nicht für ein Profil: ").arg(name);
    if (name.isEmpty())
        return QStringLiteral("Ein Profil braucht einen Namen.");
    // The length counts UTF-16 units, so a character outside the Basic Multilingual Plane counts
    // as two.
    if (name.size() > longestProfileName)
        return intro
               + QStringLiteral("Er ist länger als %1 Zeichen.").arg(longestProfileName);
    // The characters are checked before the first and last characters, so ".a/b" is reported for
    // its "/" and not for its leading dot.
    for (const QChar c : name) {
        if (!allowedInName(c))
            return intro
                   + QStringLiteral("Das Zeichen „%1“ ist darin nicht erlaubt. Erlaubt sind "
                                    "Buchstaben, Ziffern, Leerzeichen und - _ . , + & ( ) '.")
                         .arg(c.isPrint() ? QString(c) : QStringLiteral("?"));
    }
    // The name cannot be empty here, because the empty name was answered above, so front() and
    // back() are valid.
    if (name.front() == QLatin1Char('.') || name.front() == QLatin1Char('-')
        || name.front() == QLatin1Char(' '))
        return intro
               + QStringLiteral("Er darf nicht mit einem Punkt, einem Bindestrich oder einem "
                                "Leerzeichen beginnen.");
    if (name.back() == QLatin1Char('.') || name.back() == QLatin1Char(' '))
        return intro + QStringLiteral("Er darf nicht mit einem Punkt oder einem Leerzeichen enden.");
    // The comparison ignores letter case, so "Auto" and "AUTO" are refused as well.
    if (name.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0)
        return intro + QStringLiteral("„auto“ wählt beim Befehl zaldora-vorlagen das Profil nach "
                                      "der Überschriftszeile.");
    return {};
}

// Example: "  .DKB/Giro! " becomes " .DKB Giro " after replacing "/" and "!", then ".DKB Giro"
// after simplified(), then "DKB Giro" after the leading dot is stripped.
QString safeProfileName(const QString& text)
{
    QString name;
    for (const QChar c : text)
        name += allowedInName(c) ? c : QLatin1Char(' ');
    name = name.simplified();
    const auto mayNotStart = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(' ');
    };
    while (!name.isEmpty() && mayNotStart(name.front()))
        name.remove(0, 1);
    // The name is cut after the leading characters are stripped and before the trailing ones are,
    // so a cut that leaves a dot or a blank at the end is still cleaned.
    name.truncate(longestProfileName);
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back() == QLatin1Char(' ')))
        name.chop(1);
    // This catches what the steps above cannot repair: an empty result, or a text such as "auto"
    // that reduces to a reserved name.
    if (!profileNameProblem(name).isEmpty())
        return {};
    return name;
}

std::vector<ProfileFile> listProfileFiles(const QString& folder)
{
    std::vector<ProfileFile> files;
    if (folder.isEmpty())
        return files;
    const QString suffix = QString::fromLatin1(profileSuffix);
    // QDir::Hidden also lists files that the platform marks as hidden; names that start with a dot
    // are still skipped below.
    QDirIterator entries(folder, {QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden);
    // The limit counts accepted files and not directory entries. When a folder holds more profiles
    // than the limit, which ones are kept depends on the iteration order, because sorting happens
    // afterwards.
    while (entries.hasNext() && files.size() < mostProfiles) {
        const QFileInfo info(entries.next());
        // A hidden file or one named only ".profil" is nobody's profile.
        const QString name = info.fileName().chopped(suffix.size());
        // QFileInfo::isFile is true for a link to a regular file, so links count and a directory
        // named "x.profil" does not.
        if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || !info.isFile())
            continue;
        files.push_back({name, info.filePath()});
    }
    // Letter case breaks ties, so the order is total and stable: "ABC" sorts before "abc" because
    // 'A' precedes 'a'.
    std::sort(files.begin(), files.end(), [](const ProfileFile& a, const ProfileFile& b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return files;
}

std::optional<ProfileFile> findProfileFile(const QString& folder, const QString& name)
{
    // Example: with files "DKB" and "dkb", the name "dkb" finds "dkb" in the exact pass. "Dkb"
    // finds "DKB" in the second pass, because it comes first in sorted order.
    const std::vector<ProfileFile> files = listProfileFiles(folder);
    // The exact name first: on a file system that tells letter case apart, two may differ
    // only in it.
    for (const bool exact : {true, false}) {
        for (const ProfileFile& file : files) {
            if (exact ? file.name == name : sameKey(file.name, name))
                return file;
        }
    }
    return std::nullopt;
}

QString writeProfileFile(const QString& path, const QString& name, const QByteArray& content)
{
    // The refusal is a read status for the existing file. A file that is too large is reported
    // with the size bound in KiB; any other status uses reasonFor's wording.
    if (const auto refused = refusedForWriting(path))
        return QStringLiteral("Das Profil „%1“ wurde nicht gespeichert: %2 %3 und wird nicht "
                              "überschrieben.")
            .arg(name, QDir::toNativeSeparators(path),
                 *refused == ReadStatus::TooLarge
                     ? QStringLiteral("ist größer als %1 KiB").arg(largestFileBytes / 1024)
                     : reasonFor(*refused));
    // Zero means the file was replaced. Any other number is an error code whose text comes from
    // writeFailureReason.
    const int error = replaceWholeFile(path, content);
    if (error == 0)
        return {};
    return QStringLiteral("Das Profil „%1“ konnte nicht gespeichert werden (%2).\n\n%3")
        .arg(name, QDir::toNativeSeparators(path), writeFailureReason(error));
}

// The byte-order mark is removed before the UTF-8 check, and null bytes are checked afterwards.
std::variant<KeyValueLines, QString> KeyValueLines::parse(QByteArrayView content)
{
    // An editor on another system may have put a byte-order mark first.
    if (content.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        content = content.sliced(3);
    if (!content.isValidUtf8())
        return QStringLiteral("Die Datei ist kein UTF-8-Text.");
    if (content.contains('\0'))
        return QStringLiteral("Die Datei enthält Nullbytes und ist kein Text.");
    KeyValueLines result;
    const QString text = QString::fromUtf8(content);
    // CRLF is the first alternative, so a Windows line end counts as one break and not two.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // The line end of the last line ends the text; it opens no line of its own.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    int number = 0;
    for (const QString& line : lines) {
        ++number;
        // A note keeps its text untouched, leading blanks included, so toBytes writes it back
        // unchanged.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) {
            result.m_lines.push_back({{}, line});
            continue;
        }
        // Only the first colon splits the line, so a value may contain colons: "Datenanfang:
        // Datum: x" has the value "Datum: x". A line with no colon, or with nothing before the
        // colon, fails with its 1-based number, counting notes too.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QString key = colon < 0 ? QString() : line.left(colon).trimmed();
        if (key.isEmpty())
            return QStringLiteral("Zeile %1 hat nicht die Form „Schlüssel: Wert“.").arg(number);
        QString value = line.mid(colon + 1);
        // Only one blank goes, so "Trennzeichen:  " keeps a single blank as its value; trailing
        // blanks are kept too.
        if (value.startsWith(QLatin1Char(' ')))
            value.remove(0, 1);
        result.m_lines.push_back({key, value});
    }
    return result;
}

std::optional<QString> KeyValueLines::value(std::string_view key) const
{
    const QString wanted = keyText(key);
    // The search runs from the end, so when a key is repeated, the last line wins; notes are
    // skipped by their empty key.
    for (auto line = m_lines.rbegin(); line != m_lines.rend(); ++line) {
        if (!line->key.isEmpty() && sameKey(line->key, wanted))
            return line->value;
    }
    return std::nullopt;
}

void KeyValueLines::set(std::string_view key, const QString& value)
{
    const QString wanted = keyText(key);
    QString oneLine = value;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A line separator or paragraph separator would end the line in some editors only.
    oneLine.replace(QChar(0x2028), QLatin1Char(' '));
    oneLine.replace(QChar(0x2029), QLatin1Char(' '));
    bool taken = false;
    // The first matching line takes the value and keeps its own spelling of the key; later
    // duplicates are erased. Afterwards value() and the file agree on the value.
    std::erase_if(m_lines, [&](Line& line) {
        if (line.key.isEmpty() || !sameKey(line.key, wanted))
            return false;
        if (taken)
            return true;
        line.value = oneLine;
        taken = true;
        return false;
    });
    if (!taken)
        m_lines.push_back({wanted, oneLine});
}

void KeyValueLines::appendNote(const QString& text) { m_lines.push_back({{}, text}); }

// The key is written with ": ", and parse drops exactly one blank after the colon, so each value
// reads back unchanged. Every line end becomes LF, and the final LF is dropped again by parse.
QByteArray KeyValueLines::toBytes() const
{
    QByteArray out;
    for (const Line& line : m_lines) {
        if (line.key.isEmpty())
            out += line.value.toUtf8();
        else
            out += line.key.toUtf8() + ": " + line.value.toUtf8();
        out += '\n';
    }
    return out;
}

} // namespace zaldora::settings
