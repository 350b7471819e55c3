#pragma once

#include <QString>

#include <functional>

// What a recording block needs of an audio recorder. The block's session (RecordingSession)
// drives it; the application uses the Qt Multimedia one (QtAudioRecorder, loaded through
// audio_recorder_module.h), tests a fake.
class AudioRecorder
{
public:
    enum class State { Stopped, Recording, Paused };

    // The recording settings: AAC-LC at 128000 bit/s, 44100 Hz, one channel, no automatic gain,
    // echo cancellation or noise suppression.
    struct Settings
    {
        int bitRate = 128000;
        int sampleRate = 44100;
        int channels = 1;
    };

    // Inline, like the rest of this interface: the Qt Multimedia recorder, built as a module of
    // its own (audio_recorder_module.h), needs nothing of the editor.
    virtual ~AudioRecorder() = default;

    // Whether recording may start: here, whether an audio input exists.
    [[nodiscard]] virtual bool hasPermission() = 0;
    // Starts writing to `path`; an error text (empty on success).
    [[nodiscard]] virtual QString start(const QString& path, const Settings& settings) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops and finalises the file; its path, or empty when nothing was recorded.
    virtual QString stop() = 0;
    [[nodiscard]] virtual State state() const = 0;
    // Frees the input; the recorder is not used afterwards.
    virtual void release() = 0;

    // Called when recording fails after it started (the device went away, the file cannot be
    // written); set by the session before start().
    std::function<void(const QString& error)> onError;
};
