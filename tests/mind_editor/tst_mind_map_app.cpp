// The mind-map layer in the running application: reached from the note toolbar's layer tab,
// started from the default map, grown with keys and the topic's buttons, saved through the note's
// own save path when the layer is left, and read back when the note is opened again. A map that
// cannot be read is never replaced on save.

#include "../app/main_window_fixture.h"
#include "mind_fixture.h"
#include "pool_hold.h"

#include "diagram_editor/component.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/diagram_editor_canvas.h"
#include "mind_editor/mind_diagram_canvas.h"
#include "mind_editor/mind_layout.h"
#include "mind_editor/mind_map.h"
#include "drawing_board/paint_panel_tool.h"
#include "editor/pickers/emoji_panel.h"
#include "editor/pickers/emoji_picker.h"
#include "editor/pickers/link_dialog.h"
#include "mind_editor/mind_policy_set.h"
#include "mind_editor/topic_overlay.h"
#include "mind_editor/topic_style_bar.h"
#include "mind_editor/topic_text_editor.h"
#include "store/diagram_read_ahead.h"
#include "store/note_machine.h"
#include "workspace/layer_controls.h"
#include "workspace/note_opener.h"
#include "workspace/workspace_context.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {

MindDiagramCanvas *mindOf(MainWindowFixture &app)
{
    return dynamic_cast<MindDiagramCanvas *>(app.editor().mindCanvas());
}

// The page point of a point of the mind map's canvas.
QPointF pagePoint(MindDiagramCanvas &canvas, QPointF canvasPoint)
{
    return canvas.view().editor()->mapToScene(canvasPoint);
}

bool openMindTab(MainWindowFixture &app)
{
    auto *tab = app.window().findChild<QAbstractButton *>(QStringLiteral("modeTabMIND"));
    if (!tab)
        return false;
    QTest::mouseClick(tab, Qt::LeftButton);
    return QTest::qWaitFor([&app] { return app.editor().mode() == QLatin1String("MIND"); }, 3000);
}

bool openTextTab(MainWindowFixture &app)
{
    auto *tab = app.window().findChild<QAbstractButton *>(QStringLiteral("modeTabTEXT"));
    if (!tab)
        return false;
    QTest::mouseClick(tab, Qt::LeftButton);
    return QTest::qWaitFor([&app] { return app.editor().mode() == QLatin1String("TEXT"); }, 3000);
}

// Taps the topic at its centre.
bool tapTopic(MainWindowFixture &app, const QString &id)
{
    MindDiagramCanvas *canvas = mindOf(app);
    const ComponentData *topic = canvas->context().canvasModel().getComponent(id);
    if (!topic)
        return false;
    const QPointF at = pagePoint(*canvas, topic->center());
    app.pageView()->ensureVisible(QRectF(at - QPointF(60, 60), QSizeF(120, 120)));
    return app.clickAt(at);
}


TopicOptionButton *buttonWith(MainWindowFixture &app, TopicOptionButton::Glyph glyph)
{
    for (QGraphicsItem *item : app.scene()->items()) {
        auto *button = dynamic_cast<TopicOptionButton *>(item);
        if (button && button->glyph() == glyph && button->isVisible())
            return button;
    }
    return nullptr;
}

bool clickButton(MainWindowFixture &app, TopicOptionButton *button)
{
    if (!button)
        return false;
    const QPointF at = button->mapToScene(button->boundingRect().center());
    app.pageView()->ensureVisible(QRectF(at - QPointF(40, 40), QSizeF(80, 80)));
    return app.clickAt(at);
}

} // namespace

class TestMindMapApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        DeferredDiagramActions::defaultDelayMs = 20;
    }

    void growFoldDeleteAndReopen();
    void bigMapOpensWithItsRootInView();
    void bigMapReadAheadWithItsNote();
    void letterIntoTheRootOfABigMap();
    void unreadableMapIsKept();
    void keyChordsReachTheMindMap();
    void typeStyleDragThemeAndLink();
};

