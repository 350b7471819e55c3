#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

// The workspace's small icons, drawn as vector shapes.
enum class WorkspaceIcon {
    Menu,         // the menu pane button
    ListShown,    // the note-list button while the list is shown
    ListHidden,   // ... while it is hidden
    OutlineShown, // the outline-and-search button while the side bar is shown
    OutlineHidden,
    More,         // three dots
    NewNote,
    SubNote,      // a plus in a box
    Delete,       // a bin
    Copy,
    Link,
    Restore,
    Clean,        // empty the bin
    Recycle,      // the recycle bin
    Search,
    Clear,        // a cancel cross in a circle
    Folder,       // an open folder
    Minimise,
    Maximise,
    RestoreWindow,
    Close,
    Plus,
    Heart,
    HeartFilled,
};

void paintWorkspaceIcon(QPainter &painter, WorkspaceIcon icon, const QRectF &box, const QColor &color);
[[nodiscard]] QIcon workspaceIcon(WorkspaceIcon icon, const QColor &color, int size = 24);
