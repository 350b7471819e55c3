/*
 * Shows the editor state's tool list as a row of small buttons whose width follows the window. The
 * constructor builds the fixed frame, a scroll area and the "more" box, and subscribes to the
 * editor's change signal. Each signal runs rebuild(), which filters the list, replaces the buttons
 * only if the list differs from the last one built, and then fits the width. A click only leaves
 * the tool's id with the editor state.
 */
#include "editor/toolbars/tool_panel_pad.h"

#include "editor/page/editor_machine.h"
#include "editor/toolbars/tool_panel_look.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>

// The editor is kept by reference and used on each click and rebuild, so it must outlive the
// strip.
ToolPanelPad::ToolPanelPad(EditorMachine &editor, bool isPortrait, bool isNarrow,
                           std::function<void(const QString &)> toast, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_isPortrait(isPortrait)
    , m_isNarrow(isNarrow)
    , m_toast(std::move(toast))
{
    setObjectName(QStringLiteral("toolPanelPad"));
    // HexArgb keeps the colour's transparency in the style sheet. Without a valid theme colour, a
    // palette role is used instead.
    const QColor secondary = currentAppTheme().palette.secondary;
    const QString background =
        secondary.isValid() ? secondary.name(QColor::HexArgb) : QStringLiteral("palette(alternate-base)");
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setAlignment(Qt::AlignTop);

    auto *scroll = new QScrollArea(this);
    m_stripBox = scroll;
    scroll->setObjectName(QStringLiteral("toolStrip"));
    scroll->setStyleSheet(QStringLiteral("#toolStrip { background: %1; border: none; }").arg(background));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip fills the view while the buttons fit. Beyond that, its layout's minimum width
    // makes it wider than the view, and it scrolls although both bars are hidden.
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(kHeight);
    auto *strip = new QWidget(scroll);
    m_strip = new QHBoxLayout(strip);
    // One pixel above and below the 22-pixel buttons adds up to kHeight: 1 + 22 + 1 = 24.
    m_strip->setContentsMargins(0, 1, 0, 1);
    m_strip->setSpacing(0);
    // rebuild() inserts the buttons before this stretch, so it stays last and keeps them packed at
    // the left.
    m_strip->addStretch(1);
    scroll->setWidget(strip);
    row->addWidget(scroll, 0, Qt::AlignTop);

    auto *moreBox = new QWidget(this);
    moreBox->setObjectName(QStringLiteral("toolStripMore"));
    moreBox->setAttribute(Qt::WA_StyledBackground);
    moreBox->setStyleSheet(QStringLiteral("#toolStripMore { background: %1; }").arg(background));
    moreBox->setFixedSize(32, kHeight);
    m_more = new QToolButton(moreBox);
    m_more->setObjectName(QStringLiteral("swipeLeftMore"));
    m_more->setAutoRaise(true);
    m_more->setGeometry(0, 0, 32, kHeight);
    m_more->setText(QStringLiteral("\u22EF"));
    m_more->setToolTip(S().swipeLeftMore());
    // The button only shows the hint and scrolls nothing. The check matters because calling an
    // empty std::function throws.
    connect(m_more, &QToolButton::clicked, this, [this] {
        if (m_toast)
            m_toast(S().swipeLeftMore());
    });
    row->addWidget(moreBox, 0, Qt::AlignTop);

    connect(&m_editor, &EditorMachine::changed, this, [this] { rebuild(); });
    // This has to come last, as rebuild() uses both m_stripBox and m_strip.
    rebuild();
}

QList<QVariantMap> ToolPanelPad::stripItems(const QList<QVariantMap> &items, bool selecting)
{
    QList<QVariantMap> out;
    // The start index counts rows of the full catalogue, "relation" included. With 40 rows and a
    // selection, rows 23 to 39 are looked at; with 23 rows or fewer the result is empty.
    for (qsizetype i = selecting ? 23 : 0; i < items.size(); ++i) {
        if (items.at(i).value(QStringLiteral("type")).toString() != QLatin1String("relation"))
            out << items.at(i);
    }
    return out;
}

int ToolPanelPad::stripWidth(int windowWidth, bool isPortrait, bool isNarrow)
{
    // Narrow wins over portrait. A 1200-pixel window gives 754 when narrow, 700 in portrait and
    // 690 otherwise. A small window can give a negative width, which rebuild() raises to 0.
    return windowWidth - (isNarrow ? 446 : isPortrait ? 500 : 510);
}

int ToolPanelPad::iconSize(const QString &type)
{
    if (type == QLatin1String("image"))
        return 30;
    if (type == QLatin1String("todo"))
        return 18;
    return 20;
}

void ToolPanelPad::setWindowShape(bool isPortrait, bool isNarrow)
{
    m_isPortrait = isPortrait;
    m_isNarrow = isNarrow;
    // If the tools are unchanged, this only refits the width.
    rebuild();
}

void ToolPanelPad::rebuild()
{
    const QList<QVariantMap> items = stripItems(m_editor.toolItems(), m_editor.isSelectShow());
    if (!m_built || items != m_builtItems) {
        m_built = true;
        // Deleting a button also takes it out of the layout. The list must be cleared with it,
        // because its size is the insert position for the new buttons.
        qDeleteAll(m_buttons);
        m_buttons.clear();
        m_builtItems = items;
        const QColor surface = palette().color(QPalette::WindowText);
        for (const QVariantMap &item : items) {
            const QString type = item.value(QStringLiteral("type")).toString();
            auto *button = new QToolButton(m_stripBox);
            button->setObjectName(type);
            button->setFixedSize(28, 22);
            button->setAutoRaise(true);
            const int size = iconSize(type);
            button->setIconSize(QSize(size, size));
            button->setIcon(ToolPanelLook::tintedIcon(item.value(QStringLiteral("icon")).toString(),
                                                      ToolPanelLook::toolColor(type, surface), size));
            if (button->icon().isNull())
                button->setText(ToolPanelLook::toolLabel(type).left(2));
            button->setToolTip(ToolPanelLook::toolLabel(type));
            // The page runs the tool on its next focus pass.
            connect(button, &QToolButton::clicked, this, [this, type] { m_editor.setHandleToolType(type); });
            // The button count is the index just before the stretch. The layout also makes the
            // button a child of the strip, so it scrolls along.
            m_strip->insertWidget(int(m_buttons.size()), button);
            m_buttons.append(button);
        }
    }
    const QWidget *window = this->window();
    // Without a parent the strip is its own window. Adding 510 cancels the 510 that stripWidth()
    // takes off in the landscape case, which leaves its own width.
    const int windowWidth = window && window != this ? window->width() : width() + 510;
    m_stripBox->setFixedWidth(qMax(0, stripWidth(windowWidth, m_isPortrait, m_isNarrow)));
}

#include "moc_tool_panel_pad.cpp"
