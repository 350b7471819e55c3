#pragma once

#include <QList>
#include <QString>

#include <functional>

class QGraphicsSceneContextMenuEvent;
class QGraphicsTextItem;
class QLineEdit;
class QMenu;
class QWidget;

// The selection menu of the application's own text fields (the note title, the password field
// and others): the field's actions with localised labels, in a QMenu at the pointer.
class CustomTextSelectionToolbar
{
public:
    enum class ButtonType { cut, copy, paste, selectAll, deleteText, webSearch, share, liveTextInput, lookUp, custom };
    struct ButtonItem
    {
        ButtonType type;
        std::function<void()> onPressed;
    };

    // The label of one item ("Cut", "Copy", ...); empty for look-up and custom items.
    [[nodiscard]] static QString getButtonLabelString(ButtonType type);
    // A menu of the items, without the share, live-text, look-up and custom ones; none when
    // nothing is left.
    [[nodiscard]] static QMenu *buildMenu(const QList<ButtonItem> &items, QWidget *parent);
    // The items a line edit offers for its current state (cut, copy, paste, delete, select all).
    [[nodiscard]] static QList<ButtonItem> lineEditItems(QLineEdit *field);
    // Gives `field` this menu as its context menu.
    static void install(QLineEdit *field);
    // The items an in-place text editor on a canvas offers for its caret and selection. The edits
    // go through the item's own text cursor, so they reach its document like typing does; with
    // `singleLine` pasted line breaks become spaces.
    [[nodiscard]] static QList<ButtonItem> textItemItems(QGraphicsTextItem *item, bool singleLine = false);
    // Opens this menu for `item` at the event's pointer (from the item's contextMenuEvent); the
    // menu deletes itself once closed. None when there is nothing to offer.
    static QMenu *popup(QGraphicsTextItem *item, QGraphicsSceneContextMenuEvent *event, bool singleLine = false);
};
