/*
 * Checks the rules behind the media blocks: the size and alignment kept in an image's alt text,
 * the kind and icon of a reference, time and size texts, resizing by drag, matching a file host,
 * resolving attachments and asking before a program is opened. Cases with many inputs take their
 * rows from the matching _data method, while the rest run straight through. The rules get the host
 * as an argument or a callback, so one constant host serves every case. Only the attachment and
 * confirmation cases touch the disk, in temporary folders.
 */
#include "editor/components/attachment_reference.h"
#include "editor/components/file_host.h"
#include "editor/components/file_kind.h"
#include "editor/components/file_open_policy.h"
#include "editor/components/image_alt_text.h"
#include "editor/components/media_text.h"
#include "editor/components/resize_drag.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// A bare host name, with no scheme or slash. The rows and references below spell it out again, so
// a change here has to be made there too.
const QString kRulesHost = QStringLiteral("files.example.com");
// Binds the host, giving the one-argument callback that attachmentSizeText and resolveAttachment
// take.
bool onHost(const QString& address) { return isOnFileHost(address, kRulesHost); }
} // namespace

class TestMediaRules : public QObject
{
    Q_OBJECT
private slots:
    // The alt text reads caption, then width x height, then an alignment letter, parted by double
    // colons. A part that is absent or unreadable falls back to 400 by 400, centred.
    void altTextParsing_data()
    {
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<int>("align");
        using A = ImageAltText::Align;
        // Without a separator the text is not taken as a caption: the caption comes out empty.
        QTest::newRow("no separator") << "x" << "" << 400.0 << 400.0 << int(A::Center);
        QTest::newRow("x alone") << "cap::x" << "cap" << 400.0 << 400.0 << int(A::Center);
        QTest::newRow("size") << "cap::300x200" << "cap" << 300.0 << 200.0 << int(A::Center);
        QTest::newRow("left") << "cap::300x200::l" << "cap" << 300.0 << 200.0 << int(A::Left);
        QTest::newRow("right, decimals") << "::12.5x7.25::r" << "" << 12.5 << 7.25 << int(A::Right);
        // An empty size part still holds its place, so the third part is read as the alignment
        // while the size takes its default.
        QTest::newRow("inserted block") << "placeholder::::l" << "placeholder" << 400.0 << 400.0 << int(A::Left);
        // The 2 in "ax2" could be read, yet one bad number drops the pair and both sides become
        // 400. The unknown letter q gives Center.
        QTest::newRow("not numbers") << "c::ax2::q" << "c" << 400.0 << 400.0 << int(A::Center);
    }
    void altTextParsing()
    {
        QFETCH(QString, alt);
        QFETCH(QString, caption);
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(int, align);
        const ImageAltText parsed = ImageAltText::parse(alt);
        QCOMPARE(parsed.caption, caption);
        QCOMPARE(parsed.width, w);
        QCOMPARE(parsed.height, h);
        QCOMPARE(int(parsed.align), align);
    }

    void altTextWriting()
    {
        ImageAltText alt = ImageAltText::parse("cap::1x1::l");
        alt.width = 300.7;
        alt.height = 200.2;
        // Sizes are written as whole numbers with the fraction cut, not rounded: 300.7 becomes
        // 300.
        QCOMPARE(alt.toString(), QStringLiteral("cap::300x200::l"));
        alt.align = ImageAltText::Align::Center;
        // Center is written as an empty last part, and its separator stays.
        QCOMPARE(alt.toString(), QStringLiteral("cap::300x200::"));
        QCOMPARE(ImageAltText::parse(alt.toString()), ImageAltText({"cap", 300, 200, ImageAltText::Align::Center}));
    }

