#pragma once

#include <memory>

class SEditorState;

// What the note page asks of subsystems built after the note editor: the export and print
// dialogs. The page's request passes call these once the toolbar (or a key,
// or the app bar) has raised the request. Until those subsystems install their own, each says
// "not available" (an image export also gives back the layer it switched away from).
class LaterEditorServices
{
public:
    virtual ~LaterEditorServices();

    // The image export (export kind "TEXT" or "ALL").
    virtual void showExportDialog(SEditorState &state);
    // PDF export and printing.
    virtual void showPrintDialog(SEditorState &state);
    // Text and Markdown files.
    virtual void showExportFileDialog(SEditorState &state);

    [[nodiscard]] static LaterEditorServices &current();
    // Installs the services (none: back to the defaults).
    static void install(std::shared_ptr<LaterEditorServices> services);

protected:
    static void notAvailable(SEditorState &state);
};
