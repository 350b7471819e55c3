// EditorMachine's fields and small operations: the default mind map, request flags and their
// notifications, pop-ups, layer modes with diagram saving, the touching-run merge of the stored
// text, and the whiteboard's pen settings.

#include "editor/page/diagram_defaults.h"
#include "editor/page/let_go.h"
#include "editor/page/note_content.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/stored_whiteboard_layer.h"
#include "../editor_fixture.h"

#include "store/device.h"
#include "store/preference_store.h"

#include <QGraphicsItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Compared byte for byte with defaultMindData(), so the order of the keys, number forms such as
// 70.0 and the lack of spaces are part of the expectation. Adjacent literals join with nothing
// between them; the line breaks here never reach the text. The connection id stands in both
// components and in the link, whose source is 111111 and target 222222.
const char *const kDefaultMindMap =
    R"({"components":[{"id":"111111","position":[521.5,363.0],"size":[165.0,70.0],"min_size":[165.0,70.0],)"
    R"("leve":1,"isShow":1,"direction":"leftRight","theme":"color","type":"round_rect","z_order":1,)"
    R"("parent_id":null,"children_ids":["222222"],"connections":[{"type":0,)"
    R"("connection_id":"f8fbd4d6-60eb-4278-9d13-94bb732ece81","other_component_id":"222222"}],)"
    R"("dynamic_data":{"color":"4278190632","textColor":"4294967295","borderColor":"4278190632",)"
    R"("childColor":"4278190080","lineColor":"4278190080","text":"Central Topic","link":"","textBold":true,)"
    R"("isChildrenOpen":true,"textSize":18.0,"theme":"dark","borderWidth":3.0,)"
    R"("textAlignment":"Alignment.center"}},{"id":"222222","position":[793.5,375.5],"size":[110.0,45.0],)"
    R"("min_size":[110.0,45.0],"leve":2,"isShow":1,"direction":"right","theme":"color","type":"round_rect",)"
    R"("z_order":2,"parent_id":"111111","children_ids":[],"connections":[{"type":1,)"
    R"("connection_id":"f8fbd4d6-60eb-4278-9d13-94bb732ece81","other_component_id":"111111"}],)"
    R"("dynamic_data":{"color":"4294717738","textColor":"4294967295","borderColor":"4294717738",)"
    R"("childColor":"4294825687","lineColor":"4294717738","text":"Main Topic","link":"","textBold":false,)"
    R"("isChildrenOpen":true,"textSize":16.0,"theme":"dark","borderWidth":2.0,)"
    R"("textAlignment":"Alignment.center"}}],"links":[{"id":"f8fbd4d6-60eb-4278-9d13-94bb732ece81",)"
    R"("source_component_id":"111111","target_component_id":"222222","type":"normal","start_point":null,)"
    R"("end_point":null,"link_style":{"line_type":0,"arrow_type":0,"back_arrow_type":0,"arrow_size":5.0,)"
    R"("back_arrow_size":5.0,"line_width":3.0,"labelText":"","color":"4294717738"},)"
    R"("link_points":[[686.5,398.0],[713.25,398.0],[793.5,398.0]]}]})";

// A canvas that can be told to fail writing itself out; a rebuilt context starts empty.
class FlakyCanvas : public DiagramCanvas
{
public:
    // Hands back the held text as it is, or nothing while `failing` is set. It changes no state,
    // so a failed call leaves `json` in place until the caller rebuilds or loads.
    std::optional<QString> serialize() override
    {
        if (failing)
            return std::nullopt;
        return json;
    }
    // Keeps the text unparsed: what a test or the editor loads comes back unchanged from
    // serialize(), even if it is no valid diagram.
    void load(const QString &text) override
    {
        json = text;
        ++revision_;
    }
    quint64 revision() const override { return revision_; }
    // Throws away the content, so a caller that rebuilds after a failure has to load the stored
    // diagram again or it will later save an empty one.
    void rebuildContext() override
    {
        json = QStringLiteral("{\"components\":[],\"links\":[]}");
        ++revision_;
        ++rebuilds;
    }
    void setGrid(bool on) override { grid_ = on; }
    bool grid() const override { return grid_; }
    void hideHighlights() override { ++highlightsHidden; }
    void hideComponentOptions() override {}
    void setLinkTapCallback(std::function<void(const QString &)>) override {}
    QGraphicsItem *item() override { return nullptr; }

