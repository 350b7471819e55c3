/*
 * Splits and normalises locale names by the position of their first separator, without checking
 * that the language or region exists. matchLocaleName() builds on both forms to go from the most
 * exact name to the least.
 */
#include "l10n/locale_names.h"

namespace {

// Index of the separator ("-" or "_") at the third, else the fourth character; -1 if none.
qsizetype separatorIndex(const QString& name) {
    for (qsizetype i : {2, 3}) {
        if (i < name.size() && (name[i] == u'-' || name[i] == u'_'))
            return i;
    }
    return -1;
}

} // namespace

QString LocaleId::name() const {
    return region.isEmpty() ? language : language + u'_' + region;
}

QString canonicalLocaleName(const QString& name) {
    if (name.size() <= 4)
        return name;
    const qsizetype sep = separatorIndex(name);
    if (sep < 0)
        return name;
    const QString head = name.left(sep);
    QString tail = name.mid(sep + 1);
    // Only short tails are regions to upper-case: "zh-cn" gives "zh_CN", but "zh-Hant" gives
    // "zh_Hant" with its case kept.
    if (tail.size() < 4)
        tail = tail.toUpper();
    return head + u'_' + tail;
}

QString localeLanguagePart(const QString& name) {
    if (name.size() < 2)
        return name;
    const qsizetype sep = separatorIndex(name);
    if (sep >= 0)
        return name.left(sep).toLower();
    return name.size() <= 3 ? name.toLower() : name;
}

std::optional<QString> matchLocaleName(const QString& name, const std::function<bool(const QString&)>& exists) {
    // Candidates may repeat, so exists() can be asked the same name again: "zh_HK" is tried twice,
    // then "zh".
    for (const QString& candidate : {name, canonicalLocaleName(name), localeLanguagePart(name)}) {
        if (exists(candidate))
            return candidate;
    }
    return std::nullopt;
}
