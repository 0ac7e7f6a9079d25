// The lines of a loaded source file kept in pieces, as a load in the background hands them
// over: each piece holds the lines of a stretch of the file back to back. A piece never moves
// once appended, so a line's text stays where it is while later pieces arrive, and no buffer
// of the whole file is ever allocated or copied.
#pragma once

#include "csv_input/SourceLines.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

namespace zaldora {

class PiecedLines {
public:
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }

    // Line i (0-based) of all pieces together, without a line end.
    std::string_view line(std::size_t i) const noexcept
    {
        // Most reads go to the newest piece or walk forward through the file.
        std::size_t k = m_pieces.size() - 1;
        if (i < m_firstLines[k]) {
            k = static_cast<std::size_t>(
                    std::upper_bound(m_firstLines.begin(), m_firstLines.end(), i)
                    - m_firstLines.begin())
                - 1;
        }
        return m_pieces[k].line(i - m_firstLines[k]);
    }
    std::string_view operator[](std::size_t i) const noexcept { return line(i); }

    // Bytes of text held, all lines together.
    std::size_t textBytes() const noexcept { return m_textBytes; }

    // The pieces in file order, for whoever walks the lines a piece at a time.
    const std::deque<SourceLines>& pieces() const noexcept { return m_pieces; }

    // Appends the lines of `piece` after the others; an empty piece adds nothing.
    void append(SourceLines&& piece)
    {
        if (piece.empty())
            return;
        m_firstLines.push_back(m_size);
        m_size += piece.size();
        m_textBytes += piece.textBytes();
        m_pieces.push_back(std::move(piece));
    }

    void clear() noexcept
    {
        m_pieces.clear();
        m_firstLines.clear();
        m_size = 0;
        m_textBytes = 0;
    }

private:
    std::deque<SourceLines> m_pieces;
    std::vector<std::size_t> m_firstLines; // the index of each piece's first line
    std::size_t m_size = 0;
    std::size_t m_textBytes = 0;
};

} // namespace zaldora
