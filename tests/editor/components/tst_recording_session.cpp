/*
 * Drives a recording session from start to finish against a scripted recorder that logs its calls
 * and writes a small file on stop, so no microphone is needed for these cases. Each test hands the
 * session a factory; the session makes its recorder through it, and the test then compares the
 * shared log, the session's state and the file on disk. The log and the temporary folder are
 * declared before the session, because the recorder still writes to both while the session is
 * being destroyed. A first test asks the real module for a recorder, and a last one checks the
 * strings built from a finished recording.
 */
#include "editor/components/audio_recorder_module.h"
#include "editor/components/recording_session.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records nothing; tracks what it was asked and writes a file on stop.
struct ScriptedRecorder : AudioRecorder
{
    // Kept outside the recorder so that a test can still read it after the session has destroyed
    // the recorder. It has to outlive the recorder, whose destructor appends the last entry.
    struct Log
    {
        bool permission = true;
        QString startError;
        QStringList calls;
        bool released = false;
    };
    explicit ScriptedRecorder(Log* log) : log(log) {}
    ~ScriptedRecorder() override { log->calls << "destroyed"; }

    bool hasPermission() override { return log->permission; }
    QString start(const QString& p, const Settings& s) override
    {
        // Logged before the error check, so a start that is refused shows up in the calls as well.
        log->calls << QStringLiteral("start %1 %2 %3").arg(s.bitRate).arg(s.sampleRate).arg(s.channels);
        if (!log->startError.isEmpty())
            return log->startError;
        // Path and state change only on success. After a refused start the state is still Stopped,
        // so stop() writes no file.
        path = p;
        st = State::Recording;
        return QString();
    }
    void pause() override { log->calls << "pause"; st = State::Paused; }
    void resume() override { log->calls << "resume"; st = State::Recording; }
    QString stop() override
    {
        log->calls << "stop";
        // A second stop is logged but returns an empty path and leaves the file as it is.
        if (st == State::Stopped)
            return QString();
        st = State::Stopped;
        QFile f(path);
        // The tests compare the 1234 bytes with the size the session reports and with the file on
        // disk.
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(1234, 'a'));
        return path;
    }
    State state() const override { return st; }
    void release() override { log->calls << "release"; log->released = true; }

    Log* log;
    QString path;
    State st = State::Stopped;
};

} // namespace

