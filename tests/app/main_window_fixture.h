#pragma once

// The real main window on a temporary data folder, for application-level tests.
//
// MainWindowFixture builds the window through MainWindowRoot, the code main() runs, with an
// in-memory credential store, a preference file and a Documents folder inside a QTemporaryDir,
// and downloads that always fail (no network in tests). The data folder starts empty, so the
// store creates the welcome notes as on a first start and opens the first one.
//
//     MainWindowFixture app;
//     QVERIFY(app.start());                    // shown, store loaded, note page up, text focused
//     app.keys(Qt::Key_End, Qt::ControlModifier);
//     app.type("hello");                       // QTest key events through the page view
//     QVERIFY(app.storedContent().contains("hello"));
//
// Everything goes through the window the way a user's input does: key events to the focused
// widget, mouse events to the page view's viewport at a page (scene) point. The accessors give
// the pieces a test checks against: the store, the editor state, the note screen, the page view
// and its text layer.

#include "app/app_lifecycle_reactor.h"
#include "app/main_window.h"
#include "app/main_window_root.h"
#include "app/my_app.h"
#include "document/document_composer.h"
#include "document/document_selection.h"
#include "document/markdown/markdown_writer.h"
#include "document/mutable_document.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include "l10n/s.h"
#include "editor/screen/d_editor.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/note_page_view.h"
#include "editor/screen/s_editor.h"
#include "export/export_platform.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class MainWindowFixture
{
public:
    // Downloads fail at once: tests never reach the network.
    struct NoDownloads final : DownloadQueue
    {
        void download(const QUrl &, const QString &, std::function<void(bool)> done) override
        {
            QTimer::singleShot(0, [done = std::move(done)] { done(false); });
        }
    };

    MainWindowFixture()
    {
        m_preferences = std::make_shared<PreferenceStore>(m_dir.path() + QStringLiteral("/prefs.ini"));
        m_credentials = std::make_shared<MemoryCredentialStore>();
    }
    ~MainWindowFixture()
    {
        if (m_root)
            m_root->app().flushPendingSaves();
        m_root.reset();
        setDocumentsFolder(QString());
    }
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    // The file dialogs of export and import (null: the platform's); set before start().
    std::shared_ptr<ExportPlatform> exportPlatform;
    // Another protected store of secrets than credentials() (a slow or refusing keyring); set
    // before start().
    std::shared_ptr<CredentialStore> credentialStore;

    // The temporary folder that stands for the user's Documents folder.
    [[nodiscard]] QString documentsFolder() const { return m_dir.path(); }
    // The data folder below it ("kavenda").
    [[nodiscard]] QString dataFolder() const { return m_dir.path() + QStringLiteral("/kavenda"); }
    [[nodiscard]] PreferenceStore &preferences() const { return *m_preferences; }
    // The protected store of secrets the app is given (the login token, the AI key).
    [[nodiscard]] MemoryCredentialStore &credentials() const { return *m_credentials; }

    // Builds and shows the window at `size`, then waits until the store has loaded, the note
    // page shows the current note and its text layer has the keyboard focus. False (with a
    // warning saying what did not happen) when that takes more than `timeoutMs`.
    [[nodiscard]] bool start(QSize size = QSize(1160, 720), int timeoutMs = 10000)
    {
        build(size);
        return show(timeoutMs);
    }

    // Shows the window build() made and waits as start() does.
    [[nodiscard]] bool show(int timeoutMs = 10000)
    {
        window().show();
        if (!QTest::qWaitForWindowExposed(&window()))
            return fail("the window was not exposed");
        window().activateWindow();
        if (!QTest::qWaitFor([this] { return notes().curEntity && notes().curEntity->isLoaded(); }, timeoutMs))
            return fail("the store did not load a current note");
        if (!QTest::qWaitFor([this] { return host() && !host()->isShowingSpinner() && textLayer(); }, timeoutMs))
            return fail("the note page did not show");
        if (!QTest::qWaitFor([this] { return pageView()->isVisible() && !editor().isInit(); }, timeoutMs))
            return fail("the page view is hidden");
        // A note kept in a drawing layer opens there: nothing to click into.
        if (editor().mode() != QLatin1String("TEXT"))
            return true;
        // The first pass after opening gives the title the focus; then the user clicks into the
        // text.
        if (!QTest::qWaitFor([this] { return !editor().isTitleFocusNeeded(); }, timeoutMs))
            return fail("the note page's focus pass did not run");
        QTest::qWait(50);
        if (!focusText())
            return fail("no caret after a click into the text");
        return true;
    }

    // Builds the window at `size` as start() does, without showing it: nothing of it has been
    // drawn yet.
    void build(QSize size = QSize(1160, 720))
    {
        Device::resetInfo();
        Device::setInfo({{QStringLiteral("dpr"), 1.0},
                         {QStringLiteral("width"), double(size.width())},
                         {QStringLiteral("height"), double(size.height())},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
        // As main() does before it builds the window: the interface texts (English here).
        if (!S::isLoaded())
            S::load(LocaleId{QStringLiteral("en"), QString()});
        MainWindowRoot::Pieces pieces;
        pieces.preferences = m_preferences;
        pieces.credentials = credentialStore ? credentialStore : m_credentials;
        pieces.downloads = std::make_shared<NoDownloads>();
        pieces.documentsFolder = m_dir.path();
        pieces.startup.dataPath = dataFolder();
        pieces.analysisDelayMs = 0;
        pieces.reportLoading = false;
        pieces.exportPlatform = exportPlatform;
        m_root = std::make_unique<MainWindowRoot>(std::move(pieces));
        window().resize(size);
    }

    // Closes the window (pending saves written, as on quitting) and starts the program again on
    // the same folders, as the next start finds them.
    [[nodiscard]] bool restart(QSize size = QSize(1160, 720), int timeoutMs = 10000)
    {
        if (m_root) {
            m_root->app().flushPendingSaves();
            m_root.reset();
        }
        return start(size, timeoutMs);
    }

    // ---- the pieces ----
    [[nodiscard]] MainWindowRoot &root() const { return *m_root; }
    [[nodiscard]] MainWindow &window() const { return m_root->window(); }
    [[nodiscard]] NoteMachine &notes() const { return m_root->notes(); }
    [[nodiscard]] EditorMachine &editor() const { return m_root->editor(); }
    // The editor host of the workspace (spinner or note screen).
    [[nodiscard]] DEditor *host() const { return window().findChild<DEditor *>(); }
    // The note screen.
    [[nodiscard]] SEditor &screen() const { return host()->screen(); }
    [[nodiscard]] NotePageView *pageView() const { return screen().pageView(); }
    [[nodiscard]] NotePageScene *scene() const { return editor().editorView(); }
    // The text layer of the open note (none while it is being rebuilt).
    [[nodiscard]] BlockEditor *textLayer() const { return scene() ? scene()->textEditor() : nullptr; }
    [[nodiscard]] MutableDocument &document() const { return *editor().document(); }
    // The open note's text as Markdown (what the next save would store).
    [[nodiscard]] QString markdown() const { return serializeDocumentToMarkdown(document().nodes()); }

    // ---- input ----

    // Clicks at the end of the first block's text: the text layer takes the keyboard focus and
    // the caret. False when no caret came of it.
    bool focusText()
    {
        window().activateWindow();
        // The page may still be laid out, or moved by a panel made after the first frame, when
        // the first click comes; the first line's end may lie just below a small window's view:
        // bring it into view and click again where it then ends.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::optional<QRectF> end;
            if (!QTest::qWaitFor([&] { return (end = blockEnd(0)).has_value(); }, 2000))
                continue;
            pageView()->ensureVisible(*end, 0, 8);
            QCoreApplication::processEvents();
            if (!(end = blockEnd(0)) || !clickAt(end->center() + QPointF(2, 0)))
                continue;
            if (QTest::qWaitFor([this] { return editor().composer() && editor().composer()->selection(); }, 2000))
                return true;
        }
        return false;
    }

    // The caret rectangle at the end of block `index`, on the page; none when it is not laid out.
    [[nodiscard]] std::optional<QRectF> blockEnd(int index) const
    {
        DefaultDocumentLayout *layout = scene() ? scene()->textLayout() : nullptr;
        if (!layout || index >= document().nodeCount())
            return std::nullopt;
        const DocumentNodePtr node = document().nodeAt(index);
        const std::optional<QRectF> rect = layout->getRectForPosition(DocumentPosition(node->id(), node->endPosition()));
        if (!rect)
            return std::nullopt;
        return layout->mapRectToScene(*rect);
    }

    // The view point of page (scene) point `pagePoint`.
    [[nodiscard]] QPoint viewPoint(const QPointF &pagePoint) const { return pageView()->mapFromScene(pagePoint); }

    // A left click (or `button`) at page point `pagePoint`; false when the point is not on screen.
    bool clickAt(const QPointF &pagePoint, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint at = viewPoint(pagePoint);
        if (!pageView()->viewport()->rect().contains(at))
            return false;
        QTest::mouseClick(pageView()->viewport(), button, modifiers, at);
        QCoreApplication::processEvents();
        return true;
    }

    // Presses at `from`, moves to `to` in `steps` and releases there (page points).
    void dragOnPage(const QPointF &from, const QPointF &to, int steps = 8)
    {
        QWidget *viewport = pageView()->viewport();
        const QPoint a = viewPoint(from);
        const QPoint b = viewPoint(to);
        QTest::mousePress(viewport, Qt::LeftButton, {}, a);
        for (int i = 1; i <= steps; ++i)
            mouseMoveWithButton(viewport, a + (b - a) * i / steps);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, b);
        QCoreApplication::processEvents();
    }

    // A move with the left button held (QTest::mouseMove sends no buttons).
    static void mouseMoveWithButton(QWidget *widget, const QPoint &at)
    {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(widget, &move);
        QCoreApplication::processEvents();
    }

    // The widget that key events go to: the focused one in the window, else the page view.
    [[nodiscard]] QWidget *keyTarget() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus && focus->window() == &window() ? focus : pageView();
    }

    // Types `text` key by key (QTest key events, each with its character).
    void type(const QString &text)
    {
        for (const QChar c : text) {
            QTest::keyClick(keyTarget(), c.toLatin1() ? c.toLatin1() : 'x');
            QCoreApplication::processEvents();
        }
    }

    // One key press and release, `count` times.
    void keys(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(keyTarget(), key, modifiers);
            QCoreApplication::processEvents();
        }
    }

    // A chord whose key is a character (Ctrl+/, Ctrl+B): the key code of the character, no text.
    void chord(QChar c, Qt::KeyboardModifiers modifiers)
    {
        const int code = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, code, modifiers, QString());
        QKeyEvent release(QEvent::KeyRelease, code, modifiers);
        QApplication::sendEvent(keyTarget(), &press);
        QApplication::sendEvent(keyTarget(), &release);
        QCoreApplication::processEvents();
    }

    // ---- the stored note ----

    // Writes pending saves now (as closing the window does).
    void flush() { m_root->app().flushPendingSaves(); }

    // The current note's file, entity/<id>.json in the data folder, after pending saves were
    // written; empty when it cannot be read.
    [[nodiscard]] QJsonObject storedNote()
    {
        flush();
        const std::shared_ptr<Entity> &note = notes().curEntity;
        if (!note)
            return {};
        QFile file(dataFolder() + QStringLiteral("/entity/") + note->id + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // The stored text of the current note ("content").
    [[nodiscard]] QString storedContent() { return storedNote().value(QStringLiteral("content")).toString(); }

private:
    bool fail(const char *what) const
    {
        qWarning("MainWindowFixture: %s", what);
        return false;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<MemoryCredentialStore> m_credentials;
    std::unique_ptr<MainWindowRoot> m_root;
};
