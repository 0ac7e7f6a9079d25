// Fuzzing the settings reader: any file content is read, what was read is written as the
// program writes it on quitting, and reading that again must give the same values.
#include "conversion/ConversionSettings.h"
#include "conversion/ReadingOptions.h"
#include "settings/StoredSettings.h"
#include "text/TextRules.h"

#include "Require.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// What the window writes after it applied the values: fields that were not in the file keep
// their empty initial text, the encoding row its initial 0 (a row the menu lacks: none), and
// the account row is the number that "Kontoname:" names (-1 when there was none, as with no
// account selected).
struct Written {
    zaldora::ConversionSettings values;
    std::int64_t accountRow = -1;
};

Written asWritten(const zaldora::StoredSettings& saved)
{
    Written written;
    zaldora::applyStoredSettings(saved, written.values);
    if (saved.accountRow)
        written.accountRow = zaldora::text::textToInteger(saved.accountRow->toStdString());
    return written;
}

QByteArray format(const Written& w)
{
    return zaldora::formatStoredSettings(w.values, w.accountRow);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zaldora;
    const QByteArrayView content(data, static_cast<qsizetype>(size));
    const StoredSettings first = parseStoredSettings(content);
    const Written values = asWritten(first);

    // The fourteen lines, one a reading option, and the account's name where a row is chosen.
    const QByteArray written = format(values);
    const std::size_t lines =
        storedEntryCount + storedOptionCount + (values.accountRow >= 0 ? 1U : 0U);
    require(written.count('\n') == static_cast<qsizetype>(lines));
    require(written.endsWith('\n'));

    // Every entry is in the written file, with the value that was read.
    const StoredSettings again = parseStoredSettings(written);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        require(again.columns[i].has_value());
        require(*again.columns[i] == values.values.columns[i]);
        if (first.columns[i])
            require(*again.columns[i] == *first.columns[i]);
    }
    require(again.encodingRow == values.values.encodingRow);
    for (std::size_t i = 0; i < storedOptionCount; ++i)
        require(again.options[i] == values.values.*readingOptions[i].member);
    require(again.accountRow == QString::fromStdString(text::integerToText(values.accountRow)));

    // And the file written from that is the same file: the values are settled.
    require(format(asWritten(again)) == written);
    return 0;
}
