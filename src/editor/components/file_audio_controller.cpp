/*
 * Drives the recorder and the player of one file block, reading the node afresh through the
 * block's actions, since it may be gone by the time a timer or a fetch answers. Recording goes
 * from a lazily made session through start and stop to a stored source on the node, then to an
 * optional delayed upload and a short finishing phase. Playback first resolves the source, fetches
 * a cloud copy if needed, and then opens or resumes the player. The changed signal tells the row
 * to redraw.
 */
#include "editor/components/file_audio_controller.h"

#include "document/file_node.h"
#include "editor/components/editor_components_log.h"
#include "editor/components/file_block_actions.h"
#include "editor/components/media_block_rules.h"
#include "editor/components/media_text.h"
#include "editor/components/mpv_player.h"
#include "l10n/s.h"

#include <QPointer>

FileAudioController::FileAudioController(FileBlockActions& actions, QObject* parent)
    : QObject(parent), m_actions(actions)
{
}

FileAudioController::~FileAudioController()
{
    // The session finalises a running recording as it goes; the player stops with it.
    delete m_session;
    delete m_player.data();
}

// Returns the existing session or makes one for the node's attachment path. The result is null
// when there is no node, the reference gives no path, or the file lies on the file host, so
// callers must check it. The file need not exist yet: a missing one still has a path to record
// into.
RecordingSession* FileAudioController::ensureSession()
{
    if (m_session)
        return m_session;
    const auto node = m_actions.node();
    if (!node)
        return nullptr;
    const FileLocalSource local = m_actions.reduceUrl(node->src());
    if (local.location.isEmpty() || local.onFileHost)
        return nullptr; // no file of our own to record into
    // The recorder factory holds its own share of the host, so it does not depend on this
    // controller's members.
    MediaBlockHostPtr host = m_actions.hostPtr();
    m_session = new RecordingSession(local.location, [host] { return host->makeRecorder(); }, this);
    connect(m_session, &RecordingSession::changed, this, &FileAudioController::changed);
    connect(m_session, &RecordingSession::failed, this, [this](const QString& error) { recordFailed(error); });
    return m_session;
}

bool FileAudioController::recordInit()
{
    RecordingSession* session = ensureSession();
    return session && session->prepare();
}

void FileAudioController::startRecord()
{
    // While the finishing phase runs, a new start would record over the file just stored.
    if (m_finishing)
        return;
    const S& s = S::current();
    MediaBlockHost& host = m_actions.host();
    // The recorder may start only when an audio input exists (there is no microphone permission
    // to ask for on this system): without one, that is what the user is told.
    if (!recordInit()) {
        host.showToast(ToastKind::Error, s.noRecordingDevice());
        return;
    }
    switch (m_session->start(s.noRecordingDevice())) {
    case RecordingSession::StartResult::Started:
        break;
    case RecordingSession::StartResult::NoPermission:
    case RecordingSession::StartResult::NoDevice:
        host.showToast(ToastKind::Error, s.noRecordingDevice());
        break;
    case RecordingSession::StartResult::Failed:
        host.showToast(ToastKind::Error, s.recordErrorCheckDevice());
        break;
    }
    emit changed();
}

void FileAudioController::pauseRecord()
{
    if (m_session)
        m_session->pause();
}

void FileAudioController::resumeRecord()
{
    if (m_session)
        m_session->resume();
}

bool FileAudioController::isRecording() const
{
    return m_session && m_session->isRecording();
}

int FileAudioController::seconds() const
{
    return m_session ? m_session->seconds() : 0;
}

bool FileAudioController::canStop() const
{
    return m_session && m_session->canStop();
}

// Ends in one of three ways: without a recorder the block simply leaves recording mode, an empty
// result counts as a failure, and a real result is stored on the node.
void FileAudioController::stopRecord()
{
    if (!m_session || !m_session->hasRecorder()) {
        stopRecordSimple();
        return;
    }
    const std::optional<RecordingSession::Result> result = m_session->stop();
    if (!result) {
        // The recorder ran but wrote nothing: say so, and leave the block as it was.
        recordFailed(QString());
        return;
    }
    stopRecordDone(*result);
}

void FileAudioController::recordFailed(const QString& error)
{
    qCWarning(lcBlocks) << "recording failed:" << error;
    m_actions.host().showToast(ToastKind::Error, S::current().recordErrorCheckDevice());
    if (m_session) {
        // This can run from the session's own failed signal, so the session must not be deleted on
        // the spot. Disconnecting first keeps a late signal from reaching the controller before
        // the deferred delete happens.
        m_session->disconnect(this);
        m_session->deleteLater();
        m_session = nullptr;
    }
    emit changed();
}

