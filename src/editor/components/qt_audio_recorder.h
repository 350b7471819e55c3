#pragma once

#include "editor/components/audio_recorder.h"

#include <QEventLoop>
#include <memory>

class QAudioInput;
class QMediaCaptureSession;
class QMediaRecorder;

// The audio recorder on Qt Multimedia: the default audio input into an MPEG-4 audio file with
// AAC. Built as a module of its own and made through audio_recorder_module.h. Qt offers no switch for gain control, echo cancellation or noise suppression; the
// platform's capture is used as it comes (GStreamer applies none of them by default).
class QtAudioRecorder : public AudioRecorder
{
public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    // Whether the system has an audio input at all.
    [[nodiscard]] static bool inputAvailable();

    [[nodiscard]] bool hasPermission() override;
    [[nodiscard]] QString start(const QString& path, const Settings& settings) override;
    void pause() override;
    void resume() override;
    QString stop() override;
    [[nodiscard]] State state() const override;
    void release() override;

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QAudioInput> m_input;
    std::unique_ptr<QMediaRecorder> m_recorder;
    QString m_path;
};
