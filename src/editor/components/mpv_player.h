#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

struct MpvRelay;

// A media player on libmpv (loaded at run time, see MediaLibrary). Video frames are drawn by
// libmpv's software renderer into a QImage that the block's scene item paints; audio goes to the
// system's output (or the one named in the options).
//
// Opening starts playback. Playing state, position, duration, video size and completion are
// observed and reported by signal on this object's thread. The player is made with the options
// ytdl=no, load-scripts=no and config=no, so it runs no scripts and reads no configuration.
// When the library is missing, isValid() is false, error() says why, and every call does
// nothing.
class MpvPlayer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool video = true;   // false: audio only, no frames
        QString audioOutput; // libmpv's "ao" option; empty for the default (tests use "null")
    };

    // Whether libmpv could be loaded; the reason when not.
    [[nodiscard]] static bool isAvailable();
    [[nodiscard]] static QString unavailableReason();

    explicit MpvPlayer(QObject* parent = nullptr);
    explicit MpvPlayer(Options options, QObject* parent = nullptr);
    ~MpvPlayer() override;

    [[nodiscard]] bool isValid() const { return m_handle != nullptr; }
    [[nodiscard]] const QString& error() const { return m_error; }

    // Opens a local file or an address and starts playing. False (with error()) when the player
    // is not valid or libmpv refuses the command.
    bool open(const QString& source);
    void play();
    void pause();
    void seek(double seconds);

    [[nodiscard]] bool isPlaying() const { return m_playing; }
    [[nodiscard]] double position() const { return m_position; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] QSize videoSize() const { return m_videoSize; }
    [[nodiscard]] bool isCompleted() const { return m_completed; }
    // The last frame drawn (null before the first), in Format_RGB32.
    [[nodiscard]] const QImage& frame() const { return m_frame; }
    // Draws frames at this size (the video is fitted inside, black bars around); an empty size
    // (the default) draws at the video's own size.
    void setFrameSize(const QSize& size);

signals:
    void playingChanged(bool playing);
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void videoSizeChanged(const QSize& size);
    void completed();
    void frameReady();
    void errorOccurred(const QString& message);

private slots:
    // Called on this thread when libmpv has events or a new frame.
    void handleEvents();
    void renderFrame();

private:
    void updatePlaying();

    Options m_options;
    void* m_handle = nullptr;        // mpv_handle*
    void* m_renderContext = nullptr; // mpv_render_context*
    MpvRelay* m_relay = nullptr;     // outlives every libmpv callback
    QString m_error;
    bool m_paused = false;
    bool m_loaded = false;
    bool m_playing = false;
    bool m_completed = false;
    double m_position = 0;
    double m_duration = 0;
    QSize m_videoSize;
    QSize m_frameSize;
    QImage m_frame;
};
