#pragma once

#include <QList>
#include <QtNumeric>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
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
//
// The records sit in a few flat arrays (a topic is a number into them), so that a layout of a big
// map walks memory in the order it was resolved in instead of hopping between heap nodes.
class MindLayoutCache
{
public:
    void clear()
    {
        m_laidOut = false;
        m_index.clear();
        m_topics.clear();
        m_ids.clear();
        m_children.clear();
        m_routes.clear();
        m_bases.clear();
        m_baseIndex.clear();
        m_staleChildren = 0;
        m_staleRoutes = 0;
        m_splitBases = false;
        m_irregular = false;
        m_later.clear();
        m_model = nullptr;
        m_modelChanges.reset();
    }

private:
    friend class MindLayout;
    friend void layoutMindMap(CanvasModel &model, MindLayoutCache *cache);
    friend void layoutMindMapAfterWidthChange(CanvasModel &model, ComponentData &topic, MindLayoutCache *cache);
    // What a link's route was last worked out from: while both ends stay as they were, it stands.
    // One for each link, shared by the link's records at both of its ends, so that a link both
    // ends route in one layout is worked out once.
    struct RouteBasis
    {
        bool known = false;
        int sourceLevel = 0;
        const QChar *sourceDirection = nullptr;
        const QChar *targetDirection = nullptr;
        QRectF sourceBox;
        QRectF targetBox;
        // The layout that last told of the link as re-routed.
        quint64 routedPass = 0;
    };
    struct Route
    {
        LinkData *link;
        ComponentData *source;
        ComponentData *target;
        quint32 basis; // in m_bases
        // Where the link's points lay when this record last routed it (the next layout asks for
        // them ahead; they may have moved since, which costs nothing but the asking).
        const void *points = nullptr;
    };
    struct Child
    {
        ComponentData *component;
        quint32 topic;
    };
    struct Topic
    {
        // For the length of one layout (the height: until a layout of the whole tree).
        quint64 pass = 0;
        double height = 0;
        int width = 0;
        bool hasHeight = false;
        bool hasWidth = false;
        bool placing = false;
        // Placed in the layout of the whole tree of `placedPass`.
        quint64 placedPass = 0;
        // Moved in the layout of `changedPass`; `restyled`: more than its position changed.
        bool restyled = false;
        quint64 changedPass = 0;
        // Its children that exist (the topic itself left out) and every link of the topic, as its
        // records say: ranges of the cache's arrays.
        quint32 firstChild = 0;
        quint32 childCount = 0;
        quint32 firstRoute = 0;
        quint32 routeCount = 0;
        // How many ids the topic's list of children held (missing ones included).
        quint32 idCount = 0;
        bool resolved = false;
    };
    // Drops the ranges no topic uses any more once they outgrow the ones in use.
    void compact();

    std::unordered_map<const ComponentData *, quint32> m_index;
    std::vector<Topic> m_topics;
    // Per topic, the list of children it was resolved for (shares the topic's list); apart from
    // the topics, which a layout of part of the tree reads without it.
    std::vector<QStringList> m_ids;
    std::vector<Child> m_children;
    std::vector<Route> m_routes;
    std::vector<RouteBasis> m_bases;
    // Under the link and the end it leaves (records that disagree on it keep a basis each).
    struct BasisKey
    {
        const LinkData *link;
        const ComponentData *source;
        bool operator==(const BasisKey &) const = default;
    };
    struct BasisKeyHash
    {
        std::size_t operator()(const BasisKey &k) const noexcept
        {
            return std::hash<const void *>()(k.link) ^ (std::hash<const void *>()(k.source) << 1);
        }
    };
    std::unordered_map<BasisKey, quint32, BasisKeyHash> m_baseIndex;
    // Some link has a basis at each end (its ends' records disagree on the end it leaves): a
    // layout may re-route it twice without its basis telling.
    bool m_splitBases = false;
    std::size_t m_staleChildren = 0;
    std::size_t m_staleRoutes = 0;
    const CanvasModel *m_model = nullptr;
    std::optional<quint64> m_modelChanges;
    quint64 m_pass = 0;
    // The whole tree was placed since the model last changed: the positions are the layout's own,
    // so a change that moves only part of the tree may place just that part.
    bool m_laidOut = false;
    // The last layout of the whole tree placed some topic twice (listed as a child by two topics,
    // or in a loop), went as deep as it goes, or met a shown topic after a hidden sibling (placed
    // past its parent's band): a subtree's extent is then not known without walking it, and
    // nothing is left for later.
    bool m_irregular = false;
    // Topics whose children a layout left for later (see MindLayout::deferAwayFrom), in the
    // order it met them, with how deep the layout was there.
    struct Later
    {
        ComponentData *component;
        quint32 topic;
        int depth;
    };
    std::vector<Later> m_later;
    // Lists a layout fills and empties again, kept for the next one so that a layout after a
    // letter allocates nothing.
    std::vector<std::pair<ComponentData *, quint32>> m_spareChanged;
    std::vector<std::pair<ComponentData *, bool>> m_spareTold;
    std::vector<ComponentData *> m_spareMoved;
    QList<LinkData *> m_spareRouted;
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
// that changed are told: the topics that only moved in one notice of the model with the links.
class MindLayout
{
public:
    // `cache`: what earlier layouts of this canvas looked up (none: a cache of its own).
    explicit MindLayout(CanvasModel &model, MindLayoutCache *cache = nullptr);
    ~MindLayout();
    MindLayout(const MindLayout &) = delete;
    MindLayout &operator=(const MindLayout &) = delete;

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
    // Lets placeAfterWidthChange() leave for later the children of a topic on the right whose
    // subtree lies away from `area` (record coordinates) both where it stands and where it goes:
    // it lies right of the topic's left edge, old or new, and inside the topic's band, which a
    // width change leaves alone. The topic itself is placed, so that its link is routed. Only with
    // a cache, and only after a regular layout of the whole tree (MindLayoutCache::m_irregular).
    void deferAwayFrom(const QRectF &area);
    // Whether the cache holds placing left for later.
    [[nodiscard]] bool hasDeferred() const { return !m_cache.m_later.empty(); }
    // Places what earlier layouts left for later, as they would have placed it.
    void placeDeferred();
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
    // Children being walked: a range of the cache's array (read by index, as placing a child may
    // add to the array), or a list of their own.
    struct Children
    {
        const std::vector<Child> *list;
        quint32 first;
        quint32 count;
        [[nodiscard]] Child operator[](quint32 k) const { return (*list)[first + k]; }
    };

