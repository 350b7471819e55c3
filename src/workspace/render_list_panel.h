#pragma once

#include <QFutureWatcher>
#include <QGraphicsObject>
#include <QMap>
#include <QPointer>

class EditorMachine;

// The page tile layer beneath a note's layers: the tiles of the editor's render list as plain
// page rectangles and, for a note with a PDF background, that PDF's pages down the first column,
// one per row, as images (or a loading box until a page has arrived). Tiles outside the render
// list are empty space, so the layer keeps the grid's full size. With `hasTopBand` a band 90 high
// lies above the first row.
class RenderListPanel : public QGraphicsObject
{
    Q_OBJECT
public:
    // What one tile shows.
    enum class Tile { Empty, Plain, PageImage, PendingPage, LoadingBox };

    RenderListPanel(EditorMachine &editor, bool hasTopBand, bool showPdf,
                    QGraphicsItem *parent = nullptr);

    // Whether a note of stored version `version` is laid out with the top band: the version read
    // as one whole number once its dots are removed is 290 or more.
    [[nodiscard]] static bool hasTopBandFor(const QString &version);

    [[nodiscard]] double tileWidth() const;
    [[nodiscard]] double tileHeight() const;
    [[nodiscard]] Tile tileAt(int row, int column) const;
    [[nodiscard]] QRectF tileRect(int row, int column) const;

    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void editorChanged();
    void watch(int page);

    EditorMachine &m_editor;
    bool m_hasTopBand;
    bool m_showPdf;
    QRectF m_bounds;
    QMap<int, QFutureWatcherBase *> m_watchers;
};
