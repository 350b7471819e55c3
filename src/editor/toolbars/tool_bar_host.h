#pragma once

#include <QSize>
#include <QString>

#include <functional>

class EditorMachine;
class NoteMachine;
class QWidget;

// What the note toolbar asks of the window around it: toasts, the confirm dialog, the open-file
// dialog, the clipboard, the note switch with its loading state, and the relation graph. The
// defaults use plain Qt dialogs and timers; the workspace installs its own.
class ToolBarHost
{
public:
    enum class ToastKind { Success, Error, Warning };

    ToolBarHost(EditorMachine &editor, NoteMachine &notes);
    virtual ~ToolBarHost();

    [[nodiscard]] EditorMachine &editor() const { return m_editor; }
    [[nodiscard]] NoteMachine &notes() const { return m_notes; }

    virtual void toast(QWidget *anchor, const QString &text, ToastKind kind, int ms);
    // The confirm dialog ("Cancel" / "Confirm"); `onConfirm` runs only on Confirm.
    virtual void confirm(QWidget *anchor, const QString &title, const QString &message,
                         std::function<void()> onConfirm);
    // One file limited to the extension "pdf"; "" when cancelled.
    [[nodiscard]] virtual QString pickPdfFile(QWidget *anchor);
    virtual void setClipboardText(const QString &text);
    // Puts the page into its loading state, then runs `work` 100 ms later.
    virtual void afterDelay(std::function<void()> work);
    // Opens the store's current note in the editor (reInit, reInitDone).
    virtual void openCurrentNote();
    // Rebuilds the relation graph of the current note (nothing until relations exist).
    virtual void updateRelation() {}
    // The window's size (Device::info "width" and "height").
    [[nodiscard]] virtual QSize windowSize() const;
    // Delay of a note operation after the loading state (ms; tests shorten it).
    int delayMs = 100;

private:
    EditorMachine &m_editor;
    NoteMachine &m_notes;
};
