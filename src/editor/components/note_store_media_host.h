#pragma once

#include "editor/components/media_block_host.h"

#include <QObject>

#include <functional>

class EditorMachine;
class NoteMachine;

// The host the note page gives the image and file blocks: the data folder, the file-host setting
// and the attachment copy come from NoteMachine; setting a PDF as the page background updates the
// open note, posts the field and reopens the editor through EditorMachine, which also hears that a
// picture has loaded (updateDocumentImage) and that a block's dialog opened or closed
// (switchOverLayerModel). Toasts go to the page's callback (logged while none is set); the two
// editor callbacks, when set, take the place of the editor state's calls. When the data folder
// moves, the open note's pictures and videos follow it (followDataFolder).
class NoteStoreMediaHost : public MediaBlockHost
{
public:
    // The delay between clearing the editor and building it again with the new background (ms).
    static inline int reopenDelayMs = 100;

    NoteStoreMediaHost(NoteMachine& notes, EditorMachine& editor);

    std::function<void(ToastKind, const QString&, int durationMs)> toast;
    std::function<void(const QString& nodeId)> onUpdateDocumentImage;
    std::function<void(bool open)> onSwitchOverLayerModel;

    [[nodiscard]] QString fileDirectory() const override;
    [[nodiscard]] QString fileHostDomain() const override;
    QString saveWithoutUploadFile(const QString& path, std::optional<qint64> fileSize) override;
    void showToast(ToastKind kind, const QString& text, int durationMs = 3000) override;
    void updateDocumentImage(const QString& nodeId) override;
    void switchOverLayerModel(bool open) override;
    void setPdfAsBackground(const QString& src) override;

    // The built picture and video blocks of the editor's note take their sources from the data
    // folder in use; runs when the store follows a moved folder.
    void followDataFolder();

private:
    NoteMachine& m_notes;
    EditorMachine& m_editor;
    // Ends the store's notifications with the host.
    QObject m_listening;
};
