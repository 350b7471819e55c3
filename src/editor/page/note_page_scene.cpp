/*
 * Keeps the layers of one note page placed, stacked and ready for input. Position, width,
 * viewport, layer offset and mode are kept as members and passed on to the items that exist, so
 * the order of the setters hardly matters and a text layer built later by setTextEditor starts
 * from the same values. New layers and mode changes end in applyMode, which alone sets stacking
 * and input. At the end of its use, retire runs first and releaseBlocks then frees the text in
 * portions.
 */
#include "editor/page/note_page_scene.h"

#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_component_builders.h"
#include "document_editor/default_document_layout.h"

#include <QGraphicsView>

#include <utility>

namespace {
// Stacking of the layers: the one of the current mode on top.
constexpr double kTopZ = 10;
constexpr double kTextBelowZ = 0;
// The two canvases share a value, so between them the order in which setLayerItems adds them
// decides.
constexpr double kWhiteboardZ = 1;
constexpr double kCanvasZ = 2;
} // namespace

NotePageScene::NotePageScene(QObject *parent)
    : QGraphicsScene(parent)
{
}

NotePageScene::~NotePageScene()
{
    // Views first: a view letting go of the scene resets its scroll bars, and their signals must
    // not reach a text layer that the base destructor is about to delete.
    const QList<QGraphicsView *> showing = views();
    for (QGraphicsView *view : showing)
        view->setScene(nullptr);
    // The layers' items belong to their layers.
    detachLayerItems();
}

void NotePageScene::detachLayerItems()
{
    // An item that has moved to another scene is left alone. One still here must be removed,
    // because QGraphicsScene deletes the items it holds when it is destroyed.
    for (QGraphicsItem *item : {m_whiteboard, m_flowChart, m_mindMap}) {
        if (item && item->scene() == this)
            removeItem(item);
    }
}

void NotePageScene::retire()
{
    if (m_retired)
        return;
    // Set before the signal, so a slot that calls retire again returns at once. Listeners still
    // find views and layers in place, since disconnect() comes last.
    m_retired = true;
    emit retiring();
    const QList<QGraphicsView *> showing = views();
    for (QGraphicsView *view : showing)
        view->setScene(nullptr);
    // The layers go with their note now; their items must not be left here.
    detachLayerItems();
    // The layers may be freed before this scene, so the destructor must not find their items here.
    m_whiteboard = m_flowChart = m_mindMap = nullptr;
    delete std::exchange(m_tiles, nullptr);
    disconnect();
    if (DefaultDocumentLayout *layout = textLayout())
        layout->releaseBlocks(0);
}

bool NotePageScene::releaseBlocks(int blocks)
{
    DefaultDocumentLayout *layout = textLayout();
    // Without a text layer this is false, so a caller looping until nothing is left stops.
    return layout && layout->releaseBlocks(blocks);
}

void NotePageScene::setTextEditor(const std::shared_ptr<DocumentEditor> &editor,
                                  const std::shared_ptr<DocumentComposer> &composer, const TextLayerLook &look)
{
    if (m_text) {
        removeItem(m_text);
        // It may be handling the very event that led here (a key that undid the text); the
        // scene owns it until then.
        m_text->setParent(this);
        m_text->deleteLater();
        m_text = nullptr;
    }
    if (!editor || !composer)
        return;
    m_text = new BlockEditor(editor, composer);
    if (look.styles)
        m_text->setTextStyleBuilder(look.styles);
    m_text->setSelectionStyle(look.selection);
    m_text->setPalette(look.palette);
    m_text->setComponentBuilders(look.builders.isEmpty() ? defaultComponentBuilders() : look.builders);
    m_text->setKeyboardActions(look.keyboardActions);
    m_text->setPadding(look.padding);
    m_text->setGestureMode(DocumentGestureMode::mouse);
    m_text->setInputSource(DocumentInputSource::platform);
    m_text->setWidth(m_textWidth);
    m_text->setPos(m_textOrigin + QPointF(0, m_textTop));
    // Runs after the settings above, so it can override them, and before the layer joins the
    // scene.
    if (look.configure)
        look.configure(*m_text);
    connect(m_text->layout(), &DefaultDocumentLayout::sizeChanged, this, &NotePageScene::textHeightChanged);
    addItem(m_text);
    if (!m_viewport.isNull())
        setViewportRect(m_viewport);
    // A new layer has no stacking or input state yet, even though the mode is unchanged.
    applyMode();
}

