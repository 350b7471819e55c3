#pragma once

#include "document_editor/scroll_controller.h"

#include <functional>

// One listener on a scroll controller that can move to another controller, and lets go of it when
// the controller goes away.
class ScrollListener {
public:
    ScrollListener() = default;
    ScrollListener(const ScrollListener&) = delete;
    ScrollListener& operator=(const ScrollListener&) = delete;
    ~ScrollListener() { detach(); }

    // Listens to `controller` (none detaches); attaching to the current one changes nothing.
    void attach(ScrollController* controller, std::function<void()> callback)
    {
        if (controller == m_controller)
            return;
        detach();
        m_controller = controller;
        if (!m_controller)
            return;
        m_controller->addListener(m_key, std::move(callback));
        m_controller->disposeNotifier().addListener(m_key, [this] { m_controller = nullptr; });
    }
    void detach()
    {
        if (!m_controller)
            return;
        m_controller->removeListener(m_key);
        m_controller->disposeNotifier().removeListener(m_key);
        m_controller = nullptr;
    }
    ScrollController* controller() const { return m_controller; }

private:
    ScrollController* m_controller = nullptr;
    ChangeNotifier::ListenerKey m_key = ChangeNotifier::newListenerKey();
};