void TestMindMapApp::growFoldDeleteAndReopen()
{
    MainWindowFixture app;
    QVERIFY(app.start());
    Entity *note = app.notes().curEntity.get();
    QVERIFY(note);
    QVERIFY(note->mindMapContent.isEmpty());

    QVERIFY(openMindTab(app));
    MindDiagramCanvas *canvas = mindOf(app);
    QVERIFY2(canvas, "the note editor builds the mind map's canvas");
    CanvasModel &model = canvas->context().canvasModel();
    QCOMPARE(model.components().size(), 2); // the default map
    QVERIFY(canvas->view().editor());
    QCOMPARE(canvas->view().editor()->canvas().componentItemCount(), 2);

    // Tap the main topic, Tab adds a child, Enter a sibling of that child.
    QVERIFY(tapTopic(app, kFirst));
    QTRY_COMPARE(canvas->policySet().selectedComponentId(), kFirst);
    app.keys(Qt::Key_Tab);
    QTRY_COMPARE(model.getComponent(kFirst)->childrenIds.size(), 1);
    const QString child = model.getComponent(kFirst)->childrenIds.first();
    QTRY_COMPARE(canvas->policySet().selectedComponentId(), child);
    // Enter goes to the new child's text editor once it has taken the keyboard.
    QTRY_VERIFY(canvas->policySet().textEditor() && canvas->policySet().textEditor()->topicId() == child
                && canvas->policySet().textEditor()->hasFocus());
    app.keys(Qt::Key_Return);
    QTRY_COMPARE(model.getComponent(kFirst)->childrenIds.size(), 2);
    // The root's add-child button adds a second main topic.
    QVERIFY(tapTopic(app, kRoot));
    QTRY_COMPARE(canvas->policySet().selectedComponentId(), kRoot);
    QVERIFY(clickButton(app, buttonWith(app, TopicOptionButton::Glyph::plus)));
    QTRY_COMPARE(model.getComponent(kRoot)->childrenIds.size(), 2);
    QCOMPARE(model.components().size(), 5);
    // The topics show where the layout put them.
    const QString sibling = model.getComponent(kFirst)->childrenIds.last();
    QVERIFY(model.getComponent(sibling)->position.y() > model.getComponent(child)->position.y());
    QTRY_COMPARE(canvas->view().editor()->canvas().componentItemCount(), 5);

    // Fold the main topic's branch with its fold button.
    QVERIFY(tapTopic(app, kFirst));
    QTRY_COMPARE(canvas->policySet().selectedComponentId(), kFirst);
    QVERIFY(clickButton(app, buttonWith(app, TopicOptionButton::Glyph::arrowLeft)));
    QTRY_COMPARE(model.getComponent(child)->isShow, 0);
    QVERIFY(!canvas->view().editor()->canvas().componentItem(child)->isVisible());

    // In the second main topic's text Delete deletes forward; once the text is empty it deletes the
    // topic (a leaf: no question).
    const QString second = model.getComponent(kRoot)->childrenIds.last();
    QVERIFY(tapTopic(app, second));
    QTRY_COMPARE(canvas->policySet().selectedComponentId(), second);
    QTRY_VERIFY(canvas->policySet().textEditor() && canvas->policySet().textEditor()->topicId() == second
                && canvas->policySet().textEditor()->hasFocus());
    app.keys(Qt::Key_Home);
    app.keys(Qt::Key_Delete);
    QCOMPARE(model.getComponent(second)->data->mindData()->text, QStringLiteral("ain Topic"));
    app.keys(Qt::Key_End, Qt::ShiftModifier);
    app.keys(Qt::Key_Delete);
    QCOMPARE(model.getComponent(second)->data->mindData()->text, QString());
    QTest::qWait(30);
    QVERIFY(model.getComponent(second)); // editing never deletes the topic
    app.keys(Qt::Key_Delete);
    QTRY_VERIFY(!model.getComponent(second));
    QCOMPARE(model.components().size(), 4);

    // Leaving the layer saves the map into the note through the note's save path.
    QVERIFY(openTextTab(app));
    QVERIFY(!canvas->view().isVisible()); // the map shows only in its own layer
    const QString saved = note->mindMapContent;
    QVERIFY(saved.contains(QStringLiteral("\"isChildrenOpen\":false")));
    QCOMPARE(saved, canvas->serialize().value());
    app.flush();
    QCOMPARE(app.storedNote().value(QStringLiteral("mindMapContent")).toString(), saved);

    // Opened again, the note shows the same map.
    app.editor().reInit(app.notes().curEntity);
    app.editor().reInitDone();
    MindDiagramCanvas *reopened = mindOf(app);
    QVERIFY(reopened && reopened != canvas);
    QCOMPARE(reopened->serialize().value(), saved);
    QCOMPARE(reopened->context().canvasModel().components().size(), 4);

    // A change made while the note leaves in the mind-map layer is kept too.
    QVERIFY(openMindTab(app));
    reopened = mindOf(app);
    QVERIFY(reopened->policySet().addChildComponent(kRoot));
    app.editor().reInit(app.notes().curEntity);
    app.editor().reInitDone();
    QCOMPARE(mindOf(app)->context().canvasModel().components().size(), 5);
    QVERIFY(note->mindMapContent != saved);
}

