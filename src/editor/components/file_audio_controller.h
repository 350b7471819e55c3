#pragma once

#include "editor/components/mpv_player.h"
#include "editor/components/recording_session.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class FileBlockActions;

// The voice recorder and audio player of a file block. A recording block (the node's `isRecord`)
// records into the block's own ".m4a" attachment through a RecordingSession; stopping stores the
// reference with the file's length and the title with the time, uploads the file when cloud sync
// is usable, and turns the block into an ordinary audio file block. Any audio file block plays
// through a libmpv player made on the first play and kept. Going away stops the ticker, stops and
// finalises a running recording (its file is complete) and disposes of the player.
class FileAudioController : public QObject
{
    Q_OBJECT
public:
    explicit FileAudioController(FileBlockActions& actions, QObject* parent = nullptr);
    ~FileAudioController() override;

    // ---- recording ----
    // Makes the recorder when there is none and asks whether the microphone may be used.
    bool recordInit();
    void startRecord();
    void pauseRecord();
    void resumeRecord();
    void stopRecord();
    [[nodiscard]] bool isRecording() const;
    [[nodiscard]] int seconds() const;
    [[nodiscard]] bool canStop() const;
    [[nodiscard]] RecordingSession* session() const { return m_session; }
    // The recording was stored; the row goes in a moment.
    [[nodiscard]] bool isFinishing() const { return m_finishing; }

    // ---- playback ----
    // true starts or resumes playback (fetching a cloud-only file first); false pauses.
    void setIsPlaying(bool playing);
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] const QString& positionText() const { return m_positionText; }
    [[nodiscard]] MpvPlayer* player() const { return m_player; }

signals:
    // Something the row shows changed: redraw.
    void changed();

private:
    RecordingSession* ensureSession();
    void stopRecordDone(const RecordingSession::Result& result);
    void stopRecordSimple();
    // The recording ended without a file: the user is told, the block keeps no attachment.
    void recordFailed(const QString& error);
    void initPlayer(const QString& path);
    void startPlayback();

    FileBlockActions& m_actions;
    RecordingSession* m_session = nullptr;
    QPointer<MpvPlayer> m_player;
    bool m_isPlaying = false;
    bool m_finishing = false;
    QString m_positionText;
    QString m_openedPath;
};
