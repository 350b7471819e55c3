/*
 * Merges selection changes and preference changes into the composer's own notification, while the
 * selection keeps a separate notifier as well.
 */
#include "document/document_composer.h"

DocumentComposer::DocumentComposer()
{
    // The listener captures this, which stays valid because the composer cannot be copied and owns
    // the preferences.
    m_preferencesKey = m_preferences.addListener([this] { notifyListeners(); });
}

DocumentComposer::~DocumentComposer() = default;

void DocumentComposer::setSelection(const std::optional<DocumentSelection>& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    // The selection is stored by now, so listeners of either notifier read the new value; the
    // selection's own listeners hear first.
    m_selectionNotifier.notifyListeners();
    notifyListeners();
}

void DocumentComposer::dispose()
{
    m_preferences.dispose();
    m_selectionNotifier.disposeListeners();
    disposeListeners();
}
