/*
 * Checks the device information held by Device and the text forms of colours. The colour tests go
 * both ways: colorToString writes a QColor as its ARGB value in decimal, stringToColor reads that
 * text and several hex forms, and the last test chains the two. Device keeps its information in
 * static state, so it is reset before a test function or data row runs.
 */
#include "store/color_converter.h"
#include "store/device.h"

#include <QtTest>

class TestDeviceColor : public QObject {
    Q_OBJECT
private slots:
    void init() { Device::resetInfo(); }

    void infoStartsEmptyInOrder() {
        // QVariantMap sorts its keys, so this order can come from infoKeys() alone.
        QCOMPARE(Device::infoKeys(),
                 (QStringList{"dpr", "widthOrigin", "width", "height", "type", "openFile"}));
        QCOMPARE(Device::info().size(), 6);
        for (const QString& key : Device::infoKeys()) {
            // After a reset a value is an empty QString, not an invalid QVariant; a key left out
            // of setInfo() gives the invalid one.
            QCOMPARE(Device::info().value(key).typeId(), QMetaType::QString);
            QCOMPARE(Device::info().value(key).toString(), QString());
        }
    }

    void setInfoDerivesWidthOriginAndNullsMissingKeys() {
        const QVariantMap& info =
            Device::setInfo({{"dpr", 1.5}, {"width", 1000.0}, {"height", 700.0}, {"type", "Pc"}});
        // widthOrigin is not passed in: it is dpr times width, here 1.5 * 1000 = 1500.
        QCOMPARE(info.value("widthOrigin").toDouble(), 1500.0);
        QCOMPARE(info.value("type").toString(), QStringLiteral("Pc"));
        QVERIFY(!info.value("openFile").isValid()); // null, not ""
        Device::setInfo({{"dpr", 2}, {"width", 800}, {"type", "Pc"}, {"openFile", "/tmp/a.md"}});
        QCOMPARE(Device::info().value("widthOrigin").toDouble(), 1600.0);
        // The height of 700 from the first call is gone: setInfo() replaces the information and
        // does not merge it.
        QVERIFY(!Device::info().value("height").isValid());
        QCOMPARE(Device::info().value("openFile").toString(), QStringLiteral("/tmp/a.md"));
    }

    void platformFlags() {
#ifdef Q_OS_LINUX
        QVERIFY(Device::isLinux);
        QVERIFY(!Device::isWindows);
#endif
        QVERIFY(Device::isPc);
        QVERIFY(!Device::isMobile);
        QVERIFY(!Device::isOhsMobile && !Device::isOhsPc);
    }

    void colorToStringWritesDecimalArgb_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("opaque black") << QColor(0, 0, 0) << "4278190080";
        QTest::newRow("opaque white") << QColor(255, 255, 255) << "4294967295";
        QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << "0";
        QTest::newRow("transparent white") << QColor(255, 255, 255, 0) << "16777215";
        // 0.5 of 255 is 127.5 and becomes 128 (0x80), so the value is 0xFF8000FF.
        QTest::newRow("float channels round") << QColor::fromRgbF(0.5f, 0.0f, 1.0f, 1.0f) << "4286578943";
        QTest::newRow("invalid") << QColor() << "null";
    }
    void colorToStringWritesDecimalArgb() {
        QFETCH(QColor, color);
        QFETCH(QString, text);
        QCOMPARE(colorToString(color), text);
    }

    void colorValueToStringOfNonColours() {
        QCOMPARE(colorValueToString(QVariant::fromValue(QColor(255, 0, 0))), QStringLiteral("4294901760"));
        QCOMPARE(colorValueToString(QVariant()), QStringLiteral("null"));
        // The text inside the inner Color( ) is cut out as it stands and not turned into decimal.
        QCOMPARE(colorValueToString(QStringLiteral("MaterialColor(primary value: Color(0xff2196f3))")),
                 QStringLiteral("0xff2196f3"));
        QCOMPARE(colorValueToString(QStringLiteral("plain")), QStringLiteral("plain"));
    }

    void stringToColorReads_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("decimal white") << "4294967295" << 0xFFFFFFFFu;
        QTest::newRow("decimal black") << "4278190080" << 0xFF000000u;
        QTest::newRow("zero") << "0" << 0x00000000u;
        QTest::newRow("6 hex digits") << "FF0000" << 0xFFFF0000u;
        QTest::newRow("6 hex digits with #") << "#FF0000" << 0xFFFF0000u;
        // The letters rule out a decimal number, so the 8 digits are read as AARRGGBB and the
        // alpha 0x80 is kept; with 6 digits the alpha becomes 0xFF.
        QTest::newRow("8 hex digits") << "80FF0000" << 0x80FF0000u;
        QTest::newRow("8 digits with #") << "#12345678" << 0x12345678u;
        QTest::newRow("6 digits with #") << "#123456" << 0xFF123456u;
        QTest::newRow("Color()") << "Color(0xff2196f3)" << 0xFF2196F3u;
        QTest::newRow("0x prefix") << "0x80112233" << 0x80112233u;
        // This number needs 33 bits; the top one is dropped and 0xFF000000 remains.
        QTest::newRow("low 32 bits") << "0x1FF000000" << 0xFF000000u;
        // Decimal texts of 6 or 8 digits are what colorToString writes for
        // colours with alpha 0..5: they must read back as the same colour.
        QTest::newRow("8 decimal digits") << "16777215" << 0x00FFFFFFu;
        QTest::newRow("6 decimal digits") << "123456" << 123456u;
        // The largest 8-digit decimal, 0x05F5E0FF, hence alpha 5. With a # in front, 8 digits are
        // read as hex instead.
        QTest::newRow("alpha 5") << "99999999" << 99999999u;
        // From here on the text cannot be read as a colour, and the result is the fallback
        // 0xFF212121.
        QTest::newRow("empty") << "" << 0xFF212121u;
        QTest::newRow("null") << "null" << 0xFF212121u;
        QTest::newRow("Color with colon") << "Color(0xff: )" << 0xFF212121u;
        QTest::newRow("Color with blank") << "Color(0xff2196f3 )" << 0xFF212121u;
        QTest::newRow("garbage") << "blue" << 0xFF212121u;
        QTest::newRow("hex without 0x, 7 chars") << "FF00000" << 0xFF212121u;
    }
    void stringToColorReads() {
        QFETCH(QString, text);
        QFETCH(quint32, argb);
        QCOMPARE(quint32(stringToColor(text).rgba()), argb);
    }

    void everyStoredTextReadsBack_data() {
        QTest::addColumn<quint32>("argb");
        // 0x05F5E0FF is 99999999 and 0x05F5E100 is 100000000, so the pair sits on both sides of
        // the step from 8 to 9 decimal digits, where text could be confused with hex.
        for (quint32 v :
             {0u, 1u, 0x00FFFFFFu, 0x05F5E0FFu, 0x05F5E100u, 0x80FF0000u, 0xFF212121u, 0xFFFFFFFFu})
            QTest::newRow(qPrintable(QString::number(v, 16))) << v;
    }
    void everyStoredTextReadsBack() {
        QFETCH(quint32, argb);
        const QColor color = QColor::fromRgba(argb);
        QCOMPARE(quint32(stringToColor(colorToString(color)).rgba()), argb);
    }
};

// A QCoreApplication is enough, as QColor needs no window system. The .moc include supplies the
// meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDeviceColor)
#include "tst_device_color.moc"