    // Public so that a test can plant content as if the user had drawn it. Such a direct write
    // leaves the revision as it was.
    QString json;
    quint64 revision_ = 0;
    bool failing = false;
    bool grid_ = false;
    int rebuilds = 0;
    int highlightsHidden = 0;
};

} // namespace

// Qt Test runs the private slots as test functions, with init() before each run, also before each
// row of a data-driven test. A slot ending in _data fills the table for the slot of the same name.
class TestEditorMachine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaultMindMapIsByteExact();
    void untouchedDiagrams();
    void mindDefaultByTopicTexts_data();
    void mindDefaultByTopicTexts();
    void requestSettersStoreWithoutNotifying();
    void ctrlFlagClearsItself();
    void contentWidthAndWindowHeight();
    void emptyNoteChangeNotifiesLater();
    void popUps();
    void switchModeSavesDiagramsAndSetsTips();
    void gridFollowsTheMode();
    void failedSerialisationKeepsStoredDiagram();
    void pasteDiagrams();
    void mergeTouchingRuns_data();
    void mergeTouchingRuns();
    void penSettingsArePreferences();
    void constructionAndCleanData();
    void letGoWaitsForWhatTheTurnOpened();
};

// The device description is shared static state. contentWidthAndWindowHeight() turns the device
// into a phone, so without this reset the tests after it would run with other widths.
void TestEditorMachine::init()
{
    Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720}, {QStringLiteral("type"), QStringLiteral("Pc")}});
}

void TestEditorMachine::defaultMindMapIsByteExact()
{
    EditorMachine editor;
    QCOMPARE(editor.defaultMindData().toUtf8(), QByteArray(kDefaultMindMap));
    // Topic texts of another language are written as they are, not escaped.
    const QString chinese = defaultMindMapJson(QStringLiteral("中心主题"), QStringLiteral("分支主题"));
    QVERIFY(chinese.contains(QStringLiteral("\"text\":\"中心主题\"")));
}

void TestEditorMachine::untouchedDiagrams()
{
    EditorMachine editor;
    // A null string stands for a diagram that was not stored yet and counts as untouched, just
    // like JSON with two empty lists. One component, even an empty object, is enough to make it
    // touched.
    QVERIFY(editor.isFlowDataDefault(QString()));
    QVERIFY(editor.isFlowDataDefault(QStringLiteral("{\"components\":[],\"links\":[]}")));
    QVERIFY(!editor.isFlowDataDefault(QStringLiteral("{\"components\":[{}],\"links\":[]}")));
    QVERIFY(editor.isMindDataDefault(QString()));
    QVERIFY(editor.isMindDataDefault(editor.defaultMindData()));
    QString renamed = editor.defaultMindData();
    // The quotes are part of the pattern, so the whole text value is swapped and the rest of the
    // JSON stays byte for byte the same.
    renamed.replace(QStringLiteral("\"Main Topic\""), QStringLiteral("\"Other\""));
    QVERIFY(!editor.isMindDataDefault(renamed));
    // A default mind map saved in another language is not the default of this one.
    QVERIFY(!editor.isMindDataDefault(defaultMindMapJson(QStringLiteral("中心主题"), QStringLiteral("分支主题"))));
}

void TestEditorMachine::mindDefaultByTopicTexts_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("untouched");
    // Wraps component objects reduced to their texts. The check under test looks at topic texts,
    // so ids, positions and styles can be left out.
    const auto topics = [](const char *texts) {
        return QStringLiteral(R"({"components":[%1],"links":[]})").arg(QString::fromUtf8(texts));
    };
    QTest::newRow("the two topics") << topics(R"({"text":"C"},{"text":"M"})") << true;
    // An empty text is passed over and not counted as a third topic.
    QTest::newRow("an empty text besides") << topics(R"({"text":""},{"text":"C"},{"text":"M"})") << true;
    // The third text repeats "C", so comparing just the set of different texts would wrongly
    // accept it; the number of texts counts too.
    QTest::newRow("a third topic") << topics(R"({"text":"C"},{"text":"M"},{"text":"C"})") << false;
    QTest::newRow("one topic") << topics(R"({"text":"C"})") << false;
    QTest::newRow("a renamed topic") << topics(R"({"text":"C"},{"text":"Mx"})") << false;
    // The text is taken up to the next quote, escaped or not. Here that gives C and a backslash,
    // which differs from "C".
    QTest::newRow("an escaped quote ends the text") << topics(R"({"text":"C\"x"},{"text":"M"})") << false;
    // The last text has no closing quote, so it is dropped and "C" and "M" remain.
    QTest::newRow("a text left open at the end") << QStringLiteral(R"({"text":"C"},{"text":"M"},{"text":"x)") << true;
    // The quote that closes the empty text is also the one that opens the next "text" key. "C" is
    // found only if the scan does not use up that quote together with the empty text.
    QTest::newRow("an empty text running into the next")
        << QStringLiteral(R"({"a":"text":""text":"C","text":"M"})") << true;
}

