// The running window and typed text: keys typed right before a termination signal, typing
// without a pause, and a data folder that refuses writes (a lasting bar, a question on close).

#include "app/app_lifecycle_reactor.h"
#include "app/main_window.h"
#include "app/my_app.h"
#include "app/startup.h"
#include "app/startup_prompts.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_page_view.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "l10n/s.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/preference_store.h"
#include "store/stored_json.h"
#include "store/unsaved_recovery.h"
#include "workspace/confirm_dialog.h"
#include "workspace/small_btn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// The text of note `id` as stored on disk.
QString storedContent(const QString &id)
{
    const std::optional<QString> path = localFile(*Entity::fileNameFor(id));
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const std::optional<OrderedJson> json = parseStoredJson(QString::fromUtf8(file.readAll()));
    if (!json || !json->contains("content") || !(*json)["content"].is_string())
        return QString();
    return fromStd((*json)["content"].get<std::string>());
}

} // namespace

class TestMainWindowSaving : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<MainWindow> m_window;
    MyApp *m_app = nullptr;
    int m_exitCode = -1;

    NoteMachine &notes() const { return *m_app->noteMachine(); }
    EditorMachine &editor() const { return *m_app->reactor()->editorMachine(); }

    // The window as the program starts it, on a fresh data folder, with the current note open
    // and the page focused.
    void startWindow()
    {
        Device::setInfo({{QStringLiteral("dpr"), 1.0},
                         {QStringLiteral("width"), 1160.0},
                         {QStringLiteral("height"), 720.0},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
        NoteMachine::Services services;
        services.preferences = m_prefs;
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.analysisDelayMs = 0;
        StartupValues startup;
        startup.dataPath = getLocalPath();
        startup.language = QStringLiteral("en");
        startup.country = QStringLiteral("US");
        m_window = std::make_unique<MainWindow>(*m_prefs);
        m_app = new MyApp(std::make_unique<NoteMachine>(services), startup);
        m_app->reactor()->setHomeDelays({0, 0});
        m_window->setContent(m_app);
        MyApp *app = m_app;
        m_window->setBeforeExit([app] { app->flushPendingSaves(); });
        m_window->setExitHandler([this](int code) { m_exitCode = code; });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(notes().curEntity && notes().curEntity->isLoaded());
        QTRY_VERIFY(page() && editor().editorView() && editor().isFullyMeasured());
        page()->state().editorFocus();
        QTRY_VERIFY(QApplication::focusWidget() == page()->pageView());
    }

    SEditor *page() const { return m_window->findChild<SEditor *>(); }
    QString noteId() const { return notes().curEntityId; }
    int storedCount(QChar c) const { return int(storedContent(noteId()).count(c)); }

private slots:
    void initTestCase() { S::load(QLocale(QStringLiteral("en_US"))); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        setDocumentsFolder(m_dir->path());
        m_prefs = std::make_shared<PreferenceStore>(m_dir->path() + QStringLiteral("/prefs.ini"));
        m_exitCode = -1;
        NoteFileWriter::shared().retryMs = 2000;
    }

    void cleanup()
    {
        setFileWriteGate({});
        if (m_app)
            m_app->flushPendingSaves();
        NoteFileWriter::shared().discardUnsaved();
        m_window.reset();
        m_app = nullptr;
        setDocumentsFolder(QString());
    }

    // Keys still queued when the program is told to end (logout, Ctrl+C, a closed terminal) are
    // typed into the note and saved before it ends.
    void keysQueuedAtTerminationAreSaved()
    {
        startWindow();
        QWidget *target = QApplication::focusWidget();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q")));
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q")));
        }
        m_window->closeForTermination();
        QCOMPARE(m_exitCode, 0);
        QCOMPARE(storedCount(QLatin1Char('q')), 5);
    }

    // Keys every 30 ms for three seconds (never a pause long enough for the save's gap): what is
    // on disk is never more than about a second behind, and after a pause nothing is missing.
    void continuousTypingLosesAtMostASecond()
    {
        startWindow();
        QWidget *target = QApplication::focusWidget();
        QElapsedTimer clock;
        clock.start();
        QList<qint64> typedAt;
        qint64 worstLag = 0;
        while (clock.elapsed() < 3000) {
            QTest::keyClick(target, Qt::Key_Z);
            typedAt << clock.elapsed();
            QTest::qWait(30);
            // Were the program killed now, what would be lost: the time since the first key
            // that is not on disk.
            const int onDisk = storedCount(QLatin1Char('z'));
            if (onDisk < typedAt.size())
                worstLag = qMax(worstLag, clock.elapsed() - typedAt.at(onDisk));
        }
        qInfo("loss window during continuous typing: %lld ms", worstLag);
        QVERIFY2(worstLag <= 1250, qPrintable(QString::number(worstLag)));
        // After a pause of the save's gap (and the write), nothing is missing.
        QTest::qWait(editor().autoSave().delayMs + 100);
        editor().autoSave().waitForWrites();
        QCOMPARE(storedCount(QLatin1Char('z')), typedAt.size());
    }

    // A data folder that refuses writes: told at once by a bar that stays, the text kept;
    // closing asks first (and stays open when told to), and once writes work again the text
    // lands and the window closes without a question.
    void refusedWritesAreToldAndCloseAsks()
    {
        startWindow();
        NoteFileWriter::shared().retryMs = 50;
        auto full = std::make_shared<std::atomic<bool>>(true);
        setFileWriteGate([full](const QString &) -> std::optional<QString> {
            if (full->load())
                return QStringLiteral("No space left on device");
            return std::nullopt;
        });
        auto *bar = m_window->findChild<QLabel *>(QStringLiteral("saveProblemBar"));
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("words on a full disk"));
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(bar->text().contains(QStringLiteral("No space left on device")), qPrintable(bar->text()));
        QTest::qWait(300); // several retries later: still said
        QVERIFY(bar->isVisible());

        // Close: asked in the dialogs' frame, over the dimmed window. Enter does not close (the
        // question's safe answer is to stay), "keep open" keeps the window and the text.
        bool asked = false;
        bool framed = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<ConfirmDialog *>(QApplication::activePopupWidget());
            if (!dialog || !dialog->isVisible())
                return;
            asked = true;
            framed = dialog->cancelButton()->text() == S::current().keepOpen()
                && dialog->submitButton()->text() == S::current().closeAnyway()
                && dialog->message()->text() == S::current().closeUnsaved()
                && m_window->findChild<QWidget *>(QStringLiteral("dialogDim"));
            QTest::keyClick(dialog, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->cancelButton()->click();
        });
        answer.start(20);
        QVERIFY(!m_window->close());
        QVERIFY(asked);
        QVERIFY(framed);
        QCOMPARE(m_exitCode, -1);
        QVERIFY(m_window->isVisible());

        answer.stop();
        full->store(false);
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(storedContent(noteId()).contains(QStringLiteral("words on a full disk")));
        asked = false;
        QVERIFY(m_window->close());
        QVERIFY(!asked);
        QCOMPARE(m_exitCode, 0);
    }

    // Told to end (logout) while the data folder refuses writes: nobody can be asked, so the text
    // is kept outside the data folder, for the user alone, and the next start puts it back.
    void terminationWithRefusedWritesKeepsTheText()
    {
        QTemporaryDir state;
        const QByteArray oldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        const auto restoreState = qScopeGuard([&] { qputenv("XDG_STATE_HOME", oldState); });
        startWindow();
        auto full = std::make_shared<std::atomic<bool>>(true);
        setFileWriteGate([full](const QString &) -> std::optional<QString> {
            if (full->load())
                return QStringLiteral("No space left on device");
            return std::nullopt;
        });
        const QString id = noteId();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ten words typed while the disk was full"));
        m_window->closeForTermination();
        QCOMPARE(m_exitCode, 0);
        QVERIFY(!storedContent(id).contains(QStringLiteral("disk was full")));

        const QList<UnsavedRecovery::Set> sets = UnsavedRecovery::pending(getLocalPath());
        QCOMPARE(sets.size(), 1);
        QVERIFY(UnsavedRecovery::folder().startsWith(state.path()));
        const QString keptNote = *Entity::fileNameFor(id);
        QVERIFY2(sets.first().files.contains(keptNote), qPrintable(sets.first().files.join(u' ')));
        const QString keptPath = sets.first().path + QStringLiteral("/files/") + keptNote;
        QFile kept(keptPath);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().contains("ten words typed while the disk was full"));
        QCOMPARE(QFileInfo(keptPath).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // The next start, the disk freed: asked, and the text is back in the note's file.
        full->store(false);
        NoteFileWriter::shared().discardUnsaved();
        struct Answer final : StartupPrompts
        {
            QStringList asked;
            void inform(const QString &text) override { asked << text; }
            Choice ask(const QString &, bool) override { return Choice::Quit; }
            QString pickFolder() override { return QString(); }
            bool confirm(const QString &text, const QString &accept, const QString &) override
            {
                asked << text;
                return accept == S::current().putBack();
            }
        } prompts;
        offerKeptChanges(prompts, getLocalPath());
        QCOMPARE(prompts.asked.size(), 1);
        QVERIFY(storedContent(id).contains(QStringLiteral("ten words typed while the disk was full")));
        QVERIFY(UnsavedRecovery::pending(getLocalPath()).isEmpty());
        offerKeptChanges(prompts, getLocalPath()); // nothing left to offer
        QCOMPARE(prompts.asked.size(), 1);
    }
};

QTEST_MAIN(TestMainWindowSaving)
#include "tst_main_window_saving.moc"