class TestRecordingSession : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function. The 20 ms tick keeps the waits on seconds()
    // short.
    void init() { RecordingSession::tickMs = 20; }

    // The Qt Multimedia recorder is loaded from its module on first use, and is a real one.
    void systemRecorderComesFromItsModule()
    {
        // Holds only while nothing in the process has asked the module for a recorder, so this
        // test has to stay ahead of any that would. Qt Test runs the slots in the order of their
        // declaration.
        QVERIFY(!AudioRecorderModule::isLoaded());
        std::unique_ptr<AudioRecorder> recorder = AudioRecorderModule::makeRecorder();
        QVERIFY(recorder);
        QVERIFY(AudioRecorderModule::isLoaded());
        QCOMPARE(recorder->state(), AudioRecorder::State::Stopped);
        // Compared with the module's own answer instead of true, so that the test also passes on a
        // machine without an input device.
        QCOMPARE(recorder->hasPermission(), AudioRecorderModule::inputAvailable());
        recorder->release();
    }

    void recordPauseResumeStop()
    {
        QTemporaryDir dir;
        ScriptedRecorder::Log log;
        const QString out = dir.filePath("r.m4a");
        RecordingSession session(out, [&] { return std::make_unique<ScriptedRecorder>(&log); });
        QVERIFY(!session.canStop());
        QCOMPARE(session.start(), RecordingSession::StartResult::Started);
        QCOMPARE(log.calls.first(), QStringLiteral("start 128000 44100 1"));
        QVERIFY(session.isRecording());
        QVERIFY(!session.canStop()); // no stop button during the first second
        QTRY_VERIFY(session.seconds() >= 3);
        QVERIFY(session.canStop());
        session.pause();
        QVERIFY(!session.isRecording());
        const int paused = session.seconds();
        // 80 ms is four ticks of 20 ms, long enough for a ticker that was still running to change
        // the count.
        QTest::qWait(80);
        QCOMPARE(session.seconds(), paused); // the ticker stops while paused
        session.resume();
        QVERIFY(session.isRecording());
        QTRY_VERIFY(session.seconds() > paused); // and goes on from there
        const auto result = session.stop();
        QVERIFY(result);
        QCOMPARE(result->path, out);
        QCOMPARE(result->fileSize, qint64(1234));
        QVERIFY(result->seconds > paused);
        QVERIFY(log.released);
        QVERIFY(!session.hasRecorder());
    }

    void startFailures_data()
    {
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("result");
        using R = RecordingSession::StartResult;
        QTest::newRow("no permission") << false << "" << int(R::NoPermission);
        // Two texts mean "no device": this fixed one, and the localised one that the test passes
        // to start(). Any other text gives Failed.
        QTest::newRow("no device, original text") << true << "错误：未找到任何录音设备" << int(R::NoDevice);
        QTest::newRow("no device, localised") << true << "Kein Aufnahmegerät" << int(R::NoDevice);
        QTest::newRow("other") << true << "encoder missing" << int(R::Failed);
    }
    void startFailures()
    {
        QFETCH(bool, permission);
        QFETCH(QString, error);
        QFETCH(int, result);
        ScriptedRecorder::Log log;
        log.permission = permission;
        log.startError = error;
        RecordingSession session("/tmp/unused.m4a", [&] { return std::make_unique<ScriptedRecorder>(&log); });
        QCOMPARE(int(session.start("Kein Aufnahmegerät")), result);
        QVERIFY(!session.isRecording());
        QCOMPARE(session.seconds(), 0);
    }

    // An error the recorder reports after the start ends the recording: released, nothing to
    // store, and the session says why.
    void errorAfterStartEndsTheRecording()
    {
        QTemporaryDir dir;
        ScriptedRecorder::Log log;
        // Borrowed from the unique_ptr that the session takes over; it must not be used once the
        // session has dropped its recorder.
        ScriptedRecorder* recorder = nullptr;
        RecordingSession session(dir.filePath("r.m4a"), [&] {
            auto made = std::make_unique<ScriptedRecorder>(&log);
            recorder = made.get();
            return made;
        });
        QSignalSpy failed(&session, &RecordingSession::failed);
        QCOMPARE(session.start(), RecordingSession::StartResult::Started);
        QVERIFY(recorder && recorder->onError);
        recorder->onError(QStringLiteral("device lost"));
        // Retries while running the event loop, so the signal may arrive after onError has
        // returned.
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("device lost"));
        QVERIFY(!session.isRecording());
        QVERIFY(!session.hasRecorder());
        QVERIFY(log.released);
        QVERIFY(!session.stop());
    }

    void stopWithoutRecorderIsSimple()
    {
        // The factory yields null here, and both stop() and prepare() have to cope with that.
        RecordingSession session("/tmp/unused.m4a", [] { return std::unique_ptr<AudioRecorder>(); });
        QVERIFY(!session.stop());
        QVERIFY(!session.prepare()); // no recorder at all: no permission
    }

    void goingAwayFinalisesTheRecording()
    {
        QTemporaryDir dir;
        // The inner scope destroys the session while the log and the folder live on for the checks
        // below.
        ScriptedRecorder::Log log;
        {
            RecordingSession session(dir.filePath("r.m4a"), [&] { return std::make_unique<ScriptedRecorder>(&log); });
            QCOMPARE(session.start(), RecordingSession::StartResult::Started);
            session.pause();
        }
        // With start, pause, stop, release and destroyed logged, the size is 5 and mid(2) leaves
        // the last three. Stop has to come before release, or the file would not be finished.
        QCOMPARE(log.calls.mid(log.calls.size() - 3), QStringList({"stop", "release", "destroyed"}));
        QCOMPARE(QFileInfo(dir.filePath("r.m4a")).size(), qint64(1234));
    }

    void storedResult()
    {
        // The size becomes the second field, split off by "||". A source that already carries a
        // URL gets the size put between path and URL.
        QCOMPARE(recordingStoredSource("{FILE}/r.m4a", 1234), QStringLiteral("{FILE}/r.m4a||1234"));
        QCOMPARE(recordingStoredSource("{FILE}/r.m4a||https://files.example.com/u/r.m4a", 9),
                 QStringLiteral("{FILE}/r.m4a||9||https://files.example.com/u/r.m4a"));
        // 65 seconds are 1 minute and 5 seconds, written with the hour in front.
        QCOMPARE(recordingAltText("2026-01-02 Recording", 65), QStringLiteral("2026-01-02 Recording 0:01:05"));
    }
};

QTEST_GUILESS_MAIN(TestRecordingSession)
#include "tst_recording_session.moc"
