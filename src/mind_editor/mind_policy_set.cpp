/*
 * Turns taps, keys and overlay buttons into changes of the topic tree, and builds what is shown
 * over a highlighted topic. A tap selects and highlights a topic; the highlight makes the canvas
 * ask for its overlay, whose buttons, like the keys, end in modifyComp. That defers runAction,
 * which edits the model and then lays out the map. The selected id, the drop and landing targets
 * and the single text editor are shared by these steps. Restyling swaps a topic's record for a new
 * one, so record pointers must be fetched again afterwards.
 */
#include "mind_editor/mind_policy_set.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/utils/painter/grid_painter.h"
#include "editor/pickers/emoji_panel.h"
#include "editor/pickers/emoji_topic.h"
#include "l10n/s.h"
#include "mind_editor/mind_component_data.h"
#include "mind_editor/mind_editor_log.h"
#include "mind_editor/mind_layout.h"
#include "mind_editor/mind_styles.h"
#include "mind_editor/mind_topic_ids.h"
#include "mind_editor/topic_overlay.h"
#include "mind_editor/topic_shapes.h"
#include "mind_editor/topic_text_editor.h"
#include "store/app_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QGraphicsScene>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

// The emoji panel of the note editor on the canvas: a pick goes before the topic's text and fits
// its width. The panel's changes reach the topic after the panel's own signal has returned, since
// they rebuild the overlay that holds the panel.
class TopicEmojiProxy : public QGraphicsProxyWidget
{
public:
    // `apply` gets the new text and the width change; `close` ends the panel.
    TopicEmojiProxy(const ComponentData &topic, std::function<void(const QString &, double)> apply,
                    std::function<void()> close, QPointF at)
        : m_adapter(topic)
    {
        // The panel works on m_adapter rather than on the topic, so its edits pile up there until
        // the pick is finished.
        auto *panel = new EmojiPanel(
            m_adapter,
            [this, apply = std::move(apply), close = std::move(close)](EmojiTopic &) {
                // Copied out by value: the proxy may already be deleted when the timer fires, so
                // the inner lambda must not reach for `this`. No text means that nothing was
                // picked and the panel just closes.
                const std::optional<QString> text = m_adapter.pendingText;
                const double delta = m_adapter.pendingDelta;
                QTimer::singleShot(0, [apply, close, text, delta] {
                    if (text)
                        apply(*text, delta);
                    close();
                });
            },
            0, 0, nullptr);
        // A widget's own graphics effect does not paint inside a proxy: the shadow goes on the
        // proxy instead.
        if (QGraphicsEffect *effect = panel->graphicsEffect()) {
            // A new effect is needed because the widget owns its own one and deletes it when the
            // effect is set to null below; the values are read before that.
            auto *shadow = new QGraphicsDropShadowEffect;
            if (auto *own = qobject_cast<QGraphicsDropShadowEffect *>(effect)) {
                shadow->setBlurRadius(own->blurRadius());
                shadow->setOffset(own->offset());
                shadow->setColor(own->color());
            }
            panel->setGraphicsEffect(nullptr);
            setGraphicsEffect(shadow);
        }
        setWidget(panel);
        panel->show(); // embedded: no window of its own
        show();
        setPos(at);
    }

private:
    struct Adapter : EmojiTopic
    {
        // Takes copies of the topic's values and keeps no reference to it, so the topic may change
        // or go while the panel is open. Without a mind record the text is empty, the size 16 and
        // the weight normal.
        explicit Adapter(const ComponentData &topic)
        {
            const MindComponentData *data = topic.data ? topic.data->mindData() : nullptr;
            m_text = data ? data->text : QString();
            m_size = data ? data->textSize : 16;
            m_bold = data && data->textBold;
            m_width = topic.size.width();
        }
        [[nodiscard]] QString text() const override { return pendingText.value_or(m_text); }
        void setText(const QString &text) override { pendingText = text; }
        [[nodiscard]] double textSize() const override { return m_size; }
        [[nodiscard]] bool textBold() const override { return m_bold; }
        // Includes the change so far: a topic 110 wide after a change of 20 reports 130, so a
        // further step builds on the first.
        [[nodiscard]] double width() const override { return m_width + pendingDelta; }
        void resizeWidthBy(double delta) override { pendingDelta += delta; }

        std::optional<QString> pendingText;
        double pendingDelta = 0;

