/*
 * Paints the rows of the note list and turns clicks on them into the signals tapped and
 * moreRequested. For each row, paint() refreshes the fonts, takes the laid-out texts from caches
 * and draws background, age, title and summary, then the swipe actions on top. moreButtonRect() is
 * the one source for the button's place, shared by painting, click handling and the tooltip, so
 * these agree. The age is worked out anew at each paint, and nextAgeChange() tells when a repaint
 * would show another text. The caches depend on the fonts, so ensureFonts() has to run before
 * textsFor() or ageText().
 */
#include "workspace/list_item_line.h"

#include "document_editor/emoji_sequences.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/clock.h"
#include "workspace/note_list_model.h"
#include "workspace/pane_text.h"
#include "workspace/workspace_icons.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {
constexpr int kDesktopRowHeight = 76;
constexpr int kPhoneRowHeight = 88;
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kMonth = 30 * kDay;

// A palette colour that was not set is invalid, and the fallback then takes its place.
QColor orFallback(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}
} // namespace

// A phone screen 360 wide gives a row of 340, a content column of 292 and a title of 256. On
// desktop and tablet the column of 196 plus the 4 and 32 that paint() puts before it fill the 232
// of the row.
ListItemLine::Geometry ListItemLine::geometryFor(bool isPhone, int screenWidth)
{
    Geometry g;
    g.isPhone = isPhone;
    if (isPhone) {
        g.width = screenWidth - 20;
        g.contentWidth = screenWidth - 68;
    } else {
        g.width = 232;
        g.contentWidth = 196;
    }
    g.titleWidth = g.contentWidth - 36;
    return g;
}

ListItemLine::ListItemLine(Geometry geometry, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_geometry(geometry)
{
}

QString ListItemLine::toTime(qint64 updateTime, qint64 now)
{
    const qint64 d = now - updateTime;
    const S &s = S::current();
    const QString nl = QStringLiteral("\n");
    // The comparison is strict: at exactly 360 days the text still counts 12 months, and the date
    // starts one millisecond later. nextAgeChange() relies on this boundary.
    if (double(d) / double(kMonth) > 12.0) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(updateTime).date();
        return QStringLiteral("%1.%2.%3").arg(date.year()).arg(date.month()).arg(date.day());
    }
    // The tests run from the largest unit down and the division drops the remainder, so 90 minutes
    // gives "1" and the hour unit.
    if (d >= kMonth)
        return QStringLiteral("  ") + QString::number(d / kMonth) + nl + s.unitMonth();
    if (d >= kDay)
        return QString::number(d / kDay) + nl + s.unitDay();
    if (d >= 10 * kHour)
        return QStringLiteral(" ") + QString::number(d / kHour) + nl + s.unitHour();
    if (d >= kHour)
        return QStringLiteral("  ") + QString::number(d / kHour) + nl + s.unitHour();
    if (d >= kMinute)
        return QString::number(d / kMinute) + nl + s.unitMinute();
    if (d >= kSecond)
        return QString::number(d / kSecond) + nl + s.unitSecond();
    // Also reached when updateTime lies after now, as the difference is then negative.
    return s.justNow();
}

qint64 ListItemLine::nextAgeChange(qint64 updateTime, qint64 now)
{
    const qint64 d = now - updateTime;
    constexpr qint64 kLastMonth = 12 * kMonth; // beyond it the date is shown
    if (d > kLastMonth)
        return -1;
    // Covers a negative age too: the first change comes when the note is one second old.
    if (d < kSecond)
        return updateTime + kSecond;
    // The unit has to be the one toTime() picks for the same age; changing a threshold in one
    // method means changing it in the other.
    const qint64 unit = d < kMinute ? kSecond : d < kHour ? kMinute : d < kDay ? kHour : d < kMonth ? kDay : kMonth;
    // Rounds the age up to the next full unit: at 90 seconds the unit is a minute, so the change
    // comes at 120 seconds. At exactly 360 days the next full month would be 390 days, and the
    // minimum cuts this to 360 days and one millisecond, when the date appears.
    return updateTime + std::min((d / unit + 1) * unit, kLastMonth + 1);
}

