/*
 * Lays out, paints and hit-tests the rows of the note tree from a single geometry function. paint
 * and partAt both take their rectangles from partsFor, with the same touch-or-hovered condition,
 * so a tap meets what is drawn. A part that a row lacks keeps its null rectangle, which draws
 * nothing as a button and contains no point. The pointer and the drop target are handed in through
 * setters that do not ask for a repaint, so the caller has to see to that.
 */
#include "workspace/fold_item_line.h"

#include "document_editor/emoji_sequences.h"
#include "workspace/fold_tree_model.h"
#include "workspace/menu_item.h"
#include "workspace/pane_text.h"
#include "workspace/workspace_icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
using Kind = FoldTreeModel::Kind;

// Here x is the left edge and only the height is centred. In a 36-high row at top 0,
// QRect::center() gives y 17, so a 16-high box starts at 17 - 8 = 9.
QRect centred(int x, int centreY, int w, int h)
{
    return QRect(x, centreY - h / 2, w, h);
}

const QColor kDropBar(0xFF8BC34A);
} // namespace

FoldItemLine::FoldItemLine(bool touch, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_touch(touch)
{
}

QSize FoldItemLine::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An option without a laid-out rectangle has no width yet, so 200 stands in.
    const int width = option.rect.width() > 0 ? option.rect.width() : 200;
    switch (FoldTreeModel::kindOf(index)) {
    case Kind::Tag:
        return QSize(width, kTagHeight);
    case Kind::Note:
        return QSize(width, kNoteHeight);
    default:
        return QSize(width, kHeaderHeight);
    }
}

FoldItemLine::Parts FoldItemLine::partsFor(const QModelIndex &index, const QRect &row, bool actionsShown)
{
    Parts parts;
    const int cy = row.center().y();
    // QRect::right() is the last pixel inside, so one is added to get the outer edge: a row 240
    // wide at 0 gives 240. The figures in the comments below use this row.
    const int right = row.right() + 1;
    switch (FoldTreeModel::kindOf(index)) {
    case Kind::Favorites:
    case Kind::Tags:
    case Kind::AllNotes: {
        const bool all = FoldTreeModel::kindOf(index) == Kind::AllNotes;
        // Header rows keep their trailing width free whether or not the buttons show, so the title
        // is not cut differently on hover. For "All notes" it is 240 - 54 - 54 = 132 wide,
        // starting at 54.
        const int trailing = all ? 54 : MenuItem::kDefaultTrailingWidth;
        parts.arrow = centred(row.left() + 6 + 4, cy, 16, 16);
        parts.icon = centred(row.left() + 6 + 24, cy, 18, 18);
        parts.title = QRect(row.left() + 6 + 48, row.top(), qMax(0, right - trailing - (row.left() + 54)),
                            row.height());
        if (all && actionsShown) {
            parts.actionWidth = trailing;
            // With the edge at 240 the first button spans 188 to 208 and the second 214 to 234,
            // leaving 6 between them and 6 to the edge.
            parts.add = centred(right - trailing + 2, cy, 20, 20);
            parts.sort = centred(right - trailing + 2 + 26, cy, 20, 20);
        }
        break;
    }
    case Kind::Tag: {
        parts.icon = centred(row.left() + 15, cy, 14, 14);
        // The width does not depend on actionsShown, so hovering leaves the cut of the tag text
        // unchanged.
        parts.title = QRect(row.left() + 15 + 20, row.top(), qMax(0, row.width() - 60 - 20), row.height());
        if (actionsShown) {
            parts.actionWidth = 60;
            parts.add = centred(right - 60 + 8, cy, 24, 24);
            parts.more = centred(right - 60 + 8 + 24 + 4, cy, 20, 20);
        }
        break;
    }
    case Kind::Note: {
        const int depth = index.data(FoldTreeModel::DepthRole).toInt();
        const int indent = 8 + 14 * depth;
        const bool hasChildren = index.data(FoldTreeModel::HasChildrenRole).toBool();
        // The slot of a childless note is 2 wider, which moves its title right by 2 as well,
        // because the title is placed from the arrow's right edge.
        parts.arrow = centred(row.left() + indent, cy, hasChildren ? 24 : 26, 24);
        if (actionsShown) {
            // Depth 5 still gets both buttons in 56; depth 6 gets 30 and its add rectangle stays
            // null. "More" sits 28 from the edge in both cases, so it does not move with depth.
            parts.actionWidth = depth < kMaxSubNoteDepth ? 56 : 30;
            if (depth < kMaxSubNoteDepth)
                parts.add = centred(right - 56, cy, 24, 24);
            parts.more = centred(right - 28, cy, 24, 24);
        }
        const int titleLeft = parts.arrow.right() + 1 + 2;
        // The 26 is the 24-wide arrow and the gap of 2. At depth 2 with children and buttons
        // shown, the indent is 36, the title starts at 62 and is 240 - 26 - 36 - 56 = 122 wide,
        // ending at 184, where the action area begins. Deep rows in a narrow tree would go
        // negative, hence the qMax below.
        const int titleWidth = row.width() - 26 - indent - parts.actionWidth;
        parts.title = QRect(titleLeft, row.top(), qMax(0, titleWidth), row.height());
        break;
    }
    }
    return parts;
}

