// The workspace key listener: every chord per layer mode, the one-shot eraser, the Ctrl and Shift
// flags, and that the listener sees unhandled events of the views below it without consuming them.

#include "workspace_fixture.h"

#include "workspace/pc_view.h"
#include "workspace/workspace_key_listener.h"

#include <QKeyEvent>
#include <QLineEdit>

// The layers of an open note, recording what the listener asks of them.
class RecordingLayers final : public LayerControls
{
public:
    // All three layer queries answer true, so a chord that leaves the log empty was turned down
    // because of the mode, the key or the selection, not because a layer was absent.
    bool hasFlowPolicy() const override { return true; }
    void flowHistoryUndo() override { log.append(QStringLiteral("flowHistoryUndo")); }
    void flowHistoryRedo() override { log.append(QStringLiteral("flowHistoryRedo")); }
    void copyFlowChat() override { log.append(QStringLiteral("copyFlowChat")); }
    void pasteFlowChat(const QString &text) override { log.append(QStringLiteral("pasteFlowChat ") + text); }
    // Tests fake a single selection through selectedComponent alone; the link id stays empty.
    QString flowSelectedComponentId() const override { return selectedComponent; }
    QString flowSelectedLinkId() const override { return QString(); }
    bool flowIsMultipleSelection() const override { return multiple; }
    void flowRemoveSelected() override { log.append(QStringLiteral("removeSelected")); }
    void flowSelectAll() override { log.append(QStringLiteral("selectAll")); }
    void flowDuplicateSelected() override { log.append(QStringLiteral("duplicateSelected")); }
    // The switch changes the flag as well as logging, so a later flowIsMultipleSelection call sees
    // the new state, as it would with a real layer.
    void flowTurnOnMultipleSelection() override
    {
        multiple = true;
        log.append(QStringLiteral("turnOnMultipleSelection"));
    }
    void flowTurnOffMultipleSelection() override
    {
        multiple = false;
        log.append(QStringLiteral("turnOffMultipleSelection"));
    }
    // Kept in a field and out of the log, because chords() compares the whole log and every Ctrl
    // chord would otherwise have to list its flag changes.
    void setFlowCtrlPress(bool pressed) override { flowCtrl = pressed; }

    bool hasMindPolicy() const override { return true; }
    void mindHistoryUndo() override { log.append(QStringLiteral("mindHistoryUndo")); }
    void mindHistoryRedo() override { log.append(QStringLiteral("mindHistoryRedo")); }
    void copyMindMap() override { log.append(QStringLiteral("copyMindMap")); }
    void pasteMindMap(const QString &text) override { log.append(QStringLiteral("pasteMindMap ") + text); }
    void setMindCtrlPress(bool pressed) override { mindCtrl = pressed; }

    bool hasDrawingController() const override { return true; }
    QString paintType() const override { return tool; }
    // Takes a copy of the current tool, thickness and colour, so the setDrawTool call that follows
    // cannot alter what lastPen() gives back.
    void setLastPen() override
    {
        last = Pen{tool, thickness, color};
        log.append(QStringLiteral("setLastPen"));
    }
    Pen lastPen() const override { return last; }
    void removeLastPen() override
    {
        last = Pen{};
        log.append(QStringLiteral("removeLastPen"));
    }
    void setDrawTool(const QString &type, double t) override
    {
        tool = type;
        thickness = t;
        log.append(QStringLiteral("setDrawTool %1 %2").arg(type).arg(t));
    }
    // QColor::name() leaves out the alpha, so the starting colour 0xFF112233 is logged as
    // "#112233".
    void setDrawColor(const QColor &c, bool isPen) override
    {
        color = c;
        log.append(QStringLiteral("setDrawColor %1 %2").arg(c.name(), isPen ? "pen" : "-"));
    }
    void drawUndo() override { log.append(QStringLiteral("drawUndo")); }
    void drawRedo() override { log.append(QStringLiteral("drawRedo")); }

    // Calls in the order they arrive. Tests compare the full list, so an extra or misplaced call
    // fails just as a missing one does.
    QStringList log;
    QString selectedComponent;
    bool multiple = false;
    bool flowCtrl = false;
    bool mindCtrl = false;
    QString tool = QStringLiteral("simpleLine");
    double thickness = 3;
    QColor color = QColor(0xFF112233);
    // A default Pen stands for nothing remembered; removeLastPen() goes back to it.
    Pen last;
};

