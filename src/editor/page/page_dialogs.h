#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// The questions and messages that the note page asks over its window: its blocks' confirmations
// (opening a file with another program), the note details and the AI assistant's notice. The
// workspace installs the dialogs every window shares (framed, over the dimmed window); until it
// does, the toolkit's message boxes stand in.
class PageDialogs
{
public:
    virtual ~PageDialogs();

    // Asks with Cancel and Confirm; `done` runs once, with true only for Confirm.
    virtual void confirm(QWidget *anchor, const QString &title, const QString &message,
                         std::function<void(bool)> done);
    // Shows a message with one button that closes it.
    virtual void inform(QWidget *anchor, const QString &title, const QString &message);

    [[nodiscard]] static PageDialogs &current();
    // Installs the dialogs (none: back to the message boxes).
    static void install(std::shared_ptr<PageDialogs> dialogs);
};
