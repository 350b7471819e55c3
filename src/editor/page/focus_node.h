#pragma once

#include "document/change_notifier.h"

#include <functional>

// Where the keyboard focus of one part of the note page is (the text editor, the two diagram
// canvases, the in-note search field). The view that owns the focus target installs a requester
// and reports focus changes; listeners hear of every change.
class FocusNode : public ChangeNotifier
{
public:
    [[nodiscard]] bool hasFocus() const { return m_hasFocus; }
    // Asks the view for the focus; without a view the node takes it at once.
    void requestFocus();
    // The view reports the focus; notifies when it changes.
    void setHasFocus(bool hasFocus);
    void setRequester(std::function<void()> requester) { m_requester = std::move(requester); }

private:
    bool m_hasFocus = false;
    std::function<void()> m_requester;
};
