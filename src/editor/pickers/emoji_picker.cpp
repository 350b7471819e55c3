/*
 * Draws a row of tabs and, below it, a scrolling grid with the emoji of the selected tab. Choosing
 * a tab fills the grid from the recent list or from one catalogue category, and clicks in the grid
 * or choices in its tone menu end in pick(), which updates the recent list before it signals. The
 * catalogue is fetched on first need and its address kept, so whatever supplies it must keep it
 * alive as long as the picker.
 */
#include "editor/pickers/emoji_picker.h"
#include "editor/page/ui_support.h"

#include "editor/pickers/emoji_catalog.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

const QColor kBlue(0x21, 0x96, 0xF3);
constexpr int kLongPressMs = 500;

QFont emojiFont()
{
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(EmojiPicker::kEmojiSize);
    return font;
}

} // namespace

// The scrolling grid of one tab's emoji.
class EmojiPicker::Grid : public QWidget
{
public:
    explicit Grid(EmojiPicker *picker) : QWidget(nullptr), m_picker(picker)
    {
        m_hold.setSingleShot(true);
        m_hold.setInterval(kLongPressMs);
        // Fires while the button is still down, so m_pressed is the cell of the press in progress.
        QObject::connect(&m_hold, &QTimer::timeout, this, [this] { offerTones(m_pressed); });
    }

    // The minimum height is what makes the resizable scroll area scroll instead of squeezing the
    // grid into its viewport.
    void setEmoji(QStringList emoji)
    {
        m_emoji = std::move(emoji);
        setMinimumHeight(rows() * cell());
        resize(width(), std::max(rows() * cell(), 1));
        update();
    }
    const QStringList &emoji() const { return m_emoji; }

    // Cells are square. A width of 340 gives 37, leaving 7 px unused on the right; the lower limit
    // of 1 keeps indexAt() from dividing by zero.
    int cell() const { return std::max(1, width() / kColumns); }
    // Rounds up: 28 emoji in 9 columns give (28 + 8) / 9 = 4 rows.
    int rows() const { return int((m_emoji.size() + kColumns - 1) / kColumns); }
    QRect rectOf(int index) const
    {
        return {(index % kColumns) * cell(), (index / kColumns) * cell(), cell(), cell()};
    }
    // Returns -1 outside the emoji. Without the check on the right edge, a point in the unused
    // strip would count as column 9, which is the first cell of the next row; negative points
    // would round to cell 0.
    int indexAt(const QPoint &point) const
    {
        if (point.x() < 0 || point.y() < 0 || point.x() >= cell() * kColumns)
            return -1;
        const int index = (point.y() / cell()) * kColumns + point.x() / cell();
        return index < m_emoji.size() ? index : -1;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        if (m_emoji.isEmpty()) {
            QFont font = p.font();
            font.setPixelSize(20);
            p.setFont(font);
            p.setPen(QColor(0, 0, 0, int(0.26 * 255)));
            p.drawText(parentWidget() ? QRect(QPoint(0, 0), parentWidget()->size()) : rect(), Qt::AlignCenter,
                       texts().noRecentEmoji());
            return;
        }
        p.setFont(emojiFont());
        // Draws just the rows that the update touches. With 37 px cells, an area from y 80 to 150
        // covers rows 2 to 4, so indices 18 to 44.
        const int first = std::max(0, event->rect().top() / cell()) * kColumns;
        const int last = std::min<int>(int(m_emoji.size()), (event->rect().bottom() / cell() + 1) * kColumns);
        for (int i = first; i < last; ++i)
            p.drawText(rectOf(i), Qt::AlignCenter, m_emoji.at(i));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Stored before either branch, since the release and the hold timer compare against it or
        // use it. It is -1 off the emoji, which offerTones() ignores.
        m_pressed = indexAt(event->position().toPoint());
        if (event->button() == Qt::RightButton)
            offerTones(m_pressed);
        else if (event->button() == Qt::LeftButton && m_pressed >= 0)
            m_hold.start();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Must be read before stop(), which would make the timer inactive in any case. A timer
        // that has already fired means the tones were offered, so this release must not pick the
        // base emoji as well.
        const bool held = !m_hold.isActive();
        m_hold.stop();
        if (event->button() != Qt::LeftButton || held)
            return;
        const int index = indexAt(event->position().toPoint());
        // Dragging to another cell before letting go cancels the pick.
        if (index >= 0 && index == m_pressed)
            m_picker->pick(m_emoji.at(index));
    }

private:
    void offerTones(int index)
    {
        if (index < 0 || index >= m_emoji.size())
            return;
        // Looked up by text, so this works in the recent tab too. A tone form picked earlier is
        // not an entry and opens no menu.
        const EmojiEntry *entry = m_picker->catalog().find(m_emoji.at(index));
        if (!entry || !entry->hasTones())
            return;
        QMenu menu(this);
        menu.setFont(emojiFont());
        menu.addAction(entry->text);
        for (const QString &tone : entry->tones)
            menu.addAction(tone);
        // exec() waits until the menu closes and returns null when it is dismissed without a
        // choice.
        if (const QAction *chosen = menu.exec(mapToGlobal(rectOf(index).bottomLeft())))
            m_picker->pick(chosen->text());
    }

