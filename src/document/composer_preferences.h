#pragma once

#include "document/attribution_set.h"
#include "document/change_notifier.h"

// The typing styles: attributions that text typed at the caret receives. Observable.
class ComposerPreferences : public ChangeNotifier {
public:
    const AttributionSet& typingStyles() const { return m_typingStyles; }

    // Adds every given attribution; notifies once.
    void addStyles(const AttributionSet& styles);
    // For each given attribution in order: removes it when present, adds it when absent;
    // notifies once.
    void toggleStyles(const AttributionSet& styles);
    // Empties the set; notifies.
    void clearStyles();

    void dispose() { disposeListeners(); }

private:
    AttributionSet m_typingStyles;
};
