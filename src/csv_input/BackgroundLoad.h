// A source file loaded on a thread of its own: its lines come over in pieces while it is read
// (loadSourceFileInPieces), so that a window can show the first ones at once and stays
// responsive while the rest is read.
#pragma once

#include "csv_input/SourceLoader.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zaldora {

class BackgroundLoad {
public:
    struct Request {
        QString path;
        ReadingSpec spec{SourceEncoding::Latin1, ";"};
        // When set, this file is read instead of the one at `path`, which then only names it.
        std::shared_ptr<const KeptFile> kept;
    };

    // What has come since the last take().
    struct News {
        std::vector<SourceLines> pieces; // in file order
        std::int64_t columnCount = 0;    // over all lines so far
        std::uint64_t done = 0;          // bytes read so far
        std::uint64_t total = 0;         // the file's size when the load began
        // Set once, when the load has ended; the pieces above are its last.
        std::optional<PiecedLoadResult> end;
    };

    // Starts the load. `arrived` is called on the loading thread when there is news to take
    // and none was waiting: it must only pass the word on (post an event), never take it
    // itself. `pieceRead` is told on the loading thread after each piece of the file read.
    BackgroundLoad(Request request, std::function<void()> arrived, LoadProgress pieceRead = {});
    // Cancels a load still running and waits for its thread, which stops at its next piece.
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    // Asks the load to stop at its next piece; it then ends as cancelled.
    void cancel() noexcept { m_cancelled = true; }

    News take();

    // Whether the load has ended (its last news may still wait to be taken); the thread then
    // ends at once.
    bool finished() const noexcept { return m_finished; }

private:
    void run(const Request& request);
    void tell();

    std::function<void()> m_arrived;
    LoadProgress m_pieceRead;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_told{false}; // news has been announced and not taken yet
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    News m_news; // under m_mutex
    std::thread m_thread;
};

} // namespace zaldora