// A map whose root lies far down the page (a long branch above it) opens with the root in the
// view, and the tool bar's "locate" brings it back to the middle from anywhere.
void TestMindMapApp::bigMapOpensWithItsRootInView()
{
    MainWindowFixture app;
    QVERIFY(app.start());
    QVERIFY(openMindTab(app));
    MindDiagramCanvas *canvas = mindOf(app);
    for (int i = 0; i < 300; ++i)
        QVERIFY(canvas->policySet().addChildComponent(kFirst));
    canvas->policySet().updateChildPosition();
    QVERIFY(canvas->context().canvasModel().getComponent(kRoot)->position.y() > 5000);

    // Another note, then this one again: it opens in the mind-map layer.
    const QString id = app.notes().curEntity->id;
    QString other;
    for (const QString &noteId : std::as_const(app.notes().allNoteList)) {
        if (noteId != id)
            other = noteId;
    }
    NoteOpener::Options options;
    options.check = false;
    app.root().workspace().opener().open(other, options);
    QTRY_COMPARE(app.notes().curEntity->id, other);
    app.root().workspace().opener().open(id, options);
    QTRY_COMPARE(app.notes().curEntity->id, id);
    QTRY_VERIFY(!app.editor().isInit() && mindOf(app) && mindOf(app)->view().editor());
    QCOMPARE(app.editor().mode(), QStringLiteral("MIND"));
    canvas = mindOf(app);
    const auto rootOnScreen = [&app, canvas]() -> std::optional<QPointF> {
        const ComponentData *root = canvas->context().canvasModel().getComponent(kRoot);
        const QPoint at = app.viewPoint(pagePoint(*canvas, root->center()));
        if (!app.pageView()->viewport()->rect().contains(at))
            return std::nullopt;
        return QPointF(at);
    };
    QTRY_VERIFY(rootOnScreen());
    // The root can be tapped there.
    QVERIFY(app.clickAt(pagePoint(*canvas, canvas->context().canvasModel().getComponent(kRoot)->center())));
    QTRY_COMPARE(canvas->policySet().selectedComponentId(), kRoot);

    // Scrolled back to the top, "locate" puts the root in the middle of the view.
    app.pageView()->verticalScrollBar()->setValue(0);
    app.pageView()->horizontalScrollBar()->setValue(0);
    QTRY_VERIFY(!rootOnScreen());
    auto *locate = app.window().findChild<QToolButton *>(QStringLiteral("canvasZoomReset"));
    QVERIFY(locate && locate->isVisible());
    QTest::mouseClick(locate, Qt::LeftButton);
    QTRY_VERIFY(rootOnScreen());
    const QPointF middle = QRectF(app.pageView()->viewport()->rect()).center();
    QVERIFY2(std::abs(rootOnScreen()->y() - middle.y()) < 30, "the root is in the middle of the view");
}

