// The overlay of a selected flowchart component: its highlight, the options bar, the in-place
// text editor, the connect handles, the resize corner, the junction's buttons and the picture
// options of an image; and the component's link dialog.
#include "flow_editor/policy/my_policy_set.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/diagram_editor.h"
#include "editor/page/focus_node.h"
#include "editor/pickers/link_dialog.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/image/flow_image_services.h"
#include "flow_editor/image/image_options_bar.h"
#include "flow_editor/overlay/component_text.h"
#include "flow_editor/overlay/overlay_button.h"
#include "flow_editor/overlay/overlay_items.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

constexpr QRgb kSelectedRed = 0xFFF44336;
constexpr QRgb kMultipleBlue = 0xFF448AFF;

// Matches just the two exact type names. The connect handles below use the wider test of "lane"
// anywhere in the type, so a type that merely contains the word gets the ordinary options bar but
// no handles.
bool isLaneGroupType(const QString &type)
{
    return type == QLatin1String("lane") || type == QLatin1String("lane_horizontal");
}

const QRegularExpression &markdownLinkPattern()
{
    // Static, so the expression is built on the first call and shared by the later ones. Both
    // linkDialogStart and submitComponentLink use it to decide whether a string already carries
    // its own text.
    static const QRegularExpression pattern(QStringLiteral("\\[.*\\]\\(.*\\)$"));
    return pattern;
}

// "[text](url)" split into its text and its address.
std::pair<QString, QString> splitMarkdownLink(const QString &link)
{
    // Drops the outer "[" and ")" and cuts at "](". For "[Docs](u)" the middle is "Docs](u", which
    // gives "Docs" and "u". Call it only after markdownLinkPattern has matched; a string without
    // "](" would come back as both halves.
    const QStringList pieces = link.mid(1, link.size() - 2).split(QStringLiteral("]("));
    return {pieces.first(), pieces.last()};
}

} // namespace

// Shared by the delete button of the options bar and the action callback of the text editor. The
// work waits deferMs, so the button or editor that asked for it has returned before its component
// is removed.
void MyPolicySet::modifyComp(const QString &componentId, const QString &action)
{
    // The component may be gone when the timer fires (a second Delete): then nothing runs.
    m_deferred.schedule({componentId}, [this, componentId, action] {
        // Other actions are accepted and scheduled too, but they end here without touching the
        // model.
        if (action != QLatin1String("Delete"))
            return;
        canvasWriter().model.removeComponent(componentId);
        hideComponentOption();
        dropStaleSelection(); // a selected link of the component went with it
    }, deferMs);
}

// Reached through the focusChanged callback of the component's text editor. When the editor loses
// the keyboard, the canvas takes it back unless it already has it; gaining focus needs no work.
// This is why a rebuild mutes the editor's focus reports while it moves the editor.
void MyPolicySet::onFocusChange(bool hasFocus)
{
    if (!hasFocus && canvasFocusNode && !canvasFocusNode->hasFocus())
        canvasFocusNode->requestFocus();
}

// Turns the stored link of a component into the dialog's starting fields. A missing or empty link
// leaves every field at its default, which is the case of adding a first link.
MyPolicySet::LinkDialogStart MyPolicySet::linkDialogStart(const std::optional<QString> &url)
{
    LinkDialogStart start;
    if (!url || url->isEmpty())
        return start;
    // The kind is changed only for an address without this scheme; an address that has it keeps
    // the default kind of LinkDialogStart.
    if (!url->contains(QLatin1String("kavenda://")))
        start.kind = 0;
    // "[Docs](u)" fills both fields, with "Docs" as text and "u" as address. A bare "u" fills only
    // the address.
    if (markdownLinkPattern().match(*url).hasMatch())
        std::tie(start.text, start.url) = splitMarkdownLink(*url);
    else
        start.url = *url;
    return start;
}

