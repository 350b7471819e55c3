#pragma once

#include <QColor>

// The colours of the table grid and its tools, taken from the theme by the table view.
struct EditableStyle
{
    QColor border;           // the theme's surface colour
    QColor headerBackground; // onInverseSurface, or surface without one
    QColor cellBackground;   // secondary
    QColor rowTool;          // the selection colour
    QColor headerText;       // surface
    QColor cellText;         // onSurface
    QColor toolBase;         // outline
    QColor toolHover;        // primary
    QColor menuBackground;   // onSecondary
    QColor menuIcon;         // surface

    bool operator==(const EditableStyle&) const = default;
};
