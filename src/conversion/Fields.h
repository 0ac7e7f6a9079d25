// The twelve fields of a template that come from the source file: the table every other list
// of fields derives from. The encodings' table is in Encodings.h.
#pragma once

#include "conversion/Encodings.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zaldora {

// The mapped fields in record order: a template record is the account, then these twelve.
enum class Field : std::size_t {
    TemplateName,
    ClientName,
    Iban,
    Bic,
    Purpose,
    Amount,
    Type,
    EndToEndId,
    MandateReference,
    MandateDate,
    SequenceType,
    CreditorId,
};
inline constexpr std::size_t fieldCount = 12;

constexpr std::size_t indexOf(Field field) { return static_cast<std::size_t>(field); }

struct FieldInfo {
    Field field;
    std::string_view control;     // the form's text field for the column number
    std::string_view settingsKey; // its line in the settings file, colon included
    std::string_view option;      // the converter's option, without the dashes
    std::string_view messageName; // how messages name it
    std::string_view toolTip;     // the text field's tooltip; empty: none
};

inline constexpr std::array<FieldInfo, fieldCount> fieldTable = {{
    {Field::TemplateName, "ed_vorlage", "Vorlagenname:", "vorlagenname", "Vorlage", ""},
    {Field::ClientName, "ed_klient", "Klientenname:", "klientenname", "Klient", ""},
    {Field::Iban, "ed_iban", "IBAN:", "iban", "IBAN", ""},
    {Field::Bic, "ed_bic", "BIC:", "bic", "BIC", "BIC/BLZ (optional nur, wenn BIC *):"},
    {Field::Purpose, "ed_betreff", "Betreff:", "betreff", "Betreff", "Betreff"},
    {Field::Amount, "ed_betrag", "Betrag:", "betrag", "Betrag", "Betrag in der Form \"1234.56\""},
    {Field::Type, "ed_typ", "Typ:", "typ", "Typ",
     "default: SEPA-Ueberweisung, erlaubte Werte sind sepadebitb2b, sepadebitcor1, sepadebit, "
     "sepatransfer"},
    {Field::EndToEndId, "ed_end2end", "End2End-ID:", "end2end-id", "End2End-ID", ""},
    {Field::MandateReference, "ed_mandref", "Mandats-Referenz:", "mandats-referenz",
     "Mandats-Referenz", ""},
    {Field::MandateDate, "ed_manddatum", "Mandats-Datum:", "mandats-datum", "Mandats-Datum", ""},
    {Field::SequenceType, "ed_folge", "Lastschriftfolge:", "lastschriftfolge",
     "Lastschriftfolge", "(FNAL, OOFF, RCUR, FRST, Default: RCUR)"},
    {Field::CreditorId, "ed_creditorid", "Creditor-ID:", "creditor-id", "Creditor-ID", ""},
}};

constexpr const FieldInfo& infoOf(Field field) { return fieldTable[indexOf(field)]; }

static_assert(
    [] {
        for (const FieldInfo& info : fieldTable) {
            if (info.settingsKey.empty() || info.settingsKey.back() != ':')
                return false;
        }
        return true;
    }(),
    "fieldName() takes a settings key's colon off");

// A field's name as templates and messages about them call it: its settings key without the
// colon, e.g. "Mandats-Referenz".
constexpr std::string_view fieldName(Field field)
{
    std::string_view key = infoOf(field).settingsKey;
    key.remove_suffix(1);
    return key;
}

// The name of a template's first field, which comes from the chosen account, not a column.
inline constexpr std::string_view accountFieldName = "Auftragskonto";

} // namespace zaldora