QRect ListItemLine::moreButtonRect(const QRect &rowRect) const
{
    if (m_geometry.isPhone)
        return {};
    // 4 and 32 are the left margin and age width of a desktop row in paint(), so the button starts
    // where the title ends: 196 from the row's left.
    const int left = rowRect.left() + 4 + 32 + m_geometry.titleWidth;
    return QRect(left, rowRect.top() + 8, 26, 22);
}

QSize ListItemLine::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Adds back the 20 that geometryFor() took off, so the item spans the whole screen width and
    // paint() can inset the card by 10 on each side.
    if (m_geometry.isPhone)
        return QSize(m_geometry.width + 20, kPhoneRowHeight);
    return QSize(m_geometry.width, kDesktopRowHeight);
}

void ListItemLine::paint(QPainter *p, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const ThemePalette &theme = currentAppTheme().palette;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool current = index.data(NoteListModel::IsCurrentRole).toBool();
    const bool phone = m_geometry.isPhone;

    // The phone card is inset within its item, while a desktop row keeps its fixed width even if
    // the view hands out a wider rectangle.
    QRect row = option.rect;
    if (phone)
        row = row.adjusted(10, 4, -10, -4);
    else
        row.setWidth(m_geometry.width);

    // Hover wins over the current row's tint, and a phone shows no tint for the current row.
    QColor background = orFallback(theme.onSecondary, option.palette.color(QPalette::Base));
    if (hovered) {
        // The hover colour, light enough to keep the text readable.
        background = orFallback(theme.onSurfaceVariant, theme.onSurface);
        background.setAlphaF(0.3f);
    } else if (current && !phone) {
        background = theme.dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
    }

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(background);
    if (phone)
        p->drawRoundedRect(QRectF(row), 20, 20);
    else
        p->fillRect(row, background);

    const QColor text = orFallback(theme.textColor, option.palette.color(QPalette::Text));
    QColor dim = text;
    dim.setAlphaF(0.6f);
    const int left = row.left() + (phone ? 0 : 4);
    const int ageWidth = phone ? 42 : 32;
    // Has to come before the two lookups below, since a font change empties both caches. The
    // reference to the texts then stays valid through this paint, because nothing further down
    // touches m_rows.
    ensureFonts(option.font);
    const RowTexts &texts = textsFor(index);

    p->setFont(m_smallFont);
    p->setPen(dim);
    const QStaticText &age =
        ageText(toTime(index.data(NoteListModel::UpdateTimeRole).toLongLong(), Clock::now()));
    const QSizeF ageSize = age.size();
    p->drawStaticText(QPointF(left + (ageWidth - ageSize.width()) / 2.0,
                              row.top() + (row.height() - ageSize.height()) / 2.0),
                      age);

    const int contentLeft = left + ageWidth;
    const QRect titleRect(contentLeft, row.top() + 8, m_geometry.titleWidth, 22);
    p->setFont(m_titleFont);
    p->setPen(text);
    texts.titleText.draw(*p, QPointF(titleRect.left(),
                                     titleRect.top() + (titleRect.height() - texts.titleText.size().height()) / 2.0));

    // The dots show only on a hovered or current row, but the button's area reacts to clicks in
    // every desktop row.
    if (!phone && (hovered || current))
        paintWorkspaceIcon(*p, WorkspaceIcon::More, moreButtonRect(row), dim);

    p->setFont(m_summaryFont);
    p->setPen(dim);
    const int summaryTop = titleRect.bottom() + 2;
    const qreal lineHeight = QFontMetricsF(m_summaryFont).height();
    texts.summaryFirst.draw(*p, QPointF(contentLeft, summaryTop));
    texts.summarySecond.draw(*p, QPointF(contentLeft, summaryTop + lineHeight));

    // Drawn last so that the actions cover the texts. swipeRects() gets the full option.rect
    // because it applies the card's inset itself.
    if (phone && index.row() == m_swipedRow) {
        const QList<QRect> rects = swipeRects(option.rect);
        for (int i = 0; i < rects.size() && i < m_swipe.size(); ++i) {
            const SwipeItem &item = m_swipe.at(i);
            const QColor fill = item.destructive ? QColor(0xFFE53935)
                                                 : orFallback(theme.onPrimary, QColor(0xFFFAFAFA));
            p->fillRect(rects.at(i), fill);
            p->setPen(item.destructive ? QColor(Qt::white)
                                       : orFallback(theme.inverseSurface, theme.onSurface));
            p->setFont(m_summaryFont);
            p->drawText(rects.at(i), Qt::AlignCenter | Qt::TextWordWrap, item.label);
        }
    }
    p->restore();
}

