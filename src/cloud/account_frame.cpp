/*
 * Builds the scrolling page on which the account forms are laid out, and gives them field rows and
 * toasts. The constructor nests a fixed-width body inside a scroll area and leaves m_form as the
 * body's layout. Derived pages then append to m_form from top to bottom, so the order of their
 * addField calls is the order on screen.
 */
#include "cloud/account_frame.h"
#include "editor/toolbars/custom_text_selection_toolbar.h"

#include "workspace/back_title_bar.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

AccountFrame::AccountFrame(WorkspaceContext &context, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The back arrow's lambda keeps this pointer, so the context has to outlive the page.
    WorkspaceContext *ctx = &context;
    column->addWidget(new BackTitleBar(title, [ctx] { ctx->ui().popRoute(); }, this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *outer = new QWidget(scroll);
    auto *center = new QHBoxLayout(outer);
    center->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(outer);
    body->setObjectName(QStringLiteral("accountForm"));
    // With a form width of 400 the body is 380 wide, and its side margins of 10 leave 360 for the
    // fields.
    body->setFixedWidth(formWidth() - 20);
    m_form = new QVBoxLayout(body);
    m_form->setContentsMargins(10, 10, 10, 40);
    m_form->setSpacing(8);
    center->addStretch(1);
    center->addWidget(body, 0, Qt::AlignTop);
    center->addStretch(1);
    scroll->setWidget(outer);
    column->addWidget(scroll, 1);
}

int AccountFrame::formWidth() const
{
    // The floor of 200 keeps the body's fixed width positive even when the window is still very
    // narrow.
    return m_context.isPhone() ? qMax(200, window()->width()) : 400;
}

QLineEdit *AccountFrame::addField(const QString &objectName, const QString &label, const QString &hint, bool secret,
                                  QWidget *trailing)
{
    auto *title = new QLabel(label, this);
    title->setObjectName(objectName + QStringLiteral("Label"));
    m_form->addWidget(title);
    auto *edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(36);
    CustomTextSelectionToolbar::install(edit);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    if (trailing) {
        auto *row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(edit, 1);
        row->addWidget(trailing);
        // Adding the row to the form reparents the edit and the trailing widget to the form's
        // body, which then owns them.
        m_form->addLayout(row);
    } else {
        m_form->addWidget(edit);
    }
    return edit;
}

void AccountFrame::toastError(const QString &text)
{
    m_context.ui().toast(this, text, ToastKind::Error, 3000);
}

void AccountFrame::toastSuccess(const QString &text)
{
    m_context.ui().toast(this, text, ToastKind::Success, 3000);
}

#include "moc_account_frame.cpp"
