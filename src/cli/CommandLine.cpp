/*
 * Turns the converter's command line into a Request, an early exit with text and exit code, or a
 * profile listing. Options are built from the reading-option table and the field table. The raw
 * arguments are first rewritten by withOptionalValues so that valueless forms parse. Help, version
 * and the profile listing end parsing before the source file and the remaining options are
 * checked. Usage faults return BadUsage with a pointer to --help. Options that were not given
 * leave their Request members unset, so that a settings file, a profile or --automatisch can
 * decide them later.
 */
#include "cli/CommandLine.h"

#include "conversion/ConversionSettings.h"
#include "settings/ProfileFiles.h"
#include "record_checks/GermanBanks.h"
#include "settings/SettingsFile.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTranslator>

#include <memory>

namespace zaldora::cli {

namespace {

// The long name of the settings-file option, shared by the option itself and by the bare-form
// rewrite in withOptionalValues.
const QString settingsOptionName = QStringLiteral("einstellungen");
// The value that hands a choice to the file. It is compared exactly for the switches and the
// separator, and without regard to case for the encoding.
const QString automaticValue = QStringLiteral("auto");

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Every usage fault ends with a line naming the help option under the application's name, for
// example "Es fehlt die Quelldatei." followed by "Hilfe: NAME --help".
QString usageFault(const QString& text)
{
    return text + QStringLiteral("\nHilfe: ") + QCoreApplication::applicationName()
           + QStringLiteral(" --help");
}

// BadUsage carrying the text; the third field is true here, while the help and version exits pass
// false.
EarlyExit badUsage(const QString& text) { return {BadUsage, usageFault(text), true}; }

// The settings file may be named: "--einstellungen=FILE". Given alone, the option takes no
// value, so that "--einstellungen quelle.csv" keeps quelle.csv the source file; it is then
// handed to the parser with an empty value, which stands for the window's own file. Likewise
// "--anfuehrungszeichen" is a switch, and "--anfuehrungszeichen auto" (or "=auto") lets the
// file decide.
QStringList withOptionalValues(QStringList arguments)
{
    const QString bareSettings = QStringLiteral("--") + settingsOptionName;
    QStringList bareSwitches;
    // Only reading options marked commandAuto become switches that may be followed by a separate
    // auto value.
    for (const ReadingOption& option : readingOptions) {
        if (option.commandAuto)
            bareSwitches.append(QStringLiteral("--") + fromView(option.commandOption));
    }
    // Index 0 is the program. Everything after a lone "--" is positional and left as it is.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--"))
            break;
        if (arguments[i] == bareSettings) {
            // Appending "=" gives the bare option an empty value, so the parser does not take the
            // next argument, such as the source file, as its value.
            arguments[i] += QLatin1Char('=');
        } else if (bareSwitches.contains(arguments[i])) {
            arguments[i] += QLatin1Char('=');
            // A switch followed by a separate "auto" becomes "--switch=auto", and takeAt removes
            // that argument so it is not read as a second source file.
            if (i + 1 < arguments.size() && arguments[i + 1] == automaticValue)
                arguments[i] += arguments.takeAt(i + 1);
        }
    }
    return arguments;
}

// The parser's own words, in German. Qt looks them up by their English text.
class GermanParserTexts final : public QTranslator {
public:
    // The keys are the exact English texts that QCommandLineParser passes, placeholders included,
    // so the parser still fills %1 in the German text.
    GermanParserTexts()
    {
        m_texts = {
            {QStringLiteral("Usage: %1"), QStringLiteral("Aufruf: %1")},
            {QStringLiteral("[options]"), QStringLiteral("[Optionen]")},
            {QStringLiteral("Options:"), QStringLiteral("Optionen:")},
            {QStringLiteral("Arguments:"), QStringLiteral("Argumente:")},
            {QStringLiteral("Unknown option '%1'."), QStringLiteral("Unbekannte Option „%1“.")},
            {QStringLiteral("Unknown options: %1."), QStringLiteral("Unbekannte Optionen: %1.")},
            {QStringLiteral("Missing value after '%1'."),
             QStringLiteral("Nach „%1“ fehlt ein Wert.")},
            {QStringLiteral("Unexpected value after '%1'."),
             QStringLiteral("Unerwarteter Wert nach „%1“.")},
        };
    }

