/*
 * Turns a note's nodes into the outline's heading list: buildOutline walks them in order and keeps
 * those to which outlineLevel gives a level above 0.
 */
#include "editor/outline/outline_entries.h"

#include "document/paragraph_node.h"

#include <typeinfo>

int outlineLevel(const DocumentNode &node)
{
    // The exact paragraph class: subclasses (quotes and the like) are not headings here.
    if (typeid(node) != typeid(ParagraphNode))
        return 0;
    const QString type = static_cast<const ParagraphNode &>(node).blockType();
    // "header" and one more character make 7, so "header3" goes on to give 3, while "header" and
    // "header10" give 0.
    if (type.size() != 7 || !type.startsWith(QLatin1String("header")))
        return 0;
    const int level = type.back().digitValue();
    return level >= 1 && level <= 6 ? level : 0;
}

QList<QVariantMap> buildOutline(const QList<DocumentNodePtr> &nodes)
{
    QList<QVariantMap> entries;
    for (const DocumentNodePtr &node : nodes) {
        if (!node)
            continue;
        const int level = outlineLevel(*node);
        if (level == 0)
            continue;
        QVariantMap entry;
        entry.insert(QStringLiteral("indent"), level);
        // A level above 0 proves that the node is a ParagraphNode, so the cast holds.
        entry.insert(QStringLiteral("text"), static_cast<const ParagraphNode &>(*node).plainText());
        entry.insert(QStringLiteral("id"), node->id());
        entries.append(entry);
    }
    return entries;
}
