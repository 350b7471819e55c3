#pragma once

#include "diagram_editor/abstraction_layer/policy/deferred_diagram_actions.h"
#include "diagram_editor/abstraction_layer/policy/policy_set.h"
#include "diagram_editor/canvas_context/link_style.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FocusNode;
class MindComponentData;
class MindLayoutCache;
class TopicTextEditor;

// The mind map's behaviour on the diagram canvas: a tree of topics under the root "111111".
// It holds the selection (the topic whose options are shown) and the highlights, answers taps on
// topics and on the empty canvas, draws the topics' shapes, the background grid and the options
// around the highlighted topic, decides where links meet the root, and runs the tree operations
// (add a child or a sibling, delete a branch, duplicate, fold, unfold, restyle after a move to
// another level). Every edit of the tree ends with the layout of the whole map.
//
// Delayed steps (the tree actions run 100 ms after the request, a new selection 100 ms after the
// old one closed) do nothing when their topic is gone by then, and die with the set.
class MindPolicySet : public PolicySet
{
public:
    MindPolicySet();
    ~MindPolicySet() override;

    // ---- State the note editor sets ----
    // Called whenever the selected topic changes (the note editor rebuilds its bars).
    std::function<void()> onOptionChanged;
    // Called with true when a link dialog of a topic opens and with false when it closes.
    std::function<void(bool)> onLinkDialog;
    // Asks the user before a branch with children is deleted: calls `proceed` on consent. None:
    // nothing is asked.
    std::function<void(const QString &message, std::function<void()> proceed)> confirm;
    // Gives the keyboard to the canvas (after a topic was selected).
    std::function<void()> requestKeyboard;
    FocusNode *canvasFocusNode = nullptr;
    bool isGridShow = false;

    // The first callback set stays.
    void setOnLinkTapCb(std::function<void(const QString &url)> callback);
    [[nodiscard]] bool hasLinkTapCb() const { return bool(m_onLinkTap); }

    // ---- Selection and highlight ----
    [[nodiscard]] const QString &selectedComponentId() const { return m_selectedId; }
    void showComponentOption(const QString &id);
    void hideComponentOption();
    // Forgets the selection without telling anyone (a new map is being loaded).
    void resetSelection()
    {
        ++m_selectionRequest;
        m_selectedId.clear();
    }
    void highlightComponent(const QString &id);
    void hideComponentHighlight(const QString &id);
    void hideAllHighlights();
    // Opens a topic's link: only with the Ctrl key held or `noNeedCtrl`, only when the topic has a
    // link. The target of a link in the stored form "[text](target)" is handed to the link-tap
    // callback; a target that is not a web page or a note is handed on as empty (refused).
    void onTapLink(const QString &id, bool noNeedCtrl = false);
    void onLinkDialogShow(bool shown);

    // ---- Tree operations ----
    // Adds a child at the end of the parent's children, styled by its level; no layout. Returns
    // its id (none when the parent does not exist).
    std::optional<QString> addChildComponent(const QString &parentId);
    // "Add", "Brother" or "Delete" 100 ms later, then the layout. "Brother" and "Delete" do
    // nothing on the root. A delete of a topic with children asks first (`confirm`).
    void modifyComp(const QString &id, const QString &action);
    // A copy of a topic (style, text and link; no children) as the last child of its parent; no
    // layout. None for the root or a topic without a parent.
    std::optional<QString> duplicate(const QString &id);
    // Unfolds / folds the whole subtree (every topic in it is marked open / folded); no layout.
    void openComponentChildren(const QString &id);
    void closeComponentChildren(const QString &id);
    // Restyles a topic that has just been given `newParentId` as its parent, and its subtree.
    void updateLevel(const QString &id, const QString &newParentId);
    // Lays the whole map out from the root and shifts it back into view.
    void updateChildPosition();
    // Copies a topic as its last sibling, selects and highlights the copy and lays the map out.
    void copyTopic(const QString &id);

    // ---- Map theme and layout direction ----
    // "color", "blue" or "dark": the root takes the theme's colours and every topic is restyled by
    // its parent (level-2 topics are reset to the theme's level style).
    void updateTheme(const QString &theme);
    // Restyles the subtree of `parentId` by its theme and colours.
    void updateCompData(const QString &parentId);
    // "right", "down" or "leftRight": the root's layout direction, then the layout.
    void updateModel(const QString &direction);

