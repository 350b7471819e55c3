/*
 * Asks for a single address in a modal form and reports the answer through one of two callbacks.
 * Confirm and Enter reach submit; Cancel, Escape and closing the window reach cancel, the last two
 * by way of the reject override. The flag m_done ties these paths to the destructor: the first to
 * run sets it and makes its call, and later ones find it set and make none.
 */
#include "editor/pickers/link_dialog_second.h"
#include "editor/page/ui_support.h"

#include "editor/page/dialog_frame.h"

#include "l10n/s.h"
#include "store/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


// Either callback may be empty; it is tested before it is called, and the dialog closes all the
// same.
LinkDialogSecond::LinkDialogSecond(const QString &title, const QString &url,
                                   std::function<void(const QString &)> onSubmit, std::function<void()> onCancel,
                                   QWidget *parent)
    : QDialog(parent), m_onSubmit(std::move(onSubmit)), m_onCancel(std::move(onCancel))
{
    setModal(true);
    setObjectName(QStringLiteral("linkDialogSecond"));
    setWindowTitle(title);
    const AppTheme &theme = currentAppTheme();
    frameDialog(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 10, 6, 10);
    auto *content = new QWidget(this);
    content->setFixedWidth(280);
    content->setMinimumHeight(86);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 10);
    auto *heading = new QLabel(title, content);
    // The title comes from the caller, so it is shown literally even if it looks like markup.
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(18);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    m_url = new QLineEdit(content);
    m_url->setFixedHeight(34);
    m_url->setPlaceholderText(texts().inputHttpUrl());
    if (!url.isEmpty())
        m_url->setText(url);
    column->addWidget(m_url);
    layout->addWidget(content);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    const auto button = [&](const QString &text, const QColor &colour) {
        auto *b = new QPushButton(text, this);
        b->setFixedSize(140, 46);
        b->setFlat(true);
        // Enter is handled by returnPressed below; an auto-default button would let QDialog press
        // Cancel for the same key.
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(colour.name()));
        return b;
    };
    m_cancelButton = button(texts().cancel(), theme.palette.onSurface);
    m_confirm = button(texts().confirm(), theme.palette.primary);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(24);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(divider);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    connect(m_cancelButton, &QPushButton::clicked, this, &LinkDialogSecond::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &LinkDialogSecond::submit);
    connect(m_url, &QLineEdit::returnPressed, this, &LinkDialogSecond::submit);
}

LinkDialogSecond::~LinkDialogSecond()
{
    // Reached with m_done unset when the dialog is deleted without an answer, for example together
    // with its parent.
    if (!m_done) {
        m_done = true;
        if (m_onCancel)
            m_onCancel();
    }
}

LinkDialogSecond *LinkDialogSecond::ask(QWidget *parent, const QString &title, const QString &url,
                                        std::function<void(const QString &)> onSubmit, std::function<void()> onCancel)
{
    // It must live on the heap, as WA_DeleteOnClose deletes it. The returned pointer is therefore
    // good only until the dialog closes.
    auto *dialog = new LinkDialogSecond(title, url, std::move(onSubmit), std::move(onCancel), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void LinkDialogSecond::submit()
{
    if (m_done)
        return;
    m_done = true;
    // The text is passed on unchecked, so an empty field submits an empty string. The dialog is
    // still open during the call and closes after it.
    if (m_onSubmit)
        m_onSubmit(m_url->text());
    accept();
}

void LinkDialogSecond::cancel()
{
    if (m_done)
        return;
    m_done = true;
    if (m_onCancel)
        m_onCancel();
    // Calling the override here would end in the m_done test above and leave the dialog on screen.
    QDialog::reject();
}

void LinkDialogSecond::reject()
{
    // QDialog calls this virtual method for Escape and for the window's close button, so both
    // report a cancel.
    cancel();
}

void LinkDialogSecond::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_url->setFocus();
}

#include "moc_link_dialog_second.cpp"
