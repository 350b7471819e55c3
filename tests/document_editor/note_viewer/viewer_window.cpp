/*
 * Shows a note in a window with an editor, an undo history and a chosen gesture mode. open() reads
 * the file and hands its text to the constructor, which builds the document, the editor in its
 * scene and the view around them; show() then displays the view and scrolls it. Keyboard handler
 * and toolbar actions share one history, so an edit made either way can be undone with the same
 * keys. The scene owns the editor, which also refers to the scroll controller, and this fixes the
 * order of teardown.
 */
#include "viewer_window.h"

#include "viewer_style.h"

#include "document/markdown/markdown_reader.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/document_keyboard_actions.h"
#include "document_editor/touch_gesture_modes.h"

#include <QFile>
#include <QScrollBar>
#include <QTimer>

namespace {

// Keeps the editor's width and visible area in step with the window, and the scene's extent in
// step with the laid-out page.
class PageView : public QGraphicsView {
public:
    PageView(QGraphicsScene* scene, BlockEditor* editor, double zoom)
        : QGraphicsView(scene), m_editor(editor), m_zoom(zoom)
    {
        setTransform(QTransform::fromScale(zoom, zoom));
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
        // The layout can change its height without a resize, for example when text is typed, so
        // the scroll range must follow its signal as well.
        QObject::connect(editor->layout(), &DefaultDocumentLayout::sizeChanged, [this] { updateSceneRect(); });
        QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, [this] { updateViewport(); });
    }

protected:
    // The base class goes first. The width is converted to unscaled units, flush() brings the
    // layout's size up to date, and the scene rectangle and the visible area are then derived from
    // it. Reading the size before flush() could leave the old scroll range.
    void resizeEvent(QResizeEvent* event) override
    {
        QGraphicsView::resizeEvent(event);
        m_editor->setWidth(viewport()->width() / m_zoom);
        m_editor->layout()->flush();
        updateSceneRect();
        updateViewport();
    }

private:
    void updateSceneRect() { scene()->setSceneRect(QRectF(QPointF(), m_editor->layout()->size())); }
    // Called on vertical scrolling and on resizing, the two events here that change which part of
    // the page is visible.
    void updateViewport()
    {
        const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
        m_editor->setViewportRect(m_editor->mapRectFromScene(shown));
    }

    // Not owned: the scene holds the editor.
    BlockEditor* m_editor;
    double m_zoom;
};

std::optional<DocumentPosition> parsePosition(const MutableDocument& document, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    const DocumentNodePtr node = document.nodeAt(parts[0].toInt());
    if (!node)
        return std::nullopt;
    // A node with binary positions is selected as a whole, so "2:7" and "2:0" mean the same there.
    if (node->beginningPosition().isBinary())
        return DocumentPosition(node->id(), BinaryNodePosition::included());
    return DocumentPosition(node->id(), TextNodePosition(parts[1].toInt()));
}

} // namespace

// Without a path the fixture note is opened. If the file cannot be opened, the result is null and
// the message goes to `error` when one is given. The bytes are read as UTF-8.
std::unique_ptr<ViewerWindow> ViewerWindow::open(const ViewerOptions& options, QString* error)
{
    const QString path = options.path.isEmpty() ? QStringLiteral(KAVENDA_FIXTURE_NOTE) : options.path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1").arg(path);
        return nullptr;
    }
    return std::make_unique<ViewerWindow>(QString::fromUtf8(file.readAll()), options);
}