    private:
        QString m_text;
        double m_size = 16;
        bool m_bold = false;
        double m_width = 0;
    };

    Adapter m_adapter;
};

// The stored link form: "[label](target)".
const QRegularExpression &storedLinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\[.*\\]\\(.*\\)"));
    return pattern;
}

// The background grid while it is switched on.
class GridItem : public QGraphicsItem
{
public:
    GridItem(QSizeF size, QColor color)
        : m_size(size)
        , m_color(color)
    {
        // With no accepted buttons, mouse presses pass through the grid to the items below it.
        setAcceptedMouseButtons(Qt::NoButton);
    }
    [[nodiscard]] QRectF boundingRect() const override { return QRectF(QPointF(), m_size); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        GridPainter grid;
        grid.color = m_color;
        grid.lineWidth = 0.4;
        grid.paint(*painter, m_size);
    }

private:
    QSizeF m_size;
    QColor m_color;
};

} // namespace

MindPolicySet::MindPolicySet()
    : m_deferred(*this)
    , m_layoutCache(std::make_unique<MindLayoutCache>())
{
}

MindPolicySet::~MindPolicySet() = default;

// Gives null before the canvas is initialised and for an id the model does not hold. Deferred
// actions and overlay callbacks rely on this to notice that their topic has gone.
ComponentData *MindPolicySet::topic(const QString &id)
{
    if (!isInitialized())
        return nullptr;
    return canvasReader().modelReader.getComponent(id);
}

// The pointer is good until the topic's record is replaced, as updateTheme, updateCompData and
// updateLevel do; look it up again after calling them.
MindComponentData *MindPolicySet::record(const QString &id)
{
    ComponentData *c = topic(id);
    return c && c->data ? c->data->mindData() : nullptr;
}

void MindPolicySet::setOnLinkTapCb(std::function<void(const QString &)> callback)
{
    // The first callback stays: a later call is ignored, even with a different function.
    if (!m_onLinkTap)
        m_onLinkTap = std::move(callback);
}

// ---- Selection and highlight ----

void MindPolicySet::showComponentOption(const QString &id)
{
    // Selecting the topic ends its state as a landing place, so its overlay gets the buttons and
    // the text editor again.
    if (m_landedOn == id)
        m_landedOn.reset();
    // The latest request wins: a selection still waiting for its delay is dropped, so the
    // selected topic is always the one highlighted last.
    const quint64 request = ++m_selectionRequest;
    // Nothing is open, so the topic is selected at once. Say A is selected and B is requested: A
    // is cleared and B waits. If C is requested meanwhile, it finds no selection, is taken here,
    // and B's older number makes its delayed step do nothing.
    if (m_selectedId.isEmpty()) {
        m_selectedId = id;
        if (onOptionChanged)
            onOptionChanged();
        return;
    }
    // The bars close at once and open again for the new topic.
    m_selectedId.clear();
    if (onOptionChanged)
        onOptionChanged();
    m_deferred.schedule({id}, [this, id, request] {
        if (request != m_selectionRequest)
            return;
        m_selectedId = id;
        if (onOptionChanged)
            onOptionChanged();
    });
}

void MindPolicySet::hideComponentOption()
{
    // Raising the number also cancels a selection that is still waiting, which would otherwise
    // reappear after this call.
    ++m_selectionRequest;
    m_selectedId.clear();
    if (onOptionChanged)
        onOptionChanged();
}

void MindPolicySet::highlightComponent(const QString &id)
{
    if (MindComponentData *data = record(id)) {
        data->showHighlight();
        topic(id)->notifyListeners();
    }
}

void MindPolicySet::hideComponentHighlight(const QString &id)
{
    if (MindComponentData *data = record(id)) {
        data->hideHighlight();
        topic(id)->notifyListeners();
    }
}

void MindPolicySet::hideAllHighlights()
{
    // Cleared even before the canvas is initialised, as it needs no model.
    m_landedOn.reset();
    if (!isInitialized())
        return;
    CanvasModelWriter &writer = canvasWriter().model;
    writer.hideAllLinkJoints();
    // A list of shared pointers is taken first, so that updates made in the loop can neither
    // disturb the iteration nor free a topic in use.
    const QList<std::shared_ptr<ComponentData>> all = canvasReader().modelReader.getAllComponents().values();
    for (const auto &c : all) {
        MindComponentData *data = c->data ? c->data->mindData() : nullptr;
        if (data && data->isHighlightVisible) {
            data->hideHighlight();
            writer.updateComponent(c->id);
        }
    }
}

