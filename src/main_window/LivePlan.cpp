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

void LivePlan::setLoaded(const PiecedLines* lines, std::string separator, std::int64_t columnCount,
                         QString typedSeparator)
{
    m_lines = lines;
    m_separator = std::move(separator);
    m_columnCount = columnCount;
    m_typedSeparator = std::move(typedSeparator);
    m_searchedMarker.reset();
    update();
}

void LivePlan::linesAdded(std::int64_t columnCount)
{
    m_columnCount = columnCount;
    // Not put off by the next lines, which come sooner than the pause ends.
    if (!m_pause.isActive())
        m_pause.start();
}

void LivePlan::linesComplete(std::int64_t columnCount)
{
    m_columnCount = columnCount;
    update();
}

void LivePlan::clear()
{
    m_pause.stop();
    m_lines = nullptr;
    m_separator.clear();
    m_columnCount = 0;
    m_searchedMarker.reset();
    m_search.reset();
    m_prepared = {};
    Q_EMIT changed();
}

void LivePlan::scheduleUpdate() { m_pause.start(); }

const PiecedLines& LivePlan::lines() const
{
    static const PiecedLines none;
    return m_lines != nullptr ? *m_lines : none;
}

ConversionSettings LivePlan::forLoadedLines(ConversionSettings settings) const
{
    if (m_lines != nullptr)
        settings.separator = m_typedSeparator;
    return settings;
}

void LivePlan::update()
{
    m_pause.stop();
    if (m_lines == nullptr)
        return;
    const ConversionSettings settings = forLoadedLines(m_settings());
    SoughtText marker = textInStoredLines(settings.startMarker, settings, m_separator);
    // Lines only ever come at the end: the same marker is sought in the new ones only.
    if (marker != m_searchedMarker) {
        m_search.emplace(marker, m_separator);
        m_searchedLines = 0;
    }
    for (; m_searchedLines < m_lines->size(); ++m_searchedLines)
        m_search->look(m_lines->line(m_searchedLines));
    m_searchedMarker = std::move(marker);
    m_typedMarker = settings.startMarker;
    const HeadingReport& heading = m_search->report();
    m_prepared = prepareExport(settings, heading.startRow, m_separator, m_columnCount);
    m_prepared.plan.headingFields = heading.headingFields;
    m_prepared.heading = heading;
    // The option may change without a new search.
    m_prepared.heading.noHeading = settings.noHeading;
    Q_EMIT changed();
}

} // namespace zaldora
