#pragma once

#include "document_editor/component_context.h"
#include "editor/components/media_block_host.h"

#include <QList>

#include <functional>
#include <memory>

class EditorMachine;
class NoteMachine;
class NoteStoreMediaHost;

// The builders of the image and file blocks, bound to the host: {image, file}. Each answers only
// its own node kind (image and video blocks; file, audio and recording blocks).
[[nodiscard]] QList<ComponentBuilder> mediaBlockBuilders(MediaBlockHostPtr host);

// What the note page installs: the image, video, file and audio block builders over the note
// store and the editor state (a NoteStoreMediaHost), appended to `builders`, the list the page
// hands to the text layer (TextLayerLook::builders, usually through defaultComponentBuilders).
// `toast` shows the blocks' toasts on the page (empty: they are logged). Returns the host so the
// page can install the cloud and dialogs of later subsystems (setCloud, setDialogs); it lives as
// long as the builders do.
std::shared_ptr<NoteStoreMediaHost> registerMediaBlockBuilders(
    QList<ComponentBuilder>& builders, NoteMachine& notes, EditorMachine& editor,
    std::function<void(ToastKind, const QString&, int durationMs)> toast = {});
