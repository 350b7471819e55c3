#pragma once

#include "document/change_notifier.h"
#include "document/composer_preferences.h"
#include "document/document_selection.h"

#include <optional>

// The current selection (none at creation) and the typing preferences. Observable: notifies on
// a real selection change and whenever its preferences notify.
class DocumentComposer : public ChangeNotifier {
public:
    DocumentComposer();
    DocumentComposer(const DocumentComposer&) = delete;
    DocumentComposer& operator=(const DocumentComposer&) = delete;
    ~DocumentComposer() override;

    const std::optional<DocumentSelection>& selection() const { return m_selection; }
    // Stores and notifies only when the value differs from the current one.
    void setSelection(const std::optional<DocumentSelection>& selection);
    void clearSelection() { setSelection(std::nullopt); }
    // Notifies exactly when the selection changes (not for preference changes).
    ChangeNotifier& selectionNotifier() { return m_selectionNotifier; }

    ComposerPreferences& typingPreferences() { return m_preferences; }
    const ComposerPreferences& typingPreferences() const { return m_preferences; }

    // Disposes the preferences, then the composer's own listeners.
    void dispose();

private:
    std::optional<DocumentSelection> m_selection;
    ChangeNotifier m_selectionNotifier;
    ComposerPreferences m_preferences;
    ChangeNotifier::ListenerKey m_preferencesKey = 0;
};
