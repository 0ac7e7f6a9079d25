// Fuzzing the settings reader: any file content is read, what was read is written as the
// program writes it on quitting, and reading that again must give the same values.
#include "settings/SettingsFile.h"
#include "text/TextRules.h"

#include "Require.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// What the window writes after it applied the values: fields that were not in the file keep
// their empty initial text, the encoding row its initial 0, and the account row is the
// number that "Kontoname:" names (-1 when there was none, as with no account selected).
zaldora::settings::SettingsToWrite asWritten(const zaldora::settings::SavedSettings& saved)
{
    zaldora::settings::SettingsToWrite values;
    for (std::size_t i = 0; i < zaldora::settings::columnCount; ++i)
        values.columns[i] = saved.columns[i].value_or(QString());
    values.encodingRow = saved.encodingRow.value_or(0);
    values.accountRow =
        saved.kontoname ? zaldora::text::textToInteger(saved.kontoname->toStdString()) : -1;
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zaldora::settings;
    const QByteArrayView content(data, static_cast<qsizetype>(size));
    const SavedSettings first = parseSettings(content);
    const SettingsToWrite values = asWritten(first);

    QByteArray written;
    QBuffer device(&written);
    device.open(QIODevice::WriteOnly);
    require(writeSettings(device, values));
    require(written == formatSettings(values));
    require(written.count('\n') == static_cast<qsizetype>(entryCount));
    require(written.endsWith('\n'));

    // Every entry is in the written file, with the value that was read.
    const SavedSettings again = parseSettings(written);
    for (std::size_t i = 0; i < columnCount; ++i) {
        require(again.columns[i].has_value());
        require(*again.columns[i] == values.columns[i]);
        if (first.columns[i])
            require(*again.columns[i] == *first.columns[i]);
    }
    require(again.encodingRow == values.encodingRow);
    require(again.kontoname
            == QString::fromStdString(zaldora::text::integerToText(values.accountRow)));

    // And the file written from that is the same file: the values are settled.
    require(formatSettings(asWritten(again)) == written);
    return 0;
}
