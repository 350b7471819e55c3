/*
 * Builds a scrollable table of the editor's shortcuts out of plain widgets. rows() supplies the
 * data as maps, nameOf() turns a row's type into the localised name, and rebuild() makes one
 * framed line for each row below a header. The constructor sets up the title bar, the scroll area
 * and the empty column, and must do so before it calls rebuild(), which fills that column. A
 * language change runs rebuild() again, so texts and colours are read afresh at that moment.
 */
#include "workspace/key_map_page.h"

#include "editor/page/tool_catalogue.h"
#include "editor/toolbars/tool_panel_look.h"
#include "l10n/s.h"
#include "workspace/back_title_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kKeyRowHeight = 44;
const QColor kBlue(0x44, 0x8a, 0xff);

QFont rowFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPixelSize(14);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

// HTML folds runs of spaces and drops those at the edges, so each space becomes a non-breaking
// one: "Ctrl + Z" gives "Ctrl&nbsp;+&nbsp;Z". Escaping has to come first, or the ampersand of
// "&nbsp;" would itself be escaped and show as text.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
}

QString colored(const QString &text, const QColor &color)
{
    // Both values go into one arg() call, so a "%1" or "%2" inside the text is not taken for a
    // placeholder. The colour is written as #rrggbb, without its alpha.
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(color.name(), escaped(text));
}

// One line: a bottom border in the selection colour, exactly 44 high.
QFrame *lineFrame(QWidget *parent, int indent)
{
    auto *frame = new QFrame(parent);
    frame->setFixedHeight(kKeyRowHeight);
    const QColor border = parent->palette().color(QPalette::Highlight);
    frame->setObjectName(QStringLiteral("keyMapLine"));
    // The rule is tied to the object name so that the border stays on the frame and is not
    // inherited by the labels inside it. The name must match the one set above.
    frame->setStyleSheet(QStringLiteral("#keyMapLine { border: none; border-bottom: 1px solid %1; }").arg(border.name()));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(2 + indent, 0, 0, 0);
    row->setSpacing(4);
    return frame;
}

} // namespace

KeyMapPage::KeyMapPage(bool isPhone, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_isPhone(isPhone)
{
    setObjectName(QStringLiteral("keyMapPage"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new BackTitleBar(S::currentOrEnglish().markdownTitle(), std::move(onBack), this);
    page->addWidget(m_bar);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("keyMapScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(m_isPhone ? 10 : 20, 10, 20, 20);
    m_column = new QWidget(content);
    // On the phone the column stretches with the window; elsewhere it stays 500 wide and the
    // stretch added after it takes the rest, which keeps it at the left.
    if (!m_isPhone)
        m_column->setFixedWidth(500);
    m_lines = new QVBoxLayout(m_column);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(0);
    outer->addWidget(m_column, m_isPhone ? 1 : 0, Qt::AlignTop);
    if (!m_isPhone)
        outer->addStretch(1);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    rebuild();
}

QList<QVariantMap> KeyMapPage::rows()
{
    // Undo and redo get the same keys as the other rows, with an empty "md", so no shorthand is
    // drawn for them. The "name" value is not what the page shows; nameOf() works from the type.
    QList<QVariantMap> rows = ToolCatalogue::toolList();
    auto extra = [](const char *type, const char *icon, const char *key, const char *name) {
        return QVariantMap{{QStringLiteral("type"), QString::fromLatin1(type)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("md"), QString()},
                           {QStringLiteral("name"), QString::fromUtf8(name)}};
    };
    rows.append(extra("undo", "assets/images/undo-b.png", "Ctrl + Z", "撤回"));
    rows.append(extra("redo", "assets/images/redo-b.png", "Ctrl + Shift + Z", "重做"));
    return rows;
}

QString KeyMapPage::nameOf(const QString &type)
{
    const S &s = S::currentOrEnglish();
    // These three types are named here; all others get their label from ToolPanelLook.
    if (type == QLatin1String("image"))
        return s.image();
    if (type == QLatin1String("undo"))
        return s.undo();
    if (type == QLatin1String("redo"))
        return s.redo();
    return ToolPanelLook::toolLabel(type);
}

QString KeyMapPage::chordText(const QVariantMap &row)
{
    // With key "K" and Markdown "M" this gives " : K | M "; without Markdown, " : K ". rebuild()
    // puts the same run together itself in colours, so a change of format belongs in both places.
    QString text = QStringLiteral(" : ") + row.value(QStringLiteral("key")).toString();
    const QString md = row.value(QStringLiteral("md")).toString();
    if (!md.isEmpty())
        text += QStringLiteral(" | ") + md;
    return text + QLatin1Char(' ');
}

void KeyMapPage::rebuild()
{
    const S &s = S::currentOrEnglish();
    m_bar->setTitle(s.markdownTitle());
    // takeAt() hands the item over to the caller, so the widget and the item are both deleted
    // here. The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor text = palette().color(QPalette::WindowText);
    const QFont font = rowFont(this);

    QFrame *header = lineFrame(m_column, 36);
    header->setObjectName(QStringLiteral("keyMapLine"));
    // An empty square stands where the other lines have their icon button.
    auto *square = new QWidget(header);
    square->setFixedSize(34, 34);
    header->layout()->addWidget(square);
    auto *features = new QLabel(s.features(), header);
    features->setFont(font);
    header->layout()->addWidget(features);
    auto *legend = new QLabel(QStringLiteral(" :  ") + s.shortcut() + QStringLiteral(" | ") + s.markdown()
                                  + QLatin1Char(' '),
                              header);
    legend->setFont(font);
    header->layout()->addWidget(legend);
    // QLayout has no addStretch(); the cast holds because lineFrame() installs a QHBoxLayout.
    static_cast<QHBoxLayout *>(header->layout())->addStretch(1);
    m_lines->addWidget(header);

    for (const QVariantMap &row : rows()) {
        const QString type = row.value(QStringLiteral("type")).toString();
        // The page's text colour is passed along with the type, and the result tints the icon, the
        // name and the first separator.
        const QColor color = ToolPanelLook::toolColor(type, text);
        QFrame *line = lineFrame(m_column, 20);
        line->setProperty("toolType", type);
        auto *icon = new QToolButton(line);
        icon->setAutoRaise(true);
        icon->setFixedSize(34, 34);
        icon->setIcon(ToolPanelLook::tintedIcon(row.value(QStringLiteral("icon")).toString(), color, 20));
        icon->setFocusPolicy(Qt::NoFocus);
        line->layout()->addWidget(icon);
        auto *name = new QLabel(line);
        name->setObjectName(QStringLiteral("keyMapName"));
        name->setFont(font);
        name->setText(colored(nameOf(type), color));
        line->layout()->addWidget(name);
        QString run = colored(QStringLiteral(" : "), color) + colored(row.value(QStringLiteral("key")).toString(), kBlue);
        const QString md = row.value(QStringLiteral("md")).toString();
        if (!md.isEmpty())
            run += colored(QStringLiteral(" | "), text) + colored(md, kBlue);
        run += QStringLiteral("&nbsp;");
        auto *chord = new QLabel(line);
        chord->setObjectName(QStringLiteral("keyMapChord"));
        chord->setFont(font);
        chord->setTextFormat(Qt::RichText);
        chord->setText(run);
        line->layout()->addWidget(chord);
        static_cast<QHBoxLayout *>(line->layout())->addStretch(1);
        m_lines->addWidget(line);
    }
    // Takes the spare height, so the lines stay together at the top.
    m_lines->addStretch(1);
}

void KeyMapPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        rebuild();
}

#include "moc_key_map_page.cpp"
