#include "csv_input/TwoThreadStream.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace zaldora {

namespace {

// Enough chunks in flight that neither side waits for the other's short stalls; each is a
// piece's lines, a few hundred kilobytes.
constexpr std::size_t chunksInFlight = 3;

class ChunkQueue {
public:
    // A copy of the lines for the other thread; false once the taker stopped.
    bool put(const SourceLines& lines)
    {
        SourceLines chunk;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_full.size() < chunksInFlight || m_stopped; });
            if (m_stopped)
                return false;
            if (!m_spare.empty()) {
                chunk = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        chunk = lines; // keeps the spare's room
        {
            const std::lock_guard lock(m_mutex);
            m_full.push_back(std::move(chunk));
        }
        m_changed.notify_all();
        return true;
    }

    // The next chunk; false when the reader has ended and every chunk was taken.
    bool take(SourceLines& chunk)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_full.empty() || m_ended; });
        if (m_full.empty())
            return false;
        chunk = std::move(m_full.front());
        m_full.pop_front();
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    void giveBack(SourceLines&& chunk)
    {
        const std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(chunk));
    }

    void end() { signal(m_ended); }
    void stop() { signal(m_stopped); }

private:
    void signal(bool& flag)
    {
        {
            const std::lock_guard lock(m_mutex);
            flag = true;
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SourceLines> m_full;
    std::vector<SourceLines> m_spare;
    bool m_ended = false;   // the reader has put its last chunk
    bool m_stopped = false; // the taker wants no more
};

} // namespace

StreamResult streamOnTwoThreads(const std::function<StreamResult(const LineChunks& put)>& read,
                                const LineChunks& take)
{
    ChunkQueue queue;
    StreamResult result = LoadError{QString(), true};
    std::thread reader([&] {
        try {
            result = read([&](const SourceLines& lines) { return queue.put(lines); });
        } catch (const std::bad_alloc&) {
            result = LoadError{QStringLiteral("Der Arbeitsspeicher reicht nicht aus."), false};
        }
        queue.end();
    });
    SourceLines chunk;
    bool taking = true;
    try {
        while (queue.take(chunk)) {
            if (taking && !take(chunk)) {
                taking = false;
                queue.stop();
            }
            queue.giveBack(std::move(chunk));
        }
    } catch (...) {
        // The reader must end before its thread may be left.
        queue.stop();
        while (queue.take(chunk)) {
        }
        reader.join();
        throw;
    }
    reader.join();
    return result;
}

} // namespace zaldora
