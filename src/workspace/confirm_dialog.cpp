/*
 * Asks a yes-or-no question in the ChoiceDialog frame and turns a confirmation into one call of a
 * stored handler. The constructor sizes the buttons and the message. ask() then stores both
 * handlers and shows the dialog without blocking, while askAndWait() runs a local dialog and
 * returns a flag its confirm handler sets. Both rely on runSubmit(), so m_onConfirm is set before
 * the dialog appears.
 */
#include "workspace/confirm_dialog.h"

#include "l10n/s.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kButtonWidth = 140;
constexpr int kSideMargin = 20;
} // namespace

ConfirmDialog::ConfirmDialog(QWidget *parent, const QString &title, const QString &message,
                             const QString &confirmText, const QString &cancelText)
    : ChoiceDialog(parent, title, QMargins(kSideMargin, 14, kSideMargin, 20))
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    // Buttons wide enough for their texts, the pair at least as wide as the other dialogs'.
    const QFont buttonFont = [this] {
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        return f;
    }();
    const QFontMetrics metrics(buttonFont);
    int buttonWidth = kButtonWidth;
    // The wider text sets the width of both: one of 150 pixels gives 150 + 32 = 182, a short one
    // leaves 140.
    for (const QString &text : {confirmText, cancelText})
        buttonWidth = qMax(buttonWidth, metrics.horizontalAdvance(text) + 32);
    m_message = new QLabel(message, this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("confirmMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    // Wrapped labels ask for height by width, which a fixed-size layout does not do by itself: the
    // label gets the width of the buttons below it and the height its text needs there.
    const int textWidth = 2 * buttonWidth - 2 * kSideMargin;
    // Buttons of 140 give a label of 2 * 140 - 2 * 20 = 240 pixels.
    m_message->setFixedWidth(textWidth);
    m_message->setFixedHeight(message.isEmpty() ? 0 : m_message->heightForWidth(textWidth));
    m_message->setVisible(!message.isEmpty());
    content()->addWidget(m_message);
    addButtons(confirmText.isEmpty() ? S::current().confirm() : confirmText, cancelText, buttonWidth);
}

void ConfirmDialog::runSubmit()
{
    // The member is emptied before the call, so a second submit, even from inside the handler,
    // finds nothing to run.
    if (auto handler = std::exchange(m_onConfirm, nullptr))
        handler();
}

ConfirmDialog *ConfirmDialog::ask(QWidget *anchor, const QString &title, const QString &message,
                                  std::function<void()> onConfirm, std::function<void()> onCancel)
{
    auto *dialog = new ConfirmDialog(anchor ? anchor->window() : nullptr, title, message, QString(), QString());
    dialog->m_onConfirm = std::move(onConfirm);
    dialog->setCancelHandler(std::move(onCancel));
    dialog->showOver(anchor);
    return dialog;
}

bool ConfirmDialog::askAndWait(QWidget *anchor, const QString &title, const QString &message,
                               const QString &confirmText, const QString &cancelText)
{
    ConfirmDialog dialog(anchor ? anchor->window() : nullptr, title, message, confirmText, cancelText);
    bool confirmed = false;
    // The reference to the local flag stays valid because exec() returns before this function
    // does; without a confirmation the flag stays false.
    dialog.m_onConfirm = [&confirmed] { confirmed = true; };
    dialog.setSubmitOnEnter(false);
    dialog.placeOver(anchor);
    dialog.exec();
    return confirmed;
}

#include "moc_confirm_dialog.cpp"