// Writes the dialog's result into both the visible text and the stored link of the component. The
// component is looked up again because the dialog may have been open for a while; if it is gone or
// carries no flow data, nothing is changed.
void MyPolicySet::submitComponentLink(const QString &componentId, const QString &linkText, const QString &url)
{
    ComponentData *component = isInitialized() ? canvasReader().modelReader.getComponent(componentId) : nullptr;
    MyComponentData *data = component ? flowDataOf(*component) : nullptr;
    if (!data)
        return;
    QString text = linkText;
    QString address = url;
    // An address typed in the full "[text](url)" form wins over the separate text field: both
    // parts are taken from it, so the link built below is not nested in another one.
    if (markdownLinkPattern().match(address).hasMatch())
        std::tie(text, address) = splitMarkdownLink(address);
    // Without a text the address itself becomes the visible text, so "u" alone is stored as
    // "[u](u)".
    if (text.isEmpty())
        text = address;
    QString body = data->text;
    // The first occurrence of the link text is cut out and the text is appended at the end, so
    // submitting the same link again does not repeat it. With the body "See Docs" and the text
    // "Docs", the cut leaves "See " and the result is "See Docs" again. A text that was not there
    // is simply added.
    const qsizetype at = text.isEmpty() ? -1 : body.indexOf(text);
    if (at >= 0)
        body.remove(at, text.size());
    data->text = body + text;
    data->link = QLatin1Char('[') + text + QStringLiteral("](") + address + QLatin1Char(')');
    // Both fields are written directly on the data object, so the listeners have to be told by
    // hand, and only after both have their new values.
    component->notifyListeners();
}

LinkDialog *MyPolicySet::_showLinkDialog(const QString &componentId, const std::optional<QString> &url)
{
    const LinkDialogStart start = linkDialogStart(url);
    // Announced before the dialog opens and taken back by either callback below. A new way of
    // closing the dialog must also call onLinkDialogShow(false), or the state stays on.
    onLinkDialogShow(true);
    const std::weak_ptr<bool> alive = m_alive;
    LinkDialog::Options options;
    options.text = start.text;
    options.url = start.url;
    options.kind = start.kind;
    options.hint = S::current().linkTip();
    // The callbacks live in the dialog and may run after this policy set is destroyed, so each
    // tests the weak pointer before it touches a member. The dialog state is switched off even
    // when the component has vanished and submitComponentLink did nothing.
    options.onSubmit = [this, alive, componentId](const QString &text, const QString &address, int,
                                                  std::optional<int>, std::optional<int>) {
        if (alive.expired())
            return;
        submitComponentLink(componentId, text, address);
        onLinkDialogShow(false);
    };
    options.onCancel = [this, alive] {
        if (!alive.expired())
            onLinkDialogShow(false);
    };
    QWidget *parent = dialogParent ? dialogParent() : nullptr;
    return LinkDialog::ask(parent ? parent : QApplication::activeWindow(), std::move(options));
}

ComponentText *MyPolicySet::componentText() const
{
    return m_componentText.data();
}

ComponentText *MyPolicySet::componentTextFor(ComponentData &component)
{
    // Rebuilding the overlay of the same component returns the existing editor, which keeps its
    // state between rebuilds. A different component replaces it.
    if (m_componentText && m_componentText->componentId() == component.id)
        return m_componentText.data();
    // One editor at a time.
    disposeKeptItem(m_componentText.data());
    ComponentText::Callbacks callbacks;
    const std::weak_ptr<bool> alive = m_alive;
    // The editor outlives single overlays and reports through these callbacks, so they check that
    // the policy set still exists before using it.
    callbacks.action = [this, alive](const QString &id, const QString &action) {
        if (!alive.expired())
            modifyComp(id, action);
    };
    callbacks.focusChanged = [this, alive](bool hasFocus) {
        if (!alive.expired())
            onFocusChange(hasFocus);
    };
    auto *editor = new ComponentText(component, std::move(callbacks));
    m_componentText = editor;
    return editor;
}

