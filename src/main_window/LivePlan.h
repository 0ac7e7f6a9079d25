// Keeps the session's plan current while the user types, so that the grid and the preview
// show what a save would write: a change to the form makes the plan again after a short pause.
#pragma once

#include "session/ConversionSession.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QComboBox;
class QLineEdit;

namespace zaldora {

class LivePlan : public QObject {
    Q_OBJECT
public:
    // `settings` gives the form's values whenever the plan is made again, for the lines the
    // session has on show.
    LivePlan(ConversionSession& session, std::function<ConversionSettings()> settings,
             QObject* parent = nullptr);

    // The pause after the last change before the plan is made again: a burst of keystrokes
    // costs one search for Datenanfang.
    static constexpr int pauseMs = 50;

    // Makes the plan again after the pause whenever this field's text or this choice changes.
    void watch(QLineEdit* field);
    void watch(QComboBox* choice);

    // Other lines are on show (a load's first lines came, a load ended or gave up): makes
    // the plan at once, and says so also when no lines are on show now.
    void linesChanged();
    // More lines came at the end of those on show: makes the plan after the pause;
    // Datenanfang is sought in the new lines only.
    void linesAdded();

    // Makes the plan after the pause; a later call within the pause moves it on.
    void scheduleUpdate();
    // Makes the plan now and emits changed(), unless no lines are on show.
    void update();
    // Whether a change is waiting for the pause to end.
    bool updatePending() const { return m_pause.isActive(); }

    // The session whose plan this keeps current; the plan is read there.
    const ConversionSession& session() const { return m_session; }

Q_SIGNALS:
    // The plan, the column numbers or the lines on show changed.
    void changed();

private:
    ConversionSession& m_session;
    std::function<ConversionSettings()> m_settings;
    QTimer m_pause;
};

} // namespace zaldora
