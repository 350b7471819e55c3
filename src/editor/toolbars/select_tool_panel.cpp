/*
 * Builds a strip of tool buttons and places it by the selected text. Each change signal of the
 * editor runs rebuild(), which fetches the tool rows, makes new buttons only if the rows differ
 * from the last ones, and then styles and moves the panel. Placement prefers the selection as the
 * view shows it: anchorInOverlay() maps it to the parent's coordinates and panelPlace() picks the
 * spot. When that mapping is impossible, panelPosition() works from the anchor, content width and
 * scroll alone. A click hands the tool's type to the callback.
 */
#include "editor/toolbars/select_tool_panel.h"

#include "document_editor/default_document_layout.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_page_scene.h"
#include "editor/toolbars/tool_panel_look.h"
#include "store/app_theme.h"

#include <QGraphicsView>

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>

SelectToolPanel::SelectToolPanel(EditorMachine &editor, ToolCallback callback, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_callback(std::move(callback))
{
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("selectPanelBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    auto *shadow = new QGraphicsDropShadowEffect(m_box);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    m_box->setGraphicsEffect(shadow);
    auto *scroll = new QScrollArea(m_box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // A click on a tool must leave the keyboard (and so the selection) with the text: nothing in
    // the strip takes the focus on a click.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *strip = new QWidget(scroll);
    m_strip = new QHBoxLayout(strip);
    m_strip->setContentsMargins(2, 3, 2, 3);
    m_strip->setSpacing(0);
    scroll->setWidget(strip);
    // The box draws the panel; what lies in it lets the box show through, its frame included.
    scroll->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(m_box);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(scroll);
    connect(&m_editor, &EditorMachine::changed, this, [this] { rebuild(); });
    rebuild();
}

SelectToolPanel::~SelectToolPanel() = default;

QPointF SelectToolPanel::panelPosition(const std::optional<QRectF> &anchor, double contentWidth, double scrollY)
{
    if (!anchor)
        return QPointF(0, 0);
    double left = anchor->left() - 20;
    // With a content width of 800 and an anchor at 400, left is 380 and the overflow 536 + 380 -
    // 800 = 116. Left then becomes 244, so a 536 px span ends at 780, 20 short of the edge. An
    // overflow of up to 20 is let be.
    const double overflow = 536 + left - contentWidth;
    if (overflow > 20)
        left -= overflow + 20;
    return QPointF(left, anchor->top() - scrollY + 40);
}

QPoint SelectToolPanel::panelPlace(const QRect &line, const QSize &panel, const QSize &area)
{
    constexpr int gap = 6;
    int x = line.left() - 20;
    // Keeps 20 px free on the right: in an area 1000 wide, a 482 px panel goes no further than x =
    // 498. The outer qMax makes the left edge win when the area is too narrow for both.
    x = qMax(0, qMin(x, area.width() - 20 - panel.width()));
    int y = line.bottom() + 1 + gap;
    // Too low to fit below, the panel goes above the line. In an area 600 high, a line from 560 to
    // 579 would put a 40 px panel at 586, ending at 626, so it moves up to 560 - 6 - 40 = 514.
    if (y + panel.height() > area.height())
        y = line.top() - gap - panel.height();
    // If there is no room above either, the panel stays at the top edge and may cover the line.
    return QPoint(x, qMax(0, y));
}

std::optional<QRect> SelectToolPanel::anchorInOverlay() const
{
    const std::optional<QRectF> anchor = m_editor.selectAnchor();
    NotePageScene *scene = m_editor.editorView();
    DefaultDocumentLayout *layout = scene ? scene->textLayout() : nullptr;
    QGraphicsView *view = scene && !scene->views().isEmpty() ? scene->views().constFirst() : nullptr;
    // An empty result sends rebuild() to panelPosition(). A result also guarantees a parent
    // widget, which rebuild() relies on when it reads the parent's size.
    if (!anchor || !layout || !view || !parentWidget() || !view->isVisible())
        return std::nullopt;
    // Mapping a rectangle from the scene gives a polygon, as a view may be rotated; its bounding
    // rectangle is in viewport pixels with zoom and scroll applied.
    const QRect inView = view->mapFromScene(layout->mapRectToScene(*anchor)).boundingRect();
    const QPoint topLeft = parentWidget()->mapFromGlobal(view->viewport()->mapToGlobal(inView.topLeft()));
    return QRect(topLeft, inView.size());
}

QList<QVariantMap> SelectToolPanel::panelItems(const QList<QVariantMap> &items, bool inCode)
{
    // The positions are fixed, so inside code a catalogue of fewer than 39 rows yields nothing
    // rather than the wrong tools.
    if (inCode)
        return items.size() >= 39 ? items.mid(35, 4) : QList<QVariantMap>();
    // A full catalogue gives rows 23 to 38. A shorter one gives what it has from 23 on: 30 rows
    // give seven, 10 rows give none.
    return items.size() >= 39 ? items.mid(23, 16) : items.mid(qMin<qsizetype>(23, items.size()));
}

void SelectToolPanel::rebuild()
{
    const bool inCode = m_editor.isSelectInCode();
    const QList<QVariantMap> items =
        m_editor.isSelectShow() ? panelItems(m_editor.toolItems(), inCode) : QList<QVariantMap>();
    if (items.isEmpty()) {
        // Never an empty box: without tools there is nothing to show.
        m_box->hide();
        // The panel shrinks along with its hidden box so that it does not catch clicks meant for
        // the text. The buttons and m_builtItems stay, ready for the next selection with the same
        // rows.
        resize(0, 0);
        return;
    }
    // The editor signals far more than tool changes, so equal rows keep their buttons and only
    // style and place are renewed.
    if (items != m_builtItems) {
        // Deleting a widget also takes it out of its layout, so only the pointer list needs
        // clearing.
        qDeleteAll(m_buttons);
        m_buttons.clear();
        m_builtItems = items;
        const QColor surface = palette().color(QPalette::WindowText);
        for (const QVariantMap &item : items) {
            const QString type = item.value(QStringLiteral("type")).toString();
            auto *button = new QToolButton(m_box);
            button->setObjectName(type);
            button->setFixedSize(34, 34);
            button->setAutoRaise(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setIconSize(QSize(20, 20));
            button->setIcon(ToolPanelLook::tintedIcon(item.value(QStringLiteral("icon")).toString(),
                                                      ToolPanelLook::toolColor(type, surface), 20));
            button->setToolTip(ToolPanelLook::toolTip(item.value(QStringLiteral("name")).toString(),
                                                      item.value(QStringLiteral("key")).toString(),
                                                      item.value(QStringLiteral("md")).toString()));
            // The type is captured by value, since the loop's variables are gone when the click
            // comes.
            connect(button, &QToolButton::clicked, this, [this, type] {
                if (m_callback)
                    m_callback(type);
            });
            m_strip->addWidget(button);
            m_buttons.append(button);
        }
    }
    // Inside code, four 34 px buttons plus 4 px strip and 2 px box margins need 142 px, so 144
    // holds them. The full sixteen take 544 px, more than 482, which is why the strip lies in a
    // scroll area.
    const int width = inCode ? 144 : 482;
    // An opaque panel in the theme's colours: the text under it never shows through.
    const ThemePalette &theme = currentAppTheme().palette;
    // A theme colour that is not set is invalid, and the widget's palette steps in; the border
    // below does the same.
    QColor background = theme.pageBackground.isValid() ? theme.pageBackground : palette().color(QPalette::Base);
    background.setAlpha(255);
    const QColor border = theme.divider.isValid() ? theme.divider : palette().color(QPalette::Mid);
    m_box->setStyleSheet(QStringLiteral("#selectPanelBox { background: %1; border: 1px solid %2; border-radius: 6px; }"
                                        "#selectPanelBox QScrollArea, #selectPanelBox QScrollArea > QWidget > QWidget"
                                        " { background: transparent; }")
                             .arg(background.name(QColor::HexRgb), border.name(QColor::HexArgb)));
    // The panel still has its old size here, perhaps zero, so the coming size is passed
    // explicitly.
    if (const std::optional<QRect> line = anchorInOverlay())
        move(panelPlace(*line, QSize(width, 40), parentWidget()->size()));
    else
        move(panelPosition(m_editor.selectAnchor(), m_editor.getContentWidth(), m_editor.position()).toPoint());
    resize(width, 40);
    m_box->setGeometry(0, 0, width, 40);
    // rebuild() shows and hides only the box; the visibility of the panel widget itself is left to
    // its owner.
    m_box->show();
    raise();
}

#include "moc_select_tool_panel.cpp"