std::unique_ptr<QGraphicsItem> MyPolicySet::showCustomWidgetWithComponentDataOver(DiagramEditor &editor,
                                                                                  ComponentData &component)
{
    const MyComponentData *data = flowDataOf(component);
    const QString id = component.id;
    const QString type = component.type.value_or(QString());
    // The highlight frame needs only this condition. The bar, the text editor, the handles and the
    // resize corner need the stricter one below, so multiple selection and connecting leave just
    // the frame.
    const bool shown = data && component.isShow != 0 && data->isHighlightVisible;
    const bool options = shown && !isMultipleSelection && !isConnecting && type != QLatin1String("junction");
    // The kept editor and corner of this component go with its options.
    if (m_componentText && m_componentText->componentId() == id && (!options || type == QLatin1String("image"))) {
        // Kept items are not owned by one overlay, so they must be dropped here, before the early
        // return for a component that is not shown. An image loses the editor even while its
        // options are visible, because step 4 builds none for it.
        disposeKeptItem(m_componentText.data());
        m_componentText = nullptr;
    }
    if (auto *corner = qobject_cast<FlowDragHandle *>(m_resizeCorner.data());
        corner && corner->ownerId() == id && !options) {
        disposeKeptItem(corner);
        m_resizeCorner = nullptr;
    }
    if (!shown)
        return nullptr;
    // Positions in the overlay are the component's canvas position shifted by the canvas offset;
    // the scale is not applied here. A component at (100, 50) with the offset (20, 10) is drawn
    // from (120, 60).
    const QPointF origin = component.position + editor.canvasState().position;
    const double x = origin.x();
    const double y = origin.y();
    const double w = component.size.width();
    const double h = component.size.height();
    const double right = x + w;
    const double bottom = y + h;
    const double cx = x + w / 2;
    const double cy = y + h / 2;
    const ThemePalette &palette = currentAppTheme().palette;
    const S &s = S::currentOrEnglish();
    const std::weak_ptr<bool> alive = m_alive;
    // An action of a button: later, and only while the set and the component are there.
    const auto guarded = [this, alive, id](std::function<void()> action) {
        return [this, alive, id, action = std::move(action)] {
            // The actions below rely on this check: several dereference the result of getComponent
            // without testing it again. An action that is not wrapped this way needs its own test.
            if (alive.expired() || !isInitialized() || !canvasReader().modelReader.getComponent(id))
                return;
            action();
        };
    };

    // The group is the parent of everything built below, so buttons and the frame are destroyed
    // with it. The text editor and the resize corner are handed over through keepAcrossRebuilds
    // instead, as they have to survive the next rebuild.
    auto group = std::make_unique<FlowOverlayGroup>();
    group->setObjectName(QStringLiteral("flowComponentOverlay"));
    const auto button = [&](QPointF at, FlowOverlayButton::Options o, const QString &name) {
        auto *b = new FlowOverlayButton(std::move(o), group.get());
        b->setObjectName(name);
        b->setPos(at);
        return b;
    };
    const auto barOptions = [&](const QString &icon, const QString &tip, std::function<void()> action) {
        FlowOverlayButton::Options o;
        o.size = 26;
        o.iconSize = 16;
        o.shadow = true;
        o.background = palette.onSecondary;
        o.iconColor = palette.surface;
        o.icon = icon;
        o.tooltip = tip;
        o.action = guarded(std::move(action));
        return o;
    };

    // 1. The options bar.
    if (options) {
        // Buttons are 26 wide with gaps of 12, so each call of add moves the next one 38 to the
        // right. For a component at (100, 80) they start at (80, 44), (118, 44) and so on, and
        // their lower edge is 10 above the component. Lane groups start 12 further right.
        double left = x - 20;
        const double top = y - 36;
        const auto add = [&](FlowOverlayButton::Options o, const QString &name) {
            button(QPointF(left, top), std::move(o), name);
            left += 26 + 12;
        };
        if (isLaneGroupType(type)) {
            left += 12;
            add(barOptions(QStringLiteral("plus"), s.flowAddLane(), [this, id] { addLane(id); }),
                QStringLiteral("flowAddLane"));
            add(barOptions(QStringLiteral("minus"), s.flowRemoveLane(), [this, id] { removeLane(id); }),
                QStringLiteral("flowRemoveLane"));
        } else {
            const bool hasLink = !data->link.isEmpty();
            add(barOptions(QStringLiteral("delete"), s.delete_() + QStringLiteral("(Delete)"),
                           [this, id] { modifyComp(id, QStringLiteral("Delete")); }),
                QStringLiteral("flowDelete"));
            add(barOptions(QStringLiteral("copy"), s.copy() + QStringLiteral("(") + QStringLiteral("Ctrl")
                               + QStringLiteral("+D)"),
                           [this, id] {
                               const ComponentData *source = canvasReader().modelReader.getComponent(id);
                               // The source is read when the button is tapped, so the copy has the
                               // component's current data. The copy goes to the front before the
                               // original loses its highlight and options.
                               const QString copy = duplicate(*source);
                               canvasWriter().model.moveComponentToTheFront(copy);
                               hideComponentHighlight(id);
                               hideComponentOption();
                           }),
                QStringLiteral("flowCopy"));
            add(barOptions(QStringLiteral("link-off"), s.deleteConnection(),
                           [this, id] { canvasWriter().model.removeComponentConnections(id); }),
                QStringLiteral("flowDeleteConnections"));
            add(barOptions(QStringLiteral("arrow-up"), s.moveTop(),
                           [this, id] { canvasWriter().model.moveComponentToTheFront(id); }),
                QStringLiteral("flowMoveTop"));
            add(barOptions(QStringLiteral("arrow-down"), s.moveBottom(),
                           [this, id] { canvasWriter().model.moveComponentToTheBack(id); }),
                QStringLiteral("flowMoveBottom"));
            FlowOverlayButton::Options link =
                barOptions(QStringLiteral("link"), hasLink ? s.editLink() : s.addLink(), [this, id] {
                    // The link is read again at the tap rather than taken from the time the bar
                    // was built, and copied into the optional before the options and highlights
                    // are hidden and the dialog opens.
                    const MyComponentData *d = flowDataOf(*canvasReader().modelReader.getComponent(id));
                    const std::optional<QString> stored =
                        d && !d->link.isEmpty() ? std::optional<QString>(d->link) : std::nullopt;
                    hideComponentOption();
                    hideAllHighlights();
                    _showLinkDialog(id, stored);
                });
            link.iconPadding = 2;
            add(std::move(link), QStringLiteral("flowLink"));
            if (hasLink) {
                FlowOverlayButton::Options visit = barOptions(QStringLiteral("link-go"), s.visitLink(), [this, id] {
                    hideComponentOption();
                    hideAllHighlights();
                    onTapLink(id);
                });
                visit.iconPadding = 4;
                add(std::move(visit), QStringLiteral("flowVisitLink"));
            }
        }
    }

    // 2. The highlight.
    auto *frame = new FlowHighlightFrame(component.size, QColor::fromRgba(isMultipleSelection ? kMultipleBlue
                                                                                             : kSelectedRed),
                                         group.get());
    // The frame's size is the component's own, so placing it at the origin makes it cover the
    // component exactly.
    frame->setPos(origin);

    // 3. The junction's buttons.
    if (type == QLatin1String("junction") && !isConnecting) {
        FlowOverlayButton::Options o;
        // The two buttons are 32 wide with a gap of 8 and end 16 above the junction. For a
        // junction at x = 100 they stand at 76 and 116. The options object is passed by copy, so
        // the second button reuses the size and colours of the first.
        o.size = 32;
        o.iconSize = 20;
        o.background = QColor::fromRgba(0xDD000000);
        o.iconColor = palette.surface;
        o.icon = QStringLiteral("delete");
        o.tooltip = s.delete_();
        o.action = guarded([this, id] {
            canvasWriter().model.removeComponent(id);
            hideComponentOption();
            dropStaleSelection();
        });
        button(QPointF(x - 24, y - 48), o, QStringLiteral("flowJunctionDelete"));
        o.icon = QStringLiteral("arrow-right");
        o.tooltip = s.flowConnect();
        o.action = guarded([this, id] {
            // The flag is set before updateComponent, so a rebuild started by it already sees the
            // connecting state and leaves these buttons out. Unlike the handles of other shapes,
            // the junction sets no start port.
            isConnecting = true;
            canvasWriter().model.updateComponent(id);
        });
        button(QPointF(x - 24 + 32 + 8, y - 48), o, QStringLiteral("flowJunctionConnect"));
    }

    // 4. The text editor.
    if (options && type != QLatin1String("image")) {
        ComponentText *text = componentTextFor(component);
        // Moving the editor into the new group can take the keyboard from it. Its focus is
        // remembered first and restored afterwards, with reports muted in between; otherwise
        // onFocusChange would give the keyboard to the canvas in the middle of the move.
        const bool focused = text->hasFocus();
        text->setReportFocus(false);
        keepAcrossRebuilds(text, group.get());
        // Below its siblings in the group, so the frame, the buttons and the handles stay on top
        // of the editor where they overlap.
        text->setZValue(-1);
        text->setBox(origin, component.size);
        if (focused && !text->hasFocus())
            text->setFocus(Qt::OtherFocusReason);
        text->setReportFocus(true);
        // The editor keeps the keyboard while its component stays selected.
        QPointer<ComponentText> guard(text);
        // The editor is the timer's context object, so the call is dropped if the editor is
        // destroyed before the timer fires.
        QTimer::singleShot(deferMs, text, [guard] {
            if (guard)
                guard->settle();
        });
    }

    // 5. The connect handles (no lane-family shape has them).
    if (options && !type.contains(QLatin1String("lane"))) {
        struct Handle
        {
            QPointF at;
            QString port;
        };
        // Each handle is 18 square and its centre lies on or close to the middle of an edge. With
        // x = 100, w = 80, y = 50 and h = 40, the right handle starts at (170, 61) and covers 170
        // to 188 around the edge at 180.
        const Handle handles[] = {{QPointF(right - 10, cy - 9), QStringLiteral("right")},
                                  {QPointF(cx - 9, y - 11), QStringLiteral("top")},
                                  {QPointF(x - 12, cy - 9), QStringLiteral("left")},
                                  {QPointF(cx - 9, bottom - 9), QStringLiteral("bottom")}};
        for (const Handle &handle : handles) {
            FlowOverlayButton::Options o;
            o.size = 18;
            o.iconSize = 18;
            o.shadow = false;
            o.background = Qt::transparent;
            o.iconColor = palette.surface;
            o.icon = QStringLiteral("checkbox-blank");
            o.tooltip = s.flowConnectHandle();
            const QString port = handle.port;
            o.action = guarded([this, id, port] {
                // A tap only records the start port and enters the connecting state; the link is
                // made by a later tap on another component. Both values are set before the update
                // so that a rebuild sees them together.
                isConnecting = true;
                connectStartPoint = port;
                canvasWriter().model.updateComponent(id);
            });
            // Dragged from and let go over another shape: linked as a tap on the handle, then
            // on that shape, would link them.
            const QPointF overlayOrigin = editor.canvasState().position;
            // Not wrapped in guarded, which takes actions without arguments, so the same checks
            // are repeated. The drop point is in overlay coordinates; subtracting the canvas
            // offset turns it into the canvas point that linkByDrag compares with component
            // positions.
            o.dropAt = [this, alive, id, port, overlayOrigin](QPointF at) {
                if (alive.expired() || !isInitialized() || !canvasReader().modelReader.getComponent(id))
                    return;
                linkByDrag(id, port, at - overlayOrigin);
            };
            button(handle.at, o, QStringLiteral("flowHandle_") + port);
        }
    }

    // 6. The resize corner, the same object for the whole of a drag.
    if (options) {
        auto *corner = qobject_cast<FlowDragHandle *>(m_resizeCorner.data());
        // The corner is reused while its owner stays the same, because destroying it during a drag
        // would end the drag. The callbacks are set only when it is created, and they look the
        // component up by id each time.
        if (!corner || corner->ownerId() != id) {
            disposeKeptItem(corner);
            corner = new FlowDragHandle(id, Qt::SizeFDiagCursor);
            corner->setObjectName(QStringLiteral("flowResizeCorner"));
            const bool lane = isLaneGroupType(type);
            corner->onDrag = [this, alive, id, lane](QPointF delta) {
                if (alive.expired() || !canvasReader().modelReader.getComponent(id))
                    return;
                if (lane) {
                    resizeLane(id, delta);
                } else {
                    // The links are updated after the resize because their ends depend on the new
                    // size of the component.
                    canvasWriter().model.resizeComponent(id, delta);
                    canvasWriter().model.updateComponentLinks(id);
                }
            };
            corner->onEnd = [this, alive, id, lane] {
                if (alive.expired() || !lane)
                    return;
                // Lanes are packed once, after the drag has ended, and not on every movement. The
                // id given to the schedule makes the packing lapse if the lane group disappears
                // first.
                m_deferred.schedule({id}, [this, id] { packLanes(id); }, deferMs);
            };
            m_resizeCorner = corner;
        }
        keepAcrossRebuilds(corner, group.get());
        corner->setZValue(1);
        corner->setPos(right - 12, bottom - 12);
    }

    // 7. The picture options of an image.
    if (options && type == QLatin1String("image")) {
        auto *bar = new FlowImageOptionsBar(*this, component, group.get());
        bar->setPos(cx - 30, bottom + 20);
    }
    return group;
}

