#pragma once

#include "drawing_board/draw_config.h"
#include "drawing_board/drawing_controller.h"
#include "drawing_board/painter.h"
#include "editor/page/whiteboard_layer.h"

#include <QGraphicsObject>
#include <QImage>
#include <QTimer>

#include <memory>

class EditorMachine;

// The whiteboard's item on the note page: the background picture of the board (stretched to its
// stored width and height at the board's origin) with the Painter above it at the viewport.
class PaintBoard : public QGraphicsObject
{
    Q_OBJECT
public:
    PaintBoard(DrawingController &controller, Painter::Callback callback, QGraphicsItem *parent = nullptr);

    [[nodiscard]] Painter &painter() { return *m_painter; }
    // Follows the controller's viewport (offset and size).
    void followViewport();

    [[nodiscard]] QRectF boundingRect() const override;
    // The background takes no input.
    [[nodiscard]] QPainterPath shape() const override { return {}; }
    [[nodiscard]] bool contains(const QPointF &) const override { return false; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    bool sceneEvent(QEvent *event) override;

private:
    void backgroundChanged();

    DrawingController &m_controller;
    Painter *m_painter = nullptr;
    QImage m_background;
    const QByteArray *m_backgroundBytes = nullptr;
    qsizetype m_backgroundSize = -1;
    QRectF m_backgroundRect;
};

// The drawing board as the note editor drives it: the tool settings, the controller and the
// board item, made from the editor's setup.
//
// With an editor, a change of the strokes hides the empty-board tip and is stored in the open
// note a moment later (one save for a burst of changes): the note takes the board's strokes as
// the board holds them (Entity::update; no text is made) and the note writer writes its file on
// its own thread, after the saves handed to it before. A pending save is handed over at once when
// the board is left (inactive), before the theme is changed (the editor then reads the board from
// the note again) and when the application quits; when the board goes away with its note, it is
// also waited for. A note whose stored drawing could not be read keeps it as stored.
class DrawingBoardLayer : public WhiteboardLayer
{
public:
    explicit DrawingBoardLayer(const WhiteboardSetup &setup, EditorMachine *editor = nullptr);
    ~DrawingBoardLayer() override;

    void setActive(bool active) override;
    [[nodiscard]] bool isActive() const override { return m_config->active(); }
    [[nodiscard]] QString modeType() const override { return m_controller->modeType(); }
    void setRenderHistory(const QPointF &offset, double width, double height,
                          const std::optional<StrokeList> &history) override;
    void updateHistoryFromCenter() override { m_controller->updateHistoryFromCenter(); }
    void setDark(bool dark) override;
    [[nodiscard]] QGraphicsItem *item() override { return m_board.get(); }
    void prepareView(const QGraphicsView &view) override { m_board->painter().prepareView(view); }

    [[nodiscard]] DrawingController &controller() const { return *m_controller; }
    [[nodiscard]] DrawConfig &config() const { return *m_config; }
    [[nodiscard]] PaintBoard &board() const { return *m_board; }

    // Delay from the last change of the strokes to their save (ms).
    int saveDelayMs = 300;
    [[nodiscard]] bool isSavePending() const { return m_saveTimer.isActive(); }
    // Writes a pending save now.
    void flushSave();

private:
    void onDraw(bool changed, bool needRefresh);
    // Hands the strokes to the note and its writer; false when there was nothing to save.
    bool savePaint();
    // The part of the board (canvas coordinates) the editor's view shows of a note being opened.
    [[nodiscard]] std::optional<StrokeBox> shownFirst() const;

    EditorMachine *m_editor = nullptr;
    std::unique_ptr<DrawConfig> m_config;
    std::unique_ptr<DrawingController> m_controller;
    std::unique_ptr<PaintBoard> m_board;
    QTimer m_saveTimer;
};

// The open note's drawing board, or none (no note, or the board is not this library's).
[[nodiscard]] DrawingBoardLayer *drawingBoardOf(const EditorMachine &editor);

// Makes the editor build its whiteboards from this library (with the editor: see above; tool
// changes rebuild the editor).
void installDrawingBoard(EditorMachine &editor);
