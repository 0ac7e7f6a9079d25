// Whole files for tests: reading one back, writing one, and the bytes of UTF-16 text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace testfiles {

// The file's bytes; "<unreadable>" when it cannot be opened, which no expected content is.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes `bytes` as the whole file; false when that failed.
inline bool writeBytes(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write(bytes.data(), bytes.size()) == bytes.size();
}

// The UTF-16 code units of `text`, little- or big-endian, with or without a byte-order mark.
inline std::string utf16Bytes(std::u16string_view text, bool bigEndian = false,
                              bool byteOrderMark = true)
{
    std::string out;
    const auto put = [&](char16_t unit) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    if (byteOrderMark)
        put(0xFEFF);
    for (const char16_t unit : text)
        put(unit);
    return out;
}

} // namespace testfiles
