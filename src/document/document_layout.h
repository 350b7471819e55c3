#pragma once

#include "document/document_position.h"
#include "document/document_selection.h"
#include "document/movement_modifier.h"
#include "document/node_selection.h"

#include <QPointF>
#include <QRectF>
#include <optional>

// What a block view answers about positions inside its node. Implemented by the editor
// framework's components; positions and points are component-local. Queries a component cannot
// answer (not laid out yet, no text) give none.
class DocumentComponent {
public:
    virtual ~DocumentComponent();

    virtual NodePosition getBeginningPosition() const = 0;
    virtual NodePosition getEndPosition() const = 0;
    // The next position to the right ("line": end of the line; "word": end of the next word), or
    // none at the node's end. movePositionLeft mirrors it.
    virtual std::optional<NodePosition> movePositionRight(const NodePosition& position,
                                                          const MovementModifiers& modifiers) const = 0;
    virtual std::optional<NodePosition> movePositionLeft(const NodePosition& position,
                                                         const MovementModifiers& modifiers) const = 0;
    virtual std::optional<NodePosition> movePositionUp(const NodePosition& position) const;
    virtual std::optional<NodePosition> movePositionDown(const NodePosition& position) const;

    virtual std::optional<NodePosition> getPositionAtOffset(const QPointF& localOffset) const;
    virtual std::optional<QPointF> getOffsetForPosition(const NodePosition& position) const;
    virtual std::optional<QRectF> getRectForPosition(const NodePosition& position) const;
    virtual NodePosition getBeginningPositionNearX(double x) const;
    virtual NodePosition getEndPositionNearX(double x) const;
    virtual std::optional<NodePosition> getPositionAtStartOfLine(const NodePosition& position) const;
    virtual std::optional<NodePosition> getPositionAtEndOfLine(const NodePosition& position) const;
    virtual std::optional<NodePosition> getPositionOneLineUp(const NodePosition& position) const;
    virtual std::optional<NodePosition> getPositionOneLineDown(const NodePosition& position) const;
    virtual std::optional<NodeSelection> getWordSelectionAt(const NodePosition& position) const;
    virtual QString getContiguousTextAt(const NodePosition& position) const;
    // The mouse cursor the component asks for at the point, or none.
    virtual std::optional<Qt::CursorShape> getDesiredCursorAtOffset(const QPointF& localOffset) const;
};

// The laid-out page: finds the component of a node and converts between points and positions
// (layout coordinates). Implemented by the editor framework.
class DocumentLayout {
public:
    virtual ~DocumentLayout();

    // The component shown for the node, or nullptr.
    virtual DocumentComponent* getComponentByNodeId(const QString& nodeId) const = 0;

    virtual std::optional<DocumentPosition> getDocumentPositionAtOffset(const QPointF& offset) const;
    virtual std::optional<DocumentPosition> getDocumentPositionNearestToOffset(const QPointF& offset) const;
    virtual std::optional<DocumentSelection> getDocumentSelectionInRegion(const QPointF& baseOffset,
                                                                          const QPointF& extentOffset) const;
    virtual std::optional<QRectF> getRectForPosition(const DocumentPosition& position) const;
};
