#pragma once

#include "document/change_notifier.h"

#include <functional>

// One scroll axis of the note page, shared between the editor state and the page's view. The
// view installs the jump handler and reports the offsets the user scrolls to; jumpTo moves the
// view. Notifies on every offset change.
class PageScrollController : public ChangeNotifier
{
public:
    [[nodiscard]] double offset() const { return m_offset; }
    // Moves the view to `offset` (the view then reports it back).
    void jumpTo(double offset)
    {
        if (m_jump)
            m_jump(offset);
        setOffset(offset);
    }
    // What the view reports.
    void setOffset(double offset)
    {
        if (offset == m_offset)
            return;
        m_offset = offset;
        notifyListeners();
    }
    void setJumpHandler(std::function<void(double)> jump) { m_jump = std::move(jump); }

private:
    double m_offset = 0;
    std::function<void(double)> m_jump;
};
