#pragma once

#include "editor/screen/later_editor_services.h"

#include <memory>

class ExportPlatform;

// The note page's export requests served by this library: the file export of the open note as a
// Markdown or text file in an archive, and the image export of the text page ("TEXT") or of
// everything drawn ("ALL") as a PNG file, and the PDF and print request ("PRINT"): the note's
// blocks cut into pages and handed to the page "/pdf".
class ExportEditorServices : public LaterEditorServices
{
public:
    // Delays (ms): from the dialog's Save to the export, as the dialog needs to be gone first.
    struct Delays
    {
        int afterSubmitMs = 100;
        int backgroundMs = 600; // image export: from Save to the export background and area
        int captureMs = 100;    // from the export area to the capture
        int dialogFlagMs = 1000; // the dialog flag stays set this long after the image dialog
    };

    explicit ExportEditorServices(std::shared_ptr<ExportPlatform> platform);
    ~ExportEditorServices() override;

    void showExportFileDialog(SEditorState &state) override;
    void showExportDialog(SEditorState &state) override;
    void showPrintDialog(SEditorState &state) override;

    Delays delays;

private:
    // The page's dialog flag belongs to the page; while an export dialog is open (and a second
    // after an image dialog) this one stands for it, and the page's flag is respected too.
    [[nodiscard]] bool dialogOpen(const SEditorState &state) const;

    std::shared_ptr<ExportPlatform> m_platform;
    std::shared_ptr<bool> m_dialogOpen = std::make_shared<bool>(false);
};
