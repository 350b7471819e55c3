#pragma once

// The note viewer's window: a note's Markdown text in the editor's text layer, in a zoomable
// QGraphicsView whose scroll bar is the page scroll, with the viewer's key handler, the touch
// toolbar's clipboard actions and the gesture mode of the options. Used by the viewer program and
// by the tests that drive the viewer.

#include "viewer_key_handler.h"
#include "viewer_options.h"

#include "document_editor/block_editor.h"
#include "document_editor/graphics_view_scroll_controller.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <memory>

class ViewerWindow {
public:
    // Opens the options' file (the fixture note when none is named); none when it cannot be read.
    static std::unique_ptr<ViewerWindow> open(const ViewerOptions& options, QString* error = nullptr);
    // Shows the Markdown text.
    ViewerWindow(const QString& markdown, const ViewerOptions& options);
    ~ViewerWindow();

    QGraphicsView& view() const { return *m_view; }
    QWidget* viewport() const { return m_view->viewport(); }
    BlockEditor& editor() const { return *m_editor; }
    DocumentComposer& composer() const { return *m_composer; }
    MutableDocument& document() const { return *m_document; }
    GraphicsViewScrollController& scroll() const { return *m_scroll; }
    // Shows the window and starts at the options' scroll offset.
    void show();

private:
    std::shared_ptr<MutableDocument> m_document;
    std::shared_ptr<DocumentComposer> m_composer;
    std::shared_ptr<ViewerUndo> m_undo;
    ViewerOptions m_options;
    QGraphicsScene m_scene;
    BlockEditor* m_editor = nullptr;
    std::unique_ptr<QGraphicsView> m_view;
    std::unique_ptr<GraphicsViewScrollController> m_scroll;
};
