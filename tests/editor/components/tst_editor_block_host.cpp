// The special blocks on the note page of the editor state: the builders registered in the text
// layer's look show code, formula and table blocks with their views, and the host answers from
// the editor state.

#include "document/mutable_document.h"
#include "document_editor/default_component_builders.h"
#include "document_editor/default_document_layout.h"
#include "editor/components/code_component.h"
#include "editor/components/editor_block_host.h"
#include "editor/components/latex_component.h"
#include "editor/components/special_block_builders.h"
#include "editor/components/table_component.h"
#include "editor/components/table_layout.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/text_layer_look.h"
#include "../editor_fixture.h"
#include "store/device.h"

#include <QtTest>

class TestEditorBlockHost : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720}, {QStringLiteral("type"), QStringLiteral("Pc")}});
    }

    // An empty builder list and one already holding the framework's defaults both end up
    // showing the three blocks with their own views (ahead of the framework's plain code view).
    void registeredBuildersShowTheBlocks_data()
    {
        QTest::addColumn<bool>("startWithDefaults");
        QTest::newRow("empty list") << false;
        QTest::newRow("defaults already set") << true;
    }
    void registeredBuildersShowTheBlocks()
    {
        QFETCH(bool, startWithDefaults);
        NoteFolder folder;
        EditorMachine editor;
        useFastTimings(editor);
        TextLayerLook look;
        if (startWithDefaults)
            look.builders = defaultComponentBuilders();
        const qsizetype before = look.builders.size();
        installSpecialBlockBuilders(look, std::make_shared<EditorBlockHost>(editor));
        QCOMPARE(look.builders.size(), (startWithDefaults ? before : defaultComponentBuilders().size()) + 3);
        editor.setTextLayerLook(look);
        editor.reInit(makeNote(QStringLiteral("text\n\n```cpp\nint a = 1;```\n\n$$x^2$$\n\n| a | b |\n\n| :---- | :---- |\n\n| 1 | 2 |\n\n")));
        editor.reInitDone();
        NotePageScene *page = editor.editorView();
        QVERIFY(page && page->textLayout());
        page->setViewportRect(QRectF(0, 0, 1000, 2000));
        const auto &document = *editor.document();
        QVERIFY(document.nodeCount() >= 4);
        QTRY_VERIFY(page->textLayout()->viewForNode(document.nodeAt(1)->id()));
        QVERIFY(dynamic_cast<blocks::CodeComponent *>(page->textLayout()->viewForNode(document.nodeAt(1)->id())));
        QVERIFY(dynamic_cast<blocks::LatexComponent *>(page->textLayout()->viewForNode(document.nodeAt(2)->id())));
        QVERIFY(dynamic_cast<blocks::TableComponent *>(page->textLayout()->viewForNode(document.nodeAt(3)->id())));
        QVERIFY(!dynamic_cast<blocks::CodeComponent *>(page->textLayout()->viewForNode(document.nodeAt(0)->id())));
    }

    // What the blocks ask of the page reaches the editor state.
    void theHostAnswersFromTheEditorState()
    {
        NoteFolder folder;
        EditorMachine editor;
        useFastTimings(editor);
        EditorBlockHost host(editor);

        host.switchOverLayerModel(true);
        QVERIFY(editor.isOverLayer());
        host.switchOverLayerModel(false);
        QVERIFY(!editor.isOverLayer());
        host.setLatexInputFocus(true);
        QVERIFY(editor.isLatexInputFocus());
        host.setTableInputFocus(true);
        QVERIFY(editor.isTableInputFocus());
        host.setTableInputFocus(false);
        QVERIFY(!editor.isTableInputFocus());

        QCOMPARE(host.codeLanguage(), QStringLiteral("dart"));
        host.setCodeLanguage(QStringLiteral("cpp"));
        QCOMPARE(host.codeLanguage(), QStringLiteral("cpp"));

        QCOMPARE(host.editContext(), nullptr);
        editor.reInit(makeNote(QStringLiteral("x")));
        QCOMPARE(host.editContext(), editor.editContext());
        QVERIFY(host.editContext());

        // 1400 wide with the side bar shown: 1165 from the editor state, 235 less again, then the
        // page width of 880 is the smaller, less 40 on a desktop.
        editor.setContentWidth(1400);
        editor.setIsSearchBarShow(true);
        editor.setPageWidth(880);
        const std::optional<TablePageMetrics> metrics = host.tablePageMetrics();
        QVERIFY(metrics);
        QCOMPARE(metrics->contentWidth, 1165.0);
        QVERIFY(metrics->sideBarShown);
        QCOMPARE(metrics->deviceType, QStringLiteral("Pc"));
        QCOMPARE(tableAvailableWidth(metrics->contentWidth, 880, metrics->sideBarShown, metrics->deviceType), 840.0);
    }
};

QTEST_MAIN(TestEditorBlockHost)
#include "tst_editor_block_host.moc"
