#pragma once

#include "editor/components/audio_recorder.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// One recording of a recording block, without its view: the recorder made on first need, the
// recording flag, the seconds counted by a 1 s ticker, start, pause, resume and stop. A session
// that goes away while recording or paused stops and finalises its file, so the block's
// attachment is always a complete file.
class RecordingSession : public QObject
{
    Q_OBJECT
public:
    using RecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;

    enum class StartResult { Started, NoPermission, NoDevice, Failed };

    // What a finished recording stores in its block.
    struct Result
    {
        QString path;
        qint64 fileSize = 0;
        int seconds = 0;
    };

    // `outputPath` is the block's local attachment file.
    RecordingSession(QString outputPath, RecorderFactory factory, QObject* parent = nullptr);
    ~RecordingSession() override;

    // Makes the recorder when there is none and asks whether recording may start.
    bool prepare();
    // Starts recording (after prepare()). `noDeviceText` is the localised "No recording device
    // found": an error naming it (or its original text) is a missing device.
    StartResult start(const QString& noDeviceText = QString());
    // Pause and resume act only in the matching recorder state; errors are ignored.
    void pause();
    void resume();
    // Stops, finalises and releases the recorder. None when there was no recorder or nothing was
    // recorded (the recorder wrote an empty file).
    std::optional<Result> stop();

    [[nodiscard]] bool isRecording() const { return m_recording; }
    [[nodiscard]] int seconds() const { return m_seconds; }
    [[nodiscard]] bool hasRecorder() const { return m_recorder != nullptr; }
    // The stop button shows once the first second was counted.
    [[nodiscard]] bool canStop() const { return m_seconds > 0; }

    // Ticker interval (ms); tests shorten it.
    static inline int tickMs = 1000;

signals:
    // Recording state or seconds changed: redraw.
    void changed();
    // The recorder failed after the start: the recording is over and nothing was kept.
    void failed(const QString& error);

private:
    void startTicker();
    void fail(const QString& error);

    QString m_outputPath;
    RecorderFactory m_factory;
    std::unique_ptr<AudioRecorder> m_recorder;
    QTimer m_ticker;
    bool m_recording = false;
    int m_seconds = 0;
};

// The reference a finished recording stores: "{FILE}/", the file name, "||", the file's length
// in bytes, then "||" and the cloud address when `source` held one.
[[nodiscard]] QString recordingStoredSource(const QString& source, qint64 fileSize);
// The block title after a recording: `altText`, a space and the time text of `seconds`.
[[nodiscard]] QString recordingAltText(const QString& altText, int seconds);
