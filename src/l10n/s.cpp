/*
 * Switches the interface language and looks texts up in it. Every load ends in the LocaleId
 * overload, which registers the catalogue, makes its name current in MessageRegistry and then sets
 * the loaded flag. S objects carry no state, so a text depends on the registry alone and comes
 * from the English table when the registry has no answer.
 */
#include "l10n/s.h"

#include "l10n/contact_settings.h"
#include "l10n/language_setting.h"
#include "l10n/message_keys.h"
#include "l10n/message_lookup.h"
#include "l10n/message_registry.h"

#include <QSettings>

namespace {

bool g_loaded = false;

} // namespace

S S::load(const LocaleId& locale) {
    const QString name = canonicalLocaleName(locale.name());
    // The result is not checked: a locale without a catalogue, such as "fr_FR", still becomes the
    // current one and its texts come out in English.
    initializeMessages(name);
    MessageRegistry::instance().setCurrentLocaleName(name);
    // Dates formatted without an explicit locale follow the interface language.
    QLocale::setDefault(QLocale(name));
    g_loaded = true;
    return S();
}

S S::load(const QLocale& locale) {
    const QString name = locale.name(); // "zh_CN"; "C" for the C locale
    const qsizetype sep = name.indexOf(u'_');
    // "zh_CN" splits into "zh" and "CN"; a name without a separator, such as "C", is all language
    // and has no country.
    if (sep < 0)
        return load(LocaleId{name, QString()});
    return load(LocaleId{name.left(sep), name.mid(sep + 1)});
}

LocaleId S::loadFromPreferences(const QSettings& preferences, const QLocale& systemLocale) {
    return loadFromPreferences(preferenceReader(preferences), systemLocale);
}

LocaleId S::loadFromPreferences(const PreferenceReader& preferences, const QLocale& systemLocale) {
    ContactSettings::install(ContactSettings::fromPreferences(preferences));
    const LocaleId requested = requestedLocale(LanguageSetting::fromPreferences(preferences), systemLocale);
    load(requested);
    const LocaleId resolved = resolveSupportedLocale(requested);
    // The view tree shows the resolved locale; it is loaded unless it reads the same.
    if (canonicalLocaleName(resolved.name()) != canonicalLocaleName(requested.name()))
        load(resolved);
    return resolved;
}

const S& S::current() {
    Q_ASSERT_X(g_loaded, "S::current", "no language loaded yet");
    static const S instance;
    return instance;
}

bool S::isLoaded() {
    return g_loaded;
}

const S& S::currentOrEnglish() {
    static const S english;
    return g_loaded ? current() : english;
}

const S& S::of(const QObject*) {
    return current();
}

const S* S::maybeOf(const QObject*) {
    return g_loaded ? &current() : nullptr;
}

QString S::byKey(QStringView key, const QVariant& arg) const {
    // A negative index marks an unknown key and has to be caught before it is used to index the
    // table.
    const int index = messageKeyIndex(key);
    if (index < 0)
        return QString();
    return lookupMessage(index, messageTableEn()[size_t(index)].hasArgument() ? &arg : nullptr);
}

QString S::lookupMessage(int index, const QVariant* arg) {
    if (std::optional<QString> text = MessageRegistry::instance().lookup(index, arg))
        return *std::move(text);
    // No catalogue answers: the English text, which every accessor carries.
    return formatMessage(messageTableEn()[size_t(index)], arg);
}