void MindPolicySet::onTapLink(const QString &id, bool noNeedCtrl)
{
    const MindComponentData *data = record(id);
    if (!m_onLinkTap || !data || data->link.isEmpty())
        return;
    // A plain tap follows the link only with Ctrl held; the overlay's visit button passes
    // noNeedCtrl to get round that.
    if (!noNeedCtrl && !canvasReader().state.isCtrlPress())
        return;
    QString target = data->link;
    if (storedLinkPattern().match(target).hasMatch()) {
        // "[Docs](page)" becomes "Docs](page", and the last piece, "page", is the target. A link
        // that is not in this form is used as it stands.
        const QString inner = target.mid(1, target.size() - 2);
        target = inner.split(QStringLiteral("](")).last();
    }
    // Only web pages and notes open from a topic; any other address (a local file, a program's
    // scheme, mail) is handed on as empty, which the note editor reports as invalid.
    if (!isTopicLinkTarget(target)) {
        qCWarning(lcMind) << "refused to open a topic link that is not a web or note link";
        target.clear();
    }
    m_onLinkTap(target);
}

bool isTopicLinkTarget(const QString &target)
{
    const QString trimmed = target.trimmed();
    // The prefix alone is not enough: at least one character has to follow it. Upper and lower
    // case are treated alike.
    if (trimmed.startsWith(QLatin1String("kavenda://"), Qt::CaseInsensitive))
        return trimmed.size() > int(qstrlen("kavenda://"));
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A web scheme without a host is refused too, so an address such as "http:page" does not pass.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

void MindPolicySet::onLinkDialogShow(bool shown)
{
    if (onLinkDialog)
        onLinkDialog(shown);
}

// ---- Tree operations ----

LinkStyle MindPolicySet::treeLinkStyle(double width, const QColor &color)
{
    LinkStyle style;
    style.lineType = LineType::solid;
    style.arrowType = ArrowType::none;
    style.backArrowType = ArrowType::none;
    style.arrowSize = 5;
    style.backArrowSize = 5;
    style.lineWidth = width;
    style.labelText = QString();
    style.color = color;
    return style;
}

// Adds a topic at the end of the parent's children, links it and returns its id, or nothing if the
// parent or its record is missing. It neither selects the topic nor lays out the map: afterAdd and
// updateChildPosition do that for runAction.
std::optional<QString> MindPolicySet::addChildComponent(const QString &parentId)
{
    ComponentData *parent = topic(parentId);
    MindComponentData *parentData = record(parentId);
    if (!parent || !parentData)
        return std::nullopt;
    const int level = parent->leve + 1;
    const LevelStyle style = levelStyle(level);
    const S &s = S::current();

    auto data = std::make_unique<MindComponentData>();
    if (level == 2) {
        // The count is taken before the new child is inserted, so it equals the child's index:
        // with 12 children already there, the new one uses palette entry 2.
        const TopicColors colors = levelTwoColors(parent->theme, int(parent->childrenIds.size() % 10));
        data->color = colors.fill;
        data->borderColor = colors.fill;
        data->childColor = colors.child;
        data->lineColor = colors.line;
        data->textColor = colors.text;
        data->text = s.topic1();
    } else {
        data->color = parentData->effectiveChildColor();
        data->borderColor = parentData->effectiveChildColor();
        data->childColor = parentData->effectiveChildColor();
        data->lineColor = parentData->effectiveLineColor();
        data->textColor = QColor::fromRgba(kDeepTextColor);
        data->text = s.topic2();
    }
    data->textSize = style.textSize;
    data->borderWidth = style.borderWidth;
    data->link = QString();
    data->textBold = false;
    data->textAlignment = TopicAlignment::center;
    data->childrenOpen = true;
    data->theme = QStringLiteral("color");
    // Read now, because `data` is moved into the new topic below and the link still needs the
    // colour.
    const QColor lineColor = data->effectiveLineColor();

    ComponentData::Options options;
    options.leve = level;
    options.parentId = parentId;
    options.theme = parent->theme;
    // A provisional place off the parent's lower right corner: a parent at (100, 50) sized 110 by
    // 44 gives (210, 94) plus the level's offset. The layout that runAction starts afterwards
    // decides the final one.
    options.position = parent->position + QPointF(parent->size.width(), parent->size.height()) + style.firstOffset;
    auto child = std::make_shared<ComponentData>(std::move(data), style.minSize, style.size, parent->type, options);
    const QString id = child->id;
    CanvasModelWriter &writer = canvasWriter().model;
    // The link names both its ends by id, so the child goes into the model before it is connected.
    writer.addComponent(child);
    parent->insertChild(int(parent->childrenIds.size()), id);
    writer.connectMindComponents(treeLinkStyle(treeLinkWidth(parent->leve), lineColor), parentId, id);
    return id;
}

// Entry point for the buttons, the keys and the text editor. The change itself is deferred,
// because the control that called may sit in the overlay that the change rebuilds or removes.
void MindPolicySet::modifyComp(const QString &id, const QString &action)
{
    const ComponentData *c = topic(id);
    if (!c)
        return;
    // Only a topic with children leads to a question. A leaf goes without one, and a Delete on the
    // root falls through to runAction, which ignores it.
    const bool branch = action == QLatin1String("Delete") && id != kRootTopicId && !c->childrenIds.isEmpty();
    if (branch && confirm) {
        // A whole subtree goes: ask first. The topic may be gone when the answer comes.
        confirm(S::current().deleteConfirmMessage(), [this, id, action] {
            m_deferred.schedule({id}, [this, id, action] { runAction(id, action); });
        });
        return;
    }
    m_deferred.schedule({id}, [this, id, action] { runAction(id, action); });
}

void MindPolicySet::runAction(const QString &id, const QString &action)
{
    // Looked up again, since the topic may have been removed between the request and this deferred
    // run.
    ComponentData *c = topic(id);
    if (!c)
        return;
    if (action == QLatin1String("Add")) {
        // Opened first, so that a new child does not appear under a topic whose other children are
        // folded away.
        openComponentChildren(id);
        if (const std::optional<QString> added = addChildComponent(id))
            afterAdd(id, *added);
    } else if (action == QLatin1String("Brother")) {
        if (id == kRootTopicId || !c->parentId || !topic(*c->parentId))
            return;
        // The new sibling goes to the end of the parent's children, not directly after this topic.
        // The root has no siblings, hence the check above.
        if (const std::optional<QString> added = addChildComponent(*c->parentId))
            afterAdd(id, *added);
    } else if (action == QLatin1String("Delete")) {
        if (id == kRootTopicId)
            return;
        canvasWriter().model.removeComponentAndChildren(id);
        // The selection may still name a topic that has just been removed, so it is cleared before
        // the layout.
        hideComponentOption();
    } else {
        // An unknown action leaves without a layout, as nothing has changed.
        return;
    }
    updateChildPosition();
}

void MindPolicySet::afterAdd(const QString &sourceId, const QString &newId)
{
    canvasWriter().model.moveComponentToTheFront(newId);
    hideComponentHighlight(sourceId);
    showComponentOption(newId);
    highlightComponent(newId);
}

// Makes a copy of one topic under the same parent and at the same level, with none of its
// children. Returns nothing for the root, for a topic without a parent and when a record is
// missing. Placing, selecting and laying out are left to copyTopic.
std::optional<QString> MindPolicySet::duplicate(const QString &id)
{
    ComponentData *source = topic(id);
    const MindComponentData *sourceData = record(id);
    if (!source || !sourceData || !source->parentId || id == kRootTopicId)
        return std::nullopt;
    ComponentData *parent = topic(*source->parentId);
    if (!parent)
        return std::nullopt;
    std::unique_ptr<MindComponentData> data = sourceData->clone();
    const QColor lineColor = data->effectiveLineColor();
    ComponentData::Options options;
    options.leve = source->leve;
    options.parentId = source->parentId;
    options.theme = QStringLiteral("color");
    // Provisional place below the source: a level 2 topic at y 100 and 44 high puts its copy at y
    // 176, which is 100 + 44 + 32.
    options.position = source->position + QPointF(0, source->size.height() + (source->leve == 2 ? 32 : 13.5));
    auto copy = std::make_shared<ComponentData>(std::move(data), source->minSize, source->size, source->type, options);
    const QString newId = copy->id;
    CanvasModelWriter &writer = canvasWriter().model;
    writer.addComponent(copy);
    parent->insertChild(int(parent->childrenIds.size()), newId);
    writer.connectMindComponents(treeLinkStyle(treeLinkWidth(parent->leve), lineColor), parent->id, newId);
    return newId;
}

// Sets the open mark on the topic and its whole subtree, but shows or hides just the topics below
// it; the one that was folded stays visible. Since each level gets the same mark, opening a branch
// also opens parts that had been folded separately.
void MindPolicySet::setChildrenShown(const QString &id, bool open)
{
    // Walks the subtree on an explicit stack; ids read from a file may even form a cycle.
    std::vector<QString> stack{id};
    QSet<QString> seen{id};
    while (!stack.empty()) {
        const QString current = stack.back();
        stack.pop_back();
        ComponentData *c = topic(current);
        if (!c)
            continue;
        if (MindComponentData *data = c->data ? c->data->mindData() : nullptr) {
            data->childrenOpen = open;
            c->notifyListeners();
        }
        const QStringList children = c->childrenIds;
        // Pushed in reverse, so that the stack gives them back in list order: A, B, C go on as C,
        // B, A and A comes off first.
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            ComponentData *child = topic(*it);
            if (!child || seen.contains(*it))
                continue;
            seen.insert(*it);
            child->isShow = open ? 1 : 0;
            child->notifyListeners();
            stack.push_back(*it);
        }
    }
    // Links are refreshed once, after the visibility of all reached topics is settled.
    canvasWriter().model.updateLinkSimple();
}