// The history is built from m_document and records its text at once, so the document must be
// initialised before it. The options are kept because show() needs the scroll offset later.
ViewerWindow::ViewerWindow(const QString& markdown, const ViewerOptions& options)
    : m_document(std::make_shared<MutableDocument>(deserializeMarkdownToDocument(markdown, false))),
      m_composer(std::make_shared<DocumentComposer>()), m_undo(std::make_shared<ViewerUndo>(m_document)),
      m_options(options)
{
    registerViewerFonts();
    // Done before setGestureMode() below picks the mode.
    registerTouchGestureModes();
    m_document->addListeners();
    const AppTheme theme = viewerTheme(options.dark);
    auto editor = std::make_shared<DocumentEditor>(m_document);
    m_editor = new BlockEditor(editor, m_composer);
    m_editor->setTextStyleBuilder(viewerStyleBuilder(theme));
    m_editor->setSelectionStyle(viewerSelectionStyle(theme));
    m_editor->setPalette(viewerPalette(theme));
    m_editor->setPadding(QMarginsF(16, 16, 24, 16));
    m_editor->setKeyboardActions({viewerKeyHandler(m_undo)});
    // The touch toolbar's buttons run the same document actions as the clipboard chords.
    BlockEditor* blockEditor = m_editor;
    std::shared_ptr<ViewerUndo> undo = m_undo;
    // Binds one document action into a callback without arguments. The pointer and the shared
    // history are captured by value, since the callbacks run long after this constructor has
    // returned. The edit context is fetched when the button is pressed.
    auto run = [blockEditor, undo](ExecutionInstruction (*action)(EditContext&), bool record) {
        return [blockEditor, undo, action, record] {
            action(blockEditor->editContext());
            if (record)
                undo->record();
        };
    };
    // Cut and paste change the text and are recorded; copy and select all leave it alone.
    m_editor->setClipboardActions({{QStringLiteral("onCutPressed"), run(cutWhenCmdXIsPressed, true)},
                                   {QStringLiteral("onCopyPressed"), run(copyWhenCmdCIsPressed, false)},
                                   {QStringLiteral("onPastePressed"), run(pasteWhenCmdVIsPressed, true)},
                                   {QStringLiteral("onSelectAllPressed"), run(selectAllWhenCmdAIsPressed, false)}});
    m_scene.addItem(m_editor);

    if (!options.caret.isEmpty()) {
        if (const auto position = parsePosition(*m_document, options.caret))
            m_composer->setSelection(DocumentSelection::collapsed(*position));
    }
    // Applied after the caret, so a valid --select replaces it. If either end fails to parse, the
    // earlier selection stays.
    if (!options.select.isEmpty()) {
        const QStringList ends = options.select.split(QLatin1Char('-'));
        if (ends.size() == 2) {
            const auto base = parsePosition(*m_document, ends[0]);
            const auto extent = parsePosition(*m_document, ends[1]);
            if (base && extent)
                m_composer->setSelection(DocumentSelection(*base, *extent));
        }
    }
    // Focus the page's text layer directly: a focus handed over by the scene (tab order) would
    // also scroll the item into view.
    m_editor->setFocus();
    m_view = std::make_unique<PageView>(&m_scene, m_editor, options.zoom);
    // The controller wraps the view and the editor is given a plain pointer to it, so both must
    // outlive the editor; the destructor sees to that.
    m_scroll = std::make_unique<GraphicsViewScrollController>(m_view.get());
    m_editor->setScrollController(m_scroll.get());
    m_editor->setGestureMode(options.gesture);
    m_view->setBackgroundBrush(theme.palette.pageBackground);
    m_view->setWindowTitle(QStringLiteral("Kavenda note viewer"));
    m_view->resize(960, 900);
}

// clear() deletes the scene's items, the editor among them, before the members are destroyed.
// m_editor must not be used after it.
ViewerWindow::~ViewerWindow()
{
    // The editor goes before its scroll controller and its view.
    m_scene.clear();
}

void ViewerWindow::show()
{
    m_view->show();
    // The view keeps its centre while the scene grows: start at the requested offset (the top).
    const int scroll = m_options.scroll;
    QGraphicsView* view = m_view.get();
    // With the view as context, the timer does nothing if the window is closed and destroyed
    // within the 200 ms. The offset counts scaled view pixels, not document units, and is clamped
    // to the scroll bar's range.
    QTimer::singleShot(200, view, [view, scroll] { view->verticalScrollBar()->setValue(scroll); });
}
