/*
 * Runs a pieced load on its own thread and passes its output through one mutex-guarded News
 * buffer: run() adds pieces and progress, take() hands them over and resets the buffer, and m_told
 * makes tell() announce each untaken batch once. The destructor cancels the load and joins its
 * thread.
 */
#include "csv_input/BackgroundLoad.h"

#include <utility>

namespace zaldora {

BackgroundLoad::BackgroundLoad(Request request, std::function<void()> arrived,
                               LoadProgress pieceRead)
    : m_arrived(std::move(arrived)), m_pieceRead(std::move(pieceRead))
{
    // Started last, once every member the thread uses is built.
    m_thread = std::thread([this, request = std::move(request)] { run(request); });
}

BackgroundLoad::~BackgroundLoad()
{
    cancel();
    m_thread.join();
}

BackgroundLoad::News BackgroundLoad::take()
{
    // Cleared first: news that comes while this one is taken is announced again.
    m_told = false;
    const std::lock_guard lock(m_mutex);
    News news = std::move(m_news);
    // Column count and progress carry over, so a take() with no new progress still reports them.
    m_news = News{};
    m_news.columnCount = news.columnCount;
    m_news.done = news.done;
    m_news.total = news.total;
    return news;
}

void BackgroundLoad::tell()
{
    if (!m_told.exchange(true) && m_arrived)
        m_arrived();
}

void BackgroundLoad::run(const Request& request)
{
    const TakePiece take = [this](SourceLines&& piece, std::int64_t columnCount) {
        {
            const std::lock_guard lock(m_mutex);
            m_news.pieces.push_back(std::move(piece));
            m_news.columnCount = columnCount;
        }
        tell();
    };
    const LoadProgress told = [this](std::uint64_t done, std::uint64_t total) {
        {
            const std::lock_guard lock(m_mutex);
            m_news.done = done;
            m_news.total = total;
        }
        tell();
        // A false from the caller's callback cancels the load.
        if (m_pieceRead && !m_pieceRead(done, total))
            m_cancelled = true;
        return !m_cancelled;
    };
    PiecedLoadResult end =
        request.kept != nullptr
            ? loadSourceFileInPieces(*request.kept, request.path, request.spec, take, told)
            : loadSourceFileInPieces(request.path, request.spec, take, told);
    {
        const std::lock_guard lock(m_mutex);
        m_news.end = std::move(end);
    }
    // Set only after `end` is stored, so finished() never turns true before the last news is in
    // place.
    m_finished = true;
    tell();
}

} // namespace zaldora
