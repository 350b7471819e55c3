#pragma once

#include "document/change_notifier.h"

// The vertical scroll of the view that moves the document, in the document's units. Notifies on
// every offset change.
class ScrollController : public ChangeNotifier {
public:
    ~ScrollController() override;
    // Told when the controller goes away, so holders can drop their pointer.
    ChangeNotifier& disposeNotifier() { return m_dispose; }

    virtual double offset() const = 0;
    virtual double maxScrollExtent() const = 0;
    // The visible height.
    virtual double viewportHeight() const = 0;
    virtual void jumpTo(double offset) = 0;
    // Moves there over `durationMs` with an ease-out curve (jumps by default).
    virtual void animateTo(double offset, int durationMs);

private:
    ChangeNotifier m_dispose;
};
