// The plan the templates would be written by right now: the form's values applied to the lines
// of the last completed load, kept current while the user types, so that the grid and the
// preview show what a save would write.
#pragma once

#include "conversion/ConversionSettings.h"
#include "csv_input/PiecedLines.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;

namespace zaldora {

class LivePlan : public QObject {
    Q_OBJECT
public:
    // `settings` gives the form's values whenever the plan is made again.
    explicit LivePlan(std::function<ConversionSettings()> settings, QObject* parent = nullptr);

    // The pause after the last change before the plan is made again: a burst of keystrokes
    // costs one search for Datenanfang.
    static constexpr int pauseMs = 50;

    // Makes the plan again after the pause whenever this field's text or this choice changes.
    void watch(QLineEdit* field);
    void watch(QComboBox* choice);

    // A load completed, or its first lines came: its lines (not copied: they may only grow
    // at their end, each time followed by linesAdded(), until the next call), the separator
    // they were split at, their largest field count, and the separator as it was typed for
    // the load. Makes the plan at once.
    void setLoaded(const PiecedLines* lines, std::string separator, std::int64_t columnCount,
                   QString typedSeparator);
    // `settings` as they apply to the loaded lines: with the separator typed for their load.
    // One typed since, without reading the file again, splits nothing yet, so the Datenanfang
    // and Ignorieren texts are sought as by the lines on show.
    ConversionSettings forLoadedLines(ConversionSettings settings) const;
    // More lines came, with the largest field count so far. Makes the plan after the pause;
    // Datenanfang is sought in the new lines only.
    void linesAdded(std::int64_t columnCount);
    // The lines are complete, with this largest field count. Makes the plan at once; what
    // was sought in them stays found.
    void linesComplete(std::int64_t columnCount);
    // Forgets the lines: nothing is loaded.
    void clear();

    // Makes the plan after the pause; a later call within the pause moves it on.
    void scheduleUpdate();
    // Makes the plan now and emits changed(), unless nothing has been loaded yet.
    void update();
    // Whether a change is waiting for the pause to end.
    bool updatePending() const { return m_pause.isActive(); }

    // Whether a load has completed; before that there is no plan.
    bool hasLoad() const { return m_lines != nullptr; }
    // The lines of the last completed load, or of the running load so far (none before).
    const PiecedLines& lines() const;
    // The separator the loaded lines were split at, as the writer splits them.
    const std::string& separator() const { return m_separator; }
    std::int64_t columnCount() const { return m_columnCount; }

    // The plan the save command would write by; none before a load or while a column number
    // does not fit the loaded lines.
    const ExportPlan* plan() const
    {
        return hasLoad() && m_prepared.error.isEmpty() ? &m_prepared.plan : nullptr;
    }
    // The column numbers in record order as typed (0: not mapped), also while one of them
    // does not fit.
    const std::array<std::int64_t, fieldCount>& columns() const { return m_prepared.plan.columns; }
    // The whole mapping as typed (columns, joined columns, fixed values), also while a
    // column number does not fit.
    const ExportPlan& typedPlan() const { return m_prepared.plan; }
    // The column check's message while a column number does not fit; else empty.
    const QString& error() const { return m_prepared.error; }
    // How the heading line was found, and Datenanfang as typed.
    const HeadingReport& heading() const { return m_prepared.heading; }
    const QString& typedMarker() const { return m_typedMarker; }

Q_SIGNALS:
    // The plan, the column numbers or the loaded lines changed.
    void changed();

private:
    std::function<ConversionSettings()> m_settings;
    const PiecedLines* m_lines = nullptr;
    std::string m_separator;
    std::int64_t m_columnCount = 0;
    QString m_typedSeparator;
    PreparedExport m_prepared;
    // The last search for Datenanfang, valid while neither its text nor the lines change:
    // typing a column number does not search again.
    std::optional<SoughtText> m_searchedMarker;
    // The search so far, with the lines it went through; a new marker starts a new one.
    std::optional<HeadingSearch> m_search;
    std::size_t m_searchedLines = 0;
    QString m_typedMarker;
    QTimer m_pause;
};

} // namespace zaldora
