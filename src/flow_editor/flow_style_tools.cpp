/*
 * Keeps a style bar on screen for the selected component or link of the open flowchart. Each
 * editor change makes both tools look up the selected id, then drop, keep or rebuild their bar and
 * place it over the note screen. The container that holds the two tools shows itself only while
 * one of them has something to show. Placement runs again from the event loop and when the screen
 * is resized, because the free area depends on the screen's other overlays.
 */
#include "flow_editor/flow_style_tools.h"

#include "editor/toolbars/canvas_style_bar_area.h"
#include "editor/page/editor_machine.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "flow_editor/policy/my_policy_set.h"
#include "flow_editor/style_bars.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

MyPolicySet *flowPolicyOf(EditorMachine &editor)
{
    auto *canvas = dynamic_cast<FlowDiagramCanvas *>(editor.flowCanvas());
    return canvas ? &canvas->policySet() : nullptr;
}

FlowStyleTool::FlowStyleTool(Kind kind, EditorMachine &editor, bool isPc, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_editor(editor)
    , m_isPc(isPc)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(kind == Kind::component ? QStringLiteral("flowComponentTool") : QStringLiteral("flowLinkTool"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The bar keeps its own width instead of being squeezed to the view, which is what lets it
    // scroll sideways.
    m_scroll->setWidgetResizable(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    connect(&editor, &EditorMachine::changed, this, &FlowStyleTool::refresh);
    hide();
    refresh();
}

ComponentMenu *FlowStyleTool::componentMenu() const
{
    return qobject_cast<ComponentMenu *>(m_bar.data());
}

LinkMenu *FlowStyleTool::linkMenu() const
{
    return qobject_cast<LinkMenu *>(m_bar.data());
}

void FlowStyleTool::refresh()
{
    MyPolicySet *policy = m_editor.mode() == QLatin1String("FLOW") ? flowPolicyOf(m_editor) : nullptr;
    std::optional<QString> selected;
    if (policy)
        selected = m_kind == Kind::component ? policy->optionComponentId : policy->optionLinkId;
    const QString id = selected.value_or(QString());
    bool exists = false;
    // The id may outlive its component or link, so it counts only if the model still finds it. The
    // model is read only once the policy set is initialized.
    if (policy && !id.isEmpty() && policy->isInitialized()) {
        const CanvasModelReader &reader = policy->canvasReader().modelReader;
        exists = m_kind == Kind::component ? reader.getComponent(id) != nullptr : reader.getLink(id) != nullptr;
    }
    if (!exists) {
        if (m_bar) {
            m_scroll->takeWidget();
            m_bar->deleteLater(); // one of its controls may be running
        }
        m_bar = nullptr;
        m_shownId.clear();
        m_shownPolicy = nullptr;
        hide();
        return;
    }
    // The policy set is compared too, since the same id in another set needs a new bar. The kept
    // pointer is only compared, never followed.
    if (m_bar && id == m_shownId && policy == m_shownPolicy) {
        placeSoon();
        return;
    }
    if (m_bar) {
        // Taken out first because QScrollArea deletes its old widget at once when given a new one,
        // and a control of the old bar may still be running.
        m_scroll->takeWidget();
        m_bar->deleteLater();
    }
    m_shownId = id;
    m_shownPolicy = policy;
    if (m_kind == Kind::component)
        m_bar = new ComponentMenu(*policy, id, m_isPc);
    else
        m_bar = new LinkMenu(*policy, id);
    m_scroll->setWidget(m_bar);
    m_bar->show();
    place();
    placeSoon();
    show();
    raise();
}

void FlowStyleTool::placeSoon()
{
    // The screen lays its other overlays out (the title field, the component bar) after this
    // refresh: placed again once it has.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            place();
    });
}

// With controls 420 wide in an area of 300, the tool shows 300, the band grows by the scroll bar's
// height and the bar stays 420 wide to scroll. With controls 200 wide, it shows 200 and the band
// stays 50.
void FlowStyleTool::place()
{
    QWidget *host = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    if (!host)
        host = parentWidget();
    if (!host)
        return;
    // Below the mode's title field, beside the component bar: the bar covers neither. It is as
    // wide as its controls and scrolls sideways only where the room is narrower.
    const QRect area = canvasStyleBarArea(*host, 50);
    const int width = m_bar ? std::max(m_bar->sizeHint().width(), 1) : area.width();
    const int band = width > area.width() ? 50 + m_scroll->horizontalScrollBar()->sizeHint().height() : 50;
    // Gives y 0 on a desktop and y 2 elsewhere; the container's height of band + 2 has room for
    // both.
    const int top = m_isPc ? -2 : 0;
    const int shown = std::min(area.width(), width);
    // Only the container is moved. When the parent is itself the host, its geometry is left alone.
    if (parentWidget() && parentWidget() != host)
        parentWidget()->setGeometry(0, area.top(), shown, band + 2);
    setGeometry(0, top + 2, shown, band);
    m_scroll->setGeometry(0, 0, shown, band);
    if (m_bar)
        m_bar->resize(width, 50);
}

bool FlowStyleTool::eventFilter(QObject *watched, QEvent *event)
{
    // Resizes of the watched screen only trigger a new placement; the event itself goes on as
    // usual.
    if (event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

FlowStyleTools::FlowStyleTools(EditorMachine &editor, bool isPc, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("flowStyleTools"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_component = new FlowStyleTool(FlowStyleTool::Kind::component, editor, isPc, this);
    m_link = new FlowStyleTool(FlowStyleTool::Kind::link, editor, isPc, this);
    if (parent) {
        parent->installEventFilter(m_component);
        parent->installEventFilter(m_link);
    }
    const auto follow = [this] {
        // isVisibleTo ignores that this container is hidden. With isVisible both tools would count
        // as hidden along with it, and it could never show again.
        const bool any = m_component->isVisibleTo(this) || m_link->isVisibleTo(this);
        setVisible(any);
        if (any)
            raise();
    };
    // Queued, so it runs after both tools have handled the same signal and settled whether they
    // show.
    connect(&editor, &EditorMachine::changed, this, follow, Qt::QueuedConnection);
    follow();
}

#include "moc_flow_style_tools.cpp"
