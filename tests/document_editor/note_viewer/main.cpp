// The note viewer: shows a note's Markdown text in the editor's text layer, to look at the page
// and drive it under Xvfb. Not part of the application.
//
//   note_viewer [FILE.md] [--zoom Z] [--dark] [--caret NODE:OFFSET] [--select NODE:OFFSET-NODE:OFFSET]
//               [--scroll PIXELS] [--gesture mouse|android|ios] [--touch SCRIPT]

#include "touch_script.h"
#include "viewer_window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString error;
    const std::optional<ViewerOptions> options = parseViewerOptions(app.arguments().mid(1), &error);
    if (!options) {
        qWarning("%s", qPrintable(error));
        return 2;
    }
    std::optional<QList<TouchStep>> script;
    if (!options->touchScript.isEmpty()) {
        script = parseTouchScript(options->touchScript, &error);
        if (!script) {
            qWarning("%s", qPrintable(error));
            return 2;
        }
    }
    std::unique_ptr<ViewerWindow> window = ViewerWindow::open(*options, &error);
    if (!window) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    window->show();
    if (script) {
        // After the first layout and the start scroll, in the active window (a finger's touch
        // goes to the window it lands on).
        QTimer::singleShot(400, window->viewport(), [&window, &script] {
            window->view().activateWindow();
            if (!QTest::qWaitForWindowActive(&window->view(), 2000))
                qWarning("the viewer window did not become active");
            playTouchScript(window->viewport(), *script);
        });
    }
    return app.exec();
}
