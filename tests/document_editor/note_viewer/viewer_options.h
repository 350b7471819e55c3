#pragma once

// The note viewer's command line:
//   note_viewer [FILE.md] [--zoom Z] [--dark] [--caret NODE:OFFSET] [--select NODE:OFFSET-NODE:OFFSET]
//               [--scroll PIXELS] [--gesture mouse|android|ios] [--touch SCRIPT]
// --gesture picks the editor's gesture mode (mouse by default); --touch plays a script of
// synthesized touch events once the window shows (see touch_script.h).

#include "document_editor/block_editor.h"

#include <QString>
#include <QStringList>
#include <optional>

struct ViewerOptions {
    QString path;
    double zoom = 1;
    bool dark = false;
    QString caret;
    QString select;
    int scroll = 0;
    DocumentGestureMode gesture = DocumentGestureMode::mouse;
    QString touchScript;
};

// The options of the arguments (without the program name); an unknown gesture mode or a missing
// value gives none and the message in `error`.
[[nodiscard]] std::optional<ViewerOptions> parseViewerOptions(const QStringList& arguments, QString* error = nullptr);
[[nodiscard]] std::optional<DocumentGestureMode> gestureModeNamed(const QString& name);
