// Theme derivation: palettes of the light styles and dark, the text styles and the font family.

#include "store/app_theme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test pairs each slot with its _data function by name and runs it once per row, so the two
// must be renamed together. The theme functions are called directly and need no window.
class TestAppTheme : public QObject
{
    Q_OBJECT
private slots:
    void textSizes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<double>("bodyMedium");
        QTest::addColumn<double>("headlineSmall");
        QTest::addColumn<double>("displaySmall");
        // The headline is 6 above the body text and the display text 5 below it: 16 gives 22 and
        // 11, and in the last row 22 gives 28 and 17.
        QTest::newRow("defaults") << "" << 16.0 << 16.0 << 22.0 << 11.0;
        QTest::newRow("system language") << "system" << 16.0 << 16.0 << 22.0 << 11.0;
        // English comes out one smaller in each checked role: 15, 21 and 10 instead of 16, 22 and
        // 11.
        QTest::newRow("english") << "en" << 16.0 << 15.0 << 21.0 << 10.0;
        QTest::newRow("chinese, large") << "zh" << 22.0 << 22.0 << 28.0 << 17.0;
    }

    void textSizes()
    {
        QFETCH(QString, language);
        QFETCH(double, fontSize);
        QFETCH(double, bodyMedium);
        QFETCH(double, headlineSmall);
        QFETCH(double, displaySmall);
        const AppTheme t = themeLight(QStringLiteral("light"), std::nullopt, QStringLiteral("msyh"),
                                      themeFontSize(language, fontSize));
        QCOMPARE(t.text[TextRole::BodyMedium].fontSize, bodyMedium);
        QCOMPARE(t.text[TextRole::HeadlineSmall].fontSize, headlineSmall);
        QCOMPARE(t.text[TextRole::DisplaySmall].fontSize, displaySmall);
        // From here on the values are fixed for all rows: weight, spacing, line height, family and
        // colour must not change with language or size.
        QCOMPARE(t.text[TextRole::HeadlineSmall].weight, 700);
        QCOMPARE(t.text[TextRole::HeadlineSmall].letterSpacing, 2.0);
        QCOMPARE(t.text[TextRole::BodyMedium].weight, 400);
        QCOMPARE(t.text[TextRole::BodyMedium].letterSpacing, 1.0);
        QCOMPARE(t.text[TextRole::BodyMedium].lineHeight, 1.4);
        QCOMPARE(t.text[TextRole::BodyMedium].family, QStringLiteral("msyh"));
        QCOMPARE(t.text[TextRole::BodyMedium].color.rgba(), 0xFF000000u);
    }

    void palettes_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("dark");
        // Colours are compared as packed AARRGGBB numbers. The u suffix in the rows is needed:
        // 0x1A000000 alone would be an int and not fit the uint column.
        QTest::addColumn<uint>("onPrimary");
        QTest::addColumn<uint>("pageBackground");
        QTest::addColumn<uint>("inversePrimary");
        QTest::addColumn<uint>("inverseSurface");
        QTest::addColumn<uint>("surfaceTint");
        QTest::addColumn<uint>("onInverseSurface");
        QTest::newRow("light") << "light" << false << 0xFFFAFAFAu << 0xFFFFFFFFu << 0xF5F5F5F5u
                               << 0xDD000000u << 0xFF000000u << 0x1A000000u;
        QTest::newRow("eyes") << "eyes" << false << 0xFFF5ECD8u << 0xFFFAF3E2u << 0xFFE1D8C5u
                              << 0xDD000000u << 0xFF000000u << 0x1A000000u;
        QTest::newRow("def") << "def" << false << 0xFF212121u << 0xFFFFFFFFu << 0xF5F5F5F5u
                             << 0xFFFFFFFFu << 0xFFFFFFFFu << 0x0F000000u;
        // An unknown style name must give the same values as def, not an error or an empty
        // palette.
        QTest::newRow("unknown style is def") << "pink" << false << 0xFF212121u << 0xFFFFFFFFu
                                              << 0xF5F5F5F5u << 0xFFFFFFFFu << 0xFFFFFFFFu
                                              << 0x0F000000u;
        // The style stays empty here because darkPalette() takes none; the dark flag selects the
        // function.
        QTest::newRow("dark") << "" << true << 0xFF212121u << 0xFF1E1E1Eu << 0xFF181818u
                              << 0xFFFFFFFFu << 0xFFE1E0E0u << 0x1AFFFFFFu;
    }

    void palettes()
    {
        QFETCH(QString, style);
        QFETCH(bool, dark);
        QFETCH(uint, onPrimary);
        QFETCH(uint, pageBackground);
        QFETCH(uint, inversePrimary);
        QFETCH(uint, inverseSurface);
        QFETCH(uint, surfaceTint);
        QFETCH(uint, onInverseSurface);
        const ThemePalette p = dark ? darkPalette(std::nullopt) : lightPalette(style, std::nullopt);
        QCOMPARE(p.dark, dark);
        QCOMPARE(p.onPrimary.rgba(), onPrimary);
        QCOMPARE(p.pageBackground.rgba(), pageBackground);
        QCOMPARE(p.inversePrimary.rgba(), inversePrimary);
        QCOMPARE(p.inverseSurface.rgba(), inverseSurface);
        QCOMPARE(p.surfaceTint.rgba(), surfaceTint);
        QCOMPARE(p.onInverseSurface.rgba(), onInverseSurface);
        // Primary and divider are the same in every row, so they are checked as constants and not
        // as columns.
        QCOMPARE(p.primary.rgba(), 0xFF448AFFu);
        QCOMPARE(p.divider.rgba(), 0xFF494949u);
    }

    // A picked colour replaces onPrimary in both palettes; without it, eyes would give 0xFFF5ECD8.
    void chosenColourWins()
    {
        const QColor pick = QColor::fromRgba(0xFF123456);
        QCOMPARE(lightPalette(QStringLiteral("eyes"), pick).onPrimary, pick);
        QCOMPARE(darkPalette(pick).onPrimary, pick);
        const AppTheme d = themeDark(std::nullopt, QString(), 16);
        QCOMPARE(d.text[TextRole::BodyMedium].color.rgba(), 0xFFD1D1D1u);
        // The alpha B5 is 181 of 255, so the selection colour is partly see-through.
        QCOMPARE(d.palette.textSelection.rgba(), 0xB538669Au);
    }

    // Text other than light or dark means System. The second argument of useDarkTheme() decides
    // only in System mode: Light with true stays light, and Dark with false stays dark.
    void modeChoice()
    {
        QCOMPARE(themeModeFromText(QStringLiteral("light")), ThemeMode::Light);
        QCOMPARE(themeModeFromText(QStringLiteral("dark")), ThemeMode::Dark);
        QCOMPARE(themeModeFromText(QStringLiteral("other")), ThemeMode::System);
        QVERIFY(!useDarkTheme(ThemeMode::Light, true));
        QVERIFY(useDarkTheme(ThemeMode::Dark, false));
        QVERIFY(useDarkTheme(ThemeMode::System, true));
        QVERIFY(!useDarkTheme(ThemeMode::System, false));
    }

    void fontFamily_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("registers");
        QTest::addColumn<QString>("expected");
        // The system choice becomes an empty family and msyh needs no file. Another family needs
        // both a file and a successful registration, or msyh takes its place.
        QTest::newRow("system") << "system" << false << true << "";
        QTest::newRow("msyh") << "msyh" << false << true << "msyh";
        QTest::newRow("downloaded") << "simkai" << true << true << "simkai";
        QTest::newRow("missing file") << "simkai" << false << true << "msyh";
        QTest::newRow("unreadable file") << "simkai" << true << false << "msyh";
        // This name would lead out of the fonts folder, so it must fall back before any
        // registration is tried.
        QTest::newRow("not a file name") << "../simkai" << false << true << "msyh";
    }

    void fontFamily()
    {
        QFETCH(QString, family);
        QFETCH(bool, fileThere);
        QFETCH(bool, registers);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + QStringLiteral("/fonts"));
        if (fileThere) {
            QFile f(dir.path() + QStringLiteral("/fonts/") + family + QStringLiteral(".ttf"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ttf");
        }
        QStringList registered;
        // Takes the place of real font registration, since the test file holds no usable font. It
        // also checks the path, so a wrongly built one makes the "downloaded" row fail.
        const QString got = themeFontFamilyFor(family, dir.path(), [&](const QString &path, const QString &name) {
            registered << name;
            return registers && QFileInfo::exists(path);
        });
        QCOMPARE(got, expected);
        // Registration is tried exactly when the file exists: the unreadable file is tried and
        // fails, the missing one is never offered.
        QCOMPARE(registered.isEmpty(), !fileThere);
    }
};

QTEST_GUILESS_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
