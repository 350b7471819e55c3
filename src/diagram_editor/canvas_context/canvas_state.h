#pragma once

#include "document/change_notifier.h"

#include <QColor>
#include <QPointF>
#include <QString>

inline const QString kFlowChartEditorType = QStringLiteral("FlowChat");
inline const QString kMindMapEditorType = QStringLiteral("MindMap");

// The view state of one diagram canvas. Its setters do not notify; the state writer's
// updateCanvas() does.
class CanvasState : public ChangeNotifier
{
public:
    CanvasState();

    QPointF position;      // offset of the canvas in the view; stays (0, 0)
    QPointF startPosition; // corners of the flowchart's rubber band
    QPointF endPosition;
    double scale = 1; // stays 1
    QColor color = Qt::white;
    quint64 canvasKey; // identifies the canvas view's paint cache
    bool isCtrlPress = false;
    QString editorType; // "FlowChat" or "MindMap"
    bool isInitialized = false;

    void setColor(const QColor &c) { color = c; }
    // A scale the coordinate conversions can divide by: 1 when `scale` is zero or not finite.
    [[nodiscard]] double safeScale() const;
};