// Calls the free function with one-letter topics, which keeps the rows short and independent of
// the editor's own language.
void TestEditorMachine::mindDefaultByTopicTexts()
{
    QFETCH(QString, json);
    QFETCH(bool, untouched);
    QCOMPARE(isMindDataDefault(json, QStringLiteral("C"), QStringLiteral("M")), untouched);
}

void TestEditorMachine::requestSettersStoreWithoutNotifying()
{
    EditorMachine editor;
    // Counts emissions from here on. The counts below are running totals: 0 after the silent
    // setters, 2 after the tool type, 3 after the search bar flag.
    QSignalSpy changed(&editor, &EditorMachine::changed);
    editor.setNeedShowInfo(true);
    editor.setNeedShowInfo(true);
    editor.setNeedOpenAi(true);
    editor.setNeedRecord(true);
    editor.setNeedExport(true);
    editor.setNeedExportType(QStringLiteral("PRINT"));
    editor.setTitleFocusNeeded(true);
    editor.setShiftPress(true);
    editor.setFlowMenuVisible(true);
    editor.setTableInputFocus(true);
    QCOMPARE(changed.count(), 0);
    QVERIFY(editor.isNeedShowInfo());
    QCOMPARE(editor.needExportType(), QStringLiteral("PRINT"));

    editor.setHandleToolType(QStringLiteral("image"));
    editor.setHandleToolType(QStringLiteral("image"));
    QCOMPARE(changed.count(), 2); // always notifies
    editor.setIsNeedSearchBarShow(true);
    editor.setIsNeedSearchBarShow(true);
    QCOMPARE(changed.count(), 3); // only a change
    editor.setNeedSearch(QStringLiteral("find me"));
    // The editor was in the text layer already, so the search request has no layer to leave and
    // the total stays at 3.
    QCOMPARE(editor.mode(), QStringLiteral("TEXT"));
    QCOMPARE(changed.count(), 3);
}

void TestEditorMachine::ctrlFlagClearsItself()
{
    EditorMachine editor;
    // Longer than the 10 ms waited below, so the check in between falls before the release and the
    // polling one after it.
    editor.timings.ctrlRelease = 30;
    editor.setCtrlPress(true);
    QVERIFY(editor.isCtrlPress());
    QTest::qWait(10);
    QVERIFY(editor.isCtrlPress());
    QTRY_VERIFY(!editor.isCtrlPress());
}

void TestEditorMachine::contentWidthAndWindowHeight()
{
    EditorMachine editor;
    QCOMPARE(editor.width(), 1160.0);
    QCOMPARE(editor.getContentWidth(), 1160.0);
    editor.setIsSearchBarShow(true);
    // The open search bar takes 235 of the 1160 pixels. On a phone the full width comes back
    // although the bar still counts as shown.
    QCOMPARE(editor.getContentWidth(), 925.0);
    Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720}, {QStringLiteral("type"), QStringLiteral("Phone")}});
    QCOMPARE(editor.getContentWidth(), 1160.0);
    // 150 is raised to 200 while 900 passes unchanged: the height has a lower limit.
    QCOMPARE(EditorMachine::getWindowHeight(150), 200.0);
    QCOMPARE(EditorMachine::getWindowHeight(900), 900.0);

    // A changed width notifies once, 100 ms later.
    QSignalSpy changed(&editor, &EditorMachine::changed);
    editor.timings.contentWidthNotify = 20;
    // Two different widths in one turn of the event loop. Both are changes, yet they share a
    // single notification.
    editor.setContentWidth(900);
    editor.setContentWidth(901);
    QCOMPARE(changed.count(), 0);
    QTRY_COMPARE(changed.count(), 1);
    // Twice the delay, so that a second notification on its way would have arrived before the
    // count is checked again.
    QTest::qWait(40);
    QCOMPARE(changed.count(), 1);
}

