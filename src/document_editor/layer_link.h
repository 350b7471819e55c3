#pragma once

#include <QGraphicsObject>
#include <QPointer>
#include <optional>

// An anchor that overlay items follow: the leader is an item of the scene (the document layout,
// or the magnifier's focal-point anchor); a follower asks where a point given in the leader's
// coordinates lies in its own parent's coordinates, so it stays on that point whatever the
// scroll or the zoom.
class LayerLink {
public:
    void setLeader(QGraphicsObject* leader) { m_leader = leader; }
    QGraphicsObject* leader() const { return m_leader.data(); }

    // The leader's point `offset` in the coordinates of `item` (none without a leader).
    [[nodiscard]] std::optional<QPointF> follow(const QGraphicsItem* item, const QPointF& offset = QPointF()) const
    {
        if (!m_leader || !item)
            return std::nullopt;
        return item->mapFromItem(m_leader.data(), offset);
    }

private:
    QPointer<QGraphicsObject> m_leader;
};