    // ---- Links of topics ----
    // Stores a confirmed link: a pasted "[text](address)" supplies both parts; an empty text
    // becomes the address. The text is appended to the topic's text once.
    void submitTopicLink(const QString &id, QString linkText, QString url);
    // Opens the link dialog of a topic; none installed: nothing happens.
    std::function<void(const QString &id)> showLinkDialog;
    // Expires with the set (for dialogs that may outlive it).
    [[nodiscard]] std::weak_ptr<bool> lifetime() const { return m_lifetime; }

    // ---- Drag to re-parent and reorder ----
    void onComponentScaleStart(const QString &id, const ScaleStartDetails &details) override;
    void onComponentScaleUpdate(const QString &id, const ScaleUpdateDetails &details) override;
    void onComponentScaleEnd(const QString &id) override;
    [[nodiscard]] const std::optional<QString> &dropTarget() const { return m_dropTarget; }
    // Whether `id` is one of `ids` or in the subtree of one of them.
    [[nodiscard]] bool isChildContains(const QStringList &ids, const QString &id);

    // ---- Emoji marker ----
    // Opens or closes the emoji panel at the topic's corner (x + 56, y + 66).
    void toggleEmojiPanel(const QString &id);
    // Closes the panel and the topic's highlight; the selection stays.
    void closeEmojiPanel(const QString &id);
    [[nodiscard]] bool isEmojiPanelOpen() const { return m_emojiPanelOpen; }

    // The in-place text editor of the highlighted topic (none while no topic shows one).
    [[nodiscard]] TopicTextEditor *textEditor() const;

    // ---- Slots of the canvas ----
    void initializeDiagramEditor() override;
    void onCanvasTap() override;
    void onComponentTap(const QString &id) override;
    [[nodiscard]] std::unique_ptr<QGraphicsItem> showComponentBody(ComponentData &component) override;
    [[nodiscard]] bool isComponentBodyCurrent(const ComponentData &component, const QGraphicsItem &body) const override;
    void onLinkTapUp(const QString &linkId, const TapUpDetails &) override;
    void onLinkScaleStart(const QString &linkId, const ScaleStartDetails &details) override;
    [[nodiscard]] QPointF getLinkEndpointAlignment(const ComponentData &topic, QPointF point) const override;
    [[nodiscard]] DiagramItems showCustomWidgetsOnCanvasBackground(DiagramEditor &editor) override;
    [[nodiscard]] std::unique_ptr<QGraphicsItem> showCustomWidgetWithComponentDataOver(DiagramEditor &editor,
                                                                                       ComponentData &topic) override;

    // Keys while the mind map has the keyboard: Tab adds a child to the selected topic, Enter a
    // sibling, Delete removes it. True when the key was used.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    // The index of the last press on a link (1 on its straight span), none otherwise.
    [[nodiscard]] std::optional<int> linkSegmentIndex() const { return m_linkSegmentIndex; }
    [[nodiscard]] DeferredDiagramActions &deferred() { return m_deferred; }

    [[nodiscard]] static LinkStyle treeLinkStyle(double width, const QColor &color);

private:
    [[nodiscard]] ComponentData *topic(const QString &id);
    [[nodiscard]] MindComponentData *record(const QString &id);
    void runAction(const QString &id, const QString &action);
    void afterAdd(const QString &sourceId, const QString &newId);
    void setChildrenShown(const QString &id, bool open);
    void restyleLinksFrom(ComponentData &c, double width, const QColor &color, bool includeIncoming);
    // Lets the text editor go (out of the scene now, deleted later).
    void dropTextEditor();

    QString m_selectedId;
    quint64 m_selectionRequest = 0; // the latest selection request; older deferred ones do nothing
    std::function<void(const QString &)> m_onLinkTap;
    std::optional<int> m_linkSegmentIndex;
    DeferredDiagramActions m_deferred;
    // Drag state: the topic's position when the drag began, the last pointer position, the topic
    // it would land on.
    std::optional<QPointF> m_dragStart;
    std::optional<QPointF> m_lastDragPoint;
    std::optional<QString> m_dropTarget;
    // The topic the last drag landed on: it keeps its frame, without options or a text editor,
    // until the next tap or drag clears the highlights.
    std::optional<QString> m_landedOn;
    QSet<QString> m_dragDescendants;
    // The text editor lives across the overlay's rebuilds while its topic stays highlighted.
    QPointer<TopicTextEditor> m_textEditor;
    // What one layout of the map looked up for the next one.
    std::unique_ptr<MindLayoutCache> m_layoutCache;
    std::shared_ptr<bool> m_lifetime = std::make_shared<bool>(true);
    bool m_emojiPanelOpen = false;
    QPointF m_emojiPanelPosition;
};

// Whether a topic link may be opened: an http or https address with a host, or a note link.
[[nodiscard]] bool isTopicLinkTarget(const QString &target);
