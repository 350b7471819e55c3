// Links of the flowchart: selecting, Ctrl multi-selection, dragging and re-routing, and the views
// over every link (its label, the frame of a multi-selected free link, and for the selected link
// its options, the label editor, the start marker and the resize handle of a free link).
#include "flow_editor/policy/my_policy_set.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "diagram_editor/diagram_editor.h"
#include "flow_editor/overlay/link_text.h"
#include "flow_editor/overlay/overlay_button.h"
#include "flow_editor/overlay/overlay_items.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace {

constexpr QRgb kLinkMultipleBlue = 0xFF448AFF;

// Base font for both measuring and drawing a label. LinkLabelItem adds letter spacing to its own
// copy, so a change of size here affects the width of the label box as well as the text in it.
QFont labelFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

// The label of a link: its text centred in the label box, elided. Only the text itself takes a
// tap, which selects the link; an empty label shows nothing and lets every tap through.
class LinkLabelItem : public QGraphicsObject
{
public:
    LinkLabelItem(QString text, double width, std::function<void(const TapUpDetails &)> tapped,
                  QGraphicsItem *parent)
        : QGraphicsObject(parent)
        , m_width(width)
        , m_tapped(std::move(tapped))
    {
        setObjectName(QStringLiteral("flowLinkLabel"));
        QFont font = labelFont();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        m_font = font;
        // Measured with the spaced font, the one used for painting, so the elided text and its tap
        // area match what is drawn.
        const QFontMetricsF metrics(font);
        m_text = metrics.elidedText(text, Qt::ElideRight, width);
        const double textWidth = metrics.horizontalAdvance(m_text);
        // Centres the text in a box that is 26 high. With a box width of 100 and a text 60 wide
        // and 14 high, the rectangle starts at (20, 6).
        m_textRect = m_text.isEmpty() ? QRectF()
                                      : QRectF((width - textWidth) / 2, (26 - metrics.height()) / 2, textWidth,
                                               metrics.height());
        setAcceptedMouseButtons(m_text.isEmpty() ? Qt::NoButton : Qt::LeftButton);
    }
    [[nodiscard]] QRectF boundingRect() const override { return QRectF(0, 0, m_width, 26); }
    // The scene uses the shape for hit testing, so the parts of the box beside the text leave the
    // mouse to whatever lies beneath. The bounding rectangle still covers the whole box, as
    // painting needs it.
    [[nodiscard]] QPainterPath shape() const override
    {
        QPainterPath path;
        path.addRect(m_textRect);
        return path;
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (m_text.isEmpty())
            return;
        painter->setFont(m_font);
        // The colour is read from the theme at each paint, so a repaint is enough after a theme
        // change.
        painter->setPen(currentAppTheme().palette.textColor);
        painter->drawText(QRectF(0, 0, m_width, 26), Qt::AlignCenter, m_text);
    }

protected:
    // The default handler ignores a press on an item that is neither movable nor selectable, and
    // the release would then never arrive here.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        // A press that is released outside the text counts as cancelled.
        if (!m_textRect.contains(event->pos()) || !m_tapped)
            return;
        TapUpDetails details{event->screenPos(), mapToParent(event->pos())};
        // The timer holds its own copy of the callback, so the callback stays valid when it causes
        // this label to be deleted. With the label as context, a tap is dropped if the label goes
        // before the timer fires.
        auto tapped = m_tapped;
        // Later: selecting rebuilds the link's views, this label among them.
        QTimer::singleShot(0, this, [tapped, details] { tapped(details); });
    }

private:
    double m_width;
    QString m_text;
    QFont m_font;
    QRectF m_textRect;
    std::function<void(const TapUpDetails &)> m_tapped;
};

} // namespace

// ---- Gestures ----

