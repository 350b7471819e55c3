#pragma once

#include "diagram_editor/abstraction_layer/policy/deferred_diagram_actions.h"
#include "diagram_editor/abstraction_layer/policy/policy_set.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class ComponentData;
class ComponentText;
class FocusNode;
class FlowResizeCorner;
class LinkData;
class LinkDialog;
class LinkText;
class MyComponentData;
class QGraphicsObject;
class QWidget;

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
    // A drag from the selected shape's connect handle at `port` let go at `canvasPoint`: links it
    // to the shape there, as a tap on the handle and then on that shape does.
    void linkByDrag(const QString &sourceId, const QString &port, QPointF canvasPoint);
    // Links `source` to `target` unless they are the same or `source` already links to `target`.
    bool connectComponents(const QString &sourceId, const QString &targetId, const QColor &color,
                           const QString &endPort, const QString &startPort);
    // The port of a w × h box nearest to a local point; ties go right, bottom, top, left.
    [[nodiscard]] static QString nearestPort(QSizeF size, QPointF local);

    // ---- Component design and link attachment ----
    [[nodiscard]] std::unique_ptr<QGraphicsItem> showComponentBody(ComponentData &component) override;
    // A shape's body is kept while it still shows the component; a picture's is always made anew.
    [[nodiscard]] bool isComponentBodyCurrent(const ComponentData &component, const QGraphicsItem &body) const override;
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

    // ---- Component overlay (my_component_widgets_policy.cpp) ----
    // Runs a component action 100 ms later: "Delete" removes the component and clears the
    // selection; any other action does nothing. Nothing runs for a component that has gone.
    void modifyComp(const QString &componentId, const QString &action);
    // The focus callback of the in-place editors: when an editor loses the keyboard, the canvas
    // takes it (unless it has it).
    void onFocusChange(bool hasFocus);
    void onLinkFocusChange(bool hasFocus) { onFocusChange(hasFocus); }
    // What the link dialog opens with for a stored link.
    struct LinkDialogStart
    {
        QString text;
        QString url;
        int kind = 1; // 0 web address, 1 note link
    };
    [[nodiscard]] static LinkDialogStart linkDialogStart(const std::optional<QString> &url);
    // Writes a submitted link into a component: the link text moves to the end of its text and
    // the link becomes "[text](url)" (an empty link text is the address).
    void submitComponentLink(const QString &componentId, const QString &linkText, const QString &url);
    // Opens the link dialog of a component (`url`: its stored link, when editing). The dialog.
    LinkDialog *_showLinkDialog(const QString &componentId, const std::optional<QString> &url = std::nullopt);
    // Forgets a selected link or component that is no longer on the canvas (after a removal), so
    // no later option change or style bar acts on it.
    void dropStaleSelection();
    // Expires when the set goes: callbacks that may outlive it (dialogs, uploads) check it.
    [[nodiscard]] std::weak_ptr<bool> lifetime() const { return m_alive; }
    // The editor of the selected component's text, while there is one.
    [[nodiscard]] ComponentText *componentText() const;
    // Where dialogs of the canvas open over (the page's window when none is set).
    std::function<QWidget *()> dialogParent;

    // ---- Lanes (lane_policy.cpp) ----
    // The last lane of `laneId`'s group: the right-most lane of its row ("lane") or the lowest of
    // its column ("lane_horizontal"); the lane itself when none lies beyond it.
    [[nodiscard]] QString findLastLane(const QString &laneId);
    // Appends a copy of the group's last lane, overlapping it by 0.3; the copy's id.
    QString addLane(const QString &laneId);
    // Removes the group's last lane 100 ms later.
    void removeLane(const QString &laneId);
    // One resize step: the other lanes of a row share the height change, of a column the width.
    void resizeLane(const QString &laneId, QPointF delta);
    // Closes the group up behind the lane after a resize.
    void packLanes(const QString &laneId);

    // ---- Links (my_link_policy.cpp) ----
    void onLinkTapUp(const QString &linkId, const TapUpDetails &details) override;
    void onLinkScaleStart(const QString &linkId, const ScaleStartDetails &details) override;
    void onLinkScaleUpdate(const QString &linkId, const ScaleUpdateDetails &details) override;
    void onLinkScaleEnd() override {}
    void onLinkLongPressStart(const QString &linkId, const LongPressDetails &details) override;
    void onLinkLongPressMoveUpdate(const QString &linkId, const LongPressDetails &details) override;
    // The width of a label text laid out on one line at size 12, × 1.2.
    [[nodiscard]] static double calculateTextWidth(const QString &text);
    // That width, at least 40.
    [[nodiscard]] static double labelWidth(const QString &text);
    // The top-left corner of a link's label box of width `width`.
    [[nodiscard]] static QPointF getLabelPosition(const LinkData &link, double width);
    // The editor of the selected link's label, while there is one.
    [[nodiscard]] LinkText *linkText() const;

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

    // The link views show the selection: the old and the new selected link redraw.
    void notifyLinkView(const std::optional<QString> &linkId);
    [[nodiscard]] ComponentText *componentTextFor(ComponentData &component);

    DeferredDiagramActions m_deferred;
    bool m_twoPointerBand = false;
    // Guards callbacks that may outlive the set (dialogs, timers).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Kept across the rebuilds of their overlays while their component or link stays selected.
    QPointer<ComponentText> m_componentText;
    QPointer<LinkText> m_linkText;
    QPointer<QGraphicsObject> m_resizeCorner;
    QPointer<QGraphicsObject> m_linkResizeHandle;
};
