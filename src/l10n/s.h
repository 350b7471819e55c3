#pragma once

#include "l10n/locale_names.h"
#include "l10n/preference_reader.h"

#include <QLocale>
#include <QString>
#include <QVariant>

#include <span>

class QObject;
class QSettings;

// The localised texts of the interface: one getter per message key, named as
// the key (a key that is a C++ keyword gets a trailing "_": and_(), or_(),
// delete_(), export_()), and seven methods whose message takes one argument.
//
// A getter returns the key's text in the current interface language, or its
// English text when no catalogue answers (before the first load, or when the
// loaded locale has no catalogue). S holds no data: every instance gives the
// same texts, which depend only on the locale of the last load().
//
// Texts are edited in l10n/messages.tsv; the getters are generated from it.
class S {
public:
    // Loads the language of locale, makes it the current one (also the default
    // locale of date formatting) and returns the new S. Complete on return.
    static S load(const LocaleId& locale);
    static S load(const QLocale& locale);

    // Start-up: reads the language setting and the contact settings from the
    // preference store, loads the requested locale and then the supported locale
    // that it resolves to. Returns the locale that was loaded last.
    static LocaleId loadFromPreferences(const PreferenceReader& preferences,
                                        const QLocale& systemLocale = QLocale::system());
    static LocaleId loadFromPreferences(const QSettings& preferences,
                                        const QLocale& systemLocale = QLocale::system());

    // The S of the most recent load. Must not be asked for before the first load.
    [[nodiscard]] static const S& current();
    [[nodiscard]] static bool isLoaded();
    // The current S, or the English texts before the first load (views made before start-up ends).
    [[nodiscard]] static const S& currentOrEnglish();
    // The S that a view at context sees: the current one (the view tree has one scope).
    [[nodiscard]] static const S& of(const QObject* context);
    // The same, or null before the first load.
    [[nodiscard]] static const S* maybeOf(const QObject* context);

    // The text of a key given by name, for the few callers that look a message up
    // by key; arg is used by the messages that take one. Empty for an unknown key.
    [[nodiscard]] QString byKey(QStringView key, const QVariant& arg = QVariant()) const;

    // Every plain getter with its key, in catalogue order (for tests and tools).
    struct Getter {
        const char16_t* key;
        QString (S::*get)() const;
    };
    [[nodiscard]] static std::span<const Getter> getters();

#include "l10n/s_accessors.inc"

private:
    [[nodiscard]] static QString lookupMessage(int index, const QVariant* arg = nullptr);
};
