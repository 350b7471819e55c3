// The note's layers in the real main window: the text keeps its place under strokes and shapes,
// the tools of each layer stay reachable at the default window size and leave the text uncovered,
// the panes come back after a drawing layer, and the diagram layers keep their stored text until
// they are changed (damaged parts included) and are stored as promptly as the text.

#include "main_window_fixture.h"

#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "diagram_editor/canvas_context/canvas_model.h"
#include "editor/page/note_auto_save.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "mind_editor/mind_diagram_canvas.h"
#include "mind_editor/mind_policy_set.h"
#include "store/note_file_writer.h"
#include "workspace/editor_pane_bar.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QWheelEvent>
#include <QtTest>

namespace {

bool pressTab(MainWindowFixture &app, const QString &mode)
{
    // The toolbar is made anew when the layer changes: the tab shown now.
    QAbstractButton *tab = nullptr;
    for (QAbstractButton *button : app.window().findChildren<QAbstractButton *>(QStringLiteral("modeTab") + mode)) {
        if (button->isVisible())
            tab = button;
    }
    if (!tab)
        return false;
    QTest::mouseClick(tab, Qt::LeftButton);
    return QTest::qWaitFor([&app, mode] { return app.editor().mode() == mode; }, 3000);
}

QString noteFile(MainWindowFixture &app, const QString &id)
{
    return app.dataFolder() + QStringLiteral("/entity/") + id + QStringLiteral(".json");
}

// The note file as it is on disk now (nothing flushed first).
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the given fields into the current note's file (after pending saves) for the next start.
bool setStoredFields(MainWindowFixture &app, const QJsonObject &fields)
{
    app.flush();
    const QString path = noteFile(app, app.notes().curEntityId);
    QJsonObject note = QJsonDocument::fromJson(fileBytes(path)).object();
    if (note.isEmpty())
        return false;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        note.insert(it.key(), it.value());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(QJsonDocument(note).toJson(QJsonDocument::Compact)) > 0;
}

// The value of the top-level field `key` in a note file, as its bytes ("777", "\"...\"").
QByteArray storedValueBytes(const QByteArray &file, const QByteArray &key)
{
    const QJsonValue value = QJsonDocument::fromJson(file).object().value(QString::fromUtf8(key));
    if (value.isString())
        return value.toString().toUtf8();
    QJsonArray wrapped{value};
    const QByteArray array = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// A flowchart of three boxes; `damaged` gives the second one a position that cannot be read.
QString threeBoxes(bool damaged)
{
    QString text = QStringLiteral(R"({"components":[)");
    for (int i = 1; i <= 3; ++i) {
        const QString position = damaged && i == 2 ? QStringLiteral(R"(["x",150.0])")
                                                   : QStringLiteral("[%1.0,150.0]").arg(100 + 160 * (i - 1));
        text += QStringLiteral(R"({"id":"box%1","position":%2,"size":[120.0,60.0],"min_size":[120.0,60.0],)"
                               R"("leve":0,"isShow":1,"direction":"right","theme":"color","type":"rect","z_order":0,)"
                               R"("parent_id":null,"children_ids":[],"connections":[],"dynamic_data":{)"
                               R"("color":"4294967295","textColor":"4278190080","borderColor":"4278190080",)"
                               R"("text":"box %1","link":"","textBold":false,"textSize":14.0,"borderWidth":2.0,)"
                               R"("textAlignment":"Alignment.center"}})")
                    .arg(i)
                    .arg(position);
        if (i < 3)
            text += QLatin1Char(',');
    }
    return text + QStringLiteral(R"(],"links":[]})");
}

// The English default mind map as another writer stores it: the child topic first, whole numbers
// without their fraction.
QString reorderedDefaultMap(const EditorMachine &editor)
{
    const QJsonObject map = QJsonDocument::fromJson(editor.defaultMindData().toUtf8()).object();
    const QJsonArray stored = map.value(QStringLiteral("components")).toArray();
    QJsonArray components;
    for (qsizetype i = stored.size() - 1; i >= 0; --i)
        components.append(stored.at(i));
    QJsonObject reordered;
    reordered.insert(QStringLiteral("components"), components);
    reordered.insert(QStringLiteral("links"), map.value(QStringLiteral("links")));
    return QString::fromUtf8(QJsonDocument(reordered).toJson(QJsonDocument::Compact));
}

MindDiagramCanvas *mindOf(MainWindowFixture &app)
{
    return dynamic_cast<MindDiagramCanvas *>(app.editor().mindCanvas());
}

// The canvas tool bar over the note page.
QWidget *canvasBarOf(MainWindowFixture &app)
{
    return app.screen().findChild<QWidget *>(QStringLiteral("paintPanelTool"));
}

// The notice over a diagram that could not be read whole (none: never made).
QLabel *diagramNoticeOf(MainWindowFixture &app)
{
    return app.screen().findChild<QLabel *>(QStringLiteral("diagramReadNotice"));
}

} // namespace

class TestMainWindowLayers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Strokes stand at fixed places of the page: the text under them must not wrap anew when a
    // pane opens or closes; a narrower view scrolls sideways instead. A note without drawings
    // still wraps at the view's width.
    void textKeepsItsWidthUnderStrokes_data()
    {
        QTest::addColumn<bool>("withStroke");
        QTest::newRow("with a stroke") << true;
        QTest::newRow("without drawings") << false;
    }
    void textKeepsItsWidthUnderStrokes()
    {
        QFETCH(bool, withStroke);
        MainWindowFixture app;
        QVERIFY(app.start());
        const double pageWidth = app.editor().pageWidth();
        if (withStroke) {
            QVERIFY(pressTab(app, QStringLiteral("PAINT")));
            app.dragOnPage(QPointF(150, 220), QPointF(420, 260));
            QVERIFY(pressTab(app, QStringLiteral("TEXT")));
            QTRY_VERIFY(!app.notes().curEntity->paint.empty());
        }
        NoteMachine &notes = app.notes();
        // Both panes shown: the view is narrower than the page.
        if (notes.bar != 2)
            notes.switchBar(2);
        if (!notes.showMenu)
            notes.switchMenu(true);
        QTRY_VERIFY(app.pageView()->viewport()->width() < pageWidth);
        QTRY_VERIFY(app.textLayer());
        const double narrow = app.scene()->textWidth();
        const std::optional<QRectF> endNarrow = app.blockEnd(1);
        QVERIFY(endNarrow);
        // Both panes hidden: the view is wider than the page.
        notes.switchBar(1);
        notes.switchMenu(false);
        QTRY_VERIFY(app.pageView()->viewport()->width() > pageWidth);
        QTRY_VERIFY(app.textLayer());
        const double wide = app.scene()->textWidth();
        if (withStroke) {
            QCOMPARE(narrow, pageWidth);
            QCOMPARE(wide, pageWidth);
            QTRY_COMPARE(app.blockEnd(1), endNarrow);
            // The narrower view reaches the rest of the line sideways, and follows the caret there.
            notes.switchBar(2);
            notes.switchMenu(true);
            QTRY_VERIFY(app.pageView()->viewport()->width() < pageWidth);
            QVERIFY(app.pageView()->horizontalScrollBar()->maximum() > 0);
            QVERIFY(app.focusText());
            app.keys(Qt::Key_Down);
            app.keys(Qt::Key_End);
            const auto caretShown = [&app] {
                const std::optional<DocumentSelection> &selection = app.editor().composer()->selection();
                DefaultDocumentLayout *layout = app.scene()->textLayout();
                const std::optional<QRectF> caret = selection ? layout->getRectForPosition(selection->extent) : std::nullopt;
                return caret && app.pageView()->viewport()->rect().contains(
                                    app.pageView()->mapFromScene(layout->mapRectToScene(*caret)).boundingRect());
            };
            QTRY_VERIFY(caretShown());
            QTest::qWait(app.editor().timings.horizontalSnap + 100); // and stays shown
            QVERIFY(caretShown());
        } else {
            QVERIFY(narrow < pageWidth);
            QCOMPARE(wide, pageWidth);
        }
    }

