#pragma once

#include "document/change_notifier.h"

// Tells the input-method client that a pointer action (tap, double or triple tap, drag end) has
// placed or changed the selection. Carries no data.
class OnPanUpdateNoti : public ChangeNotifier {
public:
    void notify() { notifyListeners(); }
    void dispose() { disposeListeners(); }
};
