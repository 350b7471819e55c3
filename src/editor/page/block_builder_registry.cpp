/*
 * Holds one process-wide table from slot name to factory and turns it into a builder list.
 * install() fills the table and specialBuilders() calls the factories for the host it is given. It
 * walks slotOrder() rather than the hash, so the result does not depend on the order of
 * installation.
 */
#include "editor/page/block_builder_registry.h"

#include "document_editor/default_component_builders.h"

#include <QHash>

namespace {

QHash<QString, BlockBuilderRegistry::Factory> &factories()
{
    static QHash<QString, BlockBuilderRegistry::Factory> map;
    return map;
}

} // namespace

namespace BlockBuilderRegistry {

const QStringList &slotOrder()
{
    static const QStringList order = {QStringLiteral("image"), QStringLiteral("code"), QStringLiteral("file"),
                                      QStringLiteral("latex"), QStringLiteral("table")};
    return order;
}

bool install(const QString &slot, Factory factory)
{
    // An empty factory is refused too, because specialBuilders() calls what it finds and an empty
    // std::function would throw.
    if (!slotOrder().contains(slot) || !factory)
        return false;
    factories().insert(slot, std::move(factory));
    return true;
}

void uninstall(const QString &slot)
{
    factories().remove(slot);
}

bool isInstalled(const QString &slot)
{
    return factories().contains(slot);
}

QList<ComponentBuilder> specialBuilders(const BlockBuilderHost &host)
{
    QList<ComponentBuilder> builders;
    for (const QString &slot : slotOrder()) {
        const auto it = factories().constFind(slot);
        if (it != factories().constEnd())
            builders << (*it)(host);
    }
    return builders;
}

QList<ComponentBuilder> componentBuilders(const BlockBuilderHost &host)
{
    return defaultComponentBuilders(specialBuilders(host));
}

} // namespace BlockBuilderRegistry
