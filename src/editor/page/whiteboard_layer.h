#pragma once

#include "store/stroke_list.h"

#include <QPointF>
#include <QString>

#include <optional>

class QGraphicsItem;
class QGraphicsView;

// What the whiteboard of a note is built from (its drawing configuration).
struct WhiteboardSetup
{
    QString normalColor = QStringLiteral("black");
    QString penColor = QStringLiteral("black");
    double penThickness = 1.6;
    bool isPhone = false;
    // "PEN" on a tablet (the pen draws, fingers pan), "TOUCH" otherwise.
    QString modeType = QStringLiteral("TOUCH");
    bool isDark = false;
};

// The whiteboard layer of the open note as the note editor drives it. The drawing board
// installs the real one (EditorMachine::setWhiteboardFactory); until then StoredWhiteboardLayer
// keeps the values and draws nothing.
class WhiteboardLayer
{
public:
    virtual ~WhiteboardLayer();

    // Takes strokes only while active (the "PAINT" mode).
    virtual void setActive(bool active) = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
    [[nodiscard]] virtual QString modeType() const = 0;
    // Draws the strokes inside the region; `history` (the note's stroke records) replaces the
    // strokes when given.
    virtual void setRenderHistory(const QPointF &offset, double width, double height,
                                  const std::optional<StrokeList> &history) = 0;
    // Moves the finished strokes to the lower layer around the view centre.
    virtual void updateHistoryFromCenter() = 0;
    virtual void setDark(bool dark) = 0;
    // The layer's item on the page scene.
    [[nodiscard]] virtual QGraphicsItem *item() = 0;
    // The view shows the page scene from now on (its first paint is still to come): what it will
    // show of the strokes may be started now.
    virtual void prepareView(const QGraphicsView &view) = 0;
};