    // A whiteboard's page grown by a wheel step at its end, the window closed right after that
    // step: the next start finds the grown page.
    void pageGrownByAWheelStepIsKeptOnQuit()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QVERIFY(pressTab(app, QStringLiteral("PAINT")));
        app.editor().timings.pageHeightGrowth = 300;
        NotePageView *view = app.pageView();
        view->scrollEndDelayMs = 5;
        QScrollBar *bar = view->verticalScrollBar();
        QSignalSpy atEdge(view, &NotePageView::scrollEndedAtEdge);
        const QString id = app.notes().curEntityId;
        const QPointF at(300, 300);
        QWheelEvent step(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        qint64 before = 0;
        qint64 grown = 0;
        // Until the page has settled after the layer switch, its place may still be restored: a
        // restore that comes after the scroll to the end is a scroll of its own, which holds the
        // growth back. The scroll to the end is then made again (a slow machine, a few times).
        for (int attempt = 0; attempt < 3 && grown <= before; ++attempt) {
            view->scrollEndDelayMs = 5;
            bar->setValue(bar->minimum()); // a scroll of its own, which ends within 5 ms
            atEdge.clear();
            QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), !atEdge.isEmpty()), 5000);
            before = app.editor().entity()->height;
            QThread::msleep(350); // the growth is due; its timer has not run

            view->scrollEndDelayMs = 60000; // still scrolling when the window closes
            QCoreApplication::sendEvent(view->viewport(), &step);
            grown = app.editor().entity()->height;
        }
        QVERIFY(grown > before);

        QVERIFY(app.restart());
        QCOMPARE(storedValueBytes(fileBytes(noteFile(app, id)), "height"), QByteArray::number(grown));
        QCOMPARE(app.editor().entity()->height, grown);
    }

    // A start on a note kept in a drawing layer, at the default window with both panes shown: the
    // layer tabs stay in view (the way back to the text) and the canvas tool bar has that layer's
    // buttons from the first frame on.
    void drawingLayerAfterAStart_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("whiteboard") << QStringLiteral("PAINT") << QStringList{QStringLiteral("canvasClear")};
        QTest::newRow("mind map") << QStringLiteral("MIND")
                                  << QStringList{QStringLiteral("canvasClear"), QStringLiteral("canvasCopy"),
                                                 QStringLiteral("mindTheme"), QStringLiteral("mindLayout")};
        QTest::newRow("flowchart") << QStringLiteral("FLOW")
                                   << QStringList{QStringLiteral("canvasClear"), QStringLiteral("canvasCopy")};
    }
    void drawingLayerAfterAStart()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, buttons);
        MainWindowFixture app;
        QVERIFY(app.start());
        QVERIFY(pressTab(app, mode));
        // The user opens both panes again in that layer, then quits.
        app.notes().switchBar(2);
        app.notes().switchMenu(true);
        QVERIFY(app.restart());
        QCOMPARE(app.editor().mode(), mode);
        QCOMPARE(app.notes().bar, 2);
        QVERIFY(app.notes().showMenu);

        QWidget *canvasBar = canvasBarOf(app);
        QVERIFY(canvasBar && canvasBar->isVisible());
        // From the first frame on, not after something else happens to rebuild the bar.
        for (const QString &name : buttons) {
            QAbstractButton *button = nullptr;
            for (QAbstractButton *candidate : canvasBar->findChildren<QAbstractButton *>(name)) {
                if (candidate->isVisible())
                    button = candidate;
            }
            QVERIFY2(button, qPrintable(name));
        }

        auto *bar = app.window().findChild<EditorPaneBar *>();
        QVERIFY(bar);
        QTRY_VERIFY(bar->toolBar() && bar->toolBar()->isVisible());
        for (const QString &tabMode : {QStringLiteral("TEXT"), QStringLiteral("PAINT"), QStringLiteral("MIND"),
                                       QStringLiteral("FLOW")}) {
            auto *tab = bar->toolBar()->findChild<QAbstractButton *>(QStringLiteral("modeTab") + tabMode);
            QVERIFY(tab && tab->isVisible());
            // Nothing lies over the tab: a click there reaches it.
            QWidget *hit = bar->childAt(tab->mapTo(bar, tab->rect().center()));
            QVERIFY2(hit == tab || tab->isAncestorOf(hit), qPrintable(tabMode));
        }
        if (QWidget *drawTool = bar->drawTool())
            QVERIFY(!drawTool->geometry().intersects(bar->toolBar()->geometry()));
        QVERIFY(pressTab(app, QStringLiteral("TEXT")));
    }

    // The canvas tool bar belongs to the drawing layers: on the text layer it covers no text.
    void canvasBarOnlyOverDrawings()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QWidget *canvasBar = canvasBarOf(app);
        QVERIFY(canvasBar);
        QVERIFY(!canvasBar->isVisible());
        QVERIFY(pressTab(app, QStringLiteral("PAINT")));
        QTRY_VERIFY(canvasBar->isVisible());
        QVERIFY(pressTab(app, QStringLiteral("TEXT")));
        QTRY_VERIFY(!canvasBar->isVisible());
    }

    // Ink drawn across the title of a drawing layer shows there: the title does not hide it.
    void inkAcrossTheTitleShows()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QVERIFY(pressTab(app, QStringLiteral("PAINT")));
        auto *title = app.screen().findChild<QLineEdit *>(QStringLiteral("canvasTitleField"));
        QTRY_VERIFY(title && title->isVisible());
        QWidget *viewport = app.pageView()->viewport();
        SEditor &screen = app.screen();
        // A stroke from left of the title field straight across it.
        const QPoint middle = title->mapTo(&screen, title->rect().center());
        const int left = title->mapTo(&screen, QPoint(0, 0)).x();
        const QPoint from = viewport->mapFrom(&screen, QPoint(left - 20, middle.y()));
        const QPoint to = viewport->mapFrom(&screen, QPoint(left + 620, middle.y()));
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 64; ++i)
            MainWindowFixture::mouseMoveWithButton(viewport, from + (to - from) * i / 64);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QTest::qWait(100);
        // Past the title's text, on the stroke's line: ink, not the field's background.
        const QImage shot = screen.grab().toImage();
        const int textEnd = left + title->fontMetrics().horizontalAdvance(title->text()) + 8;
        int samples = 0;
        int inked = 0;
        for (int x = textEnd; x < left + 580; x += 4, ++samples) {
            for (int dy = -3; dy <= 3; ++dy) {
                if (qGray(shot.pixel(x, middle.y() + dy)) < 160) {
                    ++inked;
                    break;
                }
            }
        }
        QVERIFY2(inked > samples * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(inked).arg(samples)));
    }

    // Leaving the whiteboard gives back the panes that entering it hid.
    void panesComeBackAfterTheWhiteboard()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        NoteMachine &notes = app.notes();
        QCOMPARE(notes.bar, 2);
        QVERIFY(notes.showMenu);
        QVERIFY(pressTab(app, QStringLiteral("PAINT")));
        QCOMPARE(notes.bar, 1);
        QVERIFY(!notes.showMenu);
        QVERIFY(pressTab(app, QStringLiteral("MIND")));
        QVERIFY(pressTab(app, QStringLiteral("TEXT")));
        QTRY_COMPARE(notes.bar, 2);
        QTRY_VERIFY(notes.showMenu);

        // Only the list was shown before: only the list comes back.
        notes.switchMenu(false);
        QVERIFY(pressTab(app, QStringLiteral("PAINT")));
        QVERIFY(pressTab(app, QStringLiteral("TEXT")));
        QTRY_COMPARE(notes.bar, 2);
        QVERIFY(!notes.showMenu);
    }

    // A flowchart with a box that cannot be read: the other boxes show, a notice says that part
    // could not be read, and the stored text stays as it is until the chart is changed.
    void damagedFlowchartShowsWhatCanBeRead()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString id = app.notes().curEntityId;
        const QString damaged = threeBoxes(true);
        QVERIFY(setStoredFields(app, {{QStringLiteral("flowChartContent"), damaged},
                                      {QStringLiteral("mode"), QStringLiteral("FLOW")}}));
        QVERIFY(app.restart());
        QCOMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        auto *flow = dynamic_cast<FlowDiagramCanvas *>(app.editor().flowCanvas());
        QVERIFY(flow);
        QCOMPARE(flow->context().canvasModel().components().size(), 2);
        QLabel *notice = diagramNoticeOf(app);
        QTRY_VERIFY(notice && notice->isVisible());
        QVERIFY(notice->text().contains(QStringLiteral("could not be read")));

        // Back to the text, a word typed, the note left: the chart's stored text is untouched.
        QVERIFY(pressTab(app, QStringLiteral("TEXT")));
        QVERIFY(!notice->isVisible());
        QVERIFY(app.focusText());
        app.type(QStringLiteral("kept"));
        app.flush();
        QByteArray file = fileBytes(noteFile(app, id));
        QVERIFY(app.storedContent().contains(QStringLiteral("kept")));
        QCOMPARE(storedValueBytes(file, "flowChartContent"), damaged.toUtf8());

        // Changed by the user: what shows is stored, the unreadable box is gone.
        QVERIFY(pressTab(app, QStringLiteral("FLOW")));
        flow = dynamic_cast<FlowDiagramCanvas *>(app.editor().flowCanvas());
        flow->context().canvasModel().getComponent(QStringLiteral("box3"))->move(QPointF(40, 0));
        QVERIFY(pressTab(app, QStringLiteral("TEXT")));
        app.flush();
        file = fileBytes(noteFile(app, id));
        const QByteArray stored = storedValueBytes(file, "flowChartContent");
        QVERIFY(stored != damaged.toUtf8());
        QVERIFY(stored.contains("box1") && stored.contains("box3") && !stored.contains("box2"));
    }

    // Diagram fields of another JSON type are written back as they are; a position of three
    // numbers reads its first two.
    void oddDiagramValuesKept()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString id = app.notes().curEntityId;
        QJsonObject threeNumbers = QJsonDocument::fromJson(app.editor().defaultMindData().toUtf8()).object();
        QJsonArray components = threeNumbers.value(QStringLiteral("components")).toArray();
        QJsonObject root = components.at(0).toObject();
        root.insert(QStringLiteral("position"), QJsonArray{521.5, 363.0, 0.0});
        components.replace(0, root);
        threeNumbers.insert(QStringLiteral("components"), components);
        QVERIFY(setStoredFields(app, {{QStringLiteral("flowChartContent"), 777},
                                      {QStringLiteral("mindMapContent"), threeNumbers}}));
        QVERIFY(app.restart());
        // The flowchart is a number: nothing of it can be shown, and the notice says so. (The mind
        // map, an object rather than a text, stays an object.)
        QVERIFY(pressTab(app, QStringLiteral("FLOW")));
        QTRY_VERIFY(diagramNoticeOf(app) && diagramNoticeOf(app)->isVisible());
        QVERIFY(pressTab(app, QStringLiteral("TEXT")));
        QVERIFY(app.focusText());
        app.type(QStringLiteral("odd"));
        app.flush();
        const QByteArray file = fileBytes(noteFile(app, id));
        QVERIFY(app.storedContent().contains(QStringLiteral("odd")));
        QVERIFY(file.contains("\"flowChartContent\":777"));
        QVERIFY(QJsonDocument::fromJson(file).object().value(QStringLiteral("mindMapContent")).isObject());

        // The same map stored as a text reads whole, its root where the first two numbers say.
        const QString mapText = QString::fromUtf8(QJsonDocument(threeNumbers).toJson(QJsonDocument::Compact));
        QVERIFY(setStoredFields(app, {{QStringLiteral("mindMapContent"), mapText}}));
        QVERIFY(app.restart());
        QVERIFY(pressTab(app, QStringLiteral("MIND")));
        MindDiagramCanvas *mind = mindOf(app);
        QVERIFY(mind);
        QCOMPARE(mind->context().canvasModel().components().size(), 2);
        QVERIFY(!diagramNoticeOf(app) || !diagramNoticeOf(app)->isVisible());
    }

    // A mind map nobody changed keeps its stored bytes through the layer being shown and left,
    // a topic clicked, text typed and the note closed.
    void untouchedMindMapKeepsItsBytes()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString id = app.notes().curEntityId;
        const QString stored = reorderedDefaultMap(app.editor());
        QVERIFY(setStoredFields(app, {{QStringLiteral("mindMapContent"), stored},
                                      {QStringLiteral("mode"), QStringLiteral("MIND")}}));
        QVERIFY(app.restart());
        NoteAutoSave &autoSave = app.editor().autoSave();
        autoSave.delayMs = 50;
        autoSave.maxWaitMs = 200;
        MindDiagramCanvas *mind = mindOf(app);
        QVERIFY(mind);
        // A topic highlighted and unhighlighted, as a click does.
        mind->policySet().highlightComponent(QStringLiteral("222222"));
        mind->policySet().hideAllHighlights();
        QTest::qWait(autoSave.maxWaitMs + 100);
        QVERIFY(pressTab(app, QStringLiteral("TEXT")));
        QVERIFY(app.focusText());
        app.type(QStringLiteral("words"));
        QVERIFY(app.restart());
        const QByteArray file = fileBytes(noteFile(app, id));
        QVERIFY(QJsonDocument::fromJson(file).object().value(QStringLiteral("content")).toString().contains(
            QStringLiteral("words")));
        QCOMPARE(storedValueBytes(file, "mindMapContent"), stored.toUtf8());
    }

    // A map changed and closed before its records were compared with the stored ones (the
    // comparison runs in slices once the stored text is read) is saved whole on the way out, at
    // every point of that comparison.
    void mindMapClosedWhileComparingKeepsItsChanges_data()
    {
        QTest::addColumn<int>("turns");
        QTest::newRow("at once") << 0;
        QTest::newRow("after a few turns") << 3;
    }
    void mindMapClosedWhileComparingKeepsItsChanges()
    {
        QFETCH(int, turns);
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString id = app.notes().curEntityId;
        QVERIFY(pressTab(app, QStringLiteral("MIND")));
        MindDiagramCanvas *mind = mindOf(app);
        QVERIFY(mind);
        for (int i = 0; i < 40; ++i)
            QVERIFY(mind->policySet().addChildComponent(QStringLiteral("111111")));
        QVERIFY(app.restart());
        mind = mindOf(app);
        QVERIFY(mind);
        const qsizetype topics = mind->context().canvasModel().components().size();
        QVERIFY(topics > 40);
        const std::optional<QString> added = mind->policySet().addChildComponent(QStringLiteral("222222"));
        QVERIFY(added);
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents();
        QVERIFY(app.restart());
        const QByteArray onDisk = storedValueBytes(fileBytes(noteFile(app, id)), "mindMapContent");
        QVERIFY(onDisk.contains(added->toUtf8()));
        mind = mindOf(app);
        QVERIFY(mind);
        QVERIFY(mind->context().canvasModel().getComponent(*added));
        QCOMPARE(mind->context().canvasModel().components().size(), topics + 1);
    }

    // Mind-map edits reach the note file as promptly as typed text: none waits longer than the
    // autosave's longest wait, however long the editing goes on.
    void mindMapEditsStoredAsPromptlyAsText()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString id = app.notes().curEntityId;
        NoteAutoSave &autoSave = app.editor().autoSave();
        autoSave.delayMs = 100;
        autoSave.maxWaitMs = 300;
        QVERIFY(pressTab(app, QStringLiteral("MIND")));
        MindDiagramCanvas *mind = mindOf(app);
        QVERIFY(mind);
        const QString path = noteFile(app, id);
        QList<QPair<qint64, QString>> added; // when, which topic
        QElapsedTimer clock;
        clock.start();
        // A topic every 50 ms for a second, without a pause: after each, every topic added more
        // than the longest wait (and a margin for the writer and a busy machine) ago is in the file.
        while (clock.elapsed() < 1000) {
            const std::optional<QString> topic = mind->policySet().addChildComponent(QStringLiteral("111111"));
            QVERIFY(topic);
            added.append({clock.elapsed(), *topic});
            QTest::qWait(50);
            const QByteArray onDisk = storedValueBytes(fileBytes(path), "mindMapContent");
            for (const auto &[when, topicId] : std::as_const(added)) {
                if (clock.elapsed() - when > autoSave.maxWaitMs + 300)
                    QVERIFY2(onDisk.contains(topicId.toUtf8()), qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed() - when)));
            }
        }
        QVERIFY(pressTab(app, QStringLiteral("TEXT")));
    }
};

QTEST_MAIN(TestMainWindowLayers)
#include "tst_main_window_layers.moc"
