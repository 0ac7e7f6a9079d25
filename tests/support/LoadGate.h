// Holds a window's background load after the first piece of its file has been read, until the
// test lets it go: what the window shows in the middle of a load can then be looked at, and
// the file changed, without racing the loading thread.
#pragma once

#include "csv_input/SourceLoader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zaldora::testing {

class LoadGate {
public:
    LoadGate() = default;
    LoadGate(const LoadGate&) = delete;
    LoadGate& operator=(const LoadGate&) = delete;
    // A gate still closed would hold the loading thread that the window waits for.
    ~LoadGate() { release(); }

    // For MainWindowServices::loadPieceRead: the first piece read closes the gate behind it.
    LoadProgress hook()
    {
        return [this](std::uint64_t, std::uint64_t) {
            std::unique_lock lock(m_mutex);
            if (m_passed)
                return true;
            m_held = true;
            m_opened.wait(lock, [this] { return m_open; });
            m_passed = true;
            return true;
        };
    }

    // Whether a load waits at the gate.
    bool holding() const
    {
        const std::lock_guard lock(m_mutex);
        return m_held && !m_open;
    }

    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

    // Closes the gate again for the next load's first piece; no load may be at it.
    void closeAgain()
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_open = false;
        m_passed = false;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_held = false;
    bool m_open = false;
    bool m_passed = false;
};

} // namespace zaldora::testing
