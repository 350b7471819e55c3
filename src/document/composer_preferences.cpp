/*
 * Edits the typing styles in place and notifies only after the whole change, so listeners read the
 * finished set. They are told even when nothing changed, as when an empty set is cleared.
 */
#include "document/composer_preferences.h"

void ComposerPreferences::addStyles(const AttributionSet& styles)
{
    for (const Attribution& a : styles)
        m_typingStyles.insert(a);
    notifyListeners();
}

void ComposerPreferences::toggleStyles(const AttributionSet& styles)
{
    for (const Attribution& a : styles) {
        if (!m_typingStyles.remove(a))
            m_typingStyles.insert(a);
    }
    notifyListeners();
}

void ComposerPreferences::clearStyles()
{
    m_typingStyles.clear();
    notifyListeners();
}