void MindPolicySet::openComponentChildren(const QString &id)
{
    setChildrenShown(id, true);
}

void MindPolicySet::closeComponentChildren(const QString &id)
{
    setChildrenShown(id, false);
}

// Moves a topic and its subtree to the levels below a new parent and restyles them on the way.
// Parents are handled before their children, so each child reads a level, theme and colours that
// are already new. The topic must already be in the new parent's child list, because the palette
// entry is chosen from that list's size.
void MindPolicySet::updateLevel(const QString &id, const QString &newParentId)
{
    std::vector<std::pair<QString, QString>> pending{{id, newParentId}};
    QSet<QString> seen{id};
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto [topicId, parentId] = pending[i];
        ComponentData *c = topic(topicId);
        ComponentData *parent = topic(parentId);
        MindComponentData *old = record(topicId);
        MindComponentData *parentData = record(parentId);
        if (!c || !parent || !old || !parentData)
            continue;
        auto data = std::make_unique<MindComponentData>();
        data->text = old->text;
        data->link = old->link;
        data->theme = QStringLiteral("color");
        data->childrenOpen = true;
        data->textAlignment = TopicAlignment::center;
        const bool toRoot = parent->leve == 1;
        // c->leve is still the old level here; it is overwritten further down, so these tests have
        // to come first. Children of a promoted topic do not enter this branch, since their parent
        // is then at level 2.
        if (c->leve >= 3 && toRoot) {
            const LevelStyle style = levelStyle(2);
            const TopicColors colors = levelTwoColors(parent->theme, int(parent->childrenIds.size() % 10));
            data->color = data->borderColor = colors.fill;
            data->childColor = colors.child;
            data->lineColor = colors.line;
            data->textColor = colors.text;
            data->borderWidth = style.borderWidth;
            data->textSize = style.textSize;
            data->textBold = false;
            // Promoted to level 2, a topic becomes 44 high and at least 110 wide: a width of 70
            // grows to 110, while 150 is kept.
            c->updateSize(QSizeF(std::max(c->size.width(), 110.0), 44), style.minSize);
        } else {
            data->color = data->borderColor = parentData->effectiveChildColor();
            data->childColor = parentData->effectiveChildColor();
            data->lineColor = parentData->effectiveLineColor();
            // A level 2 topic that moves deeper takes the level 3 look and a height of 30. Its
            // width is kept if it is at least 70.
            if (c->leve == 2 && !toRoot) {
                const LevelStyle style = levelStyle(3);
                data->textColor = QColor::fromRgba(kDeepTextColor);
                data->borderWidth = style.borderWidth;
                data->textSize = style.textSize;
                data->textBold = false;
                c->updateSize(QSizeF(std::max(c->size.width(), 70.0), 30), style.minSize);
            } else {
                // No crossing of the line between level 2 and deeper: the text look and the size
                // stay, and just the branch colours change.
                data->textColor = old->textColor;
                data->borderWidth = old->borderWidth;
                data->textSize = old->textSize;
                data->textBold = old->textBold;
                data->textAlignment = old->textAlignment;
            }
        }
        const QColor lineColor = data->effectiveLineColor();
        c->data = std::move(data);
        c->leve = parent->leve + 1;
        c->theme = parent->theme;
        const LinkStyle style = treeLinkStyle(c->leve == 2 ? 2 : 1.5, lineColor);
        // Incoming links are left out. Within the subtree they are a parent's outgoing ones, and
        // onComponentScaleEnd replaces the link into the moved topic itself.
        for (const Connection &connection : c->connections) {
            if (!connection.isOut())
                continue;
            if (LinkData *link = canvasReader().modelReader.getLink(connection.connectionId))
                link->updateLinkStyle(style);
        }
        c->notifyListeners();
        for (const QString &child : std::as_const(c->childrenIds)) {
            if (!seen.contains(child)) {
                seen.insert(child);
                // Queued after this topic's record and level were replaced, which the child's turn
                // depends on. The seen set ends the walk if ids form a cycle.
                pending.emplace_back(child, topicId);
            }
        }
    }
}

