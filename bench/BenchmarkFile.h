// The benchmarks' large source file: 1,000,000 lines of 10 ";"-separated fields, about 153 MB,
// written into a folder the benchmark gives.
#pragma once

#include <QString>

#include <cstdint>
#include <fstream>
#include <string>

namespace zaldora::bench {

constexpr int lineCount = 1'000'000;

// A line of about 150 bytes: names with umlauts, an IBAN, an amount, and every seventh line
// a quoted subject.
inline std::string makeLine(int i, bool latin1)
{
    const char* ue = latin1 ? "\xFC" : "\xC3\xBC";
    const char* oe = latin1 ? "\xF6" : "\xC3\xB6";
    const char* sz = latin1 ? "\xDF" : "\xC3\x9F";
    std::string line;
    line.reserve(180);
    line += std::string("M") + ue + "ller Bau GmbH & Co. KG;DE8937040044053201"
            + std::to_string(3000 + i % 1000) + ";COBADEFFXXX;";
    if (i % 7 == 0)
        line += std::string("\"Rechnungsnummer ") + std::to_string(i) + ", Gr" + oe + sz + "e L\"";
    else
        line += std::string("Rechnungsnummer ") + std::to_string(i) + " Stra" + sz + "e";
    line += ";" + std::to_string(i % 5000) + "." + std::to_string(10 + i % 90)
            + ";sepadebitcor1;E2E-" + std::to_string(i) + ";MREF-" + std::to_string(i)
            + ";2024-01-31;RCUR\r\n";
    return line;
}

// Writes the file in ISO 8859-1 or UTF-8 and gives its size in bytes.
inline std::uint64_t writeBenchmarkFile(const QString& path, bool latin1)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    std::uint64_t bytes = 0;
    std::string block;
    for (int i = 0; i < lineCount; ++i) {
        block += makeLine(i, latin1);
        if (block.size() > (1U << 20U)) {
            out << block;
            bytes += block.size();
            block.clear();
        }
    }
    out << block;
    bytes += block.size();
    return bytes;
}

} // namespace zaldora::bench
