/*
 * Keeps one map of device values for the whole program, built on first use and handed out by const
 * reference. setInfo() and resetInfo() change that same map in place, so a reference taken earlier
 * from info() shows the later values.
 */
#include "store/device.h"

namespace {
QVariantMap initialInfo() {
    QVariantMap map;
    for (const QString& key : Device::infoKeys())
        map.insert(key, QString());
    return map;
}

QVariantMap& sharedInfo() {
    static QVariantMap map = initialInfo();
    return map;
}

// Goes by the stored type, not by whether the value converts: the text "2", a bool and an invalid
// value are all no numbers.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
} // namespace

const QVariantMap& Device::info() {
    return sharedInfo();
}

const QStringList& Device::infoKeys() {
    static const QStringList keys{QStringLiteral("dpr"),   QStringLiteral("widthOrigin"),
                                  QStringLiteral("width"), QStringLiteral("height"),
                                  QStringLiteral("type"),  QStringLiteral("openFile")};
    return keys;
}

const QVariantMap& Device::setInfo(const QVariantMap& map) {
    QVariantMap& info = sharedInfo();
    // Nothing is merged: a key missing from `map` overwrites the earlier value with an invalid
    // one.
    for (const char* key : {"dpr", "width", "height", "type"}) {
        const QString k = QLatin1String(key);
        info.insert(k, map.value(k));
    }
    const QVariant width = map.value(QStringLiteral("width"));
    const QVariant dpr = map.value(QStringLiteral("dpr"));
    // A width of 400 with a dpr of 2.5 gives 1000.0, stored as a double.
    info.insert(QStringLiteral("widthOrigin"),
                isNumber(width) && isNumber(dpr) ? QVariant(width.toDouble() * dpr.toDouble()) : QVariant());
    info.insert(QStringLiteral("openFile"), map.value(QStringLiteral("openFile")));
    return info;
}

void Device::resetInfo() {
    sharedInfo() = initialInfo();
}
