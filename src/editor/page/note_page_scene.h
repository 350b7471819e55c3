#pragma once

#include "editor/page/text_layer_look.h"

#include <QGraphicsScene>
#include <QPointer>
#include <QSizeF>

#include <memory>

class BlockEditor;
class DefaultDocumentLayout;
class DocumentComposer;
class DocumentEditor;
class DocumentLayout;

// The note page: one scene whose layers are the text (the editor framework's BlockEditor over the
// loaded document), the whiteboard and the two diagram canvases. The zoom is the transform of
// the view that shows it. The layer mode decides which layer lies on top and takes input.
//
// The text layer stands at `textTop` (the blank space that stands for the nodes above a long
// note's loaded window) and is replaced for every new document. The other layers' items belong
// to their layers; the scene only places them.
class NotePageScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit NotePageScene(QObject *parent = nullptr);
    ~NotePageScene() override;

    // A new text layer over the editor's document, in place of the old one (none: no text layer).
    void setTextEditor(const std::shared_ptr<DocumentEditor> &editor,
                       const std::shared_ptr<DocumentComposer> &composer, const TextLayerLook &look);
    [[nodiscard]] BlockEditor *textEditor() const { return m_text; }
    [[nodiscard]] DefaultDocumentLayout *textLayout() const;
    [[nodiscard]] DocumentLayout *documentLayout() const;
    // The part of the page the view shows (scene coordinates): only blocks near it are built.
    void setViewportRect(const QRectF &sceneRect);
    void setTextTop(double y);
    // Where the text column starts on the page (below the title row); the text layer stands at
    // this origin plus textTop.
    void setTextOrigin(const QPointF &origin);
    [[nodiscard]] QPointF textOrigin() const { return m_textOrigin; }
    // Bottom of the laid-out text on the page (origin, textTop and the text's height).
    [[nodiscard]] double textBottom() const;
    [[nodiscard]] double textTop() const { return m_textTop; }
    void setTextWidth(double width);
    [[nodiscard]] double textWidth() const { return m_textWidth; }
    // Height of the laid-out text (0 without a text layer).
    [[nodiscard]] double textHeight() const;

    // The page's background tiles (a PDF's pages), owned by the page; they follow the editor,
    // so they go as soon as the page is taken out of use.
    void setTileLayer(QGraphicsItem *tiles);
    // The items of the whiteboard and the two canvases (any may be null).
    void setLayerItems(QGraphicsItem *whiteboard, QGraphicsItem *flowChart, QGraphicsItem *mindMap);
    // Where the whiteboard and the two canvases stand (notes of old versions with strokes stand
    // their layers lower).
    void setLayerOffset(const QPointF &offset);
    // "TEXT", "PAINT", "FLOW" or "MIND": that layer lies on top and alone takes input.
    void setMode(const QString &mode);
    [[nodiscard]] const QString &mode() const { return m_mode; }
    // The paint area (page columns and rows times the page size).
    void setPageSize(const QSizeF &size);

    // Takes the page out of use as its note leaves: off its views, the layers' items back to their
    // layers, its signals cut and its text no longer laid out. It is then only freed.
    void retire();
    [[nodiscard]] bool isRetired() const { return m_retired; }
    // Frees up to `blocks` of a retired page's text blocks. Returns whether blocks are left.
    bool releaseBlocks(int blocks);

signals:
    // The text layer's height changed.
    void textHeightChanged();
    // The page is being taken out of use (retire()): what plays on it stops now, not when its
    // blocks are freed.
    void retiring();

private:
    void applyMode();
    void detachLayerItems();

    BlockEditor *m_text = nullptr;
    QRectF m_viewport;
    QGraphicsItem *m_tiles = nullptr;
    QGraphicsItem *m_whiteboard = nullptr;
    QGraphicsItem *m_flowChart = nullptr;
    QGraphicsItem *m_mindMap = nullptr;
    QString m_mode = QStringLiteral("TEXT");
    QPointF m_layerOffset;
    double m_textTop = 0;
    QPointF m_textOrigin;
    double m_textWidth = 880;
    QSizeF m_pageSize;
    bool m_retired = false;
};
