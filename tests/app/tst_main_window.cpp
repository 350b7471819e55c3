// The application as a user meets it: the real main window on a fresh data folder, driven with key
// and mouse events, checked on the screen and on the stored note files.

#include "main_window_fixture.h"

#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Typing into the welcome note reaches its file.
    void typedTextIsStored()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QVERIFY(app.notes().isFirstLaunch);
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.keys(Qt::Key_Return);
        app.type(QStringLiteral("typed in the window"));
        QTRY_VERIFY(app.markdown().contains(QStringLiteral("typed in the window")));
        QVERIFY2(app.storedContent().contains(QStringLiteral("typed in the window")),
                 qPrintable(app.storedContent()));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
