#pragma once

#include <QColor>

class QWidget;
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
    ArrowRight,   // the tree's collapsed arrow
    ArrowDown,    // ... expanded
    Note,         // a page
    Notes,        // pages, the "All notes" row
    Tag,
    Sort,
    MoreVertical, // three dots one above the other
    DragHandle,
    Today,        // a calendar page
    FileCenter,   // a folder with a cloud arrow
    Settings,     // a gear
    Cloud,        // cloud sync on
    CloudOff,     // cloud sync off
    Person,       // the avatar's placeholder
    Back,         // an arrow to the left
    Keyboard,     // the text layer
    Pen,          // the whiteboard
    MindMap,
    FlowChart,
    Relation,     // linked notes
    Ai,
    Record,       // a microphone
    GridOn,
    GridOff,
    Pdf,
    RemovePdf,
    Printer,
    Export,
    ExportFile,
    Info,
};

void paintWorkspaceIcon(QPainter &painter, WorkspaceIcon icon, const QRectF &box, const QColor &color);
[[nodiscard]] QIcon workspaceIcon(WorkspaceIcon icon, const QColor &color, int size = 24);
// The colour of the icons of `widget`'s bar: the current theme's text colour (also right after a
// theme change, before the widget's palette follows), else the widget's button text.
[[nodiscard]] QColor workspaceIconColor(const QWidget &widget);
