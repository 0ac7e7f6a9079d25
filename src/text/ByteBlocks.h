// Looking at text a block of bytes at a time: which bytes of a block equal a given byte, and
// which are not ASCII. The loader, the decoders and the field splitter walk a file of a hundred
// megabytes with these instead of byte by byte.
//
// Two implementations with the same interface: 16 bytes at a time with SSE2 where the
// processor has it (every x86-64 does), and 8 bytes at a time in a plain 64-bit word
// elsewhere. A mask has `bitsPerByte` bits per byte of the block; the lowest of them (SSE2)
// or the highest (word) is set for each byte that matches, and no other bit is.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zaldora::text {

// Eight bytes in one 64-bit word. The byte at the lowest address is the word's lowest byte
// (little-endian order), so that the first match is the mask's lowest bit.
struct WordBlocks {
    static constexpr std::size_t size = 8;
    static constexpr unsigned bitsPerByte = 8;
    using Block = std::uint64_t;
    using Mask = std::uint64_t;

    static Block load(const char* p)
    {
        unsigned char b[size];
        std::memcpy(b, p, size);
        // Written out so that the order holds on any processor; compilers make it one load.
        return Block{b[0]} | Block{b[1]} << 8U | Block{b[2]} << 16U | Block{b[3]} << 24U
               | Block{b[4]} << 32U | Block{b[5]} << 40U | Block{b[6]} << 48U | Block{b[7]} << 56U;
    }

    // The high bit of every byte equal to `c`, exactly: no carry crosses a byte.
    static Mask equal(Block block, char c)
    {
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
        const std::uint64_t t = block ^ (0x0101010101010101ULL * static_cast<unsigned char>(c));
        return ~(((t & low7) + low7) | t) & ~low7;
    }

    // The high bit of every byte from 0x80 up.
    static Mask nonAscii(Block block) { return block & 0x8080808080808080ULL; }

    // The high bit of every byte below `n` (1 to 0x80), exactly: the sum in each byte stays
    // below 0x100, so no carry crosses a byte.
    static Mask below(Block block, unsigned char n)
    {
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
        const std::uint64_t t = (block & low7) + 0x0101010101010101ULL * (0x80U - n);
        return ~t & ~block & ~low7;
    }

    // The number of marked bytes: one bit per byte moved to the bottom and the bytes summed
    // by a multiplication (the sum, at most 8, cannot carry).
    static std::size_t count(Mask mask)
    {
        return static_cast<std::size_t>(((mask >> 7U) * 0x0101010101010101ULL) >> 56U);
    }
};

#if defined(__SSE2__)
struct Sse2Blocks {
    static constexpr std::size_t size = 16;
    static constexpr unsigned bitsPerByte = 1;
    using Block = __m128i;
    using Mask = std::uint32_t;

    static Block load(const char* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    static Mask equal(Block block, char c)
    {
        return static_cast<Mask>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
    }

    static Mask nonAscii(Block block) { return static_cast<Mask>(_mm_movemask_epi8(block)); }

    // Every byte below `n` (1 to 0x80): those that the unsigned minimum with n - 1 leaves.
    static Mask below(Block block, unsigned char n)
    {
        const __m128i limit = _mm_set1_epi8(static_cast<char>(n - 1));
        return static_cast<Mask>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, limit), block)));
    }

    // The number of marked bytes, by a table per half: without the processor's own bit count
    // (not every x86-64 has one) std::popcount becomes a library call.
    static std::size_t count(Mask mask)
    {
        return bitsIn[mask & 0xFFU] + bitsIn[(mask >> 8U) & 0xFFU];
    }

private:
    static constexpr std::array<std::uint8_t, 256> bitsIn = [] {
        std::array<std::uint8_t, 256> table{};
        for (unsigned i = 0; i < 256; ++i)
            table[i] = static_cast<std::uint8_t>(std::popcount(i));
        return table;
    }();
};
using NativeBlocks = Sse2Blocks;
#else
using NativeBlocks = WordBlocks;
#endif

// Position in the block of the first byte that a non-zero mask marks.
template <class Blocks> std::size_t firstMarked(typename Blocks::Mask mask)
{
    return static_cast<std::size_t>(std::countr_zero(mask)) / Blocks::bitsPerByte;
}

// The mask without its first marked byte.
template <class Blocks> typename Blocks::Mask withoutFirst(typename Blocks::Mask mask)
{
    return mask & (mask - 1);
}

// The part of a mask that covers the first `n` bytes of the block (n below the block's size).
template <class Blocks> typename Blocks::Mask firstBytes(typename Blocks::Mask mask, std::size_t n)
{
    using Mask = typename Blocks::Mask;
    return mask & ((Mask{1} << (n * Blocks::bitsPerByte)) - 1);
}

// How many bytes a mask marks.
template <class Blocks> std::size_t markedCount(typename Blocks::Mask mask)
{
    return Blocks::count(mask);
}

} // namespace zaldora::text