void MyPolicySet::onLinkTapUp(const QString &linkId, const TapUpDetails &)
{
    LinkData *link = canvasReader().modelReader.getLink(linkId);
    if (!link)
        return;
    const bool ctrl = canvasReader().state.isCtrlPress();
    // While several items are selected, only free links take part; a tap on an attached link is
    // ignored. A plain tap just ends the multiple selection and does not select the tapped link,
    // while Ctrl adds the link or takes it out again.
    if (isMultipleSelection) {
        if (!link->isFree())
            return;
        if (!ctrl) {
            turnOffMultipleSelection();
        } else if (!multipleLinkIds.contains(linkId)) {
            addLinkToMultipleSelection(linkId);
            highlightLink(linkId);
        } else {
            removeLinkFromMultipleSelection(linkId);
            hideLinkHighlight(linkId);
        }
        return;
    }
    if (!ctrl) {
        // Joints are shown for one link at a time, so those of all links are hidden first.
        canvasWriter().model.hideAllLinkJoints();
        canvasWriter().model.showLinkJoints(linkId);
        showLinkOption(linkId);
    } else if (link->isFree()) {
        // Ctrl on a free link starts a multiple selection with that link as its first member. Ctrl
        // on an attached link does nothing.
        turnOnMultipleSelection();
        addLinkToMultipleSelection(linkId);
        highlightLink(linkId);
    }
}

void MyPolicySet::onLinkScaleStart(const QString &linkId, const ScaleStartDetails &details)
{
    // Starting point for onLinkScaleUpdate, which moves by the difference between two successive
    // focal points. Without it the first update would fall back on the delta of the event or use a
    // point left by an earlier gesture.
    lastFocalPoint = details.localFocalPoint;
    hideLinkOption(false);
    canvasWriter().model.hideAllLinkJoints();
    canvasWriter().model.showLinkJoints(linkId);
}

void MyPolicySet::onLinkScaleUpdate(const QString &linkId, const ScaleUpdateDetails &details)
{
    // With a last point of (10, 10) and a new one of (13, 14) the link moves by (3, 4). The point
    // has to be stored again at the end of each update, or the same distance would be added
    // repeatedly.
    const QPointF delta = lastFocalPoint ? details.localFocalPoint - *lastFocalPoint : details.focalPointDelta;
    CanvasModelWriter &writer = canvasWriter().model;
    if (isMultipleSelection) {
        // In a multiple selection the drag moves every selected component and link, whichever link
        // was grabbed. The loops run over copies of the id lists, so a change to the lists during
        // a move cannot disturb them.
        for (const QString &id : QStringList(multipleComponentIds))
            writer.moveComponent(id, delta);
        for (const QString &id : QStringList(multipleLinkIds))
            writer.moveLink(id, delta);
    } else {
        writer.moveLink(linkId, delta);
    }
    lastFocalPoint = details.localFocalPoint;
}

void MyPolicySet::onLinkLongPressStart(const QString &linkId, const LongPressDetails &details)
{
    hideLinkOption(false);
    canvasWriter().model.hideAllLinkJoints();
    canvasWriter().model.showLinkJoints(linkId);
    // The segment found here is kept for the move updates that follow, which do nothing when the
    // press hit no segment.
    pressedSegmentIndex = canvasReader().modelReader.determineLinkSegmentIndex(linkId, details.localPosition);
    if (pressedSegmentIndex)
        canvasWriter().model.updateLink(linkId);
}

void MyPolicySet::onLinkLongPressMoveUpdate(const QString &linkId, const LongPressDetails &)
{
    if (pressedSegmentIndex)
        canvasWriter().model.updateLink(linkId);
}

LinkText *MyPolicySet::linkText() const
{
    return m_linkText.data();
}

// ---- Label geometry ----

