/*
 * Paints and hit-tests a column of radio rows in a single widget, with no child per row. A
 * left-button release goes through rowAt() to tap(), which only reports the index to the handler.
 * The mark changes when the owner answers with setSelected(), which repaints. rowAt() and
 * paintEvent() compute the same vertical offset and must be changed together.
 */
#include "workspace/radio_select_list.h"

#include "store/app_theme.h"

#include <QMouseEvent>
#include <QPainter>

RadioSelectList::RadioSelectList(const QStringList &options, int selected,
                                 std::function<void(int)> onChange, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_selected(selected)
    , m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("radioSelectList"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(int(options.size()) * kRowHeight);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::Normal);
    setFont(f);
}

void RadioSelectList::setSelected(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    update();
}

bool RadioSelectList::isMarked(int row) const
{
    // An index outside the options, such as -1, simply marks no row. With options A, B, A and
    // index 2 selected, rows 0 and 2 are both marked.
    if (row < 0 || row >= m_options.size() || m_selected < 0 || m_selected >= m_options.size())
        return false;
    return m_options.at(row) == m_options.at(m_selected);
}

QSize RadioSelectList::sizeHint() const
{
    return QSize(280, int(m_options.size()) * kRowHeight);
}

int RadioSelectList::rowAt(const QPoint &pos) const
{
    if (!rect().contains(pos) || m_options.isEmpty())
        return -1;
    // Rows are centred vertically.
    const int top = qMax(0, (height() - int(m_options.size()) * kRowHeight) / 2);
    // Three rows in a height of 200 start at 40, so y = 95 gives 55 / 40 = row 1. Integer division
    // rounds towards zero, so y = 10 would also give row 0; the test against top turns that into
    // -1.
    const int row = (pos.y() - top) / kRowHeight;
    return pos.y() >= top && row < m_options.size() ? row : -1;
}

void RadioSelectList::tap(int row)
{
    // The range check also absorbs the -1 that rowAt() returns for a release beside the rows.
    if (row >= 0 && row < m_options.size() && m_onChange)
        m_onChange(row);
}

void RadioSelectList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        tap(rowAt(event->position().toPoint()));
}

QString RadioSelectList::fittedText(const QString &option, const QRect &box) const
{
    // A long option takes a second line; only what does not fit in two is cut.
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(option) <= box.width())
        return option;
    const QRect wrapped = metrics.boundingRect(box, Qt::TextWordWrap, option);
    if (wrapped.height() <= box.height())
        return option;
    QString text = option;
    // Drops one character at a time until the text and its ellipsis fit the height. At least one
    // character is kept, so the loop ends even in a very narrow box.
    while (text.size() > 1
           && metrics.boundingRect(box, Qt::TextWordWrap, text + QChar(0x2026)).height() > box.height())
        text.chop(1);
    return text + QChar(0x2026);
}

void RadioSelectList::paintEvent(QPaintEvent *)
{
    const ThemePalette &theme = currentAppTheme().palette;
    const QColor text = theme.dark ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 138);
    const QColor accent = theme.primary.isValid() ? theme.primary : palette().color(QPalette::Highlight);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    const int top = qMax(0, (height() - int(m_options.size()) * kRowHeight) / 2);
    for (int i = 0; i < m_options.size(); ++i) {
        const QRect row(0, top + i * kRowHeight, width(), kRowHeight);
        const QRectF mark(row.left() + 16, row.center().y() - 9, 18, 18);
        const bool on = isMarked(i);
        p.setBrush(Qt::NoBrush);
        // The circle is drawn one pixel inside its 18-pixel square so that the 2-pixel pen is not
        // drawn outside it.
        p.setPen(QPen(on ? accent : text, 2));
        p.drawEllipse(mark.adjusted(1, 1, -1, -1));
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(mark.center(), 4.5, 4.5);
        }
        p.setPen(text);
        // Measuring and drawing use the same rectangle and wrap flag, so the text breaks as
        // fittedText() computed. In a 280-wide list it is 222 wide.
        const QRect textRect = row.adjusted(50, 0, -8, 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, fittedText(m_options.at(i), textRect));
    }
}

#include "moc_radio_select_list.cpp"
