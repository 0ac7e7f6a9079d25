// Fuzzing the splitting of the account query's result into names: the names joined again
// with ", " give back the result, none of them holds ", ", and the empty result gives none.
// The first byte chooses how the rest becomes the result: as the script's UTF-8 output, or
// as UTF-16 code units, which a QString may hold unpaired.
#include "banking_bridge/AccountQuery.h"

#include "Require.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t rest = size - 1;
    QString result;
    if ((data[0] & 1U) == 0) {
        result = QString::fromUtf8(bytes, static_cast<qsizetype>(rest));
    } else {
        std::vector<char16_t> units(rest / 2);
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i])
                                             | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        result = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    }

    const QStringList names = zaldora::splitAccountNames(result);
    if (result.isEmpty()) {
        require(names.isEmpty());
        return 0;
    }
    require(names.size() == result.count(QStringLiteral(", ")) + 1);
    for (const QString& name : names)
        require(!name.contains(QStringLiteral(", ")));
    require(names.join(QStringLiteral(", ")) == result);
    return 0;
}
