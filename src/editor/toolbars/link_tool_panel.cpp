/*
 * Shows a small bar with the address of the current link and a button to edit it. The bar keeps no
 * link data of its own: each change signal of the editor runs refresh(), which reads the show
 * flag, address and anchor from the editor, then hides the bar or fills, sizes and places it. A
 * click reads the address again, runs the matching callback and finally tells the editor to hide
 * the link.
 */
#include "editor/toolbars/link_tool_panel.h"

#include "document_editor/block_editor.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_page_scene.h"
#include "editor/toolbars/tool_panel_look.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QFontMetrics>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QToolButton>

LinkToolPanel::LinkToolPanel(EditorMachine &editor, EditHandler onEdit, std::function<void(const QString &)> onGo,
                             bool isPhone, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_onEdit(std::move(onEdit)), m_onGo(std::move(onGo)), m_isPhone(isPhone),
      m_go(new QToolButton(this)), m_edit(new QToolButton(this))
{
    setObjectName(QStringLiteral("linkToolPanel"));
    // A plain QWidget subclass paints its style sheet background and border only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme &theme = currentAppTheme();
    setStyleSheet(QStringLiteral("#linkToolPanel { background: %1; border-radius: 6px; border: 1px solid #DDDDDD; }")
                      .arg(theme.palette.onSecondary.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 4, 5);
    row->setSpacing(4);
    m_go->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_go->setAutoRaise(true);
    m_go->setFixedHeight(40);
    m_edit->setAutoRaise(true);
    m_edit->setFixedSize(40, 40);
    m_edit->setIcon(ToolPanelLook::tintedIcon(QStringLiteral("assets/images/edit.png"), theme.palette.onSurface, 20));
    // Without an icon the button would be blank, so it falls back to its label.
    if (m_edit->icon().isNull())
        m_edit->setText(S::currentOrEnglish().edit());
    m_edit->setToolTip(S::currentOrEnglish().edit());
    row->addWidget(m_go);
    row->addWidget(m_edit);
    connect(m_go, &QToolButton::clicked, this, [this] {
        const QString address = m_editor.linkAddress();
        if (m_onGo)
            m_onGo(address);
        m_editor.hideLink();
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        // The address and range are copied before the callback runs, so whatever it does to the
        // editor cannot change the values passed. Hiding comes last, which leaves the link state
        // in place during the callback.
        const QString address = m_editor.linkAddress();
        const std::optional<int> start = m_editor.linkStart();
        const std::optional<int> end = m_editor.linkEnd();
        if (m_onEdit)
            m_onEdit(kindOf(address), address, start, end);
        m_editor.hideLink();
    });
    connect(&editor, &EditorMachine::changed, this, &LinkToolPanel::refresh);
    // Brings the bar in line with the editor's present state without waiting for its first change
    // signal.
    refresh();
}

QString LinkToolPanel::kindOf(const QString &address)
{
    // The scheme counts wherever it stands in the address, not just at the start. An empty address
    // is "web".
    return address.contains(QLatin1String("kavenda://")) ? QStringLiteral("note") : QStringLiteral("web");
}

QPointF LinkToolPanel::position(bool isPhone, const std::optional<QRectF> &anchor, double scrollY)
{
    const QRectF rect = anchor.value_or(QRectF());
    // An anchor top of 200 with a scroll of 150 gives 200 + 50 - 150 - 10 = 90. Without an anchor
    // the rectangle is all zeros, so y is 40 less the scroll.
    return {isPhone ? 10.0 : rect.left(), rect.top() + 50 - scrollY - 10};
}

QPoint LinkToolPanel::placement() const
{
    // The anchor is in the text layer's coordinates; the bar stands 40 px below its top as the
    // page view shows it (zoom and scrolling included).
    const std::optional<QRectF> anchor = m_editor.linkAnchor();
    NotePageScene *scene = m_editor.editorView();
    if (anchor && scene && scene->textEditor() && !scene->views().isEmpty() && parentWidget()) {
        QGraphicsView *view = scene->views().constFirst();
        // The point goes from text layer to scene, to viewport, to global and to the parent
        // widget, because the view and this bar may sit in different widgets. The 40 is added
        // last, in screen pixels, so zoom does not stretch it.
        const QPointF sceneTop = scene->textEditor()->mapToScene(anchor->topLeft());
        const QPoint global = view->viewport()->mapToGlobal(view->mapFromScene(sceneTop));
        const QPoint local = parentWidget()->mapFromGlobal(global);
        return {m_isPhone ? 10 : local.x(), local.y() + 40};
    }
    // Used when there is no anchor, text editor, view or parent to map through; this knows the
    // scroll but not the zoom.
    return position(m_isPhone, anchor, m_editor.position()).toPoint();
}

void LinkToolPanel::refresh()
{
    if (!m_editor.isLinkShow()) {
        // isHidden() looks at this widget's own flag, so the bar is also put away while a parent
        // is invisible.
        if (!isHidden())
            hide();
        setFixedSize(0, 0);
        return;
    }
    const QString address = m_editor.linkAddress();
    const bool isNote = kindOf(address) == QLatin1String("note");
    const S &texts = S::currentOrEnglish();
    m_go->setIcon(ToolPanelLook::tintedIcon(
        isNote ? QStringLiteral("assets/images/note.png") : QStringLiteral("assets/images/web.png"),
        QColor(0xFF448AFF), 18));
    const QString shown = address.isEmpty() ? texts.urlInvalid() : address;
    // Only the label is cut, to 220 px; a click takes the full address from the editor.
    m_go->setText(QFontMetrics(m_go->font()).elidedText(shown, Qt::ElideRight, 220));
    m_go->setToolTip(isNote ? texts.jump() : texts.visit());
    // Asked for after the text is set, so the width follows the address but is at least 120. The
    // height of 50 is the 40 px buttons plus 5 px margins above and below.
    const QSize hint = sizeHint();
    setFixedSize(qMax(hint.width(), 120), 50);
    move(placement());
    if (!isVisible()) {
        show();
        raise();
    }
}

#include "moc_link_tool_panel.cpp"
