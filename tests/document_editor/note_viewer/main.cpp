// The note viewer: shows a note's Markdown text in the editor's text layer, to look at the page
// and drive it under Xvfb. Not part of the application.
//
//   note_viewer [FILE.md] [--zoom Z] [--dark] [--caret NODE:OFFSET] [--select NODE:OFFSET-NODE:OFFSET]
//               [--scroll PIXELS]

#include "viewer_style.h"

#include "document/markdown/markdown_reader.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/graphics_view_scroll_controller.h"
#include "viewer_key_handler.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTimer>

namespace {

// Shows the scene zoomed and ties the view to the editor in both directions: the viewport's width
// and visible part go to the editor, and the layout's size comes back as the scene rectangle.
class PageView : public QGraphicsView {
public:
    PageView(QGraphicsScene* scene, BlockEditor* editor, double zoom)
        : QGraphicsView(scene), m_editor(editor), m_zoom(zoom)
    {
        // The zoom is just a view transform. The editor keeps working in unscaled units, which is
        // why widths are divided by the zoom in resizeEvent().
        setTransform(QTransform::fromScale(zoom, zoom));
        // QGraphicsView centres a scene smaller than the viewport by default; this pins a short
        // note to the top left corner.
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
        QObject::connect(editor->layout(), &DefaultDocumentLayout::sizeChanged, [this] { updateSceneRect(); });
        QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, [this] { updateViewport(); });
    }

protected:
    // The order matters: the new width must be laid out by flush() before the size is read for the
    // scene rectangle, and the visible part is mapped last, when the scroll range is up to date. A
    // viewport 960 pixels wide at zoom 2 gives the editor a width of 480.
    void resizeEvent(QResizeEvent* event) override
    {
        QGraphicsView::resizeEvent(event);
        m_editor->setWidth(viewport()->width() / m_zoom);
        m_editor->layout()->flush();
        updateSceneRect();
        updateViewport();
    }

private:
    // Set explicitly from the laid-out size, so the scroll range follows the page and not the
    // bounding box of the scene's items.
    void updateSceneRect() { scene()->setSceneRect(QRectF(QPointF(), m_editor->layout()->size())); }
    // Turns the viewport's pixels into the editor's own coordinates. At zoom 2, a viewport of 960
    // by 900 pixels covers 480 by 450 units.
    void updateViewport()
    {
        const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
        m_editor->setViewportRect(m_editor->mapRectFromScene(shown));
    }

    BlockEditor* m_editor;
    double m_zoom;
};

// Reads "NODE:OFFSET", with the node given by index: "3:10" is offset 10 in the node at index 3.
// Gives none when there are not exactly two parts or when no node is found.
std::optional<DocumentPosition> parsePosition(const MutableDocument& document, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    const DocumentNodePtr node = document.nodeAt(parts[0].toInt());
    if (!node)
        return std::nullopt;
    // Such a node has no text offsets, so the number after the colon is ignored and the whole node
    // is meant.
    if (node->beginningPosition().isBinary())
        return DocumentPosition(node->id(), BinaryNodePosition::included());
    return DocumentPosition(node->id(), TextNodePosition(parts[1].toInt()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Needs the QApplication above, and comes before the editor measures text.
    registerViewerFonts();

    QString path = QStringLiteral(KAVENDA_FIXTURE_NOTE);
    double zoom = 1;
    bool dark = false;
    QString caret;
    QString select;
    int scroll = 0;
    const QStringList args = app.arguments();
    // An option with a value consumes the next argument through ++i. Whatever matches no branch
    // becomes the path, and the last such argument wins.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--zoom") && i + 1 < args.size())
            zoom = args[++i].toDouble();
        else if (args[i] == QLatin1String("--dark"))
            dark = true;
        else if (args[i] == QLatin1String("--caret") && i + 1 < args.size())
            caret = args[++i];
        else if (args[i] == QLatin1String("--scroll") && i + 1 < args.size())
            scroll = args[++i].toInt();
        else if (args[i] == QLatin1String("--select") && i + 1 < args.size())
            select = args[++i];
        else
            path = args[i];
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Cannot open %s", qPrintable(path));
        return 1;
    }
    auto document =
        std::make_shared<MutableDocument>(deserializeMarkdownToDocument(QString::fromUtf8(file.readAll()), false));
    document->addListeners();

    const AppTheme theme = viewerTheme(dark);
    QGraphicsScene scene;
    auto editor = std::make_shared<DocumentEditor>(document);
    auto composer = std::make_shared<DocumentComposer>();
    // A raw pointer because the scene takes ownership in addItem() below.
    auto* blockEditor = new BlockEditor(editor, composer);
    blockEditor->setTextStyleBuilder(viewerStyleBuilder(theme));
    blockEditor->setSelectionStyle(viewerSelectionStyle(theme));
    blockEditor->setPalette(viewerPalette(theme));
    blockEditor->setPadding(QMarginsF(16, 16, 24, 16));
    // The history records the loaded text on construction, so undo can lead back to the note as it
    // was opened.
    auto undo = std::make_shared<ViewerUndo>(document);
    blockEditor->setKeyboardActions({viewerKeyHandler(undo)});
    scene.addItem(blockEditor);
    DefaultDocumentLayout* layout = blockEditor->layout();

    if (!caret.isEmpty()) {
        if (const auto position = parsePosition(*document, caret))
            composer->setSelection(DocumentSelection::collapsed(*position));
        blockEditor->setFocus();
    }
    if (!select.isEmpty()) {
        // "0:2-1:5" gives the base "0:2" and the extent "1:5", in the order written, so a backward
        // selection stays backward. Both ends must parse; otherwise the selection set by --caret
        // stays.
        const QStringList ends = select.split(QLatin1Char('-'));
        if (ends.size() == 2) {
            const auto base = parsePosition(*document, ends[0]);
            const auto extent = parsePosition(*document, ends[1]);
            if (base && extent)
                composer->setSelection(DocumentSelection(*base, *extent));
        }
        blockEditor->setFocus();
    }

    // Focus the page's text layer directly: a focus handed over by the scene (tab order) would
    // also scroll the item into view.
    blockEditor->setFocus();
    // The editor gets its width from the view's resizeEvent(), so the page is fitted to the window
    // when the view is sized and shown below.
    PageView view(&scene, blockEditor, zoom);
    GraphicsViewScrollController scroller(&view);
    blockEditor->setScrollController(&scroller);
    (void)layout;
    view.setBackgroundBrush(theme.palette.pageBackground);
    view.setWindowTitle(QStringLiteral("Kavenda note viewer"));
    view.resize(960, 900);
    view.show();
    // The view keeps its centre while the scene grows: start at the requested offset (the top).
    QTimer::singleShot(200, &view, [&view, scroll] { view.verticalScrollBar()->setValue(scroll); });
    return app.exec();
}