// Lays out the whole map, sharing its cache with the text editor's relayout callback. To be called
// after a change of tree, size or visibility; before the canvas is initialised it does nothing.
void MindPolicySet::updateChildPosition()
{
    if (isInitialized())
        layoutMindMap(canvasReader().modelReader.canvasModel(), m_layoutCache.get());
}

// ---- Slots of the canvas ----

void MindPolicySet::initializeDiagramEditor()
{
    canvasWriter().state.setCanvasColor();
}

void MindPolicySet::onCanvasTap()
{
    hideComponentOption();
    hideAllHighlights();
}

void MindPolicySet::onComponentTap(const QString &id)
{
    hideAllHighlights();
    // With Ctrl held the tap is for the link: highlights are already gone, and the topic is
    // neither selected nor highlighted.
    if (canvasReader().state.isCtrlPress()) {
        onTapLink(id);
        return;
    }
    showComponentOption(id);
    highlightComponent(id);
    // Gives the keyboard focus to the map layer, so that the next Tab, Return or Delete reaches
    // handleKey.
    if (requestKeyboard)
        requestKeyboard();
}

std::unique_ptr<QGraphicsItem> MindPolicySet::showComponentBody(ComponentData &component)
{
    return makeTopicBody(component);
}

bool MindPolicySet::isComponentBodyCurrent(const ComponentData &component, const QGraphicsItem &body) const
{
    const auto *topicBody = dynamic_cast<const TopicBody *>(&body);
    // A body of another kind fails the cast and counts as outdated.
    return topicBody && topicBody->shows(component);
}

