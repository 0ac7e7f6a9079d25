// A line on standard error that tells how a long conversion advances, rewritten in place.
// Only for a terminal: a script that reads standard error gets no progress text.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace zaldora::cli {

class ProgressLine {
public:
    // Shows nothing unless standard error is a terminal.
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Replaces the line's text once the run has lasted long enough to be worth telling;
    // updates within a step come at most a few times a second, a new step shows at once.
    void show(const QString& text, bool newStep = false);
    // Removes the line, so that a message or the shell prompt starts on a clean line.
    void clear();

private:
    bool m_enabled = false;
    bool m_shown = false;
    QElapsedTimer m_sinceStart;
    qint64 m_lastUpdate = 0;
    QString m_text;
};

} // namespace zaldora::cli