    // Never empty: its texts live in m_texts, not in a loaded file.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // Texts from any other context get the empty result, which Qt takes as untranslated and
        // passes on to other translators.
        if (qstrcmp(context, "QCommandLineParser") != 0)
            return {};
        // An unlisted parser text also yields the empty string and stays English.
        return m_texts.value(QString::fromUtf8(sourceText));
    }

private:
    QHash<QString, QString> m_texts;
};

} // namespace

QString missingAccountMessage()
{
    return QStringLiteral("Es fehlt --konto mit dem Namen des Auftragskontos.");
}

void installGermanParserTexts()
{
    // Static, so the translator outlives the installation; installTranslator keeps only a pointer
    // to it.
    static GermanParserTexts texts;
    QCoreApplication::installTranslator(&texts);
}

std::variant<Request, EarlyExit, ProfileListing> parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Wandelt eine CSV-Datei in eine Vorlagendatei für Zaldora um, genau wie das Fenster "
        "von Zaldora CSV-Import für Vorlagen: eine Zeile mit 13 durch Tabulatoren getrennten "
        "Feldern je Zeile der Quelldatei nach der Zeile des Datenanfangs, in UTF-8.\n\n"
        "Rückgabewerte: 0 Vorlagendatei geschrieben, 1 falscher Aufruf, 2 Quelldatei fehlt "
        "oder ist nicht lesbar, 3 eine Spaltennummer ist zu groß oder negativ, 4 die "
        "Vorlagendatei (oder das Profil von --profil-speichern) konnte nicht geschrieben werden "
        "(eine vorhandene bleibt, wie sie war), "
        "5 --pruefen hat Fehler gefunden, oder --streng hat wegen Fehlern nichts geschrieben, "
        "6 abgebrochen, weil der Arbeitsspeicher "
        "nicht reichte oder ein unerwarteter Fehler auftrat."));
    // A single-dash word such as -ho is read as several short options, not as one long option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);

    // Declared by hand instead of with addHelpOption, so its text is German and the help output
    // can be rewritten below.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Zeigt diese Hilfe an."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Zeigt die Programmversion an."));
    const QCommandLineOption check(
        QStringLiteral("pruefen"),
        QStringLiteral("Prüft die Vorlagen, ohne eine Vorlagendatei zu schreiben, wie die "
                       "Vorschau des Fensters. Jeder Befund steht in einer Zeile der "
                       "Standardausgabe: Zeilennummer in der Quelldatei, Feld, Wert und Grund, "
                       "durch Tabulatoren getrennt; danach eine Zusammenfassung. --konto "
                       "entfällt. Rückgabewert 0 ohne Fehler (Hinweise allein zählen nicht), "
                       "5 mit Fehlern."));
    // Thanks to its default, value() gives Vorlagen.txt when -o is absent, while isSet() still
    // tells whether it was typed.
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("ausgabe")},
        QStringLiteral("Die Vorlagendatei; „-“ schreibt auf die Standardausgabe. "
                       "Vorgabe: Vorlagen.txt im aktuellen Ordner."),
        QStringLiteral("DATEI"), QStringLiteral("Vorlagen.txt"));
    const QCommandLineOption account(
        QStringLiteral("konto"),
        QStringLiteral("Name des Auftragskontos, erstes Feld jeder Vorlage (Pflicht, außer "
                       "mit --pruefen; mit --einstellungen das dort gespeicherte)."),
        QStringLiteral("NAME"));
    const QCommandLineOption separator(
        QStringLiteral("trennzeichen"),
        QStringLiteral("Trennzeichen der Felder, ein oder mehrere Zeichen; \\t steht für einen "
                       "Tabulator; auto wählt es nach dem Anfang der Datei. Vorgabe: ;"),
        QStringLiteral("TEXT"), QStringLiteral(";"));
    QStringList encodingList;
    // The encoding names come from encodingTable and are shared by the help text and the
    // unknown-encoding message.
    for (const EncodingInfo& row : encodingTable)
        encodingList.append(fromView(row.name));
    const QCommandLineOption encoding(
        QStringLiteral("encoding"),
        QStringLiteral("Encoding der Quelldatei: %1, auto. Mit auto wird es nach dem Anfang der "
                       "Datei gewählt. Vorgabe: ISOLatin1, mit --einstellungen das dort "
                       "gespeicherte.")
            .arg(encodingList.join(QStringLiteral(", "))),
        QStringLiteral("NAME"));
    const QCommandLineOption startMarker(
        QStringLiteral("datenanfang"),
        QStringLiteral("Text der Überschriftszeile: die letzte Zeile, die ihn enthält, ist die "
                       "Überschrift, die Vorlagen beginnen in der Zeile danach. Ohne ihn ist "
                       "die erste Zeile die Überschrift."),
        QStringLiteral("TEXT"));
    const QCommandLineOption ignoreText(
        QStringLiteral("ignorieren"),
        QStringLiteral("Zeilen, die diesen Text enthalten, ergeben keine Vorlage."),
        QStringLiteral("TEXT"));
    const QCommandLineOption settingsFile(
        settingsOptionName,
        QStringLiteral("Spaltennummern, Encoding und Auftragskonto aus der Einstellungsdatei "
                       "des Fensters "
                       "nehmen, ohne =DATEI aus der des Fensters (%1). Angegebene Optionen "
                       "gehen vor. Form: --einstellungen oder --einstellungen=DATEI.")
            .arg(fromView(settings::fileName)),
        QStringLiteral("DATEI"));

    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(check);
    const QCommandLineOption strict(
        QStringLiteral("streng"),
        QStringLiteral("Schreibt keine Vorlagendatei, wenn eine Vorlage einen Fehler hat (wie "
                       "--pruefen ihn zeigt) oder Datenanfang in keiner Zeile steht; "
                       "Rückgabewert dann 5. Ohne --streng wird trotzdem geschrieben, und die "
                       "Fehler stehen auf der Standardfehlerausgabe."));
    parser.addOption(strict);
    parser.addOption(output);
    parser.addOption(account);
    parser.addOption(separator);
    parser.addOption(encoding);
    parser.addOption(startMarker);
    parser.addOption(ignoreText);
    parser.addOption(settingsFile);
    // The reading options that the converter has, from their table; none for an option it
    // lacks.
    std::array<std::optional<QCommandLineOption>, readingOptionCount> readingSwitches;
    for (std::size_t i = 0; i < readingOptions.size(); ++i) {
        const ReadingOption& option = readingOptions[i];
        // An option without a command-line name gets no switch, and its slot stays empty.
        if (option.commandOption.empty())
            continue;
        readingSwitches[i].emplace(fromView(option.commandOption), fromView(option.commandHelp));
        // Giving it a value name makes the option take a value; the bare form still parses because
        // withOptionalValues appends "=".
        if (option.commandAuto)
            readingSwitches[i]->setValueName(automaticValue);
    }
    const QCommandLineOption automatic(
        QStringLiteral("automatisch"),
        QStringLiteral("Schlägt vor, was nicht angegeben ist: Encoding, Trennzeichen, "
                       "Anführungszeichen, Datenanfang nach einem Vorspann, Ignorieren für "
                       "Summenzeilen am Ende, ob es eine Überschriftszeile gibt, die "
                       "Zuordnung der Spalten und Umwandlung der Beträge. Jede Wahl steht in "
                       "einer Zeile der Standardfehlerausgabe; ein Feld, das sich nicht "
                       "entscheiden lässt, bleibt leer. Angegebene Optionen gehen vor."));
    // Only the slots filled above are registered, in table order.
    for (const std::optional<QCommandLineOption>& option : readingSwitches) {
        if (option)
            parser.addOption(*option);
    }
    const QString profileFolder = QDir::toNativeSeparators(settings::profileFolder());
    const QCommandLineOption profile(
        QStringLiteral("profil"),
        QStringLiteral("Die Einstellungen des Profils NAME nehmen (aus %1); angegebene Optionen "
                       "gehen vor. Mit auto das Profil, dessen Überschriftszeile die Datei zeigt.")
            .arg(profileFolder),
        QStringLiteral("NAME"));
    const QCommandLineOption saveProfile(
        QStringLiteral("profil-speichern"),
        QStringLiteral("Die Einstellungen dieses Aufrufs mit der Überschriftszeile der Datei als "
                       "Profil NAME speichern (ein vorhandenes wird ersetzt), dann wie immer "
                       "umwandeln."),
        QStringLiteral("NAME"));
    const QCommandLineOption listProfiles(
        QStringLiteral("profile"),
        QStringLiteral("Die Profile mit ihren Überschriftszeilen auflisten."));
    parser.addOption(profile);
    parser.addOption(saveProfile);
    parser.addOption(listProfiles);
    parser.addOption(automatic);
    // Kept in fieldTable order, so columnOptions[i] answers for field i when the request's columns
    // are filled below.
    std::vector<QCommandLineOption> columnOptions;
    columnOptions.reserve(fieldCount);
    for (const FieldInfo& field : fieldTable) {
        columnOptions.emplace_back(
            fromView(field.option),
            QStringLiteral("Spalte für %1 (1 ist die erste; 0 oder leer: nicht belegt). "
                           "Mehrere Spalten mit +, z. B. 8+9; ein fester Wert für jede "
                           "Vorlage mit =, z. B. =RCUR.")
                .arg(fromView(field.messageName)),
            QStringLiteral("N"));
        // addOption copies the option, while the vector entry is what isSet and value are asked
        // later.
        parser.addOption(columnOptions.back());
    }
    parser.addPositionalArgument(QStringLiteral("quelldatei"),
                                 QStringLiteral("Die CSV-Datei, die umgewandelt wird."),
                                 QStringLiteral("QUELLDATEI"));

    // Parsing runs on the rewritten arguments. An unknown option or a missing value becomes
    // BadUsage with the parser's error text, German through GermanParserTexts once installed.
    if (!parser.parse(withOptionalValues(arguments)))
        return badUsage(parser.errorText());
    if (parser.isSet(help)) {
        // The usage line names the program, not the path it was started from.
        QString text = parser.helpText();
        // The first help line, up to its line break, is replaced whole by one that shows the
        // application name and the source argument.
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Aufruf: %1 [Optionen] QUELLDATEI")
                         .arg(QCoreApplication::applicationName()));
        return EarlyExit{Written, text, false};
    }
    if (parser.isSet(version)) {
        // The second line tells whether German bank codes are checked, and by which directory.
        return EarlyExit{Written,
                         QCoreApplication::applicationName() + QLatin1Char(' ')
                             + QCoreApplication::applicationVersion() + QLatin1Char('\n')
                             + QString::fromStdString(checks::bankDirectoryDescription())
                             + QLatin1Char('\n'),
                         false};
    }

    // Listing profiles needs no source file, so it ends parsing before the source check.
    if (parser.isSet(listProfiles))
        return ProfileListing{};

    const QStringList sources = parser.positionalArguments();
    // Exactly one positional argument is the source. With none, or with several, it is a usage
    // fault that lists them all.
    if (sources.isEmpty())
        return badUsage(QStringLiteral("Es fehlt die Quelldatei."));
    if (sources.size() > 1) {
        return badUsage(QStringLiteral("Nur eine Quelldatei angeben, nicht %1: %2")
                            .arg(sources.size())
                            .arg(sources.join(QStringLiteral(", "))));
    }

    Request request;
    request.source = sources.front();
    request.checkOnly = parser.isSet(check);
    request.strict = parser.isSet(strict);
    request.output = parser.value(output);
    // The default makes value() non-empty, so isSet decides the conflict with --pruefen.
    if (request.checkOnly && parser.isSet(output))
        return badUsage(QStringLiteral("--pruefen schreibt keine Vorlagendatei; --ausgabe "
                                       "entfällt dabei."));
    // An empty value can only come from an explicit empty --ausgabe=, since the default is
    // Vorlagen.txt.
    if (request.output.isEmpty())
        return badUsage(QStringLiteral("Nach --ausgabe fehlt der Name der Vorlagendatei."));
    // A check writes no record, so it needs no account; one that is given is checked. The
    // settings file may name the account the window chose last, and a profile may name one:
    // whether they do is known once they are read.
    if (!parser.isSet(account) && !request.checkOnly && !parser.isSet(settingsFile)
        && !parser.isSet(profile))
        return badUsage(missingAccountMessage());
    if (parser.isSet(account)) {
        request.account = parser.value(account);
        // A given account is checked even in a check run; a non-empty text from checkAccount is
        // the refusal.
        if (const QString refused = checkAccount(*request.account); !refused.isEmpty())
            return badUsage(refused);
    }
    // Kept as typed, auto included.
    if (parser.isSet(profile))
        request.profile = parser.value(profile);
    if (parser.isSet(saveProfile)) {
        // The name is tidied before it is checked, so the check and the saved profile see the same
        // text.
        request.saveProfileAs = settings::tidyProfileName(parser.value(saveProfile));
        if (const QString refused = settings::profileNameProblem(*request.saveProfileAs);
            !refused.isEmpty())
            return badUsage(refused);
    }
    // Kept as typed; whether it is auto is decided just below.
    if (parser.isSet(separator))
        request.separator = parser.value(separator);
    request.automatic = parser.isSet(automatic);
    // --automatisch chooses what neither an option, a settings file nor a profile gives.
    const bool proposeReading =
        request.automatic && !parser.isSet(settingsFile) && !parser.isSet(profile);
    // The separator comes from the file when typed as auto, or under --automatisch when none is
    // typed: with --automatisch, --trennzeichen=, keeps the comma.
    request.autoSeparator = (parser.isSet(separator) && request.separator == automaticValue)
                            || (proposeReading && !parser.isSet(separator));
    for (std::size_t i = 0; i < readingOptions.size(); ++i) {
        const std::optional<QCommandLineOption>& option = readingSwitches[i];
        if (!option)
            continue;
        if (!parser.isSet(*option)) {
            // --automatisch lets the file decide what it can.
            request.automaticOptions[i] = readingOptions[i].commandAuto && proposeReading;
            continue;
        }
        // Only switches that can defer take a value; for the others the value is taken as empty,
        // so they are simply on.
        const QString value = readingOptions[i].commandAuto ? parser.value(*option) : QString();
        // Typed as auto, the choice goes to the file. An empty value, which is the bare switch
        // after withOptionalValues, turns the option on. Anything else is refused.
        if (value == automaticValue) {
            request.automaticOptions[i] = true;
        } else if (value.isEmpty()) {
            request.options[i] = true;
        } else {
            const QString name = QStringLiteral("--") + option->names().constFirst();
            return badUsage(QStringLiteral("%1 steht allein oder als %1 auto, nicht mit „%2“.")
                                .arg(name, value));
        }
    }
    // autoRows follows the same rule as the other proposals: --automatisch without a settings file
    // or a profile.
    request.autoRows = proposeReading;
    // Here auto matches in any case, AUTO as well. Any other name must name a row of
    // encodingTable.
    if (parser.isSet(encoding)
        && parser.value(encoding).compare(automaticValue, Qt::CaseInsensitive) == 0) {
        request.autoEncoding = true;
    } else if (parser.isSet(encoding)) {
        const QString name = parser.value(encoding);
        request.encodingRow = encodingRowNamed(name.toStdString());
        // encodingRowNamed gives no row for an unknown name, and the message lists every name from
        // the table.
        if (!request.encodingRow) {
            return badUsage(QStringLiteral("Unbekanntes Encoding „%1“; möglich sind %2.")
                                .arg(name, encodingList.join(QStringLiteral(", "))));
        }
    } else if (proposeReading) {
        // Not typed: proposed under --automatisch, otherwise left unset for the settings file, a
        // profile or the default.
        request.autoEncoding = true;
    }
    if (parser.isSet(startMarker))
        request.startMarker = parser.value(startMarker);
    if (parser.isSet(ignoreText))
        request.ignoreText = parser.value(ignoreText);
    // Columns are kept as typed text, such as 8+9 or =RCUR. Only the typed ones are set, so the
    // settings can fill the rest.
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (parser.isSet(columnOptions[i]))
            request.columns[i] = parser.value(columnOptions[i]);
    }
    // Set only when given; its value may be empty, from the bare form.
    if (parser.isSet(settingsFile))
        request.settingsFile = parser.value(settingsFile);
    return request;
}

} // namespace zaldora::cli