void TestEditorMachine::emptyNoteChangeNotifiesLater()
{
    // Declared before the editor, so it is destroyed after it: locals go in reverse order.
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.reInit(makeNote(QStringLiteral("x")));
    // A selection has to be there first; otherwise the check that it is gone after the note became
    // empty would prove nothing.
    editor.setLastSelection(DocumentSelection());
    QSignalSpy changed(&editor, &EditorMachine::changed);
    editor.setIsCurEntityEmpty(true);
    QCOMPARE(changed.count(), 0);
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(editor.isShowTip());
    QVERIFY(!editor.lastSelection());
    QCOMPARE(editor.getPlaceholderText(), QStringLiteral("Ctrl"));
}

void TestEditorMachine::popUps()
{
    EditorMachine editor;
    editor.showLink(QRectF(1, 2, 3, 4), QStringLiteral("https://example.org"), 3, 9);
    QVERIFY(editor.isLinkShow());
    QCOMPARE(editor.linkStart(), std::optional<int>(3));
    // Opening the relation pop-up closes the link pop-up, so the two are not open together.
    editor.showRelation(QRectF(5, 6, 7, 8), QStringLiteral("Note"));
    QVERIFY(!editor.isLinkShow());
    QCOMPARE(editor.relationSearchController()->text(), QStringLiteral("Note"));
    editor.showLink(QRectF(1, 2, 3, 4), QStringLiteral("https://example.org"), 3, 9);
    // Hiding also clears the link's address and range, so the next use cannot pick up values of an
    // earlier link.
    editor.hideAllPanel();
    QVERIFY(!editor.isLinkShow() && !editor.isRelationShow());
    QCOMPARE(editor.linkAddress(), QString());
    QVERIFY(!editor.linkStart() && !editor.linkEnd());

    // The editor state's own copy of the tool catalogue: image, todo, ai, file, ... clearM.
    QCOMPARE(editor.toolItems().size(), 39);
    // Opening the tool list puts the highlight on its first item.
    editor.show(QRectF());
    QCOMPARE(editor.insertHighlight(), QStringLiteral("image"));
    editor.switchItem(-1);
    QCOMPARE(editor.insertHighlight(), QStringLiteral("image"));
    editor.switchItem(2);
    QCOMPARE(editor.insertHighlight(), QStringLiteral("ai"));
    editor.switchItem(50);
    QCOMPARE(editor.insertHighlight(), QStringLiteral("clearM"));
    QCOMPARE(editor.getCurrentKey(QStringLiteral("codeTxt")), QStringLiteral("Ctrl + P"));
    QCOMPARE(editor.getCurrentKey(QStringLiteral("none")), QString());
}

