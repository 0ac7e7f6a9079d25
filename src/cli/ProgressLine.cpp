#include "cli/ProgressLine.h"

#include <cstdio>
#include <unistd.h>

namespace zaldora::cli {

namespace {

// A run shorter than this ends before the user would wait for news.
constexpr qint64 quietMilliseconds = 500;
constexpr qint64 updateMilliseconds = 100;

// Carriage return, then erase to the end of the line.
constexpr char eraseLine[] = "\r\033[K";

} // namespace

ProgressLine::ProgressLine() : m_enabled(isatty(STDERR_FILENO) == 1) { m_sinceStart.start(); }

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::show(const QString& text, bool newStep)
{
    if (!m_enabled || (m_shown && text == m_text))
        return;
    const qint64 now = m_sinceStart.elapsed();
    if (now < quietMilliseconds || (m_shown && !newStep && now - m_lastUpdate < updateMilliseconds))
        return;
    m_lastUpdate = now;
    m_shown = true;
    m_text = text;
    std::fprintf(stderr, "%s%s", eraseLine, text.toUtf8().constData());
    std::fflush(stderr);
}

void ProgressLine::clear()
{
    if (!m_shown)
        return;
    m_shown = false;
    std::fputs(eraseLine, stderr);
    std::fflush(stderr);
}

} // namespace zaldora::cli