void MindPolicySet::onLinkTapUp(const QString &, const TapUpDetails &)
{
    canvasWriter().model.hideAllLinkJoints();
}

void MindPolicySet::onLinkScaleStart(const QString &linkId, const ScaleStartDetails &details)
{
    canvasWriter().model.hideAllLinkJoints();
    m_linkSegmentIndex = canvasReader().modelReader.determineLinkSegmentIndex(linkId, details.localFocalPoint);
}

// Projects a point from the topic's centre onto its outline, in units where the sides lie at -1
// and 1. A topic without width or height gives the centre, which also avoids a division by zero.
QPointF MindPolicySet::getLinkEndpointAlignment(const ComponentData &topic, QPointF point) const
{
    const QPointF v = point - topic.center();
    const double w = topic.size.width();
    const double h = topic.size.height();
    if (w <= 0 || h <= 0)
        return QPointF(0, 0);
    // The offset as a share of the size; k then measures how far out it lies for the given shape,
    // and dividing by k puts it on the edge. A share of (0.5, 0.25) gives (1, 0.5) on a rectangle,
    // (0.3, 0.4) gives (0.6, 0.8) on an oval, and (0.3, 0.1) gives (0.75, 0.25) on a crystal.
    const QPointF d(v.x() / w, v.y() / h);
    double k = 0;
    if (topic.type == QLatin1String("oval"))
        k = std::hypot(d.x(), d.y());
    else if (topic.type == QLatin1String("crystal"))
        k = std::abs(d.x()) + std::abs(d.y());
    else
        k = std::max(std::abs(d.x()), std::abs(d.y()));
    if (k == 0 || !std::isfinite(k))
        return QPointF(0, 0); // the point is the centre: no side is nearer than another
    return d / k;
}

