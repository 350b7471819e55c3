/*
 * Keeps a strip of tool buttons along the bottom edge of its parent page. rebuild() does all the
 * work, on each editor change and on each resize of the page: it first asks the `shown` callback
 * and hides the bar on a no, then recreates the buttons if the filtered list has changed, and
 * finally places the bar and raises it. Tool buttons report their id through the callback, while
 * the extra close button takes the focus away from whichever widget has it.
 */
#include "editor/toolbars/tool_panel_phone.h"

#include "editor/page/editor_machine.h"
#include "editor/toolbars/tool_panel_look.h"
#include "store/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>

namespace {

QToolButton *barButton(const QString &name, const QIcon &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setIcon(icon);
    return button;
}

} // namespace

ToolPanelPhone::ToolPanelPhone(EditorMachine &editor, ToolCallback callback, std::function<bool()> shown,
                               QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_callback(std::move(callback))
    , m_shown(std::move(shown))
{
    setObjectName(QStringLiteral("toolPanelPhone"));
    setAttribute(Qt::WA_StyledBackground);
    const QColor secondary = currentAppTheme().palette.secondary;
    setStyleSheet(QStringLiteral("#toolPanelPhone { background: %1; }")
                      .arg(secondary.isValid() ? secondary.name(QColor::HexArgb) : QStringLiteral("palette(alternate-base)")));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *strip = new QWidget(scroll);
    m_strip = new QHBoxLayout(strip);
    // Five pixels above and below the 40-pixel buttons add up to kHeight: 5 + 40 + 5 = 50.
    m_strip->setContentsMargins(0, 5, 0, 5);
    m_strip->setSpacing(0);
    m_strip->addStretch(1);
    scroll->setWidget(strip);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The bar places itself by the page's size and not through a layout, so it has to watch the
    // page's resizes. The matching code is in eventFilter().
    if (parent)
        parent->installEventFilter(this);
    connect(&m_editor, &EditorMachine::changed, this, [this] { rebuild(); });
    rebuild();
}

QList<QVariantMap> ToolPanelPhone::barItems(const QList<QVariantMap> &items, bool selecting)
{
    QList<QVariantMap> out;
    // The index counts rows before "relation" is dropped. With 30 rows and a selection, rows 21 to
    // 29 are looked at; with 21 or fewer no tool is left, and the bar holds just the close button.
    for (qsizetype i = selecting ? 21 : 0; i < items.size(); ++i) {
        if (items.at(i).value(QStringLiteral("type")).toString() != QLatin1String("relation"))
            out << items.at(i);
    }
    return out;
}

bool ToolPanelPhone::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        rebuild();
    // The event is passed on, not consumed, so the page still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ToolPanelPhone::rebuild()
{
    // An empty `shown` counts as a no. Changes to the list while the bar is hidden are picked up
    // when it is next shown, since the comparison below is then made.
    if (!m_shown || !m_shown()) {
        hide();
        return;
    }
    const QList<QVariantMap> items = barItems(m_editor.toolItems(), m_editor.isSelectShow());
    // m_built tells "not built yet" from "built from an empty list". Without it, an empty first
    // list would equal the initial m_builtItems and the close button would never be made.
    if (!m_built || items != m_builtItems) {
        m_built = true;
        // The close button is in this list as well, so it is deleted and made anew with the
        // others.
        qDeleteAll(m_buttons);
        m_buttons.clear();
        m_builtItems = items;
        const QColor surface = palette().color(QPalette::WindowText);
        for (const QVariantMap &item : items) {
            const QString type = item.value(QStringLiteral("type")).toString();
            QToolButton *button = barButton(
                type, ToolPanelLook::tintedIcon(item.value(QStringLiteral("icon")).toString(),
                                                ToolPanelLook::toolColor(type, surface), 20),
                this);
            if (button->icon().isNull())
                button->setText(ToolPanelLook::toolLabel(type).left(2));
            button->setToolTip(ToolPanelLook::toolLabel(type));
            connect(button, &QToolButton::clicked, this, [this, type] {
                if (m_callback)
                    m_callback(type);
            });
            m_buttons.append(button);
        }
        // The close-keyboard button: the editor gives up the focus (and the keyboard closes).
        QToolButton *close = barButton(QStringLiteral("closeKeyboard"),
                                       ToolPanelLook::tintedIcon(QStringLiteral("assets/images/close-keyboard.png"),
                                                                 surface, 20),
                                       this);
        if (close->icon().isNull())
            close->setText(QStringLiteral("\u2328"));
        connect(close, &QToolButton::clicked, this, [] {
            // QToolButton takes the focus by Tab but not by a click, so the focused widget here is
            // still the one the user was typing in. There may be none, hence the check.
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
        });
        // QList must not insert past its end. With 12 tools the button goes to index 8, with 5
        // tools to index 5, the last place.
        m_buttons.insert(qMin<qsizetype>(kCloseKeyboardIndex, m_buttons.size()), close);
        // The buttons enter the layout only now, when their final order is known. Each index lies
        // before the stretch, which stays last.
        for (int i = 0; i < m_buttons.size(); ++i)
            m_strip->insertWidget(i, m_buttons.at(i));
    }
    // On a page 400 wide and 800 high, the bar covers y from 750 to 800 over the full width. This
    // is set before show(), so the bar appears in its place.
    if (QWidget *page = parentWidget())
        setGeometry(0, page->height() - kHeight, page->width(), kHeight);
    show();
    // The bar overlaps the page's other children, so it is put on top each time.
    raise();
}

#include "moc_tool_panel_phone.cpp"