void TestEditorMachine::switchModeSavesDiagramsAndSetsTips()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    auto note = makeNote(QStringLiteral("text"));
    note->mode = QStringLiteral("FLOW");
    const QString flow = QStringLiteral("{\"components\":[{\"id\":\"f\"}],\"links\":[]}");
    // Must be set before reInit() for the note to open with these canvases. The unchecked
    // static_cast below relies on it.
    editor.setDiagramCanvasFactory([](const DiagramCanvasSetup &) { return std::make_unique<FlakyCanvas>(); });
    editor.reInit(note);
    auto *flowCanvas = static_cast<FlakyCanvas *>(editor.flowCanvas());
    flowCanvas->json = flow;

    // Switching to the current mode changes nothing but the Ctrl flag.
    editor.setCtrlPress(true);
    // Created after setCtrlPress(), so that whatever setting the flag emits is not counted against
    // switchMode().
    QSignalSpy changed(&editor, &EditorMachine::changed);
    editor.switchMode(QStringLiteral("FLOW"));
    QVERIFY(!editor.isCtrlPress());
    QCOMPARE(changed.count(), 0);

    // Leaving the flowchart for the (untouched) mind map stores the flowchart first.
    editor.switchMode(QStringLiteral("MIND"));
    QCOMPARE(note->flowChartContent, flow);
    QCOMPARE(note->mode, QStringLiteral("MIND"));
    QVERIFY(flowCanvas->highlightsHidden > 0);
    QVERIFY(editor.isShowTip());
    QVERIFY(!editor.isFlowMenuVisible());
    // The note's file is written in the background; reading it without this wait could find the
    // previous content.
    editor.autoSave().waitForWrites();
    const std::optional<QString> stored = tryReadFile(*Entity::fileNameFor(note->id));
    QVERIFY(stored && stored->contains(QStringLiteral("\"mode\":\"MIND\"")));

    // An untouched mind map is stored as "".
    editor.switchMode(QStringLiteral("PAINT"));
    QCOMPARE(note->mindMapContent, QString());
    // The whiteboard is active only while its layer is shown: entering PAINT turns it on, and both
    // ways back to the text layer below turn it off.
    QVERIFY(editor.drawingController()->isActive());
    QVERIFY(editor.isShowTip()); // no strokes yet
    QCOMPARE(editor.editorView()->mode(), QStringLiteral("PAINT"));
    QVERIFY(!editor.getPlaceholderText().isEmpty());
    QTRY_VERIFY(!editor.isShowTip()); // tips outside the text layer go away by themselves

    editor.switchMode(QStringLiteral("TEXT"));
    QVERIFY(!editor.drawingController()->isActive());
    QVERIFY(editor.isInitSelectionNeed());

    // The search hand-off and the side bar bring the text layer back from a canvas.
    editor.switchMode(QStringLiteral("FLOW"));
    // The mode is kept in the editor and in its view. Both are checked, as a change of just one
    // would leave the wrong layer on screen.
    editor.setNeedSearch(QStringLiteral("text"));
    QCOMPARE(editor.mode(), QStringLiteral("TEXT"));
    QCOMPARE(editor.editorView()->mode(), QStringLiteral("TEXT"));
    editor.switchMode(QStringLiteral("PAINT"));
    editor.setIsSearchBarShow(true);
    QCOMPARE(editor.mode(), QStringLiteral("TEXT"));
    QCOMPARE(editor.editorView()->mode(), QStringLiteral("TEXT"));
    QVERIFY(!editor.drawingController()->isActive());
}

// With the note's background on, PAINT puts the grid on the flow canvas and MIND moves it to the
// mind canvas. Switching the background off clears both.
void TestEditorMachine::gridFollowsTheMode()
{
    NoteFolder folder;
    EditorMachine editor;
    editor.setDiagramCanvasFactory([](const DiagramCanvasSetup &) { return std::make_unique<FlakyCanvas>(); });
    auto note = makeNote(QStringLiteral("x"));
    note->isShowBg = true;
    editor.reInit(note);
    editor.switchMode(QStringLiteral("PAINT"));
    QVERIFY(editor.flowCanvas()->grid());
    QVERIFY(!editor.mindCanvas()->grid());
    editor.switchMode(QStringLiteral("MIND"));
    QVERIFY(!editor.flowCanvas()->grid());
    QVERIFY(editor.mindCanvas()->grid());
    editor.switchBg();
    QVERIFY(!editor.flowCanvas()->grid() && !editor.mindCanvas()->grid());
}

