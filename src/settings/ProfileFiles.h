// The profile files: one UTF-8 text file per profile, NAME.profil, in a folder of their own;
// the names that are safe as file names everywhere a profile may be copied to; and their
// lines of "Schlüssel: Wert", read with the settings file's bound, every line the program
// does not know kept for the next write. Which keys a profile holds is the conversion's
// business; this unit knows only names, places and lines.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace zaldora::settings {

inline constexpr char profileSuffix[] = ".profil";
// Characters of a profile's name, so that the file name stays far below every file
// system's limit and the name fits a menu.
inline constexpr qsizetype longestProfileName = 64;
// More files than anyone keeps by hand: a folder with more is not read further.
inline constexpr std::size_t mostProfiles = 1000;

// The profiles' folder: zaldora-csv-import/Profile in profileBaseFolder(); the empty text
// when the platform gives no place.
QString profileFolder();

// A name as the user typed it, with white space at its ends removed and runs of white space
// inside made one blank.
QString tidyProfileName(const QString& typed);

// Why `name` cannot name a profile, as a German sentence naming it; the empty text when it
// can. Allowed are letters, digits, blanks and - _ . , + & ( ) ', not a dot or a dash first
// (a hidden file, an option), no dot or blank last, at most longestProfileName characters,
// and not "auto", which the converter's --profil takes for the choice by heading.
QString profileNameProblem(const QString& name);

// A name that passes profileNameProblem() made from any text (a bank's name in a file):
// characters that are not allowed become blanks, what may not stand first or last goes.
// The empty text when nothing is left.
QString safeProfileName(const QString& text);

struct ProfileFile {
    QString name; // the file's name without profileSuffix
    QString path;
};

// The regular files NAME.profil in `folder` (links to one count), sorted by name without
// regard to letter case; at most mostProfiles.
std::vector<ProfileFile> listProfileFiles(const QString& folder);

// The file of the profile `name` in `folder`; letter case does not count, as on the file
// systems of macOS and Windows. None when there is no such profile.
std::optional<ProfileFile> findProfileFile(const QString& folder, const QString& name);

// Replaces the profile file at `path` with `content` as a whole, making its folder if needed;
// the empty text, or the German message naming the profile `name`.
QString writeProfileFile(const QString& path, const QString& name, const QByteArray& content);

// The lines of a profile file. An entry line is "Schlüssel: Wert": the key up to the first
// colon, without the blanks around it; the value after it, less one blank that follows the
// colon, kept as it stands otherwise. Empty lines and lines that begin with "#" are notes.
class KeyValueLines {
public:
    struct Line {
        QString key;   // empty for a note
        QString value; // an entry's value, or the whole note
    };

    // The lines of `content`, or why it is no such text (German, with the line's number).
    static std::variant<KeyValueLines, QString> parse(QByteArrayView content);

    // The value of the last line with `key`, letter case not counting; none when no line has it.
    std::optional<QString> value(std::string_view key) const;
    // Gives `key` the value: the first line with that key takes it and later ones go; a key no
    // line has is appended. Line ends in the value become blanks, so that it stays one line.
    void set(std::string_view key, const QString& value);
    void appendNote(const QString& text);

    const std::vector<Line>& lines() const { return m_lines; }
    // The text, one line each, ended by LF.
    QByteArray toBytes() const;

private:
    std::vector<Line> m_lines;
};

} // namespace zaldora::settings
