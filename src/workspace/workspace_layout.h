#pragma once

#include "store/note_relations.h"

#include <QString>

// Sizes and texts of the workspace that need no widget.

// Width of the menu pane and of the note-list pane of the desktop layout.
inline constexpr int kMenuPaneWidth = 200;
inline constexpr int kListPaneWidth = 233;
// Height of the editor pane's bar; the editor area is the window height less this.
inline constexpr int kEditorBarDeduction = 44;

// The device type of Device::info()["type"]: "Pc", "Pad", "Phone", or empty before it is known.
[[nodiscard]] QString workspaceDeviceType();

// The width of the editor area of a window `windowWidth` wide: the whole width on a phone;
// otherwise the width less the note-list pane (233 while `bar` is 2, else 1) and, on a PC, less
// the menu pane (200) while it is shown. A tablet never deducts the menu.
[[nodiscard]] double contentWidthFor(const QString &deviceType, double windowWidth, qint64 bar,
                                     bool showMenu);

// The editor pane's layout flags for a content width and the editor's content height.
struct EditorPaneFlags
{
    bool narrow = false;   // below 700
    bool small = false;    // below 600
    bool portrait = false; // narrower than the content height

    bool operator==(const EditorPaneFlags &) const = default;
};
[[nodiscard]] EditorPaneFlags editorPaneFlags(double contentWidth, double contentHeight);

// The hint of the note-list header's search field for a list filter: "Search" for all notes and
// for "TAG" without a tag, "#" and the tag, "Favorites" or "Trash".
[[nodiscard]] QString searchHintFor(const QString &foldType, const QString &curTag);

// noteLinkText(title, id), the note link as put on the clipboard, is the store's
// (store/note_relations.h).
