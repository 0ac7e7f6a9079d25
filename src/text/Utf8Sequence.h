// One UTF-8 sequence as the standard allows it: no overlong forms, no surrogates, nothing
// beyond U+10FFFF. Shared by the decoder and the look at a file's first bytes.
#pragma once

#include <cstddef>

namespace zaldora::text {

struct Utf8Sequence {
    std::size_t length = 1; // of the sequence, or of its longest valid start
    bool valid = false;
    bool cutOff = false; // `end` came before the sequence was complete
};

// The sequence that begins with the byte at `p` (from 0x80 up) and may run up to `end`.
inline Utf8Sequence utf8SequenceAt(const char* p, const char* end)
{
    const auto lead = static_cast<unsigned char>(*p);
    int follow = -1;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
    } else if (lead == 0xE0) {
        follow = 2;
        low = 0xA0;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        follow = 2;
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead == 0xF0) {
        follow = 3;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        follow = 3;
    } else if (lead == 0xF4) {
        follow = 3;
        high = 0x8F;
    }
    Utf8Sequence sequence;
    sequence.valid = follow > 0;
    for (int i = 1; sequence.valid && i <= follow; ++i) {
        if (p + i >= end) {
            sequence.cutOff = true;
            sequence.valid = false;
            break;
        }
        const auto b = static_cast<unsigned char>(p[i]);
        if (b < (i == 1 ? low : 0x80U) || b > (i == 1 ? high : 0xBFU)) {
            sequence.valid = false;
            break;
        }
        ++sequence.length;
    }
    return sequence;
}

} // namespace zaldora::text
