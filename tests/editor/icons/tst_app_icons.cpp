// Every icon the screens name is built into the application: no screen shows an empty cell.
#include "editor/icons/app_icons.h"
#include "editor/components/block_icons.h"
#include "editor/components/file_kind.h"
#include "editor/components/media_icons.h"
#include "editor/page/tool_catalogue.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// The asset names written in the sources ("assets/images/copy.png" and ":/assets/images/...").
QSet<QString> iconNamesInSources()
{
    // The group captures the bare name, so "assets/images/copy.png" and ":/assets/images/copy.png"
    // both give "copy" and count once in the set. A path that is put together at run time does not
    // match and stays unchecked here.
    static const QRegularExpression asset(QStringLiteral("assets/images/([A-Za-z0-9_-]+)\\.png"));
    QSet<QString> names;
    // KAVENDA_SOURCE_DIR is joined to "/src" by literal concatenation, so the build has to define
    // it as a quoted string, and that folder must still be there when the test runs.
    QDirIterator files(QStringLiteral(KAVENDA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is passed over without a failure. The minimum count in
        // everyNamedIconIsBuiltIn notices when the scan found too little.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = asset.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured(1));
    }
    return names;
}

// How many pixels of the picture are not transparent.
int inkedPixels(const QImage &image)
{
    // The comparison adds 1 or 0, so a pixel with alpha 1 counts as much as an opaque one.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}

} // namespace

class TestAppIcons : public QObject {
    Q_OBJECT
private slots:
    void everyNamedIconIsBuiltIn()
    {
        const QSet<QString> names = iconNamesInSources();
        // With a wrong source folder the set would be empty and the loop below would pass without
        // testing anything. At least 51 names are needed to go on.
        QVERIFY2(names.size() > 50, qPrintable(QString::number(names.size())));
        QStringList missing;
        for (const QString &name : names) {
            const QImage image(appIconResource(name));
            // A name passes when it is known, its picture loads and at least one pixel shows.
            // Failures are collected, so one run reports them together.
            if (!hasAppIcon(name) || image.isNull() || inkedPixels(image) == 0)
                missing << name;
        }
        // A QSet has no fixed order; sorting keeps the failure message the same from run to run.
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    void everyToolHasItsIcon()
    {
        for (const QVariantMap &tool : ToolCatalogue::toolList()) {
            const QString icon = tool.value(QStringLiteral("icon")).toString();
            QVERIFY2(hasAppIcon(icon), qPrintable(tool.value(QStringLiteral("type")).toString() + QLatin1Char(' ') + icon));
            QVERIFY(!tintedAppIcon(icon, Qt::black, 20).isNull());
        }
    }

    // No file is created for these references, so the icon has to follow from the reference text
    // alone.
    void fileBlocksShowAnIcon_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::newRow("docx") << QStringLiteral("{FILE}/report.docx");
        QTest::newRow("doc") << QStringLiteral("{FILE}/old.doc");
        QTest::newRow("pdf") << QStringLiteral("{FILE}/paper.pdf");
        QTest::newRow("recording") << QStringLiteral("{FILE}/voice.m4a");
        QTest::newRow("music") << QStringLiteral("{FILE}/song.mp3");
        QTest::newRow("video") << QStringLiteral("{FILE}/clip.mkv");
        QTest::newRow("other") << QStringLiteral("{FILE}/archive.7z");
    }

    void fileBlocksShowAnIcon()
    {
        QFETCH(QString, reference);
        const QString icon = fileKindIcon(reference);
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels. Without this fill, inkedPixels could count
        // leftovers as a drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const bool drawn = paintMediaIcon(&painter, icon, QRectF(0, 0, 24, 24), Qt::black);
        painter.end();
        // Either a built-in asset or a painted icon will do. For the painted one the return value
        // is not enough: it must also have left ink.
        QVERIFY2(hasAppIcon(icon) || (drawn && inkedPixels(image) > 0), qPrintable(icon));
    }

    // The same asset may be given as a relative path, a bare name or a resource path; the rows
    // check one of each.
    void iconsTakeTheColourAsked_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::newRow("theme icon, full path") << QStringLiteral("assets/images/copy.png");
        QTest::newRow("own drawing, bare name") << QStringLiteral("h1");
        QTest::newRow("resource path") << QStringLiteral(":/assets/images/recycle.png");
    }

    void iconsTakeTheColourAsked()
    {
        QFETCH(QString, asset);
        const QColor white(Qt::white);
        const QImage tinted = tintedAppIcon(asset, white, 32).toImage();
        // A failed lookup would give a null image of size 0 x 0 and stop here, before the pixel
        // loop could pass without looking at anything.
        QCOMPARE(tinted.size(), QSize(32, 32));
        bool sawInk = false;
        for (int y = 0; y < tinted.height(); ++y)
            for (int x = 0; x < tinted.width(); ++x) {
                const QColor c = tinted.pixelColor(x, y);
                // Soft edges are partly transparent and their colour may be rounded, so the exact
                // comparison is kept to opaque pixels. sawInk then proves that there was at least
                // one.
                if (c.alpha() < 255)
                    continue;
                sawInk = true;
                QCOMPARE(c.rgb(), white.rgb());
            }
        QVERIFY(sawInk);

        // The block tools draw the same picture in their own colour.
        QImage block(24, 24, QImage::Format_ARGB32_Premultiplied);
        // White is painted on black so that lightness above 128 marks icon pixels. More than 10 of
        // the 576 must be light, which a stray pixel or two cannot reach.
        block.fill(Qt::black);
        QPainter painter(&block);
        paintBlockIcon(painter, asset, QRectF(0, 0, 24, 24), white);
        painter.end();
        int light = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                light += block.pixelColor(x, y).lightness() > 128;
        QVERIFY(light > 10);
    }

    void unknownIconsAreNamedSo()
    {
        QVERIFY(!hasAppIcon(QStringLiteral("assets/images/no-such-icon.png")));
        QVERIFY(!hasAppIcon(QString()));
        QVERIFY(tintedAppIcon(QStringLiteral("no-such-icon"), Qt::black, 16).isNull());
    }

    void themeLicenceTravelsWithTheIcons()
    {
        QFile notice(QStringLiteral(":/licenses/adwaita-icon-theme.txt"));
        QVERIFY(notice.open(QIODevice::ReadOnly));
        QVERIFY(notice.readAll().contains("CC-BY-SA-3.0 or LGPL-3"));
    }
};

QTEST_MAIN(TestAppIcons)
#include "tst_app_icons.moc"