// Only stores the state; the caller has to have the view repainted. A negative row drops the
// actions.
void ListItemLine::setSwipe(int row, const QList<SwipeItem> &items)
{
    m_swipedRow = row;
    m_swipe = row >= 0 ? items : QList<SwipeItem>();
}

QList<QRect> ListItemLine::swipeRects(const QRect &rowRect) const
{
    const QRect row = rowRect.adjusted(10, 4, -10, -4);
    int shares = 0;
    for (const SwipeItem &item : m_swipe)
        shares += item.share;
    QList<QRect> rects;
    // Without shares there is nothing to divide, and the division below would be by zero.
    if (shares == 0)
        return rects;
    const int areaWidth = row.width() * 8 / 10;
    // QRect::right() is the last pixel inside, so right() + 1 is the outer edge. A row of 340
    // gives an area of 272; three equal shares get 90, 90 and 92.
    int x = row.right() + 1 - areaWidth;
    for (const SwipeItem &item : m_swipe) {
        // The last action takes what the rounding left.
        const int w = &item == &m_swipe.last() ? row.right() + 1 - x : areaWidth * item.share / shares;
        rects.append(QRect(x, row.top(), w, row.height()));
        x += w;
    }
    return rects;
}

void ListItemLine::ensureFonts(const QFont &base) const
{
    const QFont title = paneFont(base, TextRole::BodySmall, 14);
    const QFont summary = paneFont(base, TextRole::DisplayMedium, 12);
    // Compares sizes and not whole fonts, as m_titleFont gets its weight changed afterwards. The
    // sizes are checked besides the base because paneFont() may give another size for the same
    // base.
    if (m_fontsReady && base == m_base && title.pixelSize() == m_titleFont.pixelSize()
        && summary.pixelSize() == m_summaryFont.pixelSize())
        return;
    m_base = base;
    m_smallFont = base;
    m_smallFont.setPixelSize(11);
    m_titleFont = title;
    m_titleFont.setWeight(QFont::DemiBold);
    m_summaryFont = summary;
    m_fontsReady = true;
    // Cached layouts were prepared with the old fonts and would be drawn with wrong widths.
    m_rows.clear();
    m_ages.clear();
}

const QStaticText &ListItemLine::ageText(const QString &text) const
{
    auto it = m_ages.find(text);
    if (it == m_ages.end()) {
        // Keeps the cache from growing without end. Clearing ends the life of earlier references,
        // so a caller may hold only the latest one.
        if (m_ages.size() > 256)
            m_ages.clear();
        QString lines = text;
        // Text layouts break a line at the line separator character, not at a newline. The cache
        // key keeps the newline form that toTime() returns.
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QStaticText staticText(lines);
        staticText.setTextFormat(Qt::PlainText);
        // These widths have to match ageWidth in paint(), which centres the text in that box.
        staticText.setTextWidth(m_geometry.isPhone ? 42 : 32);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WordWrap);
        staticText.setTextOption(option);
        staticText.prepare(QTransform(), m_smallFont);
        it = m_ages.insert(text, staticText);
    }
    return *it;
}

QSizeF ListItemLine::RowLine::size() const
{
    return emoji && emoji->lineCount() > 0 ? QSizeF(emoji->lineAt(0).naturalTextWidth(), emoji->lineAt(0).height())
                                           : text.size();
}