    EmojiPicker *m_picker;
    QStringList m_emoji;
    QTimer m_hold;
    int m_pressed = -1;
};

// The source refers to the caller's catalogue without copying it, so that object must outlive the
// picker.
EmojiPicker::EmojiPicker(EmojiRecents recents, const EmojiCatalog &catalog, QWidget *parent)
    : EmojiPicker(std::move(recents), CatalogSource([&catalog]() -> const EmojiCatalog & { return catalog; }), parent)
{
}

// The grid starts without a parent and is owned by the scroll area from setWidget() on. Selecting
// tab 0 comes last because it uses both of them.
EmojiPicker::EmojiPicker(EmojiRecents recents, CatalogSource catalog, QWidget *parent)
    : QWidget(parent), m_recents(std::move(recents)), m_catalogSource(std::move(catalog)),
      m_scroll(new QScrollArea(this)), m_grid(new Grid(this))
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    setCurrentTab(0);
}

// The source is asked once and the pointer reused afterwards. An empty source yields a catalogue
// without categories, leaving the recent tab alone.
const EmojiCatalog &EmojiPicker::catalog() const
{
    if (!m_catalog) {
        static const EmojiCatalog none;
        m_catalog = m_catalogSource ? &m_catalogSource() : &none;
    }
    return *m_catalog;
}

int EmojiPicker::tabCount() const
{
    return int(catalog().categories().size()) + 1;
}

QStringList EmojiPicker::shownEmoji() const
{
    return m_grid->emoji();
}

// Tab n shows category n - 1. Numbers out of range are clamped: with eight categories, 12 becomes
// 8 and -1 becomes 0. Selecting the current tab again reloads it and scrolls to the top.
void EmojiPicker::setCurrentTab(int tab)
{
    // The recent tab needs no catalogue: opening on it leaves the catalogue unread.
    m_tab = tab <= 0 ? 0 : std::clamp(tab, 0, tabCount() - 1);
    QStringList emoji;
    if (m_tab == 0) {
        emoji = m_recents.list();
    } else {
        for (const EmojiEntry &entry : catalog().categories().at(m_tab - 1).emoji)
            emoji.append(entry.text);
    }
    m_grid->setEmoji(emoji);
    m_scroll->verticalScrollBar()->setValue(0);
    update();
}

// Other tabs do not depend on the recent list, and going back to tab 0 reads it afresh.
void EmojiPicker::refresh()
{
    if (m_tab == 0)
        setCurrentTab(0);
}

void EmojiPicker::pick(const QString &picked_)
{
    // A copy: the text may live in the grid's list, which the recent row below replaces.
    const QString emoji = picked_;
    m_recents.add(emoji);
    if (m_tab == 0)
        m_grid->setEmoji(m_recents.list());
    // Emitted last, so that handlers find the recent list and the grid already updated.
    emit picked(emoji);
}

// Whole pixels: 340 px over 9 tabs gives 37 each, and the last 7 px belong to no tab. The count is
// at least 1, so the division is defined.
QRect EmojiPicker::tabRect(int tab) const
{
    const int w = std::max(1, width() / tabCount());
    return {tab * w, 0, w, kTabHeight};
}

void EmojiPicker::resizeEvent(QResizeEvent *)
{
    m_scroll->setGeometry(0, kTabHeight, width(), std::max(0, height() - kTabHeight));
}

// Mapping through the grid includes the scroll position, so the result moves as the grid scrolls
// and may lie outside the visible part. The index is not checked.
QRect EmojiPicker::emojiRect(int index) const
{
    const QRect r = m_grid->rectOf(index);
    return r.translated(m_grid->mapTo(this, QPoint(0, 0)));
}

// Needs the tab count and icons, so the first paint loads the catalogue even while the recent tab
// is selected.
void EmojiPicker::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentAppTheme();
    QPainter p(this);
    p.fillRect(rect(), theme.palette.onSecondary);
    QFont font = emojiFont();
    font.setPixelSize(18);
    p.setFont(font);
    for (int t = 0; t < tabCount(); ++t) {
        const QRect r = tabRect(t);
        if (t == 0) {
            // The clock of the recent tab, drawn as a line icon.
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(t == m_tab ? kBlue : theme.palette.onSurface, 2));
            const QPointF c = QRectF(r).center();
            p.drawEllipse(c, 8, 8);
            p.drawLine(c, c + QPointF(0, -5));
            p.drawLine(c, c + QPointF(4, 0));
            p.restore();
        } else {
            // Colour glyphs do not take the pen's colour, so the tabs that are not selected are
            // faded instead.
            p.setOpacity(t == m_tab ? 1.0 : 0.55);
            p.drawText(r, Qt::AlignCenter, catalog().categories().at(t - 1).icon);
            p.setOpacity(1.0);
        }
    }
    // Underlines the selected tab in the last two pixels of the tab row, y 34 and 35.
    p.fillRect(QRect(tabRect(m_tab).left(), kTabHeight - 2, tabRect(m_tab).width(), 2), kBlue);
}

void EmojiPicker::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (at.y() >= kTabHeight)
        return;
    for (int t = 0; t < tabCount(); ++t) {
        if (tabRect(t).contains(at)) {
            setCurrentTab(t);
            return;
        }
    }
}

#include "moc_emoji_picker.cpp"
