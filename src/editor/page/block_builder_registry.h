#pragma once

#include "document_editor/component_context.h"

#include <QList>
#include <QString>

#include <functional>

class EditorMachine;
class NoteMachine;
class SEditorState;

// What a special block's builder may reach on the note page: the editor state, the note store
// (none in some tests and tools) and the page's state (none when the text layer is built without
// a note screen, as in the viewer).
struct BlockBuilderHost
{
    EditorMachine &editor;
    NoteMachine *notes = nullptr;
    SEditorState *page = nullptr;
};

// The builders of the special blocks, filled by the libraries that show them. The note page asks
// the slots in a fixed order: "image", "code", "file", "latex", "table" (after the paragraph
// builder, before the list, quote, code, rule and placeholder builders). A slot that nobody
// filled adds nothing, so its nodes show through the framework's placeholder.
namespace BlockBuilderRegistry {

using Factory = std::function<QList<ComponentBuilder>(const BlockBuilderHost &host)>;

// The slot names in the order the page asks them.
[[nodiscard]] const QStringList &slotOrder();
// Fills (or replaces) a slot; an unknown slot name is refused (false).
bool install(const QString &slot, Factory factory);
// Empties a slot (tests).
void uninstall(const QString &slot);
[[nodiscard]] bool isInstalled(const QString &slot);
// The special builders of every filled slot, in slot order.
[[nodiscard]] QList<ComponentBuilder> specialBuilders(const BlockBuilderHost &host);
// The page's whole builder list: paragraph, the special builders, unordered, checkbox and
// ordered items, quote, code, rule, placeholder.
[[nodiscard]] QList<ComponentBuilder> componentBuilders(const BlockBuilderHost &host);

} // namespace BlockBuilderRegistry
