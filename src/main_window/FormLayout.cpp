/*
 * Works out where each control of a fixed-size form stands once the form is resized, and keeps the
 * list of placed controls so that FormArea can recompute their geometry on every resize. Every
 * position is derived anew from the design rectangle and the design size, never from the current
 * geometry, so repeated resizes add up no error. place must be called for a control before resizes
 * move it.
 */
#include "main_window/FormLayout.h"

#include <QResizeEvent>

namespace zaldora {

// Example: design 400×300, actual 500×350 gives dx 100, dy 50; a rect at (10,250) sized 80×20
// locked left, right and bottom becomes 180 wide and moves to top 300, keeping its height because
// its top is not locked.
QRect placeByLockedEdges(const QRect& designRect, unsigned edges, QSize design, QSize actual)
{
    const int dx = actual.width() - design.width();
    const int dy = actual.height() - design.height();
    QRect rect = designRect;
    const bool left = (edges & LockLeft) != 0;
    const bool right = (edges & LockRight) != 0;
    const bool top = (edges & LockTop) != 0;
    const bool bottom = (edges & LockBottom) != 0;
    if (left && right)
        rect.setWidth(designRect.width() + dx);
    else if (right)
        rect.moveLeft(designRect.left() + dx);
    if (top && bottom)
        rect.setHeight(designRect.height() + dy);
    else if (bottom)
        rect.moveTop(designRect.top() + dy);
    return rect;
}

FormArea::FormArea(QSize design, QWidget* parent) : QWidget(parent), m_design(design)
{
    resize(design);
}

// The rule is applied at once at the current size, so a control placed after the form was resized
// still lands right.
void FormArea::place(QWidget* control, const QRect& designRect, unsigned edges)
{
    m_placements.push_back({control, designRect, edges});
    control->setGeometry(placeByLockedEdges(designRect, edges, m_design, size()));
}

void FormArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

// Each control is placed from its stored design rectangle, in the order the controls were placed.
void FormArea::layoutControls()
{
    for (const auto& placement : m_placements)
        placement.control->setGeometry(
            placeByLockedEdges(placement.designRect, placement.edges, m_design, size()));
}

} // namespace zaldora
