// The lines of a loaded source file, kept compactly: one UTF-8 buffer holding every line
// back to back, and the end offset of each line. No heap string per line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zaldora {

class SourceLines {
public:
    std::size_t size() const noexcept { return m_ends.size(); }
    bool empty() const noexcept { return m_ends.empty(); }

    // Line i (0-based), without a line end. The view lives as long as this object is unchanged.
    std::string_view line(std::size_t i) const noexcept
    {
        const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_text).substr(begin, m_ends[i] - begin);
    }
    std::string_view operator[](std::size_t i) const noexcept { return line(i); }

    // Bytes of text held, all lines together.
    std::size_t textBytes() const noexcept { return m_text.size(); }

    void appendLine(std::string_view text)
    {
        m_text.append(text);
        m_ends.push_back(m_text.size());
    }

    // For a loader that writes a line's text straight into the buffer: append to
    // buffer(), then call endLine() to close the line at the buffer's current end.
    std::string& buffer() noexcept { return m_text; }
    void endLine() { m_ends.push_back(m_text.size()); }

    // Forgets the complete lines, keeping the text written after the last one (a line that
    // is still being read). Returns the bytes removed from the buffer's start.
    std::size_t dropLines()
    {
        const std::size_t dropped = m_ends.empty() ? 0 : m_ends.back();
        m_text.erase(0, dropped);
        m_ends.clear();
        return dropped;
    }

    // Moves the complete lines into `piece` (whatever it held is dropped) without copying
    // their text, and keeps only the text after the last one (a line still being read), in a
    // fresh buffer with room for `reserveBytes`. Returns the bytes removed from this buffer's
    // start.
    std::size_t moveLinesTo(SourceLines& piece, std::size_t reserveBytes)
    {
        const std::size_t moved = m_ends.empty() ? 0 : m_ends.back();
        std::string rest;
        rest.reserve(std::max(reserveBytes, m_text.size() - moved));
        rest.append(m_text, moved);
        m_text.resize(moved);
        piece.m_text = std::move(m_text);
        piece.m_ends = std::move(m_ends);
        piece.m_ends.shrink_to_fit();
        m_text = std::move(rest);
        m_ends = {};
        return moved;
    }

    void reserve(std::size_t bytes, std::size_t lines)
    {
        m_text.reserve(bytes);
        m_ends.reserve(lines);
    }
    void shrinkToFit()
    {
        m_text.shrink_to_fit();
        m_ends.shrink_to_fit();
    }
    void clear() noexcept
    {
        m_text.clear();
        m_ends.clear();
    }

private:
    std::string m_text;
    std::vector<std::size_t> m_ends;
};

} // namespace zaldora
