#pragma once

#include <QString>

#include <functional>
#include <optional>

// Text forms of locales as the message lookup uses them ("en", "zh_CN").

// A locale as a (language, region) pair; locales here never carry a script.
struct LocaleId {
    QString language;
    QString region;

    // The language alone when the region is empty, else language + "_" + region.
    [[nodiscard]] QString name() const;

    friend bool operator==(const LocaleId&, const LocaleId&) = default;
};

// "zh-cn" -> "zh_CN", "en_us" -> "en_US"; names of at most 4 characters and names
// without a "-" or "_" at the third or fourth character are returned unchanged.
[[nodiscard]] QString canonicalLocaleName(const QString& name);

// The language part: "zh_TW" -> "zh", "EN" -> "en"; see the implementation for the
// short and long names that are returned unchanged.
[[nodiscard]] QString localeLanguagePart(const QString& name);

// Tries name, its canonical form, then its language part; the first candidate for
// which exists() is true, or nothing.
[[nodiscard]] std::optional<QString> matchLocaleName(const QString& name,
                                                     const std::function<bool(const QString&)>& exists);