class TestWorkspaceKeys : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    // The same object as f.layers, kept here under its concrete type so that tests can read the
    // log and set the fields directly.
    std::shared_ptr<RecordingLayers> layers;

    // Needs a current note, so it may run only after setUpWorkspace(). The mode goes into the
    // entity before reInit() because the editor is initialised from that entity.
    void setMode(const QString &mode)
    {
        std::shared_ptr<Entity> note = f.m->curEntity;
        note->mode = mode;
        f.editor->reInit(note.get());
    }

    // Calls the handler directly, without Qt's event delivery, so no window or focus is needed.
    // The modifiers are passed on exactly as given: a test has to supply the state the platform
    // would report with that event.
    static void send(WorkspaceKeyListener &listener, QEvent::Type type, int key,
                     Qt::KeyboardModifiers mods, bool repeat = false)
    {
        const QKeyEvent event(type, key, mods, QString(), repeat);
        listener.handleKeyWrapper(event);
    }

private slots:
    // Qt Test runs this before each test function and each data row, so logs, flags and model
    // changes do not carry over. The layers are put into the fixture before the workspace is set
    // up.
    void init()
    {
        layers = std::make_shared<RecordingLayers>();
        f.layers = layers;
        QVERIFY(f.setUpWorkspace());
    }
    // The fixture's reference goes only after the tear-down, so the layers outlive the workspace
    // that uses them.
    void cleanup()
    {
        f.tearDownWorkspace();
        f.layers.reset();
    }

    // Expected entries follow the order in which chords() assembles them: questions, layer calls,
    // toasts, then pane changes. This is not always the order in which things happened.
    void chords_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("expected");
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const QString diagram = QStringLiteral("{\"components\":[{\"id\":\"1\"}],\"links\":[]}");
        // Well-formed but without components or links. The row using it expects neither the
        // question nor the paste, so the content has to be examined before the user is asked.
        const QString empty = QStringLiteral("{\"components\":[],\"links\":[]}");
        // Key down, then key up, of one chord.
        QTest::newRow("FLOW Ctrl+Z") << "FLOW" << int(Qt::Key_Z) << ctrl << "" << QStringList{"flowHistoryUndo"};
        QTest::newRow("FLOW Ctrl+Shift+Z") << "FLOW" << int(Qt::Key_Z) << ctrlShift << "" << QStringList{"flowHistoryRedo"};
        QTest::newRow("FLOW Ctrl+C") << "FLOW" << int(Qt::Key_C) << ctrl << "" << QStringList{"copyFlowChat", "toast Copied successfully, paste in Flowchart mode (Ctrl+V)"};
        // The clipboard text must reach the layer unchanged, after the replace question has been
        // put.
        QTest::newRow("FLOW Ctrl+V diagram") << "FLOW" << int(Qt::Key_V) << ctrl << diagram << QStringList{"ask Replace confirmation|The flowchart in this note will be replaced by the clipboard content. Continue?", "pasteFlowChat " + diagram};
        QTest::newRow("FLOW Ctrl+V empty diagram") << "FLOW" << int(Qt::Key_V) << ctrl << empty << QStringList{};
        QTest::newRow("FLOW Delete") << "FLOW" << int(Qt::Key_Delete) << 0 << "" << QStringList{"removeSelected"};
        QTest::newRow("FLOW Backspace with Shift") << "FLOW" << int(Qt::Key_Backspace) << int(Qt::ShiftModifier) << "" << QStringList{"removeSelected"};
        // Multiple selection starts off, so the chord turns it on before selecting. The opposite
        // direction is covered by selectAllTogglesAndRespectsASingleSelection().
        QTest::newRow("FLOW Ctrl+A") << "FLOW" << int(Qt::Key_A) << ctrl << "" << QStringList{"turnOnMultipleSelection", "selectAll"};
        QTest::newRow("FLOW Ctrl+D") << "FLOW" << int(Qt::Key_D) << ctrl << "" << QStringList{"duplicateSelected"};
        QTest::newRow("FLOW Escape without selection") << "FLOW" << int(Qt::Key_Escape) << 0 << "" << QStringList{};
        QTest::newRow("MIND Ctrl+Z") << "MIND" << int(Qt::Key_Z) << ctrl << "" << QStringList{"mindHistoryUndo"};
        QTest::newRow("MIND Ctrl+Shift+Z") << "MIND" << int(Qt::Key_Z) << ctrlShift << "" << QStringList{"mindHistoryRedo"};
        QTest::newRow("MIND Ctrl+C") << "MIND" << int(Qt::Key_C) << ctrl << "" << QStringList{"copyMindMap", "toast Copied successfully, paste in Mind Map mode (Ctrl+V)"};
        QTest::newRow("MIND Ctrl+V diagram") << "MIND" << int(Qt::Key_V) << ctrl << diagram << QStringList{"ask Replace confirmation|The mind map in this note will be replaced by the clipboard content. Continue?", "pasteMindMap " + diagram};
        QTest::newRow("MIND Delete is not handled") << "MIND" << int(Qt::Key_Delete) << 0 << "" << QStringList{};
        QTest::newRow("MIND Ctrl+D is not handled") << "MIND" << int(Qt::Key_D) << ctrl << "" << QStringList{};
        QTest::newRow("PAINT Ctrl+Z") << "PAINT" << int(Qt::Key_Z) << ctrl << "" << QStringList{"drawUndo"};
        QTest::newRow("PAINT Ctrl+Shift+Z") << "PAINT" << int(Qt::Key_Z) << ctrlShift << "" << QStringList{"drawRedo"};
        QTest::newRow("PAINT Escape does nothing") << "PAINT" << int(Qt::Key_Escape) << 0 << "" << QStringList{};
        // Flow, mind map and drawing undo would each leave a log entry, so an empty list shows
        // that none of them was called in text mode.
        QTest::newRow("TEXT Ctrl+Z is the editor's") << "TEXT" << int(Qt::Key_Z) << ctrl << "" << QStringList{};
        QTest::newRow("any mode Ctrl+Q") << "MIND" << int(Qt::Key_Q) << ctrl << "" << QStringList{"switchBar"};
        QTest::newRow("any mode Ctrl+Tab") << "TEXT" << int(Qt::Key_Tab) << ctrl << "" << QStringList{"switchMenu"};
        QTest::newRow("any mode Ctrl+F") << "PAINT" << int(Qt::Key_F) << ctrl << "" << QStringList{"setIsNeedSearchBarShow"};
    }

    // Gathers effects from the layers, the UI, the model and the editor into one list, so a single
    // comparison also catches side effects a row did not expect.
    void chords()
    {
        QFETCH(QString, mode);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, clipboard);
        QFETCH(QStringList, expected);
        setMode(mode);
        f.ui->clipboard = clipboard;
        WorkspaceKeyListener listener(*f.context, nullptr);
        // Pane state is judged by change, so the values are taken before the first event. A pane
        // toggled on both key down and key up would look untouched here; paneChordsActOnKeyUp()
        // checks the steps apart.
        const qint64 bar = f.m->bar;
        const bool menu = f.m->showMenu;
        const auto modifiers = Qt::KeyboardModifiers(mods);
        send(listener, QEvent::KeyPress, key, modifiers);
        // Both halves are sent because layer chords act on key down and pane chords on key up. A
        // layer chord that reacted to both would show up twice in the log.
        send(listener, QEvent::KeyRelease, key, modifiers);
        QStringList log = layers->log;
        for (const QString &t : f.ui->toasts)
            log.append(QStringLiteral("toast ") + t);
        // Inserted at the front, so several questions would come out reversed; no row expects more
        // than one.
        for (const QString &q : f.ui->questions)
            log.insert(0, QStringLiteral("ask ") + q);
        if (f.m->bar != bar)
            log.append(QStringLiteral("switchBar"));
        if (f.m->showMenu != menu)
            log.append(QStringLiteral("switchMenu"));
        // Read without a value from before, which relies on the search bar being hidden after
        // set-up.
        if (f.editor->isNeedSearchBarShow())
            log.append(QStringLiteral("setIsNeedSearchBarShow"));
        QCOMPARE(log, expected);
    }

    // The pane chords act on key up only: holding Ctrl+Q toggles the list once.
    void paneChordsActOnKeyUp()
    {
        WorkspaceKeyListener listener(*f.context, nullptr);
        QCOMPARE(f.m->bar, qint64(2));
        send(listener, QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
        // The last argument marks an auto-repeat, as sent while the key is held down.
        send(listener, QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, true);
        QCOMPARE(f.m->bar, qint64(2));
        send(listener, QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(f.m->bar, qint64(1));
        // Ctrl let go before Q: still the chord. A later plain Q is not.
        send(listener, QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
        // Neither this event nor the next carries Ctrl, so the listener has to remember from Q's
        // key down that a chord was begun. The list then goes from 1 back to 2.
        send(listener, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        send(listener, QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier);
        QCOMPARE(f.m->bar, qint64(2));
        // The remembered chord must have been dropped by the earlier key up; otherwise this plain
        // Q would switch the list from 2 to 1.
        send(listener, QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier);
        send(listener, QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier);
        QCOMPARE(f.m->bar, qint64(2));
    }

    // Only key down events are sent, since these actions do not wait for the key up.
    void selectAllTogglesAndRespectsASingleSelection()
    {
        setMode(QStringLiteral("FLOW"));
        WorkspaceKeyListener listener(*f.context, nullptr);
        layers->multiple = true;
        send(listener, QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(layers->log, QStringList{QStringLiteral("turnOffMultipleSelection")});
        layers->log.clear();
        // The recorded turn-off has already set multiple to false, so this is the single-selection
        // case: with "c1" selected, Ctrl+A must neither select all nor change the selection mode.
        layers->selectedComponent = QStringLiteral("c1");
        send(listener, QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(layers->log.isEmpty());
        // Escape leaves a multi-selection.
        layers->multiple = true;
        send(listener, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCOMPARE(layers->log, QStringList{QStringLiteral("turnOffMultipleSelection")});
    }

    // Follows the remembered pen through a full cycle: stored on key down, kept while Shift blocks
    // the release, then restored and forgotten.
    void oneShotEraserWhileEIsHeld()
    {
        setMode(QStringLiteral("PAINT"));
        WorkspaceKeyListener listener(*f.context, nullptr);
        send(listener, QEvent::KeyPress, Qt::Key_E, Qt::NoModifier);
        QCOMPARE(layers->tool, QStringLiteral("eraser"));
        QCOMPARE(layers->thickness, 30.0);
        // Released with Shift held: the eraser stays.
        send(listener, QEvent::KeyRelease, Qt::Key_E, Qt::ShiftModifier);
        QCOMPARE(layers->tool, QStringLiteral("eraser"));
        // Released without Shift (Ctrl does not matter): the pen comes back, colour as pen colour.
        send(listener, QEvent::KeyRelease, Qt::Key_E, Qt::ControlModifier);
        // The first two entries come from the key down, the Shift release adds none, and the last
        // three come from the Ctrl release. The extra parentheses stop the macro from splitting
        // its argument at the commas inside the braces.
        QCOMPARE(layers->log, (QStringList{"setLastPen", "setDrawTool eraser 30", "setDrawTool simpleLine 3",
                                           "setDrawColor #112233 pen", "removeLastPen"}));
        // E while the eraser is the chosen tool remembers nothing; releasing keeps the eraser.
        layers->log.clear();
        // Set through the field, not setDrawTool(), so the log stays empty before the key is
        // pressed.
        layers->tool = QStringLiteral("eraser");
        send(listener, QEvent::KeyPress, Qt::Key_E, Qt::NoModifier);
        send(listener, QEvent::KeyRelease, Qt::Key_E, Qt::NoModifier);
        QVERIFY(layers->log.isEmpty());
        QCOMPARE(layers->tool, QStringLiteral("eraser"));
    }

    void ctrlAndShiftFlags()
    {
        setMode(QStringLiteral("FLOW"));
        WorkspaceKeyListener listener(*f.context, nullptr);
        // As the platform reports them: a modifier key's own event carries the state before it.
        send(listener, QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier);
        // The event carried only Shift, so the Ctrl flag has to come from the key itself and the
        // Shift flag from the modifiers.
        QVERIFY(f.editor->isCtrlPress());
        QVERIFY(f.editor->isShiftPress());
        QVERIFY(layers->flowCtrl);
        // The reverse case: the modifiers still include Ctrl although it is being let go. Taking
        // the flag from them alone would leave Ctrl stuck on.
        send(listener, QEvent::KeyRelease, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
        QVERIFY(!f.editor->isCtrlPress());
        QVERIFY(f.editor->isShiftPress());
        QVERIFY(!layers->flowCtrl);
        send(listener, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(!f.editor->isShiftPress());
    }

    // Escape works in two stages: the first press closes the over-layer and the relation popup and
    // asks for the selection to be initialised, and the emoji popup goes only with the second.
    void escapeClosesTextPopups()
    {
        setMode(QStringLiteral("TEXT"));
        WorkspaceKeyListener listener(*f.context, nullptr);
        f.editor->switchOverLayerModel(true);
        f.editor->showRelation(QRectF(1, 2, 3, 4), QStringLiteral("x"));
        f.editor->showEmoji();
        send(listener, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(!f.editor->isOverLayer());
        QVERIFY(!f.editor->isRelationShow());
        QVERIFY(f.editor->isInitSelectionNeed());
        QVERIFY(f.editor->isEmojiShow());
        send(listener, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(!f.editor->isEmojiShow());
    }

    void noLayersMeansOnlyPaneChords()
    {
        // The fixture's context is dropped first, leaving bare as the one context over this model
        // and editor. setMode() still works, as it uses only those two.
        f.context.reset();
        WorkspaceContext bare(*f.m, *f.editor, {});
        setMode(QStringLiteral("FLOW"));
        WorkspaceKeyListener listener(bare, nullptr);
        send(listener, QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        send(listener, QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
        send(listener, QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
        send(listener, QEvent::KeyRelease, Qt::Key_Tab, Qt::ControlModifier);
        // In FLOW mode with layers, this Ctrl+Z would have logged "flowHistoryUndo". The recorder
        // still exists but was not given to bare.
        QVERIFY(layers->log.isEmpty());
        // One Ctrl+Tab must have hidden the menu, which relies on it being shown after set-up.
        QVERIFY(!f.m->showMenu);
    }

    // Inside the desktop layout the listener sees what a focused field leaves unhandled and lets
    // it travel on; Ctrl+Q then focuses the search field once the list is shown again.
    void listenerSeesUnhandledEventsOfTheLayout()
    {
        // No listener is made here: the one at work belongs to the layout, and events reach it
        // through Qt's normal delivery from the focused widget upwards.
        PcView view(*f.context);
        view.resize(1200, 800);
        view.show();
        // Focus and key events are dependable only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QLineEdit *search = qobject_cast<QLineEdit *>(f.context->searchFocus.data());
        QVERIFY(search);
        search->setFocus();
        // keyClick sends key down and key up, and the chord needs both. The line edit has the
        // focus, so the switch from 2 to 1 shows that the event got past it.
        QTest::keyClick(search, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(f.m->bar, qint64(1));
        // Sent to the view and not to the search field, because the list holding that field is now
        // hidden. The old pointer is not used again; the field is looked up afresh below.
        QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(f.m->bar, qint64(2));
        // Polled because the focus may arrive only after further events have run. The pointer is
        // tested first since it can be null while no search field exists.
        QTRY_VERIFY(f.context->searchFocus && f.context->searchFocus->hasFocus());
        // Typing still reaches the field.
        QTest::keyClicks(search = qobject_cast<QLineEdit *>(f.context->searchFocus.data()), QStringLiteral("e"));
        // Exactly one letter: the listener neither swallowed the key nor caused it to be delivered
        // twice.
        QCOMPARE(search->text(), QStringLiteral("e"));
    }

    // Focus that leaves the layout for nowhere comes back to it, unless an overlay is open or
    // another page is on top.
    void layoutKeepsTheFocus()
    {
        PcView view(*f.context);
        view.resize(1200, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The test has not set any focus yet, so the layout must take it by itself when shown.
        QTRY_VERIFY(view.hasFocus());
        QWidget *search = f.context->searchFocus;
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());
        // Leaves no widget focused, which is the case in which the layout has to take the focus
        // back.
        search->clearFocus();
        QTRY_VERIFY(view.hasFocus());

        f.m->setMainPage(QStringLiteral("/settings"));
        search->setFocus();
        search->clearFocus();
        // A polled check would pass at once, before a late grab for the focus could happen.
        // Waiting a fixed time with events running gives such a grab the chance to show.
        QTest::qWait(20);
        QVERIFY(!view.hasFocus());
    }
};

// Supplies main() with the application object that the widgets need. The include below it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestWorkspaceKeys)
#include "tst_workspace_keys.moc"
