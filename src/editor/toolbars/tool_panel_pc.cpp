/*
 * Draws the editor state's insert panel as a shadowed box with a scrolling list. Everything
 * visible goes through rebuild(), run once at construction and again on each change signal: it
 * hides a closed panel, or refreshes the rows, places and sizes the panel and marks the
 * highlighted row. buildRows() runs only when the catalogue differs from the copy the rows were
 * made from. A click on a row or on its icon ends in the same callback with the tool's id.
 * Scrolling is separate: rebuild() never moves the list, callers do so through scrollTo().
 */
#include "editor/toolbars/tool_panel_pc.h"

#include "editor/page/editor_machine.h"
#include "editor/toolbars/tool_panel_look.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One row of the panel: the whole row is the button.
class ToolRow : public QWidget
{
public:
    ToolRow(const QString &type, std::function<void(const QString &)> onClick, QWidget *parent)
        : QWidget(parent)
        , m_type(type)
        , m_onClick(std::move(onClick))
    {
        // Lets the row paint the style sheet background that rebuild() uses as the highlight.
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release, and only while the pointer is still inside the row, so dragging off
        // before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick(m_type);
    }

private:
    QString m_type;
    std::function<void(const QString &)> m_onClick;
};

} // namespace

// Nests the widgets once: box, scroll area, list. Only the rows in the list are replaced later.
// The editor is held by reference and must outlive the panel.
ToolPanelPc::ToolPanelPc(EditorMachine &editor, ToolCallback callback, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_callback(std::move(callback))
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("toolPanelBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("#toolPanelBox { background: palette(alternate-base); border: 1px solid "
                                        "palette(mid); border-radius: 6px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(m_box);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    m_box->setGraphicsEffect(shadow);
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    m_scroll = new QScrollArea(m_box);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_list = new QWidget(m_scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    m_scroll->setWidget(m_list);
    boxLayout->addWidget(m_scroll);
    // Animates the scroll bar's own value property, so the bar's range also limits an animated
    // scroll.
    m_animation = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_editor, &EditorMachine::changed, this, [this] { rebuild(); });
    resize(panelWidth, 0);
    // Needs the box, the list and its layout, so it runs after they are all made.
    rebuild();
}

ToolPanelPc::~ToolPanelPc() = default;

QPointF ToolPanelPc::panelPosition(const std::optional<QRectF> &anchor, double contentWidth, double contentHeight,
                                   double scrollY)
{
    // With no caret rectangle, the panel goes to a fixed place at the top left.
    if (!anchor)
        return QPointF(40, 0);
    const double limit = contentWidth - 70;
    // With a content width of 1000 the limit is 930. A caret at 300 gives 310, plus 40 below makes
    // 350. A caret at 600 would reach 1000, past the limit, so x becomes 530 and the result 570;
    // the 400-pixel panel then ends at 970.
    const double x = anchor->left() + 400 > limit ? limit - 400 : anchor->left() + 10;
    const double t = anchor->top() - scrollY;
    // Taking off scrollY turns the page position into a visible one. With a content height of 800,
    // a caret at 1200 scrolled by 1000 has t = 200 and the panel goes to 268, below the caret. At
    // t = 350 the sum 750 exceeds 700, so the top is fixed at 340, and a panel of the full 420
    // height ends at 760.
    const double top = t + 400 > contentHeight - 100 ? contentHeight - 460 : t + 68;
    return QPointF(x + 40, top);
}

void ToolPanelPc::scrollTo(double offset, bool animate)
{
    // An animation still running would go on writing its own values over the new position, even
    // after a direct jump.
    m_animation->stop();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (!animate) {
        bar->setValue(int(offset));
        return;
    }
    // Starting from the present value lets a scroll that interrupts another go on from where the
    // list is, without a jump.
    m_animation->setStartValue(bar->value());
    m_animation->setEndValue(int(offset));
    m_animation->start();
}

double ToolPanelPc::scrollOffset() const { return m_scroll->verticalScrollBar()->value(); }

void ToolPanelPc::buildRows()
{
    // Deleting a row also deletes its icon and labels and removes it from the layout.
    for (QWidget *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    // This copy is what rebuild() compares with the editor's list, so it must always match the
    // rows built below.
    m_builtItems = m_editor.toolItems();
    const QColor surface = palette().color(QPalette::WindowText);
    for (const QVariantMap &item : std::as_const(m_builtItems)) {
        const QString type = item.value(QStringLiteral("type")).toString();
        const QColor color = ToolPanelLook::toolColor(type, surface);
        auto *row = new ToolRow(type, m_callback, m_list);
        // The id doubles as the object name: rebuild() finds the highlighted row by it and uses it
        // in the row's style selector.
        row->setObjectName(type);
        row->setFixedHeight(rowHeight);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 0, 8, 0);
        layout->setSpacing(6);
        auto *icon = new QToolButton(row);
        icon->setFixedSize(34, 34);
        icon->setAutoRaise(true);
        icon->setIcon(ToolPanelLook::tintedIcon(item.value(QStringLiteral("icon")).toString(), color, 20));
        // The icon is a button and takes its own mouse events, so the row's release handler does
        // not see them and the callback has to be connected here too.
        connect(icon, &QToolButton::clicked, this, [this, type] {
            if (m_callback)
                m_callback(type);
        });
        layout->addWidget(icon);
        auto *label = new QLabel(ToolPanelLook::toolLabel(type), row);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(color.name()));
        layout->addWidget(label);
        const QString key = item.value(QStringLiteral("key")).toString();
        const QString md = item.value(QStringLiteral("md")).toString();
        // The hint is rich text, so key and md are escaped; a "<" in them would otherwise be read
        // as a tag. Key "Ctrl+B" and md "**" read as ( Ctrl+B | ** ).
        QString hint = QStringLiteral(" ( <span style='color:#448aff'>%1</span>").arg(key.toHtmlEscaped());
        if (!md.isEmpty())
            hint += QStringLiteral(" | <span style='color:#448aff'>%1</span>").arg(md.toHtmlEscaped());
        hint += QStringLiteral(" )");
        auto *shortcut = new QLabel(hint, row);
        shortcut->setTextFormat(Qt::RichText);
        shortcut->setStyleSheet(QStringLiteral("font-size: 12px;"));
        // Neither label takes mouse events, so a click on the text reaches the ToolRow beneath.
        shortcut->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(shortcut);
        layout->addStretch();
        m_listLayout->addWidget(row);
        m_rows.append(row);
    }
    m_listLayout->addStretch();
    // New rows carry no highlight style. Forgetting the old highlight makes rebuild() see a
    // difference and style them when a tool is highlighted.
    m_highlight.clear();
}

