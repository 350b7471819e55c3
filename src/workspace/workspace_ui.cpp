/*
 * Default implementation of the workspace's user interaction, mostly thin forwarding to dialogs,
 * the clipboard and the desktop. Page changes go through two replaceable functions, and web
 * addresses are checked before they leave the program.
 */
#include "workspace/workspace_ui.h"

#include "workspace/confirm_dialog.h"
#include "workspace/simple_select_dialog.h"
#include "workspace/toast.h"

#include "editor/pickers/color_dialog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QUrl>
#include <QFileDialog>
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

void WorkspaceUi::select(QWidget *anchor, const QString &title, const QStringList &options, int index,
                         double height, std::function<void(int)> onSubmit,
                         std::function<void()> onCancel)
{
    SimpleSelectDialog::ask(anchor, title, options, index, height, std::move(onSubmit),
                            std::move(onCancel));
}

QString WorkspaceUi::pickFile(QWidget *anchor)
{
    // The top-level window becomes the dialog's parent; without an anchor the dialog has none.
    return QFileDialog::getOpenFileName(anchor ? anchor->window() : nullptr);
}

QString WorkspaceUi::pickFolder(QWidget *anchor)
{
    return QFileDialog::getExistingDirectory(anchor ? anchor->window() : nullptr);
}

std::optional<QColor> WorkspaceUi::pickColor(QWidget *anchor, const QColor &initial)
{
    return ColorDialog::pick(initial, anchor ? anchor->window() : nullptr);
}

bool WorkspaceUi::openUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

QString WorkspaceUi::clipboardText() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // A missing clipboard reads as empty text, so callers need no separate check.
    return clipboard ? clipboard->text() : QString();
}

void WorkspaceUi::setClipboardText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool WorkspaceUi::pushNamed(const QString &name)
{
    // Calling an empty std::function throws, so it is tested first; an uninstalled navigator
    // simply gives false.
    return navigator && navigator(name);
}

bool WorkspaceUi::popRoute()
{
    return popper && popper();
}

void WorkspaceUi::closeApplication(QWidget *anchor)
{
    // close() sends the window a close event, which the window may still refuse. Without an anchor
    // nothing happens.
    if (anchor && anchor->window())
        anchor->window()->close();
}
