#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Paints the rows of the note tree (FoldTreeModel) and says where their parts lie, so that the
// view can tell which part a tap or a tooltip is for:
//
// - header rows ("Favorites", "Tags", "All notes"), 36 high, in the style of the menu rows: an
//   arrow, an icon and the text; "All notes" has two 20 by 20 buttons ("New note/folder", "Sort")
//   in its 54-wide trailing area;
// - tag rows, 28 high: a tag icon and the text indented 15, and a 60-wide action area with "+" and
//   a menu face;
// - note rows, 32 high: an indent of 8 + 14 x depth, the arrow (with children) or a note icon,
//   the title ("Untitled" when empty) cut with an ellipsis, and the action area: 56 wide with
//   "New subnote" and "More" at depths below 6, 30 wide with "More" alone deeper.
//
// The action areas show while the row is hovered on the desktop, always on a tablet or phone.
// The current note's and the current tag's rows are tinted; a hovered row takes the hover colour.
class FoldItemLine : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Part { None, Arrow, Title, AddButton, SortButton, MoreButton };

    struct Parts
    {
        QRect arrow;  // arrow, or the note icon (a note without children)
        QRect icon;   // header and tag icon
        QRect title;
        QRect add;    // "New note/folder", "New subnote", or the tag's "+"
        QRect sort;   // "Sort" ("All notes" only)
        QRect more;   // "More" of a note, the tag's menu face
        int actionWidth = 0;
    };

    static constexpr int kHeaderHeight = 36;
    static constexpr int kTagHeight = 28;
    static constexpr int kNoteHeight = 32;
    // From this depth on a note row has no "New subnote" button.
    static constexpr int kMaxSubNoteDepth = 6;

    // `touch`: tablet or phone, where the action areas always show.
    explicit FoldItemLine(bool touch, QObject *parent = nullptr);

    // Where the parts of the row of `index` lie inside `row`, with its action area shown or not.
    [[nodiscard]] static Parts partsFor(const QModelIndex &index, const QRect &row, bool actionsShown);
    // The part at `pos` of the row of `index` lying at `row`, as the row shows now.
    [[nodiscard]] Part partAt(const QModelIndex &index, const QRect &row, const QPoint &pos,
                              bool hovered) const;
    [[nodiscard]] bool isTouch() const { return m_touch; }

    // The row over which a dragged note would drop (its light-green bar shows).
    void setDropTarget(const QModelIndex &index) { m_dropTarget = index; }
    [[nodiscard]] QModelIndex dropTarget() const { return m_dropTarget; }
    // The pointer, for the hover background of the small buttons.
    void setPointer(const QPoint &pos) { m_pointer = pos; }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_touch;
    QPersistentModelIndex m_dropTarget;
    QPoint m_pointer{-1, -1};
};
