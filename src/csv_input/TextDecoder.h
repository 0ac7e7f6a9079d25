// Decoding a source file's bytes into UTF-8, in the encodings the form offers.
// Invalid bytes become U+FFFD and decoding goes on; nothing is narrowed or dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zaldora {

// The encodings a source file can be read in.
enum class SourceEncoding {
    Latin1,   // ISO 8859-1
    MacRoman, // Mac OS Roman
    Utf8,
    Utf16,  // byte order from the mark, else from the zero bytes; little-endian when unsure
    Cp850,  // DOS Latin 1
    Cp1252, // Windows ANSI
};

// How much of a UTF-16 stream's start without a byte-order mark is looked at to tell its
// byte order. The first piece given to a decoder holds at least this much (or the whole
// stream), so the answer never depends on how the stream was cut into pieces.
inline constexpr std::size_t byteOrderSampleBytes = 4096;

// One code point in UTF-8, padded to four bytes so that it is copied in one move.
struct Utf8Char {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
};

// The UTF-8 of each of the 256 bytes of an encoding of one byte per character; nullptr for
// UTF-8 and UTF-16.
const Utf8Char* singleByteTable(SourceEncoding encoding);

// A decoder for one stream of bytes, fed front to back in pieces of any size.
class TextDecoder {
public:
    explicit TextDecoder(SourceEncoding encoding);

    // Decodes the front of `input` into UTF-8 and returns it: a view of `input` itself when
    // it is valid UTF-8 already, else a view of this decoder's buffer, valid until the next
    // call. `consumed` tells how many bytes were used: all of them, except a sequence that
    // the end of `input` cuts off (at most three bytes), which the caller passes again in
    // front of the next piece. With `atEnd` everything is consumed, a cut-off sequence as
    // U+FFFD.
    //
    // The first call should see at least a few kilobytes (or the whole stream), since a
    // byte-order mark is sought and the UTF-16 byte order guessed there.
    std::string_view decode(std::string_view input, bool atEnd, std::size_t& consumed);

    SourceEncoding encoding() const noexcept { return m_encoding; }

private:
    std::string_view decodeUtf8(std::string_view input, bool atEnd, std::size_t& consumed);
    std::string_view decodeUtf16(std::string_view input, bool atEnd, std::size_t& consumed);
    std::string_view decodeSingleByte(std::string_view input);
    char* scratch(std::size_t bytes);

    SourceEncoding m_encoding;
    bool m_started = false;
    bool m_bigEndian = false;
    std::vector<char> m_buffer;
};

} // namespace zaldora
