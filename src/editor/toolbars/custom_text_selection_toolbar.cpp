/*
 * Builds context menus for text fields in two steps: a list of items is chosen from the field's
 * selection, editability and content, and buildMenu() turns that list into a labelled QMenu. Line
 * edits are hooked up once through install(), while graphics text items call popup() with their
 * context menu event. Both paths gather the items at the moment of the request, so the menu
 * reflects the field's state then, and both have the menu delete itself on closing.
 */
#include "editor/toolbars/custom_text_selection_toolbar.h"

#include "l10n/s.h"

#include <QAction>
#include <QClipboard>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

QString CustomTextSelectionToolbar::getButtonLabelString(ButtonType type)
{
    const S s;
    switch (type) {
    case ButtonType::cut:
        return s.cut();
    case ButtonType::copy:
        return s.copy();
    case ButtonType::paste:
        return s.paste();
    case ButtonType::selectAll:
        return s.selectAll();
    case ButtonType::deleteText:
        return s.delete_();
    case ButtonType::webSearch:
        return s.webSearch();
    case ButtonType::share:
        return s.share();
    // buildMenu() leaves this type out, so the label does not appear in its menus.
    case ButtonType::liveTextInput:
        return s.unknown();
    case ButtonType::lookUp:
    case ButtonType::custom:
        break;
    }
    return QString();
}

QMenu *CustomTextSelectionToolbar::buildMenu(const QList<ButtonItem> &items, QWidget *parent)
{
    QList<ButtonItem> shown;
    for (const ButtonItem &item : items) {
        if (item.type == ButtonType::custom || item.type == ButtonType::liveTextInput
            || item.type == ButtonType::lookUp || item.type == ButtonType::share)
            continue;
        shown << item;
    }
    // Tested before the menu is created, so a null result leaves no empty menu behind under the
    // parent. Callers must check for null.
    if (shown.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("textSelectionMenu"));
    for (const ButtonItem &item : std::as_const(shown)) {
        QAction *action = menu->addAction(getButtonLabelString(item.type));
        // The callback is copied because the item list may be gone when the action fires. An item
        // without a callback still shows, but does nothing.
        QObject::connect(action, &QAction::triggered, menu, [run = item.onPressed] {
            if (run)
                run();
        });
    }
    return menu;
}

// The actions hold the bare field pointer, so the items must not be run after the field is gone.
// install() keeps to this by making the menu a child of the field.
QList<CustomTextSelectionToolbar::ButtonItem> CustomTextSelectionToolbar::lineEditItems(QLineEdit *field)
{
    QList<ButtonItem> items;
    const bool selected = field->hasSelectedText();
    const bool editable = !field->isReadOnly();
    // Every echo mode but Normal counts as secret, which rules out cut and copy. A password field
    // with selected text still offers paste, delete and select all.
    const bool secret = field->echoMode() != QLineEdit::Normal;
    if (selected && editable && !secret)
        items << ButtonItem{ButtonType::cut, [field] { field->cut(); }};
    if (selected && !secret)
        items << ButtonItem{ButtonType::copy, [field] { field->copy(); }};
    if (editable)
        items << ButtonItem{ButtonType::paste, [field] { field->paste(); }};
    if (selected && editable)
        items << ButtonItem{ButtonType::deleteText, [field] { field->del(); }};
    if (!field->text().isEmpty())
        items << ButtonItem{ButtonType::selectAll, [field] { field->selectAll(); }};
    return items;
}

void CustomTextSelectionToolbar::install(QLineEdit *field)
{
    // With this policy Qt emits customContextMenuRequested instead of opening the line edit's
    // built-in menu.
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field](const QPoint &point) {
        QMenu *menu = buildMenu(lineEditItems(field), field);
        if (!menu)
            return;
        // popup() returns while the menu is still open, so the menu has to clean up after itself.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(field->mapToGlobal(point));
    });
}

QList<CustomTextSelectionToolbar::ButtonItem> CustomTextSelectionToolbar::textItemItems(QGraphicsTextItem *item,
                                                                                      bool singleLine)
{
    QList<ButtonItem> items;
    if (!item)
        return items;
    // The menu's parent is not the item, so the item can be deleted while the menu is open; the
    // guard then turns the action into a no-op.
    const QPointer<QGraphicsTextItem> guard(item);
    // Each action edits the item's current cursor and hands it the keyboard back.
    const auto edit = [guard](const std::function<void(QTextCursor &)> &change) {
        return [guard, change] {
            if (!guard)
                return;
            QTextCursor cursor = guard->textCursor();
            change(cursor);
            // textCursor() returns a copy. Without setting it back, a change of selection such as
            // select all would not reach the item.
            guard->setTextCursor(cursor);
            guard->setFocus(Qt::OtherFocusReason);
        };
    };
    // selectedText() marks paragraph and line breaks with the Unicode separators U+2029 and
    // U+2028. They become line feeds here so that other programs receive ordinary line breaks.
    const auto selectionText = [](const QTextCursor &cursor) {
        QString text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    };
    const QTextCursor cursor = item->textCursor();
    const bool selected = cursor.hasSelection();
    const bool editable = item->textInteractionFlags().testFlag(Qt::TextEditable);
    if (selected && editable) {
        items << ButtonItem{ButtonType::cut, edit([selectionText](QTextCursor &c) {
                                QGuiApplication::clipboard()->setText(selectionText(c));
                                c.removeSelectedText();
                            })};
    }
    if (selected) {
        items << ButtonItem{ButtonType::copy, edit([selectionText](QTextCursor &c) {
                                QGuiApplication::clipboard()->setText(selectionText(c));
                            })};
    }
    if (editable) {
        items << ButtonItem{ButtonType::paste, edit([singleLine](QTextCursor &c) {
                                QString text = QGuiApplication::clipboard()->text();
                                if (singleLine) {
                                    // The pair is replaced first, so "a\r\nb" becomes "a b" with
                                    // one space; the single characters alone would give two.
                                    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
                                    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                                    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
                                }
                                // Inserting replaces the selection, so a clipboard without text
                                // must leave the document untouched.
                                if (!text.isEmpty())
                                    c.insertText(text);
                            })};
    }
    if (selected && editable)
        items << ButtonItem{ButtonType::deleteText, edit([](QTextCursor &c) { c.removeSelectedText(); })};
    // Offered for read-only items too, since it changes only the selection.
    if (!item->document()->isEmpty())
        items << ButtonItem{ButtonType::selectAll, edit([](QTextCursor &c) { c.select(QTextCursor::Document); })};
    return items;
}

QMenu *CustomTextSelectionToolbar::popup(QGraphicsTextItem *item, QGraphicsSceneContextMenuEvent *event,
                                         bool singleLine)
{
    // Accepted even if no menu follows, so the event does not travel on to items below.
    event->accept();
    QMenu *menu = buildMenu(textItemItems(item, singleLine), event->widget());
    if (!menu)
        return nullptr;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->screenPos());
    // The pointer is good only until the menu closes and deletes itself.
    return menu;
}
