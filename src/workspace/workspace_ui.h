#pragma once

#include <QString>
#include <QStringList>

#include <QColor>

#include <functional>
#include <optional>

class QWidget;

// The outcome colour of a toast: green, red or orange.
enum class ToastKind { Success, Error, Warning };

// How the workspace talks to the user and the window: toasts, the confirm dialog, the clipboard,
// named routes and closing the application. The default shows real toasts and dialogs; tests
// install one that records.
class WorkspaceUi
{
public:
    virtual ~WorkspaceUi();

    // Shows `text` for `ms` milliseconds over the window of `anchor`, at the top (or the bottom).
    virtual void toast(QWidget *anchor, const QString &text, ToastKind kind, int ms,
                       bool atBottom = false);
    // Asks a question with "Cancel" and "Confirm"; exactly one handler runs, once.
    virtual void confirm(QWidget *anchor, const QString &title, const QString &message,
                         std::function<void()> onConfirm, std::function<void()> onCancel = {});
    // Offers `options` with `index` chosen (the single-choice dialog, content `height` high);
    // exactly one handler runs, once: `onSubmit` with the confirmed index, or `onCancel`.
    virtual void select(QWidget *anchor, const QString &title, const QStringList &options, int index,
                        double height, std::function<void(int)> onSubmit,
                        std::function<void()> onCancel = {});
    // The native dialog to open one file of any type; empty when the user cancels.
    [[nodiscard]] virtual QString pickFile(QWidget *anchor);
    // The native folder picker (no title, no start folder); empty when the user cancels.
    [[nodiscard]] virtual QString pickFolder(QWidget *anchor);
    // The colour picker started on `initial`; none when the user cancels.
    [[nodiscard]] virtual std::optional<QColor> pickColor(QWidget *anchor, const QColor &initial);
    // Opens a web address in the system browser; only http and https addresses are opened.
    // False when refused or the browser cannot be started.
    virtual bool openUrl(const QString &address);
    [[nodiscard]] virtual QString clipboardText() const;
    virtual void setClipboardText(const QString &text);
    // Shows the page of a named route; false when there is no navigator or no such route.
    virtual bool pushNamed(const QString &name);
    // Leaves the page on top; false when there is nothing to leave.
    virtual bool popRoute();
    // Ends the application (the home page of the tablet and phone layouts closes).
    virtual void closeApplication(QWidget *anchor);

    // The application's navigator, installed by the shell.
    std::function<bool(const QString &name)> navigator;
    std::function<bool()> popper;
};