DefaultDocumentLayout *NotePageScene::textLayout() const
{
    return m_text ? m_text->layout() : nullptr;
}

DocumentLayout *NotePageScene::documentLayout() const
{
    return textLayout();
}

void NotePageScene::setViewportRect(const QRectF &sceneRect)
{
    m_viewport = sceneRect;
    // The layout works in the layer's own coordinates: with the layer at y 300, a scene rectangle
    // at y 1000 arrives as y 700.
    if (m_text)
        m_text->setViewportRect(m_text->mapRectFromScene(sceneRect));
}

void NotePageScene::setTextTop(double y)
{
    m_textTop = y;
    if (m_text)
        m_text->setPos(m_textOrigin + QPointF(0, y));
}

void NotePageScene::setTextOrigin(const QPointF &origin)
{
    m_textOrigin = origin;
    if (m_text)
        m_text->setPos(m_textOrigin + QPointF(0, m_textTop));
}

double NotePageScene::textBottom() const
{
    // With origin 80, top 1200 and a text height of 500 this gives 1780.
    return m_textOrigin.y() + m_textTop + textHeight();
}

void NotePageScene::setTextWidth(double width)
{
    m_textWidth = width;
    if (m_text)
        m_text->setWidth(width);
}

double NotePageScene::textHeight() const
{
    return m_text ? m_text->layout()->size().height() : 0;
}

void NotePageScene::setTileLayer(QGraphicsItem *tiles)
{
    // The previous tiles are deleted here, so `tiles` must be a different item or null.
    delete std::exchange(m_tiles, tiles);
    if (m_tiles)
        addItem(m_tiles);
}

void NotePageScene::setLayerItems(QGraphicsItem *whiteboard, QGraphicsItem *flowChart, QGraphicsItem *mindMap)
{
    // Must come before the members are overwritten, as it finds the old items through them.
    detachLayerItems();
    m_whiteboard = whiteboard;
    m_flowChart = flowChart;
    m_mindMap = mindMap;
    for (QGraphicsItem *item : {m_whiteboard, m_flowChart, m_mindMap}) {
        if (item) {
            addItem(item);
            item->setPos(m_layerOffset);
        }
    }
    applyMode();
}

void NotePageScene::setLayerOffset(const QPointF &offset)
{
    if (offset == m_layerOffset)
        return;
    m_layerOffset = offset;
    for (QGraphicsItem *item : {m_whiteboard, m_flowChart, m_mindMap}) {
        if (item)
            item->setPos(offset);
    }
}

void NotePageScene::setMode(const QString &mode)
{
    m_mode = mode;
    applyMode();
}

void NotePageScene::applyMode()
{
    const auto place = [](QGraphicsItem *item, bool top, double z) {
        if (!item)
            return;
        item->setZValue(top ? kTopZ : z);
        item->setEnabled(top);
        item->setAcceptedMouseButtons(top ? Qt::AllButtons : Qt::NoButton);
    };
    // In "PAINT" the whiteboard gets 10 while the text drops to 0 and the canvases to 2, all three
    // disabled. A mode matching no name leaves every layer disabled.
    place(m_text, m_mode == QLatin1String("TEXT"), kTextBelowZ);
    place(m_whiteboard, m_mode == QLatin1String("PAINT"), kWhiteboardZ);
    place(m_flowChart, m_mode == QLatin1String("FLOW"), kCanvasZ);
    place(m_mindMap, m_mode == QLatin1String("MIND"), kCanvasZ);
}

void NotePageScene::setPageSize(const QSizeF &size)
{
    m_pageSize = size;
    setSceneRect(QRectF(QPointF(), size));
}

#include "moc_note_page_scene.cpp"
