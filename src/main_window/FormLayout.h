// A fixed form whose controls follow resizing by their locked edges: a locked edge keeps
// its distance to the same window edge, a locked pair stretches the control, and with
// neither edge of a pair locked the control keeps its left or top distance.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace zaldora {

enum LockedEdge : unsigned {
    LockNone = 0,
    LockLeft = 1U << 0U,
    LockTop = 1U << 1U,
    LockRight = 1U << 2U,
    LockBottom = 1U << 3U,
};

// Where a control stands in a form of `design` size when the form is `actual` size.
QRect placeByLockedEdges(const QRect& designRect, unsigned edges, QSize design, QSize actual);

// The content area of a window with such a form.
class FormArea : public QWidget {
public:
    FormArea(QSize design, QWidget* parent = nullptr);

    // Places `control` at `designRect` of the design size, following `edges` from now on.
    void place(QWidget* control, const QRect& designRect, unsigned edges);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QWidget* control;
        QRect designRect;
        unsigned edges;
    };
    void layoutControls();

    QSize m_design;
    std::vector<Placement> m_placements;
};

} // namespace zaldora
