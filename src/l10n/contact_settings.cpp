/*
 * Reads the contact settings from preferences over built-in defaults and keeps one process-wide
 * copy. Texts filled through current() follow a changed preference only after another install().
 */
#include "l10n/contact_settings.h"

#include <QSettings>

namespace {

ContactSettings& installed() {
    static ContactSettings settings;
    return settings;
}

void readInto(const PreferenceReader& preferences, const char* key, QString& value) {
    const QString stored = preferences(QLatin1String(key)).value_or(QString()).trimmed();
    // The value was trimmed, so one of spaces alone also keeps the default.
    if (!stored.isEmpty())
        value = stored;
}

} // namespace

ContactSettings ContactSettings::fromPreferences(const QSettings& preferences) {
    return fromPreferences(preferenceReader(preferences));
}

ContactSettings ContactSettings::fromPreferences(const PreferenceReader& preferences) {
    ContactSettings settings;
    readInto(preferences, kSupportEmailKey, settings.supportEmail);
    readInto(preferences, kHelpUrlHandwritingKey, settings.helpUrlHandwriting);
    readInto(preferences, kHelpUrlGuideKey, settings.helpUrlGuide);
    return settings;
}

const ContactSettings& ContactSettings::current() {
    return installed();
}

void ContactSettings::install(const ContactSettings& settings) {
    // Assigns in place, so references from current() stay valid and show the new values.
    installed() = settings;
}

QString ContactSettings::expand(QString text) const {
    // The replacements run in turn; a ${...} name not listed here stays in the text.
    text.replace(QLatin1String("${supportEmail}"), supportEmail);
    text.replace(QLatin1String("${helpUrlHandwriting}"), helpUrlHandwriting);
    text.replace(QLatin1String("${helpUrlGuide}"), helpUrlGuide);
    return text;
}
