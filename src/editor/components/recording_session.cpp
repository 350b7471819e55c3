/*
 * Runs one recording from start to result over a recorder made by the given factory. start()
 * prepares the recorder and begins counting seconds, pause() and resume() halt and restart the
 * count, and stop() returns the file with its size and length. Both stop() and fail() release the
 * recorder and reset the state, so the next start() makes a new one. The listeners learn of
 * changes through changed(), and of an error during recording through failed().
 */
#include "editor/components/recording_session.h"

#include "editor/components/media_text.h"

#include <QFileInfo>
#include <QMetaObject>

RecordingSession::RecordingSession(QString outputPath, RecorderFactory factory, QObject* parent)
    : QObject(parent), m_outputPath(std::move(outputPath)), m_factory(std::move(factory))
{
    // The time is a count of ticks, not read from the recorder. Pausing drops the part of a tick
    // already run, so the count can fall slightly behind the audio.
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        ++m_seconds;
        emit changed();
    });
}

RecordingSession::~RecordingSession()
{
    m_ticker.stop();
    if (m_recorder) {
        if (m_recorder->state() != AudioRecorder::State::Stopped)
            m_recorder->stop();
        m_recorder->release();
    }
}

bool RecordingSession::prepare()
{
    // A recorder from an earlier prepare() or an unsuccessful start() is used again.
    if (!m_recorder && m_factory)
        m_recorder = m_factory();
    return m_recorder && m_recorder->hasPermission();
}

RecordingSession::StartResult RecordingSession::start(const QString& noDeviceText)
{
    if (!prepare())
        return StartResult::NoPermission;
    m_recorder->onError = [this](const QString& error) {
        // Reported from the recorder's own signal: end the recording after it returns.
        QMetaObject::invokeMethod(this, [this, error] { fail(error); }, Qt::QueuedConnection);
    };
    const QString error = m_recorder->start(m_outputPath, AudioRecorder::Settings());
    if (!error.isEmpty()) {
        // The recorder reports errors as text alone, so a missing device is recognised by its
        // wording: two fixed texts or the caller's own. An empty noDeviceText is left out because
        // contains() is true for an empty string.
        if (error.contains(QStringLiteral("未找到任何录音设备")) || error.contains(QStringLiteral("No recording device found"))
            || (!noDeviceText.isEmpty() && error.contains(noDeviceText)))
            return StartResult::NoDevice;
        return StartResult::Failed;
    }
    m_recording = true;
    m_seconds = 0;
    startTicker();
    emit changed();
    return StartResult::Started;
}

void RecordingSession::fail(const QString& error)
{
    // An error queued before stop() or an earlier fail() dropped the recorder ends here.
    if (!m_recorder)
        return;
    m_ticker.stop();
    m_recorder->onError = nullptr;
    if (m_recorder->state() != AudioRecorder::State::Stopped)
        m_recorder->stop();
    m_recorder->release();
    m_recorder.reset();
    m_recording = false;
    m_seconds = 0;
    // The state is already reset when the signals go out, so a listener may look at the session or
    // start again.
    emit changed();
    emit failed(error);
}

void RecordingSession::startTicker()
{
    m_ticker.stop();
    m_ticker.start(tickMs);
}

void RecordingSession::pause()
{
    if (!m_recorder || m_recorder->state() != AudioRecorder::State::Recording)
        return;
    m_recorder->pause();
    m_recording = false;
    m_ticker.stop();
    emit changed();
}

void RecordingSession::resume()
{
    if (!m_recorder || m_recorder->state() != AudioRecorder::State::Paused)
        return;
    m_recorder->resume();
    m_recording = true;
    startTicker();
}

std::optional<RecordingSession::Result> RecordingSession::stop()
{
    m_ticker.stop();
    // True also for a recorder that was prepared but not started. QtAudioRecorder then returns an
    // empty path, and the result is nullopt.
    const bool wasActive = m_recorder != nullptr;
    QString path;
    if (m_recorder) {
        m_recorder->onError = nullptr;
        path = m_recorder->stop();
        m_recorder->release();
        m_recorder.reset();
    }
    m_recording = false;
    // Copied before the reset, since listeners of changed() should see zero while the result still
    // needs the length.
    const int seconds = m_seconds;
    m_seconds = 0;
    emit changed();
    if (!wasActive || path.isEmpty())
        return std::nullopt;
    const qint64 size = QFileInfo(path).size();
    if (size <= 0)
        return std::nullopt; // nothing was recorded: no block may claim an empty recording
    return Result{path, size, seconds};
}

QString recordingStoredSource(const QString& source, qint64 fileSize)
{
    // Puts the size in second place and moves the former second part to third: "{FILE}/a.m4a||x"
    // with size 2048 becomes "{FILE}/a.m4a||2048||x". Parts after the second are dropped, and a
    // source without the prefix gains it. Applying this twice would push the first size into third
    // place.
    QString rest = source;
    if (rest.startsWith(QLatin1String("{FILE}/")))
        rest.remove(0, 7);
    const QStringList parts = rest.split(QStringLiteral("||"));
    QString out = QStringLiteral("{FILE}/") + parts.first() + QStringLiteral("||") + QString::number(fileSize);
    if (parts.size() > 1)
        out += QStringLiteral("||") + parts.at(1);
    return out;
}

QString recordingAltText(const QString& altText, int seconds)
{
    return altText + QLatin1Char(' ') + formatDuration(seconds);
}

#include "moc_recording_session.cpp"
