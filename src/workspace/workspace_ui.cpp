#include "workspace/workspace_ui.h"

#include "workspace/confirm_dialog.h"
#include "workspace/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

WorkspaceUi::~WorkspaceUi() = default;

void WorkspaceUi::toast(QWidget *anchor, const QString &text, ToastKind kind, int ms, bool atBottom)
{
    Toast::show(anchor, text, kind, ms, atBottom);
}

void WorkspaceUi::confirm(QWidget *anchor, const QString &title, const QString &message,
                          std::function<void()> onConfirm, std::function<void()> onCancel)
{
    ConfirmDialog::ask(anchor, title, message, std::move(onConfirm), std::move(onCancel));
}

QString WorkspaceUi::clipboardText() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void WorkspaceUi::setClipboardText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool WorkspaceUi::pushNamed(const QString &name)
{
    return navigator && navigator(name);
}

bool WorkspaceUi::popRoute()
{
    return popper && popper();
}

void WorkspaceUi::closeApplication(QWidget *anchor)
{
    if (anchor && anchor->window())
        anchor->window()->close();
}
