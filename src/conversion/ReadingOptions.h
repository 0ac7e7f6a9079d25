// The reading options: the switches of a conversion besides the form's fields, one row each,
// in the order of their lines in the settings file.
// The window's menu "Optionen" with its handlers, the settings file's lines after the fourteen
// described ones, the converter's options with their --help text and the manual page's list
// of them are all made from this table, so a new option is one row here, its member in
// ConversionSettings and the code that acts on it.
#pragma once

#include "conversion/ConversionSettings.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zaldora {

// What switching an option in the window changes at once. The menu lists the options in
// this order: how the lines are read, what they become, what the next load does.
enum class OptionEffect {
    Reading,  // how the lines are read: the loaded file is read again
    Plan,     // what the lines become: the plan is made again, the lines stay
    NextLoad, // nothing that is loaded: it acts at the next load
};

struct ReadingOption {
    // Its value; ConversionSettings' own initial value is the option's before anything sets it.
    bool ConversionSettings::*member;
    // Its line in the settings file, colon included: "1" on, "0" off. None of these keys
    // begins one of the fourteen described ones, nor one of those one of these, so a reader
    // that knows only the fourteen lines passes over these.
    std::string_view settingsKey;
    // The item in the menu "Optionen": its object name and its text, with its mnemonic.
    std::string_view menuItem;
    std::string_view menuCaption;
    OptionEffect effect;
    // The converter's option without its dashes, which switches the option on; empty: the
    // converter has none. With `commandAuto` it may be followed by "auto", and the file's
    // first bytes decide.
    std::string_view commandOption;
    bool commandAuto;
    // What --help says of it, and what the manual page says, in groff's markup.
    std::string_view commandHelp;
    std::string_view manual;
};

inline constexpr std::array<ReadingOption, readingOptionCount> readingOptions = {{
    {&ConversionSettings::csvQuotes, "CSV-Anfuehrungszeichen:", "OptionCsvQuotes",
     "&Anführungszeichen beachten (CSV)", OptionEffect::Reading, "anfuehrungszeichen", true,
     "Anführungszeichen beachten (CSV): ein Feld in Anführungszeichen behält seine Trennzeichen "
     "und Zeilenenden. Mit auto (--anfuehrungszeichen auto) nur, wenn Felder in "
     "Anführungszeichen am Anfang der Datei das Trennzeichen oder einen Zeilenumbruch "
     "enthalten.",
     "Anführungszeichen beachten (CSV): ein Feld, das mit einem Anführungszeichen beginnt, reicht\n"
     "bis zum schließenden und behält seine Trennzeichen und Zeilenenden; zwei Anführungszeichen\n"
     "darin stehen für eines.\n"
     "Bleibt eines bis zum Ende der Datei offen, wird nichts geschrieben (Rückgabewert 2; mit\n"
     ".B \\-\\-pruefen\n"
     "ein Fehler mit der Zeile, in der es steht).\n"
     "Mit\n"
     ".B auto\n"
     "nur, wenn Felder in Anführungszeichen am Anfang der Datei das Trennzeichen oder einen\n"
     "Zeilenumbruch enthalten; die Wahl steht auf der Standardfehlerausgabe.\n"
     "Ohne die Option warnt der Befehl, wenn solche Felder vorkommen."},
    {&ConversionSettings::convertAmounts, "Betraege-umwandeln:", "OptionConvertAmounts",
     "&Beträge umwandeln (1.234,56 → 1234.56)", OptionEffect::Plan, "betraege-umwandeln", false,
     "Beträge umwandeln: „-1.234,56 €“ wird als „-1234.56“ geschrieben.",
     "Beträge umwandeln: der Betrag wird in der Form 1234.56 geschrieben\n"
     ".RB ( \"\\-1.234,56 €\"\n"
     "wird\n"
     ".BR \\-1234.56 )."},
    {&ConversionSettings::checkSource, "Quelle-pruefen:", "OptionCheckSource",
     "&Encoding und Trennzeichen prüfen", OptionEffect::NextLoad, "", false, "", ""},
    {&ConversionSettings::noHeading, "Ohne-Ueberschrift:", "OptionNoHeading",
     "&Datei hat keine Überschriftszeile", OptionEffect::Plan, "ohne-ueberschrift", false,
     "Die Datei hat keine Überschriftszeile: schon die erste Zeile (mit --datenanfang die Zeile, "
     "die den Text zuletzt enthält) ergibt eine Vorlage.",
     "Die Datei hat keine Überschriftszeile: schon die erste Zeile (mit\n"
     ".B \\-\\-datenanfang\n"
     "die Zeile, die den Text zuletzt enthält) ergibt eine Vorlage."},
}};

// The row whose menu item is called `menuItem`; none for another name.
constexpr std::optional<std::size_t> readingOptionOfMenuItem(std::string_view menuItem)
{
    for (std::size_t i = 0; i < readingOptions.size(); ++i) {
        if (readingOptions[i].menuItem == menuItem)
            return i;
    }
    return std::nullopt;
}

// The row of a member of ConversionSettings; every reading option has one.
constexpr std::size_t readingOptionOf(bool ConversionSettings::*member)
{
    for (std::size_t i = 0; i < readingOptions.size(); ++i) {
        if (readingOptions[i].member == member)
            return i;
    }
    return readingOptions.size();
}

} // namespace zaldora
