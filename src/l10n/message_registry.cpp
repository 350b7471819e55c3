/*
 * Keeps the registered catalogues by locale name and answers message lookups for the current
 * locale. initializeMessages() matches a name to a built-in catalogue and registers it, but does
 * not select it; setCurrentLocaleName() does that separately. A lookup then resolves the current
 * name to a catalogue and asks it for the text, giving nothing until the registry is initialized
 * and a catalogue matches.
 */
#include "l10n/message_registry.h"

#include "l10n/locale_names.h"
#include "l10n/message_lookup.h"

#include <QStringList>

MessageRegistry& MessageRegistry::instance() {
    static MessageRegistry registry;
    return registry;
}

void MessageRegistry::initialize() {
    m_initialized = true;
}

bool MessageRegistry::isRegistered(const QString& localeName) const {
    return m_catalogues.contains(localeName);
}

void MessageRegistry::registerCatalogue(const QString& localeName, const MessageLookup* catalogue) {
    // The first registration of a name wins; later ones and null catalogues are ignored, so a
    // stored pointer is never null.
    if (!catalogue || m_catalogues.contains(localeName))
        return;
    m_catalogues.insert(localeName, catalogue);
    m_hasLast = false; // a name that matched nothing before may match now
}

QStringList MessageRegistry::registeredNames() const {
    QStringList names = m_catalogues.keys();
    names.sort();
    return names;
}

void MessageRegistry::setCurrentLocaleName(const QString& localeName) {
    m_currentLocaleName = localeName;
}

const MessageLookup* MessageRegistry::resolve(const QString& localeName) {
    // Remembers the last name and its result, a miss included, so repeated lookups in one locale
    // skip the matching. m_hasLast tells a remembered miss from no result yet.
    if (m_hasLast && m_lastName == localeName)
        return m_lastCatalogue;
    // Only registered names count here: "en_US" finds "en", but "zh_HK" ends at "zh" and finds
    // nothing when just zh_CN and zh_TW are registered.
    const auto match = matchLocaleName(localeName, [this](const QString& name) { return m_catalogues.contains(name); });
    m_lastName = localeName;
    m_lastCatalogue = match ? m_catalogues.value(*match) : nullptr;
    m_hasLast = true;
    return m_lastCatalogue;
}

std::optional<QString> MessageRegistry::lookup(int index, const QVariant* arg) {
    if (!m_initialized)
        return std::nullopt;
    // An unset locale reads as en_US, which still needs a registered catalogue, such as "en", to
    // give a text.
    const QString name = m_currentLocaleName.isEmpty() ? QStringLiteral("en_US") : m_currentLocaleName;
    const MessageLookup* catalogue = resolve(name);
    if (!catalogue)
        return std::nullopt;
    return catalogue->message(index, arg);
}

void MessageRegistry::resetForTesting() {
    *this = MessageRegistry();
}

namespace {

// The built-in catalogues; each loader has nothing to do, since every catalogue
// is compiled into the program.
const QStringList& builtInCatalogueNames() {
    static const QStringList names{QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};
    return names;
}

bool messagesExistFor(const QString& localeName) {
    return findExactCatalogue(localeName) != nullptr;
}

const MessageLookup* findGeneratedMessagesFor(const QString& localeName) {
    const auto match = matchLocaleName(localeName, messagesExistFor);
    return match ? findExactCatalogue(*match) : nullptr;
}

} // namespace

bool initializeMessages(const QString& localeName) {
    // Matching against the built-in names turns "zh-tw" into "zh_TW"; a name like "fr" matches
    // none and leaves the registry untouched.
    const auto matched = matchLocaleName(localeName, [](const QString& name) { return builtInCatalogueNames().contains(name); });
    if (!matched)
        return false;
    MessageRegistry& registry = MessageRegistry::instance();
    if (!registry.isInitialized())
        registry.initialize();
    if (!registry.isRegistered(*matched)) {
        // The built-in names are already canonical, so both registrations below use the same name
        // and the second changes nothing.
        const QString canonical = canonicalLocaleName(*matched);
        if (const MessageLookup* catalogue = findGeneratedMessagesFor(canonical)) {
            registry.registerCatalogue(*matched, catalogue);
            registry.registerCatalogue(canonical, catalogue);
        }
    }
    // True also when the catalogue was registered by an earlier call, so calling again is
    // harmless.
    return true;
}
