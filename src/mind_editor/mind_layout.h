#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>
#include <vector>

class CanvasModel;
class ComponentData;
class LinkData;

// What one layout keeps for the next: each topic's children and the links of the topic, looked up
// once and used again while the topic's list of children and the canvas's records stay the same
// (the canvas model's change count tells when they did not). A map being typed into is laid out
// after every letter without one lookup by id.
class MindLayoutCache
{
public:
    void clear()
    {
        m_laidOut = false;
        m_topics.clear();
        m_model = nullptr;
        m_modelChanges.reset();
    }

private:
    friend class MindLayout;
    friend void layoutMindMap(CanvasModel &model, MindLayoutCache *cache);
    struct Route
    {
        LinkData *link;
        ComponentData *source;
        ComponentData *target;
        // What the route was last worked out from: while both ends stay as they were, it stands.
        bool known = false;
        QRectF sourceBox;
        QRectF targetBox;
        const QChar *sourceDirection = nullptr;
        const QChar *targetDirection = nullptr;
        int sourceLevel = 0;
    };
    struct Topic;
    struct Child
    {
        ComponentData *component;
        Topic *topic;
    };
    struct Topic
    {
        QStringList ids; // the children it was resolved for (shares the topic's list)
        bool resolved = false;
        std::vector<Child> children; // those that exist, the topic itself left out
        std::vector<Route> routes;   // every link of the topic, as its records say
        // For the length of one layout.
        quint64 pass = 0;
        std::optional<double> height;
        std::optional<int> width;
        bool placing = false;
        // Moved in the layout of that pass; `restyled`: more than its position changed.
        quint64 changedPass = 0;
        bool restyled = false;
    };
    std::unordered_map<const ComponentData *, Topic> m_topics;
    const CanvasModel *m_model = nullptr;
    std::optional<quint64> m_modelChanges;
    quint64 m_pass = 0;
    // The whole tree was placed since the model last changed: the positions are the layout's own,
    // so a change that moves only part of the tree may place just that part.
    bool m_laidOut = false;
};

// The tree layout of a mind map. The map keeps no hand-placed positions: after every edit the
// whole tree is placed again from the root (placeTree), then shifted back into view when
// something went past the left or top edge (shiftIntoView). Sizes are never changed.
//
// How it works: each topic's children are stacked in bands. In the "right" and "left" layouts a
// child's band is as high as its shown subtree needs (at least 64 for a level-2 topic, 36 deeper,
// and the topic's height + 14), and the children are centred as a block beside their parent; in
// the "down" layout bands are widths. The root of a two-sided map puts the first half of its
// children (rounded up) on the right and the rest on the left once it has four or more. A branch
// keeps the side of its level-2 topic.
//
// One layout visits each topic a constant number of times: band sizes are remembered for the
// length of the layout, and what the topics' children and links are comes from the cache. Links
// are routed again only where their route changed, and only the topics that moved and the links
// that changed are told.
class MindLayout
{
public:
    // `cache`: what earlier layouts of this canvas looked up (none: a cache of its own).
    explicit MindLayout(CanvasModel &model, MindLayoutCache *cache = nullptr);

    // Places the children of `topicId` and all their descendants, and routes the links of every
    // topic that has children. `parentDirection` is "right", "left" or "down", or none for the
    // first call (the root decides by its own direction).
    void updateChildCompsPosition(const QString &topicId, const std::optional<QString> &parentDirection = {});
    // After only `topic`'s width changed since the last layout of the whole tree: places what the
    // width moves (the topic and its subtree; for the root, the children on its right), giving
    // the positions a layout of the whole tree would give. False, with nothing placed, where that
    // cannot be done (the "down" layout, where a width changes the bands of the topic's
    // ancestors; a topic the tree does not reach; no earlier layout).
    bool placeAfterWidthChange(ComponentData &topic);
    // Shifts every component so that none lies left of or above the origin (the leftmost or
    // topmost edge lands at 100); routes the links of the moved components.
    void autoMoveCompsPosition();
    // Tells the components that moved (as a move when only their position changed), then the
    // model of the links whose route changed.
    void finish();

    // Band height of a subtree in the "right" and "left" layouts (children: the topic's own when
    // none are given).
    [[nodiscard]] double getAllChildHeight(ComponentData &topic, const QStringList *children = nullptr,
                                           bool isFirst = false);
    // Band width of a subtree in the "down" layout.
    [[nodiscard]] int getAllChildWidth(ComponentData &topic, const QStringList *children = nullptr);

private:
    enum class Side { right, left, down, leftRight, none };
    using Topic = MindLayoutCache::Topic;
    using Child = MindLayoutCache::Child;
    using Children = std::vector<Child>;

    // The cache entry of a topic, brought up to date for this layout.
    Topic &entry(ComponentData &topic);
    Topic &fresh(Topic &t, ComponentData &topic);
    [[nodiscard]] Children resolve(const QStringList &ids, const ComponentData &topic);
    double bandHeight(ComponentData &topic, const Children &children, bool isFirst);
    int bandWidth(ComponentData &topic, const Children &children);
    double ownHeight(const Child &child);
    int ownWidth(const Child &child);
    void placeChildren(ComponentData &topic, Topic &t, std::optional<Side> parentSide);
    void calculateRight(ComponentData &topic, const Children &children);
    void calculateLeft(ComponentData &topic, const Children &children);
    void calculateDown(ComponentData &topic, const Children &children);
    void place(const Child &child, double x, double y, Side side);
    void routeLinks(Topic &t);
    void route(MindLayoutCache::Route &route);

    CanvasModel &m_model;
    MindLayoutCache m_ownCache;
    MindLayoutCache &m_cache;
    void markChanged(ComponentData &component, Topic &t, bool restyled);

    std::vector<std::pair<ComponentData *, Topic *>> m_changed; // each once
    QList<LinkData *> m_routed; // may name a link twice until finish()
    int m_depth = 0;
};

// The layout every edit ends with: the tree from the root "111111", the shift into view, then
// one notification of everything that changed.
void layoutMindMap(CanvasModel &model, MindLayoutCache *cache = nullptr);
// The same after only `topic`'s width changed (a letter typed into it): places only what that
// moves when it can (MindLayout::placeAfterWidthChange), else the whole tree.
void layoutMindMapAfterWidthChange(CanvasModel &model, ComponentData &topic, MindLayoutCache *cache = nullptr);