// A big map is read into its records with the note file that holds it, at start-up and when a
// note is read for opening: it opens as a load of its text would open it, keeps its stored text
// byte for byte until it changes, and saves a change as any map does.
void TestMindMapApp::bigMapReadAheadWithItsNote()
{
    MainWindowFixture app;
    QVERIFY(app.start());
    QVERIFY(openMindTab(app));
    MindDiagramCanvas *canvas = mindOf(app);
    MindPolicySet &policy = canvas->policySet();
    CanvasModel &model = canvas->context().canvasModel();
    for (int i = 0; i < 260; ++i) {
        const std::optional<QString> id = policy.addChildComponent(kFirst);
        QVERIFY(id);
        // A character outside the BMP in every topic.
        model.getComponent(*id)->data->mindData()->text = QStringLiteral("Topic 😀 %1").arg(i);
    }
    policy.updateChildPosition();
    QVERIFY(openTextTab(app));
    app.flush();
    const QString stored = app.notes().curEntity->mindMapContent;
    QVERIFY(stored.toUtf8().size() > qsizetype(kDiagramReadAheadBytes));
    const QString id = app.notes().curEntity->id;
    QCOMPARE(app.storedNote().value(QStringLiteral("mindMapContent")).toString(), stored);

    // The records of the map as it shows, and the same text loaded without reading ahead.
    const auto records = [](MindDiagramCanvas &map) {
        QStringList dumps;
        for (const auto &c : std::as_const(map.context().canvasModel().components()))
            dumps.append(QString::fromStdString(c->toJson().dump()));
        for (const auto &l : std::as_const(map.context().canvasModel().links()))
            dumps.append(QString::fromStdString(l->toJson().dump()));
        dumps.sort();
        return dumps;
    };
    const auto opensAsItsText = [&] {
        MindDiagramCanvas *opened = mindOf(app);
        QVERIFY(opened);
        QCOMPARE(opened->reading(), DiagramCanvas::Reading::read);
        QCOMPARE(opened->serialize().value(), stored);
        const QStringList shown = records(*opened);
        QCOMPARE(shown.size(), 2 * 262 - 1);
        opened->load(stored);
        QCOMPARE(records(*opened), shown);
    };

    // Read for opening: the note carries the map's records, which the editor takes.
    std::optional<Entity> read = NoteMachine::readNoteForOpening(id);
    QVERIFY(read && read->mindMapReadAhead);
    auto readNote = std::make_shared<Entity>(std::move(*read));
    const std::shared_ptr<DiagramReadAhead> ahead = readNote->mindMapReadAhead;
    app.editor().reInit(readNote);
    app.editor().reInitDone();
    QVERIFY(!readNote->mindMapReadAhead);
    QVERIFY(!ahead->take(readNote->mindMapContent)); // taken
    opensAsItsText();
    if (QTest::currentTestFailed())
        return;
    app.editor().reInit(app.notes().curEntity);
    app.editor().reInitDone();

    // Started again on the same folder, the current note's map is read with it.
    QVERIFY(app.restart());
    opensAsItsText();
    if (QTest::currentTestFailed())
        return;
    app.flush();
    QCOMPARE(app.storedNote().value(QStringLiteral("mindMapContent")).toString(), stored);
    QVERIFY(openMindTab(app));
    canvas = mindOf(app);
    QVERIFY(canvas->policySet().addChildComponent(kRoot));
    QVERIFY(openTextTab(app));
    app.flush();
    const QString changed = app.storedNote().value(QStringLiteral("mindMapContent")).toString();
    QVERIFY(changed != stored);
    QCOMPARE(changed, canvas->serialize().value());
    QCOMPARE(canvas->context().canvasModel().components().size(), qsizetype(263));
}

