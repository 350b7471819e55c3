#pragma once

#include <QCache>
#include <QFont>
#include <QHash>
#include <QModelIndex>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <memory>

class QTextLayout;

// One row of the note list (drawn for every row of a NoteListModel): the age box with the text
// of toTime(), the title (or "Untitled") with the "More" button at its end on desktop and tablet,
// and the summary below. The row under the pointer is tinted and shows the button's three dots;
// so does the current row on desktop and tablet.
class ListItemLine : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Geometry
    {
        bool isPhone = false;
        int width = 232;        // the row's width (the pane's on a phone)
        int contentWidth = 196; // the content column
        int titleWidth = 160;   // the title line
    };
    // Desktop and tablet rows are 232 by 76; phone rows fill `screenWidth` and are 88 high.
    [[nodiscard]] static Geometry geometryFor(bool isPhone, int screenWidth);

    explicit ListItemLine(Geometry geometry, QObject *parent = nullptr);

    // The age text of a row updated at `updateTime`, `now` being the current time (both ms since
    // the epoch): "Just now", seconds, minutes, hours, days, months (of 30 days), or the local
    // date "2023.5.7" beyond 360 days.
    [[nodiscard]] static QString toTime(qint64 updateTime, qint64 now);
    // The first moment after `now` at which toTime(updateTime, ...) gives another text, or -1 when
    // the text no longer changes (the date).
    [[nodiscard]] static qint64 nextAgeChange(qint64 updateTime, qint64 now);

    [[nodiscard]] const Geometry &geometry() const { return m_geometry; }

    // The phone's swipe area: the actions of `row` shown at its right end (80 % of the row), or
    // none when `row` is -1. Each action is its label and its share of the area.
    struct SwipeItem
    {
        QString label;
        bool destructive = false;
        int share = 1;
    };
    void setSwipe(int row, const QList<SwipeItem> &items);
    [[nodiscard]] int swipedRow() const { return m_swipedRow; }
    // The action rectangles of a swiped row drawn in `rowRect`, left to right.
    [[nodiscard]] QList<QRect> swipeRects(const QRect &rowRect) const;
    // Where the "More" button of a row drawn in `rowRect` lies (none on a phone).
    [[nodiscard]] QRect moreButtonRect(const QRect &rowRect) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    // The row was tapped (not on its "More" button).
    void tapped(const QModelIndex &index);
    // The "More" button was pressed; `below` is the point 40 below the button where its menu opens.
    void moreRequested(const QModelIndex &index, const QPoint &below);

private:
    // What a row draws of its note, laid out once and kept while the title and summary stay.
    // One line; a line with emoji sequences is drawn from its own layout, which keeps them whole.
    struct RowLine
    {
        QStaticText text;
        std::shared_ptr<QTextLayout> emoji;
        [[nodiscard]] QSizeF size() const;
        void draw(QPainter &painter, const QPointF &topLeft) const;
    };
    struct RowTexts
    {
        QString title;
        QString summary;
        RowLine titleText;
        RowLine summaryFirst;
        RowLine summarySecond;
    };
    void ensureFonts(const QFont &base) const;
    [[nodiscard]] const RowTexts &textsFor(const QModelIndex &index) const;
    [[nodiscard]] const QStaticText &ageText(const QString &text) const;

    Geometry m_geometry;
    QPersistentModelIndex m_pressed;
    int m_swipedRow = -1;
    QList<SwipeItem> m_swipe;
    mutable QFont m_base;
    mutable QFont m_smallFont;
    mutable QFont m_titleFont;
    mutable QFont m_summaryFont;
    mutable bool m_fontsReady = false;
    mutable QCache<QString, RowTexts> m_rows{512};
    mutable QHash<QString, QStaticText> m_ages;
};
