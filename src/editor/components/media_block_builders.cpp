/*
 * Binds the image and file node builders to one shared host, and can create that host over the
 * note store and editor. Each lambda holds its own shared_ptr copy, which is what keeps the host
 * alive after these functions return.
 */
#include "editor/components/media_block_builders.h"

#include "editor/components/file_node_builder.h"
#include "editor/components/image_node_builder.h"
#include "editor/components/note_store_media_host.h"

QList<ComponentBuilder> mediaBlockBuilders(MediaBlockHostPtr host)
{
    if (!host)
        host = std::make_shared<MediaBlockHost>();
    return {
        [host](const ComponentContext& context) { return imageNodeBuilder(context, host); },
        [host](const ComponentContext& context) { return fileNodeBuilder(context, host); },
    };
}

std::shared_ptr<NoteStoreMediaHost> registerMediaBlockBuilders(
    QList<ComponentBuilder>& builders, NoteMachine& notes, EditorMachine& editor,
    std::function<void(ToastKind, const QString&, int durationMs)> toast)
{
    auto host = std::make_shared<NoteStoreMediaHost>(notes, editor);
    host->toast = std::move(toast);
    builders += mediaBlockBuilders(host);
    return host;
}
