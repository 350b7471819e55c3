/*
 * Records the default audio input to a file through a Qt capture session. The session, input and
 * recorder are made at the first start() and kept until release(), so pause, resume and a second
 * start() work on the same objects. Errors known at once are returned by start(); later ones go
 * through onError. stop() may run a short nested event loop, so other events can be handled before
 * it returns.
 */
#include "editor/components/qt_audio_recorder.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QTimer>
#include <QUrl>

QtAudioRecorder::QtAudioRecorder() = default;

QtAudioRecorder::~QtAudioRecorder()
{
    release();
}

bool QtAudioRecorder::inputAvailable()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

// Permission here means just that an input device is present; the user is not asked for anything.
bool QtAudioRecorder::hasPermission()
{
    return inputAvailable();
}

QString QtAudioRecorder::start(const QString& path, const Settings& settings)
{
    // RecordingSession::start() looks for this very text to tell a missing device from other
    // failures, so the two must change together.
    if (!hasPermission())
        return QStringLiteral("No recording device found");
    if (!m_recorder) {
        m_session = std::make_unique<QMediaCaptureSession>();
        // The default device is looked up when the objects are made. A default changed later is
        // taken up after release(), not by another start() on the same objects.
        m_input = std::make_unique<QAudioInput>(QMediaDevices::defaultAudioInput());
        m_recorder = std::make_unique<QMediaRecorder>();
        m_session->setAudioInput(m_input.get());
        m_session->setRecorder(m_recorder.get());
        // Errors after the start arrive here only; without this the block would end as an
        // empty file.
        QObject::connect(m_recorder.get(), &QMediaRecorder::errorOccurred, m_recorder.get(),
                         [this](QMediaRecorder::Error, const QString& text) {
                             if (onError)
                                 onError(text);
                         });
    }
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    m_recorder->setMediaFormat(format);
    m_recorder->setAudioBitRate(settings.bitRate);
    m_recorder->setAudioSampleRate(settings.sampleRate);
    m_recorder->setAudioChannelCount(settings.channels);
    m_recorder->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    // The format, rates and location have to be set before record(), which opens the output with
    // them.
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
    m_path = path;
    m_recorder->record();
    if (m_recorder->error() != QMediaRecorder::NoError)
        return m_recorder->errorString();
    return QString();
}

void QtAudioRecorder::pause()
{
    if (m_recorder)
        m_recorder->pause();
}

void QtAudioRecorder::resume()
{
    // On a paused recorder record() continues the same file instead of beginning a new one.
    if (m_recorder)
        m_recorder->record();
}

QString QtAudioRecorder::stop()
{
    if (!m_recorder || m_recorder->recorderState() == QMediaRecorder::StoppedState)
        return QString();
    // Stopping can be asynchronous. The loop ends at the stopped state or after 3000 ms, whichever
    // is first, so a recorder that does not answer cannot block the caller for good. User input is
    // held back meanwhile, so a second click cannot reach the block during the wait.
    m_recorder->stop();
    // The file is finalised when the recorder reports the stop; wait for that briefly.
    if (m_recorder->recorderState() != QMediaRecorder::StoppedState) {
        QEventLoop loop;
        QObject::connect(m_recorder.get(), &QMediaRecorder::recorderStateChanged, &loop, [&loop](auto state) {
            if (state == QMediaRecorder::StoppedState)
                loop.quit();
        });
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The recorder may write under another name than the one requested, for example with an
    // extension added, so its own answer comes first and the requested path is the fallback.
    const QUrl actual = m_recorder->actualLocation();
    return actual.isLocalFile() ? actual.toLocalFile() : m_path;
}

AudioRecorder::State QtAudioRecorder::state() const
{
    if (!m_recorder)
        return State::Stopped;
    switch (m_recorder->recorderState()) {
    case QMediaRecorder::RecordingState:
        return State::Recording;
    case QMediaRecorder::PausedState:
        return State::Paused;
    default:
        return State::Stopped;
    }
}

void QtAudioRecorder::release()
{
    // A running recording is finished before its objects go, so that the file is closed properly.
    // The session is destroyed last, after the recorder and input attached to it.
    if (m_recorder && m_recorder->recorderState() != QMediaRecorder::StoppedState)
        stop();
    m_recorder.reset();
    m_input.reset();
    m_session.reset();
}

// The module's entry points (audio_recorder_module.cpp looks them up by name).
extern "C" Q_DECL_EXPORT AudioRecorder* kavendaMakeAudioRecorder()
{
    // The caller owns the new recorder.
    return new QtAudioRecorder();
}

extern "C" Q_DECL_EXPORT bool kavendaAudioInputAvailable()
{
    return QtAudioRecorder::inputAvailable();
}
