#pragma once

#include <QEvent>
#include <QPalette>
#include <QWidget>

// An item view repaints all its rows when its window is activated or deactivated, for a selection
// drawn in other colours then. With the same colours either way (the themes give every colour to
// both) that repaint changes nothing; at start-up it came right after the window's first frame
// and waited there for the display to take that frame. True for such an event that can be left
// to the viewport itself (which repaints when its colours do change).
inline bool activationChangesNoColour(const QEvent *event, const QWidget *viewport)
{
    return (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        && viewport->palette().isEqual(QPalette::Active, QPalette::Inactive);
}
