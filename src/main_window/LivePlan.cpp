#include "main_window/LivePlan.h"

#include <QComboBox>
#include <QLineEdit>

#include <utility>

namespace zaldora {

LivePlan::LivePlan(std::function<ConversionSettings()> settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings))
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

void LivePlan::setLoaded(const SourceLines* lines, std::string separator, std::int64_t columnCount)
{
    m_lines = lines;
    m_separator = std::move(separator);
    m_columnCount = columnCount;
    m_searchedMarker.reset();
    update();
}

void LivePlan::scheduleUpdate() { m_pause.start(); }

const SourceLines& LivePlan::lines() const
{
    static const SourceLines none;
    return m_lines != nullptr ? *m_lines : none;
}

void LivePlan::update()
{
    m_pause.stop();
    if (m_lines == nullptr)
        return;
    const ConversionSettings settings = m_settings();
    std::string marker = textInStoredLines(settings.startMarker, settings, m_separator);
    if (marker != m_searchedMarker) {
        m_heading = findHeading(*m_lines, marker, m_separator);
        m_searchedMarker = std::move(marker);
    }
    m_typedMarker = settings.startMarker;
    m_prepared = prepareExport(settings, m_heading.startRow, m_separator, m_columnCount);
    m_prepared.plan.headingFields = m_heading.headingFields;
    m_prepared.heading = m_heading;
    Q_EMIT changed();
}

} // namespace zaldora
