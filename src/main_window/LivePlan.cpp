/*
 * Turns form edits into one remake of the session's plan: each watched change restarts a
 * single-shot pause, whose end calls update(), which plans the lines on show with the form's
 * current settings and emits changed().
 */
#include "main_window/LivePlan.h"

#include <QComboBox>
#include <QLineEdit>

#include <utility>

namespace zaldora {

LivePlan::LivePlan(ConversionSession& session, std::function<ConversionSettings()> settings,
                   QObject* parent)
    : QObject(parent), m_session(session), m_settings(std::move(settings))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseMs);
    connect(&m_pause, &QTimer::timeout, this, &LivePlan::update);
}

void LivePlan::watch(QLineEdit* field)
{
    connect(field, &QLineEdit::textChanged, this, &LivePlan::scheduleUpdate);
}

void LivePlan::watch(QComboBox* choice)
{
    connect(choice, &QComboBox::currentTextChanged, this, &LivePlan::scheduleUpdate);
}

void LivePlan::linesChanged()
{
    if (m_session.hasLinesOnShow()) {
        update();
        return;
    }
    // With no lines on show, a waiting pause is dropped so it cannot plan later, yet changed()
    // still tells followers.
    m_pause.stop();
    Q_EMIT changed();
}

void LivePlan::linesAdded()
{
    // Not put off by the next lines, which come sooner than the pause ends.
    if (!m_pause.isActive())
        m_pause.start();
}

void LivePlan::scheduleUpdate() { m_pause.start(); }

void LivePlan::update()
{
    // Stopped first, so a direct call also cancels a pending one.
    m_pause.stop();
    if (!m_session.hasLinesOnShow())
        return;
    m_session.plan(m_settings());
    Q_EMIT changed();
}

} // namespace zaldora