FoldItemLine::Part FoldItemLine::partAt(const QModelIndex &index, const QRect &row, const QPoint &pos,
                                        bool hovered) const
{
    if (!row.contains(pos))
        return Part::None;
    // While the actions are hidden their rectangles are null and the tests below fail, so a point
    // where a button would be counts as the title.
    const Parts parts = partsFor(index, row, m_touch || hovered);
    const Kind kind = FoldTreeModel::kindOf(index);
    if (parts.add.contains(pos))
        return Part::AddButton;
    if (parts.sort.contains(pos))
        return Part::SortButton;
    if (parts.more.contains(pos))
        return Part::MoreButton;
    // On a childless note the arrow slot holds only the note icon, so a tap there is a tap on the
    // title.
    const bool arrowIsButton = kind == Kind::Favorites || kind == Kind::Tags || kind == Kind::AllNotes
        || (kind == Kind::Note && index.data(FoldTreeModel::HasChildrenRole).toBool());
    if (arrowIsButton && parts.arrow.contains(pos))
        return Part::Arrow;
    // Whatever is left, including icons and gaps between buttons, belongs to the title, so no
    // point inside the row goes unanswered.
    return Part::Title;
}

void FoldItemLine::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Kind kind = FoldTreeModel::kindOf(index);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = index.data(FoldTreeModel::SelectedRole).toBool();
    const QRect row = option.rect;
    const Parts parts = partsFor(index, row, m_touch || hovered);
    const QColor text = MenuItem::textColor();

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The whole row is filled first because the tint of header rows starts 6 further right; this
    // fill is what shows in that strip.
    p->fillRect(row, MenuItem::menuColor());
    QRect tinted = row;
    if (kind == Kind::Favorites || kind == Kind::Tags || kind == Kind::AllNotes)
        tinted.setLeft(row.left() + 6);
    p->fillRect(tinted, MenuItem::backgroundFor(hovered, selected));

    auto button = [&](const QRect &box, WorkspaceIcon icon, int size) {
        if (box.isEmpty())
            return;
        // m_pointer keeps its last position when the pointer leaves, so the row must be hovered as
        // well. The icon is centred by equal insets: 18 in a box of 20 leaves 1 on each side.
        if (box.contains(m_pointer) && hovered) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0, 0, 0, 138));
            p->drawRoundedRect(QRectF(box), 4, 4);
            paintWorkspaceIcon(*p, icon, QRectF(box).adjusted((box.width() - size) / 2.0,
                                                              (box.height() - size) / 2.0,
                                                              -(box.width() - size) / 2.0,
                                                              -(box.height() - size) / 2.0),
                               Qt::white);
            return;
        }
        paintWorkspaceIcon(*p, icon, QRectF(box).adjusted((box.width() - size) / 2.0,
                                                          (box.height() - size) / 2.0,
                                                          -(box.width() - size) / 2.0,
                                                          -(box.height() - size) / 2.0),
                           text);
    };

    QFont f = option.font;
    switch (kind) {
    case Kind::Favorites:
    case Kind::Tags:
    case Kind::AllNotes: {
        const bool open = index.data(FoldTreeModel::ExpandedRole).toBool();
        // "Favorites" has nothing to unfold, so its arrow points right whatever the expanded role
        // says.
        const WorkspaceIcon arrow = kind == Kind::Favorites ? WorkspaceIcon::ArrowRight
            : open                                          ? WorkspaceIcon::ArrowDown
                                                            : WorkspaceIcon::ArrowRight;
        paintWorkspaceIcon(*p, arrow, parts.arrow, text);
        const WorkspaceIcon icon = kind == Kind::Favorites ? WorkspaceIcon::Heart
            : kind == Kind::Tags                           ? WorkspaceIcon::Tag
                                                           : WorkspaceIcon::Notes;
        paintWorkspaceIcon(*p, icon, parts.icon, text);
        f = paneFont(f, TextRole::BodySmall, 14);
        // The weight is set before the text is measured: elidedText has to use the very font that
        // is drawn, or the cut would not fit the title.
        f.setWeight(QFont::Medium);
        p->setFont(f);
        p->setPen(text);
        drawTextWithEmoji(*p, parts.title, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, parts.title.width()), f);
        // "Favorites" and "Tags" come through here too, but their add and sort rectangles are
        // null, so nothing is drawn.
        button(parts.add, WorkspaceIcon::NewNote, 18);
        button(parts.sort, WorkspaceIcon::Sort, 18);
        break;
    }
    case Kind::Tag: {
        paintWorkspaceIcon(*p, WorkspaceIcon::Tag, parts.icon, text);
        f = paneFont(f, TextRole::DisplayLarge, 13);
        p->setFont(f);
        p->setPen(text);
        drawTextWithEmoji(*p, parts.title, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, parts.title.width()), f);
        button(parts.add, WorkspaceIcon::Plus, 20);
        button(parts.more, WorkspaceIcon::MoreVertical, 16);
        break;
    }
    case Kind::Note: {
        const bool hasChildren = index.data(FoldTreeModel::HasChildrenRole).toBool();
        if (hasChildren) {
            const bool expanded = index.data(FoldTreeModel::ExpandedRole).toBool();
            button(parts.arrow, expanded ? WorkspaceIcon::ArrowDown : WorkspaceIcon::ArrowRight, 18);
        } else {
            // Painted directly rather than as a button, so it takes no hover background. The
            // insets turn the 26 by 24 slot into an 18 by 18 icon.
            paintWorkspaceIcon(*p, WorkspaceIcon::Note, QRectF(parts.arrow).adjusted(4, 3, -4, -3), text);
        }
        f = paneFont(f, TextRole::DisplayLarge, 13);
        p->setFont(f);
        p->setPen(text);
        drawTextWithEmoji(*p, parts.title, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, parts.title.width()), f);
        button(parts.add, WorkspaceIcon::Plus, 20);
        button(parts.more, WorkspaceIcon::More, 20);
        break;
    }
    }

    // The target is a persistent index: it follows its row when others are inserted or removed,
    // and turns invalid when the row itself goes, which ends the bar.
    if (m_dropTarget.isValid() && QModelIndex(m_dropTarget) == index) {
        // The light-green bar under the row that would take the drop.
        const int indent = kind == Kind::Note ? 14 * index.data(FoldTreeModel::DepthRole).toInt() : 0;
        // bottom() is the last pixel line, so the bar covers the last four: 28 to 31 in a 32-high
        // row at 0. It is painted last, over background and text, and at depth 2 starts 28 from
        // the left.
        p->fillRect(QRect(row.left() + indent, row.bottom() - 3, row.width() - indent, 4), kDropBar);
    }
    p->restore();
}

#include "moc_fold_item_line.cpp"
