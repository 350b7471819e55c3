#pragma once

#include "diagram_editor/abstraction_layer/policy/deferred_diagram_actions.h"
#include "diagram_editor/abstraction_layer/policy/policy_set.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ComponentData;
class FocusNode;
class LinkData;
class MyComponentData;

// The flowchart's behaviour and the editor state of its canvas: the singly selected component
// or link (whose options and style bar show), the multi-selection, connect mode and its start
// port, the palettes' type lists, the grid flag and the callbacks into the note editor.
//
// The operations come in the groups of the framework's slots; their bodies live in one file per
// group: my_policy_set.cpp (init, options, highlights, links of components), my_component_policy.cpp
// (canvas and component gestures, connecting), custom_behaviour_policy.cpp (multi-selection,
// rubber band, duplicate and remove), my_canvas_widgets_policy.cpp (grid, drop target, bodies,
// rubber-band and highlight views).
class MyPolicySet : public PolicySet
{
public:
    MyPolicySet();
    ~MyPolicySet() override;

    // ---- State ----
    std::optional<QPointF> lastLane;
    std::optional<QPointF> lastFocalPoint;
    std::optional<int> pressedSegmentIndex;
    bool isShowGrid = false;
    QString connectStartPoint = QStringLiteral("right");
    QStringList menuTypes;
    QStringList menuOtherTypes;
    std::optional<QString> optionComponentId;
    FocusNode *canvasFocusNode = nullptr;
    bool isMultipleSelection = false;
    QStringList multipleComponentIds;
    QStringList multipleLinkIds;
    std::optional<QString> optionLinkId;
    std::function<void()> onOptionChange;
    std::function<void(const QString &)> onLinkTapCb;
    std::function<void(bool)> onLinkDialogShowCb;
    QPointF scaleStartFocalPoint;

    // The 100 ms of the deferred re-selections and the lane follow; tests shorten it.
    static inline int deferMs = 100;

    // ---- Init ----
    void initializeDiagramEditor() override;
    // The diagram JSON of the whole canvas; none when it holds a number JSON cannot hold.
    [[nodiscard]] std::optional<QString> serialize();

    // ---- Options and highlights ----
    void showComponentOption(const QString &componentId);
    void hideComponentOption();
    void showLinkOption(const QString &linkId);
    void hideLinkOption(bool needCb = false);
    void hideAllHighlights();
    void highlightComponent(const QString &componentId);
    void hideComponentHighlight(const QString &componentId);
    void highlightLink(const QString &linkId);
    void hideLinkHighlight(const QString &linkId);
    // Keeps the first callback it is given.
    void setOnLinkTapCb(std::function<void(const QString &)> callback);
    // Opens the link of a component: the target of a Markdown link, else the text as it is.
    void onTapLink(const QString &componentId);
    void onLinkDialogShow(bool shown);
    // The address a component's link text opens: the target of a "[title](target)" link, else
    // the text unchanged.
    [[nodiscard]] static QString linkTarget(const QString &linkText);

    // ---- Canvas and component gestures ----
    void onCanvasTap() override;
    void onComponentTapUp(const QString &componentId, const TapUpDetails &details, const QColor &color) override;
    void onComponentScaleStart(const QString &componentId, const ScaleStartDetails &details) override;
    void onComponentScaleUpdate(const QString &componentId, const ScaleUpdateDetails &details) override;
    void onComponentScaleEnd(const QString &componentId) override;
    // Links `source` to `target` unless they are the same or `source` already links to `target`.
    bool connectComponents(const QString &sourceId, const QString &targetId, const QColor &color,
                           const QString &endPort, const QString &startPort);
    // The port of a w × h box nearest to a local point; ties go right, bottom, top, left.
    [[nodiscard]] static QString nearestPort(QSizeF size, QPointF local);

    // ---- Component design and link attachment ----
    [[nodiscard]] std::unique_ptr<QGraphicsItem> showComponentBody(ComponentData &component) override;
    // The vector from the component's centre to the point, in pixels.
    [[nodiscard]] QPointF getLinkEndpointAlignment(const ComponentData &component, QPointF point) const override;

    // ---- Canvas widgets ----
    [[nodiscard]] DiagramItems showCustomWidgetsOnCanvasBackground(DiagramEditor &editor) override;
    [[nodiscard]] DiagramItems showCustomWidgetsOnCanvasForeground(DiagramEditor &editor) override;
    [[nodiscard]] DiagramItems showSelectWidgetsOnCanvasForeground() override;
    [[nodiscard]] std::unique_ptr<QGraphicsItem> showCustomWidgetWithComponentDataOver(DiagramEditor &editor,
                                                                                      ComponentData &component) override;
    [[nodiscard]] DiagramItems showWidgetsWithLinkData(DiagramEditor &editor, LinkData &link) override;
    // A palette entry dropped with its top-left corner at `point` (canvas coordinates): a free
    // link for the line-like types, else a component of the drop size. The new record's id.
    QString _onAcceptWithDetails(const QString &type, const MyComponentData &data, QPointF point);

    // ---- Multi-selection ----
    void addComponentToMultipleSelection(const QString &componentId);
    void addLinkToMultipleSelection(const QString &linkId);
    void removeComponentFromMultipleSelection(const QString &componentId);
    void removeLinkFromMultipleSelection(const QString &linkId);
    void turnOnMultipleSelection();
    void turnOffMultipleSelection();
    // A copy of the component moved by (30, 30), or beside or below it for a lane; its id.
    QString duplicate(const ComponentData &component, bool isLane = false, bool isVertical = false);
    // A copy of a free link moved by (30, 30); its id.
    QString duplicateLink(const LinkData &link);
    void onCanvasScaleStart(const ScaleStartDetails &details) override;
    void onCanvasScaleUpdate(const ScaleUpdateDetails &details) override;
    void onCanvasScaleEnd(const ScaleEndDetails &details) override;
    // Strictly inside on both axes.
    [[nodiscard]] static bool isPointInRange(QPointF point, double minX, double maxX, double minY, double maxY);
    void duplicateSelected();
    void selectAll();
    void removeSelected();

    // Pending deferred actions (tests read it).
    [[nodiscard]] DeferredDiagramActions &deferred() { return m_deferred; }

private:
    void runOptionChange();
    void setOptionComponent(const QString &componentId);
    void clearComponentHighlights();
    // Copies of lanes other than "lane_active" go to the back, every other copy to the front.
    void placeCopy(const ComponentData &copy);

    DeferredDiagramActions m_deferred;
    bool m_twoPointerBand = false;
};