void ToolPanelPc::rebuild()
{
    if (!m_editor.isShow()) {
        // The rows are kept for the next opening. With no height, the closed panel covers nothing
        // of the page.
        m_box->hide();
        resize(panelWidth, 0);
        return;
    }
    // Must come before the height is worked out, which counts the items in m_builtItems.
    if (m_builtItems != m_editor.toolItems())
        buildRows();
    const QPointF at = panelPosition(m_editor.insertAnchor(), m_editor.getContentWidth(), m_editor.contentHeight(),
                                     m_editor.position());
    const int height = qMin(int(m_builtItems.size()) * 40 + 4, 420);
    move(at.toPoint());
    resize(panelWidth, height);
    m_box->setGeometry(0, 0, panelWidth, height);
    m_box->show();
    raise();
    // The editor signals many changes that leave the highlight alone; this spares setting a style
    // sheet on each row every time.
    if (m_highlight != m_editor.insertHighlight()) {
        m_highlight = m_editor.insertHighlight();
        const QString overlay =
            m_editor.isDark() ? QStringLiteral("rgba(255,255,255,26)") : QStringLiteral("rgba(0,0,0,26)");
        for (QWidget *row : std::as_const(m_rows)) {
            const bool on = row->objectName() == m_highlight;
            // The id in the selector keeps the background and border on the row itself, away from
            // its icon and labels.
            row->setStyleSheet(QStringLiteral("ToolRow, QWidget#%1 { background: %2; border-bottom: 1px solid "
                                              "palette(midlight); }")
                                   .arg(row->objectName(), on ? overlay : QStringLiteral("transparent")));
        }
    }
}

#include "moc_tool_panel_pc.cpp"
