/*
 * Passes the page's prompts on to the window's shared dialogs, folding a question's two outcomes
 * into one callback and wrapping a message in a label.
 */
#include "workspace/framed_page_dialogs.h"

#include "workspace/confirm_dialog.h"
#include "workspace/simple_custom_dialog.h"

#include <QLabel>

void FramedPageDialogs::confirm(QWidget *anchor, const QString &title, const QString &message,
                                std::function<void(bool)> done)
{
    // Both handlers need the same callback, so they share one holder; an empty callback is
    // skipped.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    ConfirmDialog::ask(
        anchor, title, message,
        [answer] {
            if (*answer)
                (*answer)(true);
        },
        [answer] {
            if (*answer)
                (*answer)(false);
        });
}

void FramedPageDialogs::inform(QWidget *anchor, const QString &title, const QString &message)
{
    // As wide as the dialog's one button, less the frame's margins.
    constexpr int kWidth = 278;
    auto *body = new QLabel(message.trimmed());
    body->setObjectName(QStringLiteral("informMessage"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setContentsMargins(14, 0, 14, 0);
    body->setFixedWidth(kWidth);
    // Heights depend on text, wrapping and margins, so this comes after them: the text wraps at
    // 278 - 28 = 250 pixels.
    body->setFixedHeight(body->heightForWidth(kWidth));
    SimpleCustomDialog::ask(anchor, title, body);
}