void TestEditorMachine::failedSerialisationKeepsStoredDiagram()
{
    NoteFolder folder;
    EditorMachine editor;
    const QString stored = QStringLiteral("{\"components\":[{\"id\":\"kept\"}],\"links\":[]}");
    auto note = makeNote(QStringLiteral("x"));
    note->mode = QStringLiteral("FLOW");
    note->flowChartContent = stored;
    editor.setDiagramCanvasFactory([](const DiagramCanvasSetup &) { return std::make_unique<FlakyCanvas>(); });
    editor.reInit(note);
    auto *canvas = static_cast<FlakyCanvas *>(editor.flowCanvas());
    // Differs from the stored diagram, so the checks can tell which of the two ended up in the
    // note.
    canvas->json = QStringLiteral("{\"components\":[{\"id\":\"unsaved\"}],\"links\":[]}");
    canvas->failing = true;

    // A failed read gives no value rather than an empty string, which would count as an untouched
    // diagram and could replace the stored one.
    QVERIFY(!editor.getFlowChartData().has_value());
    // Checked before the mode switch, which tries to save again and could rebuild the canvas once
    // more.
    QCOMPARE(canvas->rebuilds, 1);
    editor.switchMode(QStringLiteral("TEXT"));
    QCOMPARE(note->flowChartContent, stored);
    // The canvas shows the stored diagram again, so a later save cannot store an empty one.
    canvas->failing = false;
    // Entering and leaving the layer saves once with a working canvas. Had the rebuild left it
    // empty, this save would overwrite the "kept" diagram.
    editor.switchMode(QStringLiteral("FLOW"));
    editor.switchMode(QStringLiteral("TEXT"));
    QCOMPARE(note->flowChartContent, stored);
}

void TestEditorMachine::pasteDiagrams()
{
    NoteFolder folder;
    EditorMachine editor;
    auto note = makeNote(QStringLiteral("x"));
    editor.reInit(note);
    // Pasting the default map leaves the stored content empty, in line with how an untouched map
    // is saved.
    editor.pasteMindMap(editor.defaultMindData());
    QCOMPARE(note->mindMapContent, QString());
    QString other = editor.defaultMindData();
    other.replace(QStringLiteral("Main Topic"), QStringLiteral("Other topic"));
    editor.pasteMindMap(other);
    QCOMPARE(note->mindMapContent, other);
    QCOMPARE(*editor.mindCanvas()->serialize(), other);
    // Text that is no diagram is refused; the flowchart stays empty and the mind map pasted before
    // is still there to copy.
    editor.pasteFlowChat(QStringLiteral("not a diagram"));
    QCOMPARE(note->flowChartContent, QString());
    QCOMPARE(editor.copyMindMap(), other);
}

void TestEditorMachine::mergeTouchingRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Runs touch when the closing mark of one is followed directly by the opening mark of the
    // next. The four asterisks in the middle go and the outer pairs stay.
    QTest::newRow("bold") << "**ab****cd**\n\n" << "**abcd**\n\n";
    QTest::newRow("label") << "@@ab@@@@cd@@\n\n" << "@@abcd@@\n\n";
    QTest::newRow("tt") << "%%ab%%%%cd%%\n\n" << "%%abcd%%\n\n";
    QTest::newRow("italics") << "__ab____cd__\n\n" << "__abcd__\n\n";
    // Two tildes could also be read as two single ones, so the double mark has to be dealt with
    // first or these runs would be split up wrongly.
    QTest::newRow("strike before underline") << "~~ab~~~~cd~~\n\n" << "~~abcd~~\n\n";
    QTest::newRow("underline") << "~ab~~cd~\n\n" << "~abcd~\n\n";
    QTest::newRow("ideographs") << "**中文****文字**\n\n" << "**中文文字**\n\n";
    // A space inside the first run is enough to keep both runs as they are.
    QTest::newRow("a space keeps two runs") << "**a b****cd**\n\n" << "**a b****cd**\n\n";
    QTest::newRow("every occurrence in the block") << "**ab****cd** and **ab****cd**\n\n"
                                                   << "**abcd** and **abcd**\n\n";
    // The same characters stand inside and after the fence, which shows that the protection ends
    // with the code block.
    QTest::newRow("code block untouched") << "```\n**ab****cd**\n```\n\n**ab****cd**\n\n"
                                          << "```\n**ab****cd**\n```\n\n**abcd**\n\n";
    // The fence does not begin its line here: a row mark stands before it, and the content still
    // counts as code.
    QTest::newRow("code block in a row untouched") << "[1|2]```js\n**ab****cd**\n```\n\n"
                                                   << "[1|2]```js\n**ab****cd**\n```\n\n";
    QTest::newRow("inline code untouched") << "`**ab****cd**` **ab****cd**\n\n" << "`**ab****cd**` **abcd**\n\n";
    // The content looks like two touching underline runs, but between the dollar signs it belongs
    // to the formula.
    QTest::newRow("formula untouched") << "$$~a~~b~$$\n\n" << "$$~a~~b~$$\n\n";
    QTest::newRow("verbatim block untouched") << "[-]**ab****cd**\n\n" << "[-]**ab****cd**\n\n";
    QTest::newRow("nothing to merge") << "plain\n\n" << "plain\n\n";
}

