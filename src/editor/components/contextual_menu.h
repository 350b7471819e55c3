#pragma once

#include "editor/components/context_popup_menu_item.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QGraphicsItem;

// A small pop-up strip of icon cells next to an anchor: one row of 30 x 30 cells (MenuItemWidget),
// centred above the anchor, or below it when there is no room above. A chosen cell runs its action
// and, once that has finished, closes the strip; a press anywhere else closes it and still reaches
// what lies beneath.
//
// The strip is a child of the anchor's window, laid over it. An anchor widget given with
// setTarget() opens the strip when clicked; scene items (the table tools) call showAt().
class ContextualMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCell = 30;
    static constexpr int kAppBarHeight = 56; // the standard app bar height

    struct Colors
    {
        QColor backgroundColor = Qt::white; // the strip and the cells at rest
        QColor highlightColor = Qt::lightGray; // a cell while pressed
        QColor lineColor = Qt::gray; // the dividers between cells
    };

    ContextualMenu(QList<ContextPopupMenuItem> items, const Colors &colors, QObject *parent = nullptr);
    ~ContextualMenu() override;

    // The anchor widget: a click on it opens the strip.
    void setTarget(QWidget *child);
    // Opens the strip at the target widget.
    void show();
    // Opens the strip at a scene item (as shown in the first view of its scene).
    void showAt(const QGraphicsItem *anchor);
    // Opens the strip at `anchor`, a rectangle in `window`'s coordinates.
    void showAtRect(QWidget *window, const QRect &anchor);
    void dismiss();
    // Runs item `index`'s action; the strip closes once the action has finished.
    void itemClicked(int index);

    [[nodiscard]] bool isOpen() const { return m_strip != nullptr; }
    [[nodiscard]] QWidget *strip() const { return m_strip; }
    [[nodiscard]] const QList<ContextPopupMenuItem> &items() const { return m_items; }
    // When set, the menu deletes itself once dismissed.
    void setDeleteOnDismiss(bool value) { m_deleteOnDismiss = value; }

    // The strip's top left corner for an anchor rectangle, in a screen (window) of `screenWidth`
    // with a top safe-area inset of `topInset`.
    [[nodiscard]] static QPoint calculateOffset(const QRect &anchor, int screenWidth, int topInset, int itemCount);

signals:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<ContextPopupMenuItem> m_items;
    Colors m_colors;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_strip;
    bool m_deleteOnDismiss = false;
    bool m_running = false;
};
