#pragma once

#include "editor/page/page_dialogs.h"

// The note page's questions and messages in the frame every dialog of the window shares: the
// confirm dialog and the message dialog (a message with one "Close" button).
class FramedPageDialogs : public PageDialogs
{
public:
    void confirm(QWidget *anchor, const QString &title, const QString &message,
                 std::function<void(bool)> done) override;
    void inform(QWidget *anchor, const QString &title, const QString &message) override;
};