void ListItemLine::RowLine::draw(QPainter &painter, const QPointF &topLeft) const
{
    if (emoji)
        emoji->draw(&painter, topLeft);
    else
        painter.drawStaticText(topLeft, text);
}

// Entries are found by note id and used only if title and summary are unchanged, so an edited note
// is laid out again. The cache owns the entries and may delete them on a later insert; the
// reference must not be kept beyond the current paint.
const ListItemLine::RowTexts &ListItemLine::textsFor(const QModelIndex &index) const
{
    const QString id = index.data(NoteListModel::IdRole).toString();
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString summary = index.data(NoteListModel::SummaryRole).toString();
    if (RowTexts *cached = m_rows.object(id)) {
        if (cached->title == title && cached->summary == summary)
            return *cached;
    }
    auto *texts = new RowTexts;
    texts->title = title;
    texts->summary = summary;
    auto plain = [](const QString &line, const QFont &font) {
        RowLine out;
        out.text = QStaticText(line);
        out.text.setTextFormat(Qt::PlainText);
        out.text.prepare(QTransform(), font);
        out.emoji = emojiLineLayout(line, font);
        return out;
    };
    texts->titleText = plain(QFontMetrics(m_titleFont).elidedText(title, Qt::ElideRight, m_geometry.titleWidth),
                             m_titleFont);
    // The summary in two lines at most, the second cut with an ellipsis.
    const QFontMetrics fm(m_summaryFont);
    const int width = m_geometry.contentWidth - 8;
    QString first = summary;
    QString second;
    if (fm.horizontalAdvance(summary) > width) {
        // The longest prefix that fits the first line (binary search).
        qsizetype lo = 0;
        qsizetype hi = summary.size();
        // The prefix of length lo fits throughout. Rounding mid up is needed for the loop to end:
        // with lo 0 and hi 1, rounding down would give mid 0 and never advance.
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fm.horizontalAdvance(summary.left(mid)) <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        // Steps back by one unit so that a surrogate pair is not split between the two lines.
        if (lo > 0 && lo < summary.size() && summary.at(lo - 1).isHighSurrogate())
            --lo;
        // Break after a space when the line has one in its second half.
        const qsizetype space = summary.lastIndexOf(QLatin1Char(' '), lo - 1);
        // With 30 characters fitting, a space at index 22 moves the break to 23, while one at
        // index 10 is ignored and the word is cut at 30, which avoids a very short first line.
        if (space > lo / 2)
            lo = space + 1;
        first = summary.left(lo);
        second = fm.elidedText(summary.mid(lo), Qt::ElideRight, width);
    }
    texts->summaryFirst = plain(first, m_summaryFont);
    texts->summarySecond = plain(second, m_summaryFont);
    // Takes ownership and replaces an outdated entry with the same id.
    m_rows.insert(id, texts);
    return *texts;
}

bool ListItemLine::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A persistent index follows its note when rows are inserted or moved before the release.
        if (mouse->button() == Qt::LeftButton)
            m_pressed = index;
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A click counts only when press and release fall on the same row.
    if (mouse->button() != Qt::LeftButton || m_pressed != QPersistentModelIndex(index))
        return false;
    m_pressed = QPersistentModelIndex();
    QRect row = option.rect;
    row.setWidth(m_geometry.width);
    const QRect more = moreButtonRect(row);
    // On a phone the rectangle is empty, so the whole row counts as a tap.
    if (more.isValid() && more.contains(mouse->position().toPoint())) {
        const QWidget *view = option.widget;
        const QPoint below = view ? view->mapToGlobal(more.bottomLeft() + QPoint(0, 40 - more.height()))
                                  : QPoint();
        emit moreRequested(index, below);
        return true;
    }
    emit tapped(index);
    return true;
}

bool ListItemLine::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                             const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QRect row = option.rect;
    row.setWidth(m_geometry.width);
    // An empty rectangle contains no point, so phone rows go straight to the base class.
    if (event && view && moreButtonRect(row).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), S::current().more(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

#include "moc_list_item_line.cpp"