    Topic &at(quint32 topic) { return m_cache.m_topics[topic]; }
    // The cache's number of a topic, a new one for a topic it has not seen.
    quint32 indexOf(const ComponentData &topic);
    // The cache entry of a topic, brought up to date for this layout.
    quint32 entry(ComponentData &topic);
    quint32 fresh(quint32 topic, ComponentData &component);
    [[nodiscard]] std::vector<Child> resolve(const QStringList &ids, const ComponentData &topic);
    [[nodiscard]] Children childrenOf(quint32 topic);
    [[nodiscard]] static Children all(const std::vector<Child> &list) { return {&list, 0, quint32(list.size())}; }
    double bandHeight(ComponentData &topic, Children children, bool isFirst, bool noIds);
    int bandWidth(ComponentData &topic, Children children, bool noIds);
    double ownHeight(Child child);
    int ownWidth(Child child);
    void placeChildren(ComponentData &topic, quint32 t, std::optional<Side> parentSide);
    void calculateRight(ComponentData &topic, Children children);
    void calculateLeft(ComponentData &topic, Children children);
    void calculateDown(ComponentData &topic, Children children);
    // `bandTop`, `bandHeight`: the band of the child's subtree, when known.
    void place(Child child, double x, double y, Side side, double bandTop = qQNaN(), double bandHeight = 0);
    void fetchAhead(quint32 t);
    void routeLinks(quint32 t);
    void route(MindLayoutCache::Route &route);

    CanvasModel &m_model;
    MindLayoutCache m_ownCache;
    MindLayoutCache &m_cache;
    void markChanged(ComponentData &component, quint32 t, bool restyled);

    std::vector<std::pair<ComponentData *, quint32>> m_changed; // each once
    // Only part of the tree is placed, the rest stands where the last layout left it: the lists
    // of children are the ones that layout looked up (every change of the tree ends with a layout
    // of the whole tree), and every component lies right of and below the origin.
    bool m_partial = false;
    // The smallest coordinates a component was moved to by this layout.
    double m_movedMinX = 0;
    double m_movedMinY = 0;
    QList<LinkData *> m_routed; // may name a link twice (then m_routedTwice) until finish()
    bool m_routedTwice = false;
    QList<QPointF> m_points;
    int m_depth = 0;
    std::optional<QRectF> m_awayFrom;
};

// The layout every edit ends with: the tree from the root "111111", the shift into view, then
// one notification of everything that changed.
void layoutMindMap(CanvasModel &model, MindLayoutCache *cache = nullptr);
// The same after only `topic`'s width changed (a letter typed into it): places only what that
// moves when it can (MindLayout::placeAfterWidthChange), else the whole tree. Of what moves, the
// subtrees that lie away from the part the views show are left to the model's deferred placing
// (CanvasModel::deferPlacing), which every reader of the records runs first.
void layoutMindMapAfterWidthChange(CanvasModel &model, ComponentData &topic, MindLayoutCache *cache = nullptr);