double MyPolicySet::calculateTextWidth(const QString &text)
{
    QTextLayout layout(text, labelFont());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    double width = 0;
    if (line.isValid()) {
        // A practically endless line width, together with the no-wrap option, keeps the text on
        // one line, so the natural width is that of the whole text. An empty text gives 0.
        line.setLineWidth(1e9);
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    // The letter spacing that LinkLabelItem adds is not part of this measurement, so the extra
    // fifth is the room left for it. A measured width of 50 becomes 60.
    return width * 1.2;
}

double MyPolicySet::labelWidth(const QString &text)
{
    // The lower limit keeps a usable box for short or empty labels: a text measured at 20 gives 24
    // and is raised to 40.
    return std::max(40.0, calculateTextWidth(text));
}

QPointF MyPolicySet::getLabelPosition(const LinkData &link, double width)
{
    // Returns the top left corner of the label box, found by moving a to the left and b up from
    // the midpoint between the first and last point. The order of the cases matters, since a link
    // can satisfy more than one of them; three points are tested first.
    const QList<QPointF> &p = link.linkPoints;
    if (p.isEmpty())
        return QPointF();
    const qsizetype n = p.size();
    const QPointF f = p.first();
    const QPointF l = p.last();
    const QPointF m = (f + l) / 2;
    double a;
    double b;
    if (n == 3) {
        // The midpoint cancels out, leaving the box 6 to the right of the first point. From (0, 0)
        // to (100, 80), a is 44 and the box starts at (6, 34).
        a = (l.x() - f.x()) / 2 - 6;
        b = 6;
    } else if (f.x() == l.x() && n > 1) {
        // Ends in one column: the box starts 3 to the right of the second point, so it follows a
        // link that bends aside. With ends at x = 10 and the second point at 40, a is -33 and the
        // box starts at 43. The test for more than one point protects the access to p[1].
        a = -(p[1].x() - f.x()) - 3;
        b = 12;
    } else if (f.y() == l.y()) {
        // Ends at one height: the box is centred and its lower edge is 8 above that height, as it
        // is 26 high. With width 60 and the midpoint (100, 50) it starts at (70, 16).
        a = width / 2;
        b = 34;
    } else if (n == 4) {
        a = -6;
        b = 12;
    } else {
        // The remaining forms put the box to the left, ending 6 before the midpoint. With width 60
        // and a midpoint at x = 100 it covers 34 to 94.
        a = width + 6;
        b = 12;
    }
    return QPointF(m.x() - a, m.y() - b);
}

// ---- The views over a link ----

DiagramItems MyPolicySet::showWidgetsWithLinkData(DiagramEditor &editor, LinkData &link)
{
    DiagramItems items;
    const QString id = link.id;
    const QPointF offset = editor.canvasState().position;
    // The label box of a selected link without a label holds the whole hint of its editor.
    const QString &label = link.linkStyle.labelText;
    const double width = label.isEmpty() && optionLinkId == id
                             ? std::max(labelWidth(label), calculateTextWidth(S::currentOrEnglish().typTag()) + 16)
                             : labelWidth(label);
    // Link points are canvas coordinates, so the canvas offset is added here, as it is for the
    // frame, the marker and the handle below.
    const QPointF labelAt = getLabelPosition(link, width) + offset;
    const ThemePalette &palette = currentAppTheme().palette;
    const S &s = S::currentOrEnglish();
    const std::weak_ptr<bool> alive = m_alive;
    const auto guarded = [this, alive, id](std::function<void()> action) {
        return [this, alive, id, action = std::move(action)] {
            // The link is looked up again at the tap, which lets the actions below dereference it
            // without another test.
            if (alive.expired() || !isInitialized() || !canvasReader().modelReader.getLink(id))
                return;
            action();
        };
    };

    const bool selected = optionLinkId == id;
    // Only free links can join a multiple selection by tapping, and the frame follows the same
    // rule. The test for points is needed because the frame reads the first one.
    const bool framed = isMultipleSelection && link.isHighlightVisible && link.isFree() && !link.linkPoints.isEmpty();
    if (!selected) {
        // Editors and handles kept for this link go with its selection.
        if (m_linkText && m_linkText->linkId() == id) {
            // This has to come before the early return below: a link without a label would
            // otherwise leave its editor and handle behind after losing its selection.
            disposeKeptItem(m_linkText.data());
            m_linkText = nullptr;
        }
        if (auto *handle = qobject_cast<FlowDragHandle *>(m_linkResizeHandle.data()); handle && handle->ownerId() == id) {
            disposeKeptItem(handle);
            m_linkResizeHandle = nullptr;
        }
    }
    // A link without a label that is not selected has nothing over it: re-routing it (a drag)
    // then makes and drops no items.
    if (link.linkStyle.labelText.isEmpty() && !selected && !framed)
        return items;

    auto group = std::make_unique<FlowOverlayGroup>();
    group->setObjectName(QStringLiteral("flowLinkOverlay"));

    // 1. The label.
    if (!link.linkStyle.labelText.isEmpty()) {
        auto *label = new LinkLabelItem(link.linkStyle.labelText, width,
                                        [this, alive, id](const TapUpDetails &details) {
                                            // The label reports a tap from a timer, so the policy
                                            // set or the link may be gone by then.
                                            if (!alive.expired() && isInitialized()
                                                && canvasReader().modelReader.getLink(id))
                                                onLinkTapUp(id, details);
                                        },
                                        group.get());
        label->setPos(labelAt);
    }

    // 2. The frame of a multi-selected free link.
    if (framed) {
        double minX = link.linkPoints.first().x();
        double maxX = minX;
        double minY = link.linkPoints.first().y();
        double maxY = minY;
        for (const QPointF &p : std::as_const(link.linkPoints)) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        // A horizontal link has no height of its own, so 4 is used. From (0, 20) to (100, 20) the
        // frame is 108 by 12 and starts at (-4, 14) before the offset, which puts the line in its
        // middle.
        const double h = maxY - minY > 0 ? maxY - minY : 4;
        auto *frame = new FlowHighlightFrame(QSizeF(maxX - minX + 8, h + 8), QColor::fromRgba(kLinkMultipleBlue),
                                             group.get());
        frame->setPos(QPointF(minX - 4, minY - 6) + offset);
    }

    if (auto *handle = qobject_cast<FlowDragHandle *>(m_linkResizeHandle.data());
        handle && handle->ownerId() == id && !link.isFree()) {
        // A link can stay selected while it stops being free, and step 6 then no longer places a
        // handle, so the kept one is dropped here.
        disposeKeptItem(handle);
        m_linkResizeHandle = nullptr;
    }
    if (selected) {
        // 3. The options bar.
        const auto option = [&](const QString &icon, const QString &tip, std::function<void()> action) {
            FlowOverlayButton::Options o;
            o.size = 26;
            o.iconSize = 16;
            o.background = palette.onSecondary;
            o.iconColor = palette.surface;
            o.icon = icon;
            o.tooltip = tip;
            o.action = guarded(std::move(action));
            return o;
        };
        // Placed relative to the label box, so the bar moves with it when the link is routed
        // again. The buttons are 26 high, which leaves 14 between them and the box.
        const QPointF barAt = labelAt - QPointF(20, 40);
        auto *remove = new FlowOverlayButton(option(QStringLiteral("delete"), s.delete_() + QStringLiteral("(Delete)"),
                                                    [this, id] {
                                                        canvasWriter().model.removeLink(id);
                                                        // The selection still names the removed link at this
                                                        // point, so it is cleared after the removal.
                                                        dropStaleSelection();
                                                    }),
                                             group.get());
        remove->setObjectName(QStringLiteral("flowLinkDelete"));
        remove->setPos(barAt);
        if (link.isFree()) {
            auto *copy = new FlowOverlayButton(
                option(QStringLiteral("copy"), s.copy() + QStringLiteral("(") + QStringLiteral("Ctrl") + QStringLiteral("+D)"),
                       [this, id] {
                           // The duplicate is made first, from the link as it is at the tap, and
                           // only then are the highlight and options of the original hidden.
                           const LinkData *source = canvasReader().modelReader.getLink(id);
                           duplicateLink(*source);
                           hideLinkHighlight(id);
                           hideLinkOption(true);
                       }),
                group.get());
            copy->setObjectName(QStringLiteral("flowLinkCopy"));
            copy->setPos(barAt + QPointF(26 + 12, 0));
        }

        // 4. The label editor over the label box.
        LinkText *editorItem = m_linkText && m_linkText->linkId() == id ? m_linkText.data() : nullptr;
        if (!editorItem) {
            disposeKeptItem(m_linkText.data());
            editorItem = new LinkText(link, [this, alive](bool hasFocus) {
                if (!alive.expired())
                    onLinkFocusChange(hasFocus);
            });
            m_linkText = editorItem;
        }
        // Same precaution as for the component's editor: changing the parent can take the focus,
        // so reports are muted during the move and the keyboard is given back before they are
        // switched on again.
        const bool focused = editorItem->hasFocus();
        editorItem->setReportFocus(false);
        keepAcrossRebuilds(editorItem, group.get());
        // Above the painted label, which occupies the same box at the default level.
        editorItem->setZValue(1);
        editorItem->setBox(labelAt, width);
        if (focused && !editorItem->hasFocus())
            editorItem->setFocus(Qt::OtherFocusReason);
        editorItem->setReportFocus(true);
        QPointer<LinkText> guard(editorItem);
        QTimer::singleShot(deferMs, editorItem, [guard] {
            if (guard)
                guard->settle();
        });

        if (link.isFree() && !link.linkPoints.isEmpty()) {
            // 5. The start marker.
            FlowOverlayButton::Options marker;
            marker.size = 18;
            marker.iconSize = 18;
            marker.shadow = false;
            marker.background = palette.onSecondary;
            marker.iconColor = palette.surface;
            marker.icon = QStringLiteral("checkbox-blank");
            marker.tooltip = s.flowDragLink();
            auto *start = new FlowOverlayButton(marker, group.get());
            start->setObjectName(QStringLiteral("flowLinkStart"));
            // Half of its size of 18 is subtracted, so the marker is centred on the first point.
            start->setPos(link.linkPoints.first() + offset - QPointF(9, 9));

            // 6. The resize handle on the last point, the same object for the whole of a drag.
            const qsizetype n = link.linkPoints.size();
            const QPointF f = link.linkPoints.first();
            const QPointF l = link.linkPoints.last();
            // The form picks both the cursor and the way resizeLink works. Four points with both
            // ends in one column resize diagonally, two points in one column vertically, and
            // everything else horizontally.
            const bool fourPoints = n == 4 && f.x() == l.x();
            const bool vertical = n == 2 && f.x() == l.x();
            const Qt::CursorShape cursor = fourPoints ? Qt::SizeFDiagCursor
                                           : vertical ? Qt::SizeVerCursor
                                                      : Qt::SizeHorCursor;
            auto *handle = qobject_cast<FlowDragHandle *>(m_linkResizeHandle.data());
            // The handle is replaced only when it belongs to another link; a new object in the
            // middle of a drag would lose the mouse.
            if (!handle || handle->ownerId() != id) {
                disposeKeptItem(handle);
                handle = new FlowDragHandle(id, cursor);
                handle->setObjectName(QStringLiteral("flowLinkResize"));
                m_linkResizeHandle = handle;
            }
            // During a drag the cursor and the two flags stay as they were when it began, even if
            // the moved points now match another form. The next rebuild after the drag picks up
            // the new form.
            if (!handle->isDragging()) {
                // The form of the link decides how the handle resizes it, as it is now.
                handle->setCursor(cursor);
                handle->onDrag = [this, alive, id, fourPoints, vertical](QPointF delta) {
                    if (!alive.expired() && canvasReader().modelReader.getLink(id))
                        canvasWriter().model.resizeLink(id, delta, fourPoints, vertical);
                };
            }
            keepAcrossRebuilds(handle, group.get());
            handle->setZValue(1);
            // The position is updated during a drag as well, so the handle stays with the last
            // point as the link changes.
            handle->setPos(l + offset - QPointF(12, 12));
        }
    }
    items.push_back(std::move(group));
    return items;
}
