/*
 * Builds the context menu of a text field from a list of typed items, each carrying the action to
 * run. install() hooks the field's menu request; on each request lineEditItems() reads the field's
 * state at that moment, and buildMenu() filters the list, labels the entries and wires their
 * actions. A field with nothing to offer gets no menu.
 */
#include "editor/custom_text_selection_toolbar.h"

#include "l10n/s.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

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
        // These four types are dropped even when a caller lists them.
        if (item.type == ButtonType::custom || item.type == ButtonType::liveTextInput
            || item.type == ButtonType::lookUp || item.type == ButtonType::share)
            continue;
        shown << item;
    }
    // Null tells the caller that there is nothing to pop up, so the result has to be checked.
    if (shown.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("textSelectionMenu"));
    for (const ButtonItem &item : std::as_const(shown)) {
        QAction *action = menu->addAction(getButtonLabelString(item.type));
        // The handler keeps its own copy of the callback, because the item lists are gone by the
        // time an entry is chosen. An item without a callback does nothing.
        QObject::connect(action, &QAction::triggered, menu, [run = item.onPressed] {
            if (run)
                run();
        });
    }
    return menu;
}

QList<CustomTextSelectionToolbar::ButtonItem> CustomTextSelectionToolbar::lineEditItems(QLineEdit *field)
{
    QList<ButtonItem> items;
    const bool selected = field->hasSelectedText();
    const bool editable = !field->isReadOnly();
    // Every echo mode but Normal counts as secret: cut and copy would put the hidden text on the
    // clipboard.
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
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(field, &QWidget::customContextMenuRequested, field, [field](const QPoint &point) {
        QMenu *menu = buildMenu(lineEditItems(field), field);
        if (!menu)
            return;
        // popup() returns at once, so the menu deletes itself on closing; otherwise each request
        // would leave another child on the field.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(field->mapToGlobal(point));
    });
}
