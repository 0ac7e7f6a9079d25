// Writes the converter's manual page with the entries of its reading options (groff man)
// made from the table of reading options, so that the page lists the options --help lists.
// The build runs it: zaldora_manual_options CONFIGURED-PAGE PAGE. The configured page holds
// a marker line where the entries go.
#include "conversion/ReadingOptions.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view marker =
    ".\\\" READING OPTIONS: the build puts the entries of the reading options here.\n";
// A manual page is a few dozen kilobytes; more is no page of ours.
constexpr std::streamsize largestPage = 1 << 20;

// An option's name as groff wants it: each dash escaped.
std::string roffName(std::string_view name)
{
    std::string out;
    for (const char c : name) {
        if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string entries()
{
    std::string out;
    for (const zaldora::ReadingOption& option : zaldora::readingOptions) {
        if (option.commandOption.empty())
            continue;
        const std::string name = roffName(option.commandOption);
        out += option.commandAuto ? ".TP\n.BR \\-\\-" + name + " \" [\" auto ]\n"
                                  : ".TP\n.B \\-\\-" + name + "\n";
        out += option.manual;
        out += '\n';
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: zaldora_manual_options SEITE.in SEITE\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string page(static_cast<std::size_t>(largestPage) + 1, '\0');
    in.read(page.data(), largestPage + 1);
    page.resize(static_cast<std::size_t>(in.gcount()));
    const std::size_t at = page.find(marker);
    if (!in.eof() || at == std::string::npos) {
        std::fprintf(stderr, "%s: keine Handbuchseite mit der Zeile für die Optionen\n", argv[1]);
        return 1;
    }
    page.replace(at, marker.size(), entries());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << page;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s lässt sich nicht schreiben\n", argv[2]);
        return 1;
    }
    return 0;
}
