/*
 * Plays generated sources through libmpv and checks the player by its signals and state: frames,
 * colours, pausing, sound alone and destruction in mid-play. One environment variable splits the
 * runs: when it is set only the missing-library case does its work and the others skip, and when
 * it is unset it is the other way round. Results arrive while the event loop runs, so most checks
 * wait with a timeout instead of reading the state at once.
 */
#include "editor/components/mpv_player.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Three seconds at 25 frames a second is about 75 frames of 320x240. The duration, size and
// frame-count checks below rest on these numbers.
const QString kTestSource = QStringLiteral("av://lavfi:testsrc=duration=3:size=320x240:rate=25");
}

class TestMpvPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Returns instead of failing, since a failure in initTestCase would stop every test from
        // running, including the one for the missing library.
        if (qEnvironmentVariableIsSet("KAVENDA_EXPECT_NO_MPV"))
            return;
        QVERIFY2(MpvPlayer::isAvailable(), qPrintable(MpvPlayer::unavailableReason()));
    }

    void missingLibraryIsAValue()
    {
        if (!qEnvironmentVariableIsSet("KAVENDA_EXPECT_NO_MPV"))
            QSKIP("runs in the program started without libmpv");
        QVERIFY(!MpvPlayer::isAvailable());
        // Construction has to work without the library: the player carries its error as text, open
        // returns false, and play and pause must do no harm.
        MpvPlayer player(MpvPlayer::Options{true, "null"});
        QVERIFY(!player.isValid());
        QVERIFY2(player.error().contains("not available"), qPrintable(player.error()));
        QVERIFY(!player.open(kTestSource));
        player.play();
        player.pause();
        QVERIFY(player.frame().isNull());
    }

    void playsFramesToTheEnd()
    {
        if (qEnvironmentVariableIsSet("KAVENDA_EXPECT_NO_MPV"))
            QSKIP("libmpv is not loaded here");
        MpvPlayer player(MpvPlayer::Options{true, "null"});
        QVERIFY2(player.isValid(), qPrintable(player.error()));
        // The spies are connected before open, so the first signals cannot be missed.
        QSignalSpy frames(&player, &MpvPlayer::frameReady);
        QSignalSpy completed(&player, &MpvPlayer::completed);
        QSignalSpy playing(&player, &MpvPlayer::playingChanged);
        QVERIFY(player.open(kTestSource));
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 0, 10000);
        QCOMPARE(player.videoSize(), QSize(320, 240));
        QCOMPARE(player.frame().size(), QSize(320, 240));
        QCOMPARE(player.frame().format(), QImage::Format_RGB32);
        // Every pixel opaque, and the test picture is not one flat colour.
        QCOMPARE(qAlpha(player.frame().pixel(5, 5)), 255);
        // Two pairs of points are compared, as a single pair could fall on equal colours.
        QVERIFY(player.frame().pixel(10, 10) != player.frame().pixel(300, 200)
                || player.frame().pixel(40, 120) != player.frame().pixel(280, 120));
        QVERIFY(player.isPlaying());
        QVERIFY(!playing.isEmpty() && playing.first().first().toBool());
        // The duration may become known after the first frame, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(player.duration() > 2.9, true, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(completed.size() == 1, 10000);
        QVERIFY(!player.isPlaying());
        QVERIFY(player.position() > 2.5);
        // Far below the 75 of the source, which leaves room for dropped frames on a slow machine.
        QVERIFY(frames.size() > 20);
    }

    void coloursComeOutRight()
    {
        if (qEnvironmentVariableIsSet("KAVENDA_EXPECT_NO_MPV"))
            QSKIP("libmpv is not loaded here");
        MpvPlayer player(MpvPlayer::Options{true, "null"});
        QSignalSpy frames(&player, &MpvPlayer::frameReady);
        QVERIFY(player.open("av://lavfi:color=c=0xff8000:size=64x64:duration=1"));
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 0, 10000);
        // The source colour is red 255, green 128, blue 0. The tolerance allows for colour
        // conversion, while swapped red and blue would still fail.
        const QRgb px = player.frame().pixel(32, 32);
        QVERIFY2(qAbs(qRed(px) - 255) < 8 && qAbs(qGreen(px) - 128) < 8 && qBlue(px) < 8,
                 qPrintable(QColor(px).name()));
    }

    void pauseAndResume()
    {
        if (qEnvironmentVariableIsSet("KAVENDA_EXPECT_NO_MPV"))
            QSKIP("libmpv is not loaded here");
        MpvPlayer player(MpvPlayer::Options{true, "null"});
        QVERIFY(player.open(kTestSource));
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
        player.pause();
        // Pausing takes effect later than the call, so the position is sampled only after the
        // state has changed.
        QTRY_VERIFY(!player.isPlaying());
        const double at = player.position();
        QTest::qWait(300);
        QVERIFY(player.position() - at < 0.2); // no longer advancing (one late report at most)
        player.play();
        QTRY_VERIFY(player.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > at + 0.1, 5000);
        // A smaller frame size draws the video fitted into it.
        player.setFrameSize(QSize(160, 90));
        // The frame takes exactly the size asked for. The 4:3 video fits into it as 120x90, so it
        // does not fill the width.
        QTRY_COMPARE_WITH_TIMEOUT(player.frame().size(), QSize(160, 90), 5000);
    }

    void audioOnlyHasNoFrames()
    {
        if (qEnvironmentVariableIsSet("KAVENDA_EXPECT_NO_MPV"))
            QSKIP("libmpv is not loaded here");
        MpvPlayer player(MpvPlayer::Options{false, "null"});
        QSignalSpy position(&player, &MpvPlayer::positionChanged);
        QVERIFY(player.open("av://lavfi:sine=frequency=440:duration=1"));
        // Several position reports show that playback is really running, so the null frame below
        // is not just an early one.
        QTRY_VERIFY_WITH_TIMEOUT(position.size() > 2, 10000);
        QVERIFY(player.frame().isNull());
    }

    void destroyedWhilePlaying()
    {
        if (qEnvironmentVariableIsSet("KAVENDA_EXPECT_NO_MPV"))
            QSKIP("libmpv is not loaded here");
        for (int i = 0; i < 3; ++i) {
            auto player = std::make_unique<MpvPlayer>(MpvPlayer::Options{true, "null"});
            QSignalSpy frames(player.get(), &MpvPlayer::frameReady);
            player->open(kTestSource);
            QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 0, 10000);
            // Destroys the player while frames are still arriving; the wait after it runs the
            // event loop, where a late callback would do its damage.
            player.reset();
            QTest::qWait(50); // queued callbacks for the gone player are dropped
        }
    }
};

QTEST_MAIN(TestMpvPlayer)
#include "tst_mpv_player.moc"