DiagramItems MindPolicySet::showCustomWidgetsOnCanvasBackground(DiagramEditor &editor)
{
    DiagramItems items;
    if (!isGridShow)
        return items;
    const QColor color = QColor::fromRgba(currentAppTheme().palette.dark ? 0xFF424242 : 0xFFE0E0E0);
    items.push_back(std::make_unique<GridItem>(editor.canvasSize(), color));
    return items;
}

void MindPolicySet::dropTextEditor()
{
    TopicTextEditor *editor = m_textEditor.data();
    // Cleared before the editor is hidden: the focus it loses then reports to focusChanged, which
    // finds no current editor and does not ask for the keyboard.
    m_textEditor = nullptr;
    if (!editor)
        return;
    // Out of the scene at once, deleted once whatever called here (perhaps one of its own
    // keystrokes) is done.
    editor->hide();
    if (QGraphicsScene *scene = editor->scene())
        scene->removeItem(editor);
    editor->deleteLater();
}

// Builds the overlay of a highlighted topic, or returns null when it has none. Buttons exist
// according to the actions filled in: the root gets no delete, copy, emoji, link or fold. The
// callbacks hold the topic's id, not a pointer, and look the topic up when used. The text editor
// is kept apart in m_textEditor, because it survives from one overlay to the next.
std::unique_ptr<QGraphicsItem> MindPolicySet::showCustomWidgetWithComponentDataOver(DiagramEditor &,
                                                                                    ComponentData &component)
{
    const MindComponentData *data = component.data ? component.data->mindData() : nullptr;
    const QString id = component.id;
    // The topic a dragged topic would land on, or landed on, shows its frame only.
    const bool options = component.type != QLatin1String("junction") && m_dropTarget != id && m_landedOn != id;
    const bool shown = data && data->isHighlightVisible && component.isShow != 0;
    // The text editor goes with its topic's highlight.
    if (m_textEditor && m_textEditor->topicId() == id && (!shown || !options))
        dropTextEditor();
    if (!shown)
        return nullptr;
    const bool root = id == kRootTopicId;
    TopicOverlayActions actions;
    if (options && !root) {
        actions.remove = [this, id] { modifyComp(id, QStringLiteral("Delete")); };
        actions.copy = [this, id] { copyTopic(id); };
        actions.emoji = [this, id] { toggleEmojiPanel(id); };
        actions.hasLink = !data->link.isEmpty();
        actions.editLink = [this, id] {
            hideComponentOption();
            hideAllHighlights();
            if (showLinkDialog)
                showLinkDialog(id);
        };
        actions.visitLink = [this, id] {
            hideComponentOption();
            hideAllHighlights();
            onTapLink(id, true);
        };
    }
    if (options)
        actions.addChild = [this, id] { modifyComp(id, QStringLiteral("Add")); };
    if (options && !root && !component.childrenIds.isEmpty()) {
        const bool open = data->childrenOpen;
        // The state is fixed when the overlay is built; folding notifies the topic, and the button
        // made for the next overlay then does the opposite.
        actions.fold = [this, id, open] {
            if (!topic(id))
                return;
            if (open)
                closeComponentChildren(id);
            else
                openComponentChildren(id);
            updateChildPosition();
        };
    }
    if (options) {
        actions.resize = [this, id](QPointF delta) {
            if (!topic(id))
                return;
            canvasWriter().model.resizeYComponent(id, delta);
            updateChildPosition();
        };
    }
    std::unique_ptr<QGraphicsItem> overlay = makeTopicOverlay(component, data->childrenOpen, actions);
    if (m_emojiPanelOpen) {
        // The panel belongs to the set: it shows in the overlay of whichever topic is highlighted.
        const std::weak_ptr<bool> alive = m_lifetime;
        // These two run from a timer after the pick, when the policy set itself may be gone. The
        // weak pointer tells them so before they touch `this`.
        auto apply = [this, id, alive](const QString &text, double delta) {
            if (alive.expired())
                return;
            ComponentData *c = topic(id);
            MindComponentData *record = this->record(id);
            if (!c || !record)
                return;
            record->text = text;
            c->notifyListeners();
            // The text is stored first and the topic widened after it; a change of 0 skips the
            // resize.
            if (delta != 0)
                c->resizeYDelta(QPointF(delta, 0));
        };
        auto close = [this, id, alive] {
            if (!alive.expired())
                closeEmojiPanel(id);
        };
        auto *proxy = new TopicEmojiProxy(component, std::move(apply), std::move(close), m_emojiPanelPosition);
        proxy->setParentItem(overlay.get());
        proxy->setZValue(10);
    }
    if (options) {
        // The text editor outlives the overlay's rebuilds while its topic stays highlighted.
        TopicTextEditor *editor = m_textEditor && m_textEditor->topicId() == id ? m_textEditor.data() : nullptr;
        // Noted before the editor gets a new parent, so that the focus can be given back below if
        // the move takes it away.
        const bool focused = editor && editor->hasFocus();
        if (!editor) {
            dropTextEditor(); // one editor at a time
            TopicTextEditor::Callbacks callbacks;
            callbacks.modify = [this](const QString &topicId, const QString &action) { modifyComp(topicId, action); };
            callbacks.relayout = [this](ComponentData &topic) {
                // Typing changes the topic's width alone, so this uses the layout for that case
                // instead of updateChildPosition.
                if (isInitialized())
                    layoutMindMapAfterWidthChange(canvasReader().modelReader.canvasModel(), topic,
                                                  m_layoutCache.get());
            };
            callbacks.focusChanged = [this](bool focusedNow) {
                // The layer asks for the keyboard only if the focus went nowhere; when another
                // item has taken it, that item keeps it.
                if (!focusedNow && requestKeyboard && m_textEditor && m_textEditor->scene()
                    && !m_textEditor->scene()->focusItem())
                    requestKeyboard();
            };
            editor = new TopicTextEditor(component, std::move(callbacks));
            m_textEditor = editor;
        }
        // Once on the canvas it stays on the overlay's lasting parent, so that it never leaves the
        // scene (which would take its keyboard focus and go over every item of the page).
        QGraphicsItem *holder = editor->parentItem();
        // Three stages: a new editor starts inside the overlay, as that is not on the canvas yet.
        // At the next build its holder is an overlay with a parent, so it moves up to that parent.
        // From then on neither branch applies and it stays put.
        if (!holder)
            editor->setParentItem(overlay.get());
        else if (isTopicOverlay(holder) && holder->parentItem())
            editor->setParentItem(holder->parentItem());
        editor->setZValue(-1);
        editor->setBox(component.size);
        // Centres the text in height: a topic 44 high with a document of 24 puts the editor 10
        // below the topic's top. A document taller than the topic starts at the top edge.
        editor->setPos(component.position + QPointF(5, std::max(0.0, (component.size.height()
                                                                   - editor->document()->size().height()) / 2)));
        if (focused && !editor->hasFocus())
            editor->setFocus(Qt::OtherFocusReason);
        editor->settleSoon();
    }
    return overlay;
}

