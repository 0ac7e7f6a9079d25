/*
 * Carries out the converter's profile commands: listing the profiles, taking a named or matching
 * profile into a run's settings, and saving a run's settings as a profile. Each call reads the
 * profile folder anew through settings::profileFolder, so nothing is kept between calls.
 * takeProfile and saveRunAsProfile return nullopt when the run may go on, and an exit code
 * (BadUsage, NotWritten) when it must end, after the message has gone out through report on the
 * progress line. Choosing by heading and saving a heading both read the source's start before the
 * conversion does, so both need a source that can be read again.
 */
#include "cli/ProfileRun.h"

#include "cli/CommandLine.h"
#include "cli/Conversion.h"
#include "settings/Profiles.h"
#include "csv_input/SourceFile.h"
#include "csv_input/SourceSniffer.h"
#include "settings/ProfileFiles.h"

#include <QDir>

#include <cstdio>

namespace zaldora::cli {

namespace {

// Native separators, so the folder is shown as the platform writes paths (backslashes on Windows).
QString folderShown() { return QDir::toNativeSeparators(settings::profileFolder()); }

// The profiles there are, for a message that says none fits.
QString profilesThereAre(const ProfileShelf& shelf)
{
    // Only profiles that could be read are named; broken ones have their own messages.
    QStringList names;
    for (const Profile& profile : shelf.profiles)
        names.append(profile.name);
    // With no readable profile the message names the folder instead, so the user learns where
    // profiles are looked for.
    if (names.isEmpty())
        return QStringLiteral("Es gibt keine Profile in %1.").arg(folderShown());
    return QStringLiteral("Profile: ") + names.join(QStringLiteral(", "));
}

// Broken profiles only warn: the remaining profiles can still match.
void warnOfBroken(ProgressLine& progress, const ProfileShelf& shelf)
{
    for (const BrokenProfile& broken : shelf.broken)
        report(progress, QStringLiteral("Warnung: ") + broken.message);
}

} // namespace

int listProfiles()
{
    const ProfileShelf shelf = readProfiles(settings::profileFolder());
    QString lines;
    for (const Profile& profile : shelf.profiles) {
        const QString heading = headingText(profile.heading, profile.settings);
        // One line per profile: name, a tab, the heading text. An empty heading text is shown as a
        // placeholder, so each line has a second column.
        lines += profile.name + QLatin1Char('\t')
                 + (heading.isEmpty() ? QStringLiteral("(ohne Überschriftszeile)") : heading)
                 + QLatin1Char('\n');
    }
    const QByteArray out = lines.toUtf8();
    // Written only when every byte went out and the flush succeeded, so a failed write or flush to
    // stdout gives NotWritten rather than Written.
    const bool written = std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout)
                             == static_cast<std::size_t>(out.size())
                         && std::fflush(stdout) == 0;
    // Broken profiles go to standard error, so standard output holds only the listing lines.
    for (const BrokenProfile& broken : shelf.broken)
        std::fprintf(stderr, "%s\n", broken.message.toUtf8().constData());
    // The "no profiles" text only when the folder gave nothing at all; broken profiles have
    // already been reported above.
    if (shelf.profiles.empty() && shelf.broken.empty())
        std::fprintf(stderr, "%s\n", profilesThereAre(shelf).toUtf8().constData());
    return written ? Written : NotWritten;
}

std::optional<int> takeProfile(const QString& wanted, const QString& sourcePath,
                               ProgressLine& progress, ConversionSettings& settings)
{
    const QString folder = settings::profileFolder();
    // A named profile: its tidied name is looked up in the folder; if it is absent, the message
    // lists the profiles there are and the run ends with BadUsage.
    if (wanted != QLatin1String(autoProfile)) {
        const auto file = settings::findProfileFile(folder, settings::tidyProfileName(wanted));
        if (!file) {
            report(progress, QStringLiteral("Das Profil „%1“ gibt es nicht. ").arg(wanted)
                                 + profilesThereAre(readProfiles(folder)));
            return BadUsage;
        }
        auto read = readProfile(*file);
        // A file that is there but cannot be read as a profile also ends the run.
        if (const auto* broken = std::get_if<BrokenProfile>(&read)) {
            report(progress, broken->message);
            return BadUsage;
        }
        Profile& profile = std::get<Profile>(read);
        applyProfile(profile, settings);
        // The settings are already applied, so failing to mark the profile as used is only a
        // warning.
        if (const QString failed = markProfileUsed(profile); !failed.isEmpty())
            report(progress, QStringLiteral("Warnung: ") + failed);
        return std::nullopt;
    }

    // The heading is sought in the file's start, read once for each profile.
    if (!isRereadable(sourcePath)) {
        report(progress, QStringLiteral("--profil auto liest den Anfang der Quelldatei vorab und "
                                        "geht daher nicht mit einer Pipe; bitte das Profil "
                                        "mit Namen angeben."));
        return BadUsage;
    }
    ProfileShelf shelf = readProfiles(folder);
    warnOfBroken(progress, shelf);
    // The first profile that matchingProfile finds for the source's sample; nullptr when none
    // fits.
    const Profile* found = matchingProfile(readSourceSample(sourcePath), shelf.profiles);
    if (found == nullptr) {
        report(progress, QStringLiteral("Kein Profil passt zur Überschriftszeile von %1. ")
                             .arg(sourcePath)
                             + profilesThereAre(shelf));
        return BadUsage;
    }
    // A copy, as found points into the shelf as const.
    Profile profile = *found;
    applyProfile(profile, settings);
    // Names the chosen profile, since the user did not pick it.
    report(progress, QStringLiteral("Profil: ") + profile.name);
    if (const QString failed = markProfileUsed(profile); !failed.isEmpty())
        report(progress, QStringLiteral("Warnung: ") + failed);
    return std::nullopt;
}

std::optional<int> saveRunAsProfile(const QString& name, const QString& sourcePath,
                                    ProgressLine& progress, const ConversionSettings& settings)
{
    QStringList heading;
    // The heading is taken only from a source that can be read again; a pipe yields an empty
    // heading and a warning.
    if (isRereadable(sourcePath))
        heading = sampleHeading(readSourceSample(sourcePath), settings);
    else
        report(progress, QStringLiteral("Warnung: Von einer Pipe wird keine Überschriftszeile "
                                        "gespeichert; das Profil „%1“ wird daher nie "
                                        "automatisch gewählt.")
                             .arg(name));
    const QString folder = settings::profileFolder();
    // Saving comes before the conversion; if it fails, the run ends with NotWritten and converts
    // nothing.
    if (const QString failed = saveProfile(folder, name, settings, heading); !failed.isEmpty()) {
        report(progress, failed + QStringLiteral("\nEs wurde nichts umgewandelt."));
        return NotWritten;
    }
    report(progress, QStringLiteral("Profil „%1“ gespeichert in %2.").arg(name, folderShown()));
    return std::nullopt;
}

} // namespace zaldora::cli