void MyPolicySet::linkByDrag(const QString &sourceId, const QString &port, QPointF canvasPoint)
{
    // The smallest other shape under the point that is not a lane (lanes hold shapes).
    const ComponentData *target = nullptr;
    // Shapes may overlap, so the one with the smallest area wins: under a point shared by a 200 by
    // 100 shape and a 50 by 40 shape, the second is chosen. On equal areas the first one found
    // stays.
    for (const auto &c : canvasReader().modelReader.getAllComponents()) {
        if (c->id == sourceId || c->isShow == 0 || c->type.value_or(QString()).contains(QLatin1String("lane"))
            || !QRectF(c->position, c->size).contains(canvasPoint))
            continue;
        if (!target || c->size.width() * c->size.height() < target->size.width() * target->size.height())
            target = c.get();
    }
    // Returning before any state is set means that a drop on empty canvas, or after another
    // component was selected, does not leave the canvas in the connecting state.
    if (!target || optionComponentId != sourceId)
        return;
    isConnecting = true;
    connectStartPoint = port;
    TapUpDetails details;
    // The tap position is relative to the target's corner and multiplied by the scale. With scale
    // 2, a drop at (130, 90) on a target at (100, 50) gives (60, 80).
    details.localPosition = (canvasPoint - target->position) * canvasReader().state.scale();
    onComponentTapUp(target->id, details, currentAppTheme().palette.surface);
}