// A letter widening the root of a big map places at once what the view shows; the subtrees away
// from it follow after the frame, or before the view shows more, and the map and its items come
// out as a layout of the whole tree makes them.
void TestMindMapApp::letterIntoTheRootOfABigMap()
{
    MainWindowFixture app;
    QVERIFY(app.start());
    QVERIFY(openMindTab(app));
    MindDiagramCanvas *canvas = mindOf(app);
    MindPolicySet &policy = canvas->policySet();
    CanvasModel &model = canvas->context().canvasModel();
    for (int i = 0; i < 3; ++i)
        QVERIFY(policy.addChildComponent(kRoot));
    const QStringList mains = model.getComponent(kRoot)->childrenIds;
    for (const QString &main : mains) {
        for (int i = 0; i < 40; ++i)
            QVERIFY(policy.addChildComponent(policy.addChildComponent(main).value_or(QString())));
    }
    policy.updateChildPosition();
    QVERIFY(tapTopic(app, kRoot));
    QTRY_VERIFY(policy.textEditor() && policy.textEditor()->topicId() == kRoot && policy.textEditor()->hasFocus());
    QTest::qWait(50);
    // Far from the view: the top of the first main topic's band. Held from before, as a lookup
    // would place what waits.
    const ComponentData *far = model.getComponent(model.getComponent(mains[0])->childrenIds.first());
    const ComponentData *farChild = model.getComponent(far->childrenIds.first());
    const ComponentData *root = model.getComponent(kRoot);
    const double width = root->size.width();
    const QPointF farWas = farChild->position;

    const auto showRoot = [&] {
        app.pageView()->ensureVisible(QRectF(pagePoint(*canvas, root->center()) - QPointF(60, 60), QSizeF(120, 120)));
        app.pageView()->viewport()->repaint();
    };
    showRoot();
    QTest::keyClick(app.keyTarget(), 'w');
    QVERIFY(root->size.width() > width);
    QVERIFY(model.hasDeferred());
    QCOMPARE(farChild->position, farWas);
    // The view goes there before the frame: it finds the topic in its new place.
    app.pageView()->ensureVisible(QRectF(pagePoint(*canvas, farChild->center()) - QPointF(60, 60), QSizeF(120, 120)));
    app.pageView()->viewport()->repaint();
    QVERIFY(!model.hasDeferred());
    QVERIFY(farChild->position != farWas);
    DiagramEditorCanvas &items = canvas->view().editor()->canvas();
    const QPointF offset = canvas->context().canvasState().position;
    QCOMPARE(items.componentItem(farChild->id)->pos(), farChild->position + offset);

    // Two letters in one turn, then the frame: as a fresh layout of the whole tree.
    showRoot();
    QTest::keyClick(app.keyTarget(), 'x');
    QTest::keyClick(app.keyTarget(), 'y');
    QTest::qWait(50);
    QVERIFY(!model.hasDeferred());
    compareWithAFreshLayout(model);
    if (QTest::currentTestFailed())
        return;
    items.buildAllItems();
    for (const auto &c : std::as_const(model.components()))
        QCOMPARE(items.componentItem(c->id)->pos(), c->position + offset);
}

void TestMindMapApp::unreadableMapIsKept()
{
    MainWindowFixture app;
    QVERIFY(app.start());
    std::shared_ptr<Entity> note = app.notes().curEntity;
    // A damaged map (the root's colour is a number): the root and the topics below it cannot be
    // shown, and nothing is written over the map.
    QString damaged = englishDefaultMap();
    damaged.replace(QStringLiteral("\"color\":\"4278190632\""), QStringLiteral("\"color\":4278190632"));
    Entity::Update update;
    update.mindMapContent = damaged;
    note->update(update);
    app.editor().reInit(note);
    app.editor().reInitDone();
    QVERIFY(openMindTab(app));
    MindDiagramCanvas *canvas = mindOf(app);
    QVERIFY(canvas && canvas->reading() == DiagramCanvas::Reading::partly);
    QVERIFY(!canvas->view().editor()); // no root: an empty area
    QVERIFY(openTextTab(app));
    QCOMPARE(note->mindMapContent, damaged);

    // An integer where a real is expected reads.
    QString integers = englishDefaultMap();
    integers.replace(QStringLiteral("\"textSize\":16.0"), QStringLiteral("\"textSize\":16"));
    update.mindMapContent = integers;
    note->update(update);
    app.editor().reInit(note);
    app.editor().reInitDone();
    QVERIFY(mindOf(app)->isLoaded());
    QCOMPARE(mindOf(app)->context().canvasModel().components().size(), 2);
}