void FileAudioController::stopRecordDone(const RecordingSession::Result& result)
{
    const auto node = m_actions.node();
    if (!node)
        return;
    const QString source = recordingStoredSource(node->src(), result.fileSize);
    // The new source and title are set before the change callback runs, so whoever listens sees
    // both.
    node->setSrc(source);
    node->setAltText(recordingAltText(node->altText(), result.seconds));
    m_actions.runChangeCallback();
    MediaBlockHostPtr host = m_actions.hostPtr();
    if (host->cloud().isUsable()) {
        node->setIsLoading(true);
        // With this object as the timer's context, the upload is dropped if the controller goes
        // away first. The source is the one stored at stop time, while the node is looked up
        // again.
        QTimer::singleShot(MediaBlockTimings::recordingUploadDelayMs, this, [this, host, source] {
            const auto n = m_actions.node();
            if (!n)
                return;
            // The upload takes the reference without its "{FILE}/" prefix, the same form
            // FileBlockActions::upload() passes.
            const QString reference = source.mid(QStringLiteral("{FILE}/").size());
            const QString extension = mediaExtension(m_actions.reduceUrl(source).location);
            if (!host->cloud().upload(reference, extension, fileTransferProgress(n))) {
                // The upload could not start: nothing is running, so the block is not loading.
                n->setIsLoading(false);
                n->setProgress(0);
            }
        });
    }
    // The row stays a moment (without controls: a second start would overwrite the file), then the
    // block is an ordinary audio file block.
    m_finishing = true;
    emit changed();
    QTimer::singleShot(MediaBlockTimings::recordingFinishMs, this, [this] { stopRecordSimple(); });
}

// Leaves recording mode: clears the node's record flag and drops the session. It is reached
// directly when nothing was recorded, or from the timer once a recording is stored.
void FileAudioController::stopRecordSimple()
{
    m_finishing = false;
    if (const auto node = m_actions.node())
        node->setIsRecord(false);
    delete m_session; // its ticker stops; the recorder was released by stop()
    m_session = nullptr;
    emit changed();
}

// Starting may finish later: a file on the file host is fetched first, and playback begins from
// the callback if the controller still exists and the path is not empty.
void FileAudioController::setIsPlaying(bool playing)
{
    if (!playing) {
        if (m_player)
            m_player->pause();
        return;
    }
    const auto node = m_actions.node();
    if (!node)
        return;
    const FileLocalSource local = m_actions.reduceUrl(node->src());
    if (local.onFileHost) {
        QPointer<FileAudioController> self(this);
        m_actions.fetchCloudCopy(local.location, false, [self](const QString& path) {
            if (self && !path.isEmpty())
                self->startPlayback();
        });
        return;
    }
    startPlayback();
}

// Resolves the source again instead of taking the fetched path, so a fresh cloud copy and a file
// that was local all along take the same way.
void FileAudioController::startPlayback()
{
    const auto node = m_actions.node();
    if (!node)
        return;
    const FileLocalSource local = m_actions.reduceUrl(node->src());
    if (const auto n = m_actions.node())
        n->setProgress(0);
    if (!local.exists) {
        m_actions.host().showToast(ToastKind::Error, S::current().cannotAccessFile());
        return;
    }
    initPlayer(local.location);
}

void FileAudioController::initPlayer(const QString& path)
{
    // The player and its connections are made once; making them on each play would deliver every
    // change several times.
    if (!m_player) {
        m_player = new MpvPlayer(m_actions.host().playerOptions(false), this);
        connect(m_player, &MpvPlayer::playingChanged, this, [this](bool playing) {
            if (playing == m_isPlaying)
                return;
            m_isPlaying = playing;
            emit changed();
        });
        connect(m_player, &MpvPlayer::positionChanged, this, [this](double seconds) {
            // The leading :: picks the free function, which the member of the same name would
            // otherwise hide.
            const QString text = ::positionText(seconds);
            // Positions that give the same text are dropped, so the row redraws only when the
            // shown time changes.
            if (text == m_positionText)
                return;
            m_positionText = text;
            emit changed();
        });
    }
    if (!m_player->isValid()) {
        m_actions.host().showToast(ToastKind::Error, m_player->error());
        return;
    }
    // Playing the same path again resumes where it was paused; another path is opened in the same
    // player.
    if (m_openedPath != path) {
        m_openedPath = path;
        m_player->open(path);
    } else {
        m_player->play();
    }
}

#include "moc_file_audio_controller.cpp"