void MindPolicySet::toggleEmojiPanel(const QString &id)
{
    ComponentData *c = topic(id);
    if (!c)
        return;
    m_emojiPanelOpen = !m_emojiPanelOpen;
    // Fixed at the moment of the click: a topic at (100, 40) puts the panel at (156, 106). The
    // notification then rebuilds the overlay, which adds the panel or leaves it out.
    m_emojiPanelPosition = c->position + QPointF(56, 66);
    c->notifyListeners();
}

void MindPolicySet::closeEmojiPanel(const QString &id)
{
    // Cleared before the highlight goes, because hiding it notifies the topic, and an overlay
    // built with the flag still set would hold the panel again.
    m_emojiPanelOpen = false;
    hideComponentHighlight(id);
    if (isInitialized())
        canvasWriter().model.updateLinkSimple();
}

TopicTextEditor *MindPolicySet::textEditor() const
{
    return m_textEditor.data();
}

// True means that the key was taken, even if the action then changes nothing, as for Delete on the
// root. While a new selection is waiting for its delay there is no selected topic, so keys are
// refused.
bool MindPolicySet::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_selectedId.isEmpty() || !topic(m_selectedId))
        return false;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        modifyComp(m_selectedId, QStringLiteral("Add"));
        return true;
    }
    if (key == Qt::Key_Delete) {
        modifyComp(m_selectedId, QStringLiteral("Delete"));
        return true;
    }
    // Return with Shift is not taken and goes back to the caller as unhandled.
    if (key == Qt::Key_Return && !(modifiers & Qt::ShiftModifier)) {
        modifyComp(m_selectedId, QStringLiteral("Brother"));
        return true;
    }
    return false;
}