void TestMindMapApp::keyChordsReachTheMindMap()
{
    MainWindowFixture app;
    QVERIFY(app.start());
    QVERIFY(openMindTab(app));
    WorkspaceContext &workspace = app.root().workspace();
    QVERIFY(workspace.layers().hasMindPolicy());
    workspace.layers().setMindCtrlPress(true);
    QVERIFY(mindOf(app)->context().canvasState().isCtrlPress);
    workspace.layers().setMindCtrlPress(false);
    QVERIFY(workspace.layers().hasFlowPolicy()); // the flowchart's keys stay installed beside the mind map's
    // Ctrl-tap links go to the note page's link handler.
    QVERIFY(mindOf(app)->policySet().hasLinkTapCb());
    // Copy puts the map on the clipboard.
    workspace.layers().copyMindMap();
    QCOMPARE(QGuiApplication::clipboard()->text(), app.editor().copyMindMap());

    // Ctrl+A in a topic's text selects its text; letting Ctrl go there ends the Ctrl state, so
    // the next tap selects a topic instead of following its link.
    MindDiagramCanvas *canvas = mindOf(app);
    MindPolicySet &policy = canvas->policySet();
    QVERIFY(tapTopic(app, kFirst));
    QTRY_VERIFY(policy.textEditor() && policy.textEditor()->topicId() == kFirst && policy.textEditor()->hasFocus());
    // As the platform reports them: a modifier key's own event carries the state before it.
    const auto key = [&app](QEvent::Type type, int code, Qt::KeyboardModifiers modifiers, const QString &text = {}) {
        QKeyEvent event(type, code, modifiers, text);
        QApplication::sendEvent(app.pageView(), &event);
    };
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QVERIFY(canvas->context().canvasState().isCtrlPress);
    key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    key(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(policy.textEditor()->textCursor().selectedText(), policy.textEditor()->toPlainText());
    QVERIFY(!canvas->context().canvasState().isCtrlPress);
    QVERIFY(tapTopic(app, kRoot));
    QTRY_COMPARE(policy.selectedComponentId(), kRoot);
}

void TestMindMapApp::typeStyleDragThemeAndLink()
{
    MainWindowFixture app;
    QVERIFY(app.start());
    QVERIFY(openMindTab(app));
    MindDiagramCanvas *canvas = mindOf(app);
    MindPolicySet &policy = canvas->policySet();
    CanvasModel &model = canvas->context().canvasModel();

    // The tapped topic's text editor takes the keyboard with "Main Topic" selected: typing
    // replaces it, and the topic grows with its text.
    QVERIFY(tapTopic(app, kFirst));
    QTRY_VERIFY(policy.textEditor() && policy.textEditor()->hasFocus());
    const double before = model.getComponent(kFirst)->size.width();
    app.type(QStringLiteral("Planning the quarterly review"));
    QTRY_COMPARE(canvas->policySet().textEditor()->toPlainText(), QStringLiteral("Planning the quarterly review"));
    auto *record = model.getComponent(kFirst)->data->mindData();
    QCOMPARE(record->text, QStringLiteral("Planning the quarterly review"));
    QVERIFY(model.getComponent(kFirst)->size.width() > before);

    // Holding Tab adds one child.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(app.keyTarget(), &press);
    QApplication::sendEvent(app.keyTarget(), &repeat);
    QApplication::sendEvent(app.keyTarget(), &repeat);
    QTRY_COMPARE(model.getComponent(kFirst)->childrenIds.size(), 1);
    QTest::qWait(150);
    QCOMPARE(model.getComponent(kFirst)->childrenIds.size(), 1);
    const QString child = model.getComponent(kFirst)->childrenIds.first();
    QTRY_COMPARE(policy.selectedComponentId(), child);

    // The style bar shows for the selected topic with the same-level choice.
    const auto shownBar = [&app]() -> TopicStyleBar * {
        for (auto *tool : app.window().findChildren<MindComponentTool *>()) {
            if (tool->bar() && tool->bar()->isVisible())
                return tool->bar();
        }
        return nullptr;
    };
    QTRY_VERIFY(shownBar());
    TopicStyleBar *bar = shownBar();
    // The bar floats over the map and repaints with the map beneath it, with every letter typed:
    // its sideways scroll bar then waits for no thread of the global pool (the raster engine hands
    // the style's fills to them), which may be busy or slow to run.
    QScrollBar *sideways = nullptr;
    for (auto *area : app.window().findChildren<QScrollArea *>()) {
        if (area->widget() == bar)
            sideways = area->horizontalScrollBar();
    }
    QVERIFY(sideways);
    sideways->setRange(0, 300);
    sideways->setPageStep(700);
    sideways->setValue(120);
    sideways->resize(700, 14);
    (void)sideways->grab(); // a new look is drawn once
    QVERIFY(grabsWithoutThePool(*sideways));
    QCOMPARE(bar->edit().topicId(), child);
    QVERIFY(bar->findChild<QRadioButton *>(QStringLiteral("styleSameLevelYes")));
    QVERIFY(!bar->findChild<QToolButton *>(QStringLiteral("styleBranch"))); // level 3
    auto *bold = bar->findChild<QToolButton *>(QStringLiteral("styleBold"));
    QVERIFY(bold);
    bold->click();
    QVERIFY(model.getComponent(child)->data->mindData()->textBold);

    // A second main topic; the child is dragged onto it and moves under it.
    QVERIFY(policy.addChildComponent(kRoot));
    policy.updateChildPosition();
    const QString second = model.getComponent(kRoot)->childrenIds.last();
    QVERIFY(tapTopic(app, kRoot)); // the child's editor closes
    QTRY_COMPARE(policy.selectedComponentId(), kRoot);
    const QPointF from = pagePoint(*canvas, model.getComponent(child)->center());
    const QPointF onto = pagePoint(*canvas, model.getComponent(second)->center());
    app.dragOnPage(from, onto, 12);
    QTRY_COMPARE(model.getComponent(child)->parentId.value_or(QString()), second);
    QVERIFY(model.getComponent(kFirst)->childrenIds.isEmpty());
    // The landing place keeps its frame, but no text editor takes what is typed next.
    QVERIFY(model.getComponent(second)->data->mindData()->isHighlightVisible);
    QApplication::processEvents();
    QVERIFY(!policy.textEditor() || policy.textEditor()->topicId() != second);
    QVERIFY(!buttonWith(app, TopicOptionButton::Glyph::trash));

    // The theme and layout menus of the canvas tool bar.
    auto *panel = app.window().findChild<PaintPanelTool *>();
    QVERIFY(panel);
    QVERIFY(panel->findChild<QToolButton *>(QStringLiteral("mindTheme")));
    std::unique_ptr<QMenu> theme(panel->themeMenu());
    QVERIFY(theme);
    QCOMPARE(theme->actions().size(), 3);
    theme->actions().at(1)->trigger(); // blue
    QCOMPARE(model.getComponent(kRoot)->data->mindData()->color.rgba(), 0xFF092180u);
    std::unique_ptr<QMenu> layout(panel->layoutMenu());
    layout->actions().at(0)->trigger(); // down
    QCOMPARE(model.getComponent(kRoot)->direction, QStringLiteral("down"));
    QVERIFY(model.getComponent(second)->position.y() > model.getComponent(kRoot)->position.y());

    // The emoji marker: the panel shows over the canvas; a pick goes before the text and closes it.
    QVERIFY(tapTopic(app, kRoot)); // the drop target's highlight goes
    QTRY_COMPARE(policy.selectedComponentId(), kRoot);
    QVERIFY(tapTopic(app, second));
    QTRY_COMPARE(policy.selectedComponentId(), second);
    // As a user would: the topic's editor has the keyboard when its emoji button is clicked.
    QTRY_VERIFY(policy.textEditor() && policy.textEditor()->topicId() == second && policy.textEditor()->hasFocus());
    QVERIFY(clickButton(app, buttonWith(app, TopicOptionButton::Glyph::emoji)));
    QTRY_VERIFY(policy.isEmojiPanelOpen());
    EmojiPanel *emojis = nullptr;
    QGraphicsProxyWidget *emojiProxy = nullptr;
    QTRY_VERIFY([&] {
        for (QGraphicsItem *item : app.scene()->items()) {
            if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item)) {
                if ((emojis = qobject_cast<EmojiPanel *>(proxy->widget())) && proxy->isVisible()) {
                    emojiProxy = proxy;
                    return true;
                }
            }
        }
        return false;
    }());
    // The panel is painted on the page: its close button's dark cross shows.
    {
        const QRectF closeBox = emojiProxy->mapRectToScene(
            QRectF(emojis->closeButton()->mapTo(emojis, QPoint(0, 0)), emojis->closeButton()->size()));
        app.pageView()->ensureVisible(emojiProxy->sceneBoundingRect(), 0, 0);
        const auto crossShows = [&] {
            const QRect area = app.pageView()->mapFromScene(closeBox).boundingRect();
            const QImage shot = app.pageView()->viewport()->grab(area).toImage();
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    if (qGray(shot.pixel(x, y)) < 128)
                        return true;
                }
            }
            return false;
        };
        QTRY_VERIFY(crossShows());
    }
    const QString beforeEmoji = model.getComponent(second)->data->mindData()->text;
    emit emojis->picker()->picked(QStringLiteral("\u2B50"));
    QTRY_VERIFY(!policy.isEmojiPanelOpen());
    QCOMPARE(model.getComponent(second)->data->mindData()->text, QStringLiteral("\u2B50") + beforeEmoji);
    QVERIFY(!model.getComponent(second)->data->mindData()->isHighlightVisible);

    // The link dialog stores a note link on the topic; following it opens that note.
    policy.highlightComponent(second);
    QVERIFY(policy.showLinkDialog);
    policy.showLinkDialog(second);
    LinkDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = app.window().findChild<LinkDialog *>()) || (dialog = qobject_cast<LinkDialog *>(QApplication::activeModalWidget())));
    QCOMPARE(dialog->kind(), 1);
    const QString noteId = app.notes().addEntitySimple(QString(), QStringLiteral("Plan"));
    QVERIFY(!noteId.isEmpty());
    const QString mapNote = app.notes().curEntity->id;
    dialog->urlField()->setText(QStringLiteral("[Plan](kavenda://") + noteId + QLatin1Char(')'));
    dialog->submit();
    QCOMPARE(model.getComponent(second)->data->mindData()->link, QStringLiteral("[Plan](kavenda://") + noteId + QLatin1Char(')'));
    QVERIFY(model.getComponent(second)->data->mindData()->text.endsWith(QStringLiteral("Plan")));
    QVERIFY(policy.hasLinkTapCb());
    policy.onTapLink(second, true); // hands the note address to the note page, which opens it
    QTRY_COMPARE_WITH_TIMEOUT(app.notes().curEntity ? app.notes().curEntity->id : QString(), noteId, 5000);
    QVERIFY(noteId != mapNote);
}

QTEST_MAIN(TestMindMapApp)
#include "tst_mind_map_app.moc"