void TestEditorMachine::mergeTouchingRuns()
{
    QFETCH(QString, text);
    // The leading :: is needed: inside the class the plain name means this test slot, which hides
    // the free function.
    QTEST(::mergeTouchingRuns(text), "expected");
}

void TestEditorMachine::penSettingsArePreferences()
{
    NoteFolder folder;
    PreferenceStore preferences(folder.path() + QStringLiteral("/prefs.ini"));
    {
        // Lives in its own block, so it is destroyed before the second editor is made. The values
        // can then reach that editor only through the shared preference store.
        EditorMachine editor(nullptr, &preferences);
        QVERIFY(!editor.drawColor());
        editor.setDrawColor(QStringLiteral("4294198070"));
        editor.setDrawThickness(3.5);
    }
    EditorMachine editor(nullptr, &preferences);
    QCOMPARE(editor.drawColor(), std::optional<QString>(QStringLiteral("4294198070")));
    QCOMPARE(editor.drawThickness(), std::optional<double>(3.5));
    editor.reInit(makeNote(QStringLiteral("x")));
    // The controller is returned under a more general type, and dynamic_cast gives null if another
    // kind of layer was created, which the next check catches.
    auto *whiteboard = dynamic_cast<StoredWhiteboardLayer *>(editor.drawingController());
    QVERIFY(whiteboard);
    QCOMPARE(whiteboard->setup().penColor, QStringLiteral("4294198070"));
    QCOMPARE(whiteboard->setup().penThickness, 3.5);
    QCOMPARE(whiteboard->setup().modeType, QStringLiteral("TOUCH"));

    // Opening the weight picker closes the pen picker opened just before.
    editor.pickPen();
    editor.pickWeight();
    QVERIFY(editor.isWeightPickerShow() && !editor.isPenPickerShow());
}

void TestEditorMachine::constructionAndCleanData()
{
    NoteFolder folder;
    EditorMachine editor;
    QCOMPARE(editor.mode(), QStringLiteral("TEXT"));
    QVERIFY(editor.isSecreting());
    QCOMPARE(editor.scale(), 1.0);
    QCOMPARE(editor.pageColumns(), 2);
    QCOMPARE(editor.pageWidth(), 880.0);
    QCOMPARE(editor.pageHeight(), 1258.0);
    editor.switchSecreting();
    QVERIFY(!editor.isSecreting());

    editor.reInit(makeNote(QStringLiteral("x")));
    // These values are moved away from their defaults first, so the checks after setIsInit() show
    // a real reset. Scale, export request and search bar go back; page size and lock do not.
    editor.setNeedExport(true);
    editor.setScale(1.5);
    editor.setIsSearchBarShow(true);
    editor.setPageWidth(900);
    editor.setIsInit();
    QVERIFY(!editor.isNeedExport());
    QCOMPARE(editor.scale(), 1.0);
    QVERIFY(!editor.isSearchBarShow());
    QVERIFY(editor.isTitleFocusNeeded());
    // Between setIsInit() and the next reInit() there is neither a note nor a view, so code
    // running in that gap has to check both.
    QVERIFY(!editor.entity());
    QVERIFY(!editor.editorView());
    QCOMPARE(editor.pageWidth(), 900.0); // the page size stays
    QVERIFY(!editor.isSecreting());      // the lock is not set again
}

// What the UI thread lets go of in slices waits a moment before its first slice (the note that
// the same click opened shows first), then goes in one slice after another until nothing is left.
void TestEditorMachine::letGoWaitsForWhatTheTurnOpened()
{
    int freed = 0;
    // The callback returns true while something is left: after the first and second slice it does,
    // at the third it returns false and the slicing stops.
    letGoInSlices([&freed] { return ++freed < 3; });
    // Several passes of the event loop would already have run a zero-delay timer, so a count of 0
    // shows a real pause before the first slice.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(freed, 0);
    // Also keeps `freed` alive until the last slice has run, as the callback holds it by
    // reference.
    QTRY_COMPARE(freed, 3);
}

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestEditorMachine)
#include "tst_editor_machine.moc"
