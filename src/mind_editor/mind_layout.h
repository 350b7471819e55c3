#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>
#include <vector>

class CanvasModel;
class ComponentData;
class LinkData;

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
// One layout visits each topic a constant number of times: a topic's children are looked up once
// and its band sizes are remembered for the length of the layout. Links are routed again only
// where their route changed, and only the topics that moved and the links that changed are told.
class MindLayout
{
public:
    explicit MindLayout(CanvasModel &model);

    // Places the children of `topicId` and all their descendants, and routes the links of every
    // topic that has children. `parentDirection` is "right", "left" or "down", or none for the
    // first call (the root decides by its own direction).
    void updateChildCompsPosition(const QString &topicId, const std::optional<QString> &parentDirection = {});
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
    using Children = std::vector<ComponentData *>;
    struct Topic
    {
        Children children; // the topic's children that exist, itself left out
        bool resolved = false;
        std::optional<double> height;
        std::optional<int> width;
        bool placing = false;
    };
    struct Change
    {
        bool look = false; // more than the position changed (the side it grows to)
    };

    Topic &entry(ComponentData &topic);
    const Children &childrenOf(ComponentData &topic);
    [[nodiscard]] Children resolve(const QStringList &ids, const ComponentData &topic) const;
    double bandHeight(ComponentData &topic, const Children &children, bool isFirst);
    int bandWidth(ComponentData &topic, const Children &children);
    double ownHeight(ComponentData &topic);
    int ownWidth(ComponentData &topic);
    void placeChildren(ComponentData &topic, std::optional<Side> parentSide);
    void calculateRight(ComponentData &topic, const Children &children);
    void calculateLeft(ComponentData &topic, const Children &children);
    void calculateDown(ComponentData &topic, const Children &children);
    void place(ComponentData &child, double x, double y, Side side);
    void routeLinks(ComponentData &topic);

    CanvasModel &m_model;
    std::unordered_map<const ComponentData *, Topic> m_topics;
    std::unordered_map<ComponentData *, Change> m_changed;
    QList<LinkData *> m_routed;
    std::unordered_map<const LinkData *, bool> m_routedSeen;
    int m_depth = 0;
};

// The layout every edit ends with: the tree from the root "111111", the shift into view, then
// one notification of everything that changed.
void layoutMindMap(CanvasModel &model);