    void kindsOfFiles_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("icon");
        QTest::newRow("upper-case mp4") << "{FILE}/A.MP4" << true << int(FileKind::Video) << "assets/images/video.png";
        // The two rules differ here: the video test is true for .mov inside the name, while the
        // kind and icon follow the final txt. One cannot stand in for the other.
        QTest::newRow("ext inside name") << "{FILE}/a.mov.txt" << true << int(FileKind::Document)
                                         << "assets/images/format-txt.png";
        // The size after the bars is not part of the extension, and doc shares the docx picture.
        QTest::newRow("doc") << "{FILE}/a.doc||12" << false << int(FileKind::Document) << "assets/images/format-docx.png";
        QTest::newRow("upper pdf") << "{FILE}/a.PDF" << false << int(FileKind::Document) << "assets/images/format-PDF.png";
        // Both m4a and mp3 are Audio, but each has its own icon.
        QTest::newRow("recording") << "{FILE}/r.m4a||1" << false << int(FileKind::Audio) << "assets/images/record-s.png";
        QTest::newRow("music") << "{FILE}/r.mp3" << false << int(FileKind::Audio) << "assets/images/music.png";
        QTest::newRow("other") << "{FILE}/r.bin" << false << int(FileKind::Other) << "assets/images/format-file.png";
    }
    void kindsOfFiles()
    {
        QFETCH(QString, ref);
        QFETCH(bool, video);
        QFETCH(int, kind);
        QFETCH(QString, icon);
        QCOMPARE(isVideoReference(ref), video);
        QCOMPARE(int(fileKindOf(ref)), kind);
        QCOMPARE(fileKindIcon(ref), icon);
        QVERIFY(isPdfReference("{FILE}/a.pdf||3"));
        QVERIFY(!isPdfReference("{FILE}/a.PDF"));
    }

    void sizeAndTimeTexts()
    {
        // Hours are not padded, minutes and seconds are: 65 seconds is 0 hours, 1 minute and 5
        // seconds.
        QCOMPARE(formatDuration(65), QStringLiteral("0:01:05"));
        QCOMPARE(formatDuration(3600 * 12 + 59), QStringLiteral("12:00:59"));
        // Less than a whole second gives an empty text, and later fractions are cut: 61.9 counts
        // as 61.
        QCOMPARE(positionText(0.4), QString());
        QCOMPARE(positionText(61.9), QStringLiteral("0:01:01"));
        // 1572864 bytes, written without decimals; divided by 1024 twice it gives 1.50MB.
        const QString mb = QString::number(1.5 * 1024 * 1024, 'f', 0);
        QCOMPARE(attachmentSizeText("{FILE}/a.m4a||" + mb, onHost), QStringLiteral("1.50MB"));
        QCOMPARE(attachmentSizeText("{FILE}/a.m4a||" + mb + "||https://files.example.com/u/a.m4a", onHost),
                 QStringLiteral("1.50MB"));
        // The size is optional, so an address may stand directly after the name. It must not be
        // read as a number, and no size means an empty text.
        QCOMPARE(attachmentSizeText("{FILE}/a.m4a||https://files.example.com/u/a.m4a", onHost), QString());
        QCOMPARE(attachmentSizeText("{FILE}/a.m4a", onHost), QString());
        QCOMPARE(attachmentSizeText("{FILE}/a.m4a||12kb", onHost), QString());
    }

    void resizeDrag()
    {
        ResizeDrag drag{400, 300, 0};
        drag.start(10);
        // Moving from 10 to 60 adds 50 to the width of 400, and the height follows from the ratio:
        // 450 * 0.75 = 337.5.
        QVERIFY(drag.update(60, 800, 0.75));
        QCOMPARE(drag.displayWidth, 450.0);
        QCOMPARE(drag.displayHeight, 337.5);
        drag = {400, 300, 0};
        drag.start(60);
        QVERIFY(drag.update(10, 800, 0.75)); // 400 - 50.5 = 349.5, halves away from zero
        QCOMPARE(drag.displayWidth, 350.0);
        QCOMPARE(drag.displayHeight, 262.5);
        // The same pointer position again changes nothing, and the result says so.
        QVERIFY(!drag.update(10, 800, 0.75));
        // The width is held between 100 and the 800 passed as the limit, however far the pointer
        // goes.
        QVERIFY(drag.update(-1000, 800, 0.75));
        QCOMPARE(drag.displayWidth, 100.0);
        QVERIFY(drag.update(5000, 800, 0.75));
        QCOMPARE(drag.displayWidth, 800.0);
        // Carried through the three calls, so their order matters. A ratio of 0 yields the default
        // 0.75 without being remembered; 0.5 is then kept, and the later 0.9 is ignored.
        double known = 0;
        QCOMPARE(resizeAspectRatio(known, 0), 0.75);
        QCOMPARE(resizeAspectRatio(known, 0.5), 0.5);
        QCOMPARE(resizeAspectRatio(known, 0.9), 0.5);
    }

    void fileHostComparesTheHost_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("onHost");
        QTest::newRow("host") << "https://files.example.com/u/a.png" << true;
        // A subdomain counts because a dot stands before the host. The "suffix only" row has no
        // such dot and fails.
        QTest::newRow("subdomain") << "https://cdn.files.example.com/a" << true;
        QTest::newRow("upper case") << "HTTPS://FILES.EXAMPLE.COM/a" << true;
        QTest::newRow("in the path") << "https://evil.test/files.example.com/a" << false;
        QTest::newRow("in the query") << "https://evil.test/?h=files.example.com" << false;
        // What stands before the @ is a user name; the host is what follows it.
        QTest::newRow("as user") << "https://files.example.com@evil.test/a" << false;
        QTest::newRow("longer domain") << "https://files.example.com.evil.test/a" << false;
        QTest::newRow("suffix only") << "https://myfiles.example.com/a" << false;
        QTest::newRow("other scheme") << "file://files.example.com/a" << false;
        // Without a scheme the text parses as a path, so there is no host to compare.
        QTest::newRow("not a url") << "files.example.com" << false;
    }
    void fileHostComparesTheHost()
    {
        QFETCH(QString, address);
        QFETCH(bool, onHost);
        QCOMPARE(isOnFileHost(address, kRulesHost), onHost);
        QVERIFY(!isOnFileHost(address, QString()));
    }

    // A file present in the folder resolves to Local, otherwise an address on the file host gives
    // Cloud, and failing both the result is Missing. A path that leaves the folder is Refused.
    void attachmentsStayInTheFileFolder()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("file"));
        const QString fileDir = root.filePath("file");
        QFile present(fileDir + "/a.png");
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.close();
        // A real file beside the folder, so the climbing references below are refused for their
        // path and not because their target is absent.
        QFile outside(root.filePath("note.json"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();

        using K = AttachmentSource::Kind;
        auto resolve = [&](const QString& ref) { return resolveAttachment(ref, fileDir, onHost); };
        QCOMPARE(resolve("{FILE}/a.png||3").kind, K::Local);
        QCOMPARE(resolve("{FILE}/a.png").location, QDir(fileDir).filePath("a.png"));
        QCOMPARE(resolve("{FILE}/../note.json").kind, K::Refused);
        // A backslash counts as a separator on every platform.
        QCOMPARE(resolve("{FILE}/..\\note.json").kind, K::Refused);
        QCOMPARE(resolve("{FILE}/sub/../../note.json").kind, K::Refused);
        QCOMPARE(resolve(QStringLiteral("{FILE}/a.png") + QChar(0) + "x").kind, K::Refused);
        QCOMPARE(resolve("{FILE}/..").kind, K::Refused);
        // With no name left, the reference would mean the folder itself.
        QCOMPARE(resolve("{FILE}/").kind, K::Refused);
        QCOMPARE(resolve("{FILE}/b.png||https://files.example.com/u/b.png").kind, K::Cloud);
        QCOMPARE(resolve("{FILE}/b.png||https://files.example.com/u/b.png").location,
                 QStringLiteral("https://files.example.com/u/b.png"));
        QCOMPARE(resolve("{FILE}/b.png||https://evil.test/files.example.com/b.png").kind, K::Missing);
        QCOMPARE(resolve("{FILE}/b.png").kind, K::Missing);
        // A link keeps its address as written and is not held to the file host.
        QCOMPARE(resolve("{Link}/https://a.test/x.png").kind, K::Link);
        QCOMPARE(resolve("{Link}/https://a.test/x.png").location, QStringLiteral("https://a.test/x.png"));
        // A link inside the folder pointing out of it is refused too.
        QVERIFY(QFile::link(root.filePath("note.json"), fileDir + "/link.json"));
        QCOMPARE(resolve("{FILE}/link.json").kind, K::Refused);
    }

    void programsNeedConfirmation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("exe") << "setup.EXE" << true;
        QTest::newRow("script") << "run.sh" << true;
        // Windows drops a trailing dot from a file name, so this name would open as run.sh there.
        QTest::newRow("trailing dot") << "run.sh." << true;
        QTest::newRow("desktop entry") << "x.desktop" << true;
        QTest::newRow("pdf") << "a.pdf" << false;
        QTest::newRow("audio") << "r.m4a" << false;
        QTest::newRow("no extension") << "README" << false;
    }
    void programsNeedConfirmation()
    {
        QFETCH(QString, name);
        QFETCH(bool, confirm);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The new file has no execute permission yet, so this answer rests on the name. Once the
        // permission is set below, even a.pdf needs confirmation.
        QCOMPARE(needsOpenConfirmation(f.fileName()), confirm);
        // Any file marked executable needs it.
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        QVERIFY(needsOpenConfirmation(f.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestMediaRules)
#include "tst_media_rules.moc"
