#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class CanvasModel;
class ComponentData;

// The tree layout of a mind map. The map keeps no hand-placed positions: after every edit the
// whole tree is placed again from the root (placeTree), then shifted back into view when
// something went past the left or top edge (shiftIntoView). Sizes are never changed.
//
// How it works: each topic's children are stacked in bands. In the "right" and "left" layouts a
// child's band is as high as its shown subtree needs (at least 64 for a level-2 topic, 36 deeper,
// and the topic's height + 14), and the children are centred as a block beside their parent; in
// the "down" layout bands are widths. The root of a two-sided map puts the first half of its
// children (rounded up) on the right and the rest on the left once it has four or more. A branch
// keeps the side of its level-2 topic. Band sizes are remembered for the length of one layout,
// so a layout visits each topic a constant number of times.
class MindLayout
{
public:
    explicit MindLayout(CanvasModel &model);

    // Places the children of `topicId` and all their descendants, and re-routes the links of every
    // topic that has children. `parentDirection` is "right", "left" or "down", or none for the
    // first call (the root decides by its own direction).
    void updateChildCompsPosition(const QString &topicId, const std::optional<QString> &parentDirection = {});
    // Shifts every component so that none lies left of or above the origin (the leftmost or
    // topmost edge lands at 100); re-routes the links of the moved components.
    void autoMoveCompsPosition();
    // Tells the components that moved and the model, once each.
    void finish();

    // Band height of a subtree in the "right" and "left" layouts (children: the topic's own when
    // none are given).
    [[nodiscard]] double getAllChildHeight(ComponentData &topic, const QStringList *children = nullptr,
                                           bool isFirst = false);
    // Band width of a subtree in the "down" layout.
    [[nodiscard]] int getAllChildWidth(ComponentData &topic, const QStringList *children = nullptr);

private:
    void calculateRight(ComponentData &topic, const QStringList &children);
    void calculateLeft(ComponentData &topic, const QStringList &children);
    void calculateDown(ComponentData &topic, const QStringList &children);
    void place(ComponentData &child, double x, double y, const QString &side);
    void routeLinks(ComponentData &topic);
    [[nodiscard]] ComponentData *component(const QString &id) const;

    CanvasModel &m_model;
    QHash<const ComponentData *, double> m_heights;
    QHash<const ComponentData *, int> m_widths;
    QHash<const ComponentData *, bool> m_changed; // value: notified already
    QHash<const ComponentData *, bool> m_placing; // guards against cycles in stored children
    int m_depth = 0;
};

// The layout every edit ends with: the tree from the root "111111", the shift into view, then
// one notification of everything that moved.
void layoutMindMap(CanvasModel &model);
