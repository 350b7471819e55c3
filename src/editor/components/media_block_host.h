#pragma once

#include "document_editor/editor_palette.h"
#include "editor/components/attachment_cloud.h"
#include "editor/components/audio_recorder.h"
#include "editor/components/block_dialogs.h"
#include "editor/components/mpv_player.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

enum class ToastKind { Success, Error, Warning };

// The delays of the image and file blocks (ms). Tests shorten them.
struct MediaBlockTimings
{
    static inline int caretBlinkMs = 600;     // the caret edge of a selected block
    static inline int measureMs = 600;        // the resizable view measures its block
    static inline int fetchDelayMs = 600;     // before a cloud-only picture or video is fetched
    static inline int chosenUploadDelayMs = 1000; // before a chosen file is uploaded
    static inline int firstPlayPauseMs = 1000;    // a new video plays this long, then pauses
    static inline int recordingUploadDelayMs = 600;
    static inline int recordingFinishMs = 600; // the recording row stays this long after stop
};

// What the image and file blocks need of the note page and of the rest of the program: the data
// folder, the file-host setting, toasts, the editor state's few calls, the cloud, dialogs, the
// recorder and the player options. The defaults do nothing or report "not available"; the note
// page installs a host that forwards to NoteMachine and EditorMachine (see
// NoteStoreMediaHost), tests install fakes.
class MediaBlockHost
{
public:
    MediaBlockHost();
    virtual ~MediaBlockHost();

    // ---- note store ----
    // The data folder's "file" directory, where attachments live; empty when none is known
    // (then no attachment resolves locally).
    [[nodiscard]] virtual QString fileDirectory() const;
    // The file host's domain (a setting); empty when none.
    [[nodiscard]] virtual QString fileHostDomain() const;
    // Whether an address is on the file host: its host is compared, not its text.
    [[nodiscard]] bool isOnFileHost(const QString& address) const;
    // Copies a chosen file into the file directory under a new name without uploading it and
    // returns its reference without "{FILE}/" (name, "||" size when given, "||" cloud address
    // when cloud sync is usable); "" when it cannot be copied. The default copies nothing.
    virtual QString saveWithoutUploadFile(const QString& path, std::optional<qint64> fileSize);

    // ---- note editor ----
    // Shows a toast (3 s, 1 s for small confirmations). The default logs it.
    virtual void showToast(ToastKind kind, const QString& text, int durationMs = 3000);
    // A picture or video block has measured itself (EditorMachine.updateDocumentImage).
    virtual void updateDocumentImage(const QString& nodeId);
    // A dialog of a block opens (true) or closes (false) over the page
    // (EditorMachine.switchOverLayerModel).
    virtual void switchOverLayerModel(bool open);
    // Makes the PDF attachment `src` the open note's page background and reopens the editor.
    virtual void setPdfAsBackground(const QString& src);
    // The theme's surface colour (caret edges, file icons).
    [[nodiscard]] virtual QColor surfaceColor(const EditorPalette& palette) const;

    // ---- services ----
    [[nodiscard]] AttachmentCloud& cloud() const { return *m_cloud; }
    void setCloud(std::shared_ptr<AttachmentCloud> cloud);
    [[nodiscard]] BlockDialogs& dialogs() const { return *m_dialogs; }
    void setDialogs(std::shared_ptr<BlockDialogs> dialogs);
    // A new audio recorder (Qt Multimedia by default).
    [[nodiscard]] virtual std::unique_ptr<AudioRecorder> makeRecorder();
    // The options of a new player (the audio output, for tests).
    [[nodiscard]] virtual MpvPlayer::Options playerOptions(bool video) const;

private:
    std::shared_ptr<AttachmentCloud> m_cloud;
    std::shared_ptr<BlockDialogs> m_dialogs;
};

using MediaBlockHostPtr = std::shared_ptr<MediaBlockHost>;
