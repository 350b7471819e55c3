// The note page's hidden panels in the real main window: none is made before the window's first
// frame, all are made right after it, and one the state asks for sooner (the side bar, the AI
// panel) is made at once and shows that state, as does one made after a theme or note change. A
// drawing layer has its own tools made at once, the rest after the first frame, hidden there.

#include "main_window_fixture.h"

#include "document/document_editor.h"
#include "document/paragraph_node.h"
#include "editor/ai/ai_panel.h"
#include "editor/outline/outline_view_note.h"
#include "editor/screen/s_editor_state.h"
#include "store/app_theme.h"
#include "workspace/search_bar_note.h"

#include <QListWidget>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The window built, not shown, with the current note open on the note screen.
bool buildUnshown(MainWindowFixture &app)
{
    app.build();
    return QTest::qWaitFor([&app] {
        return app.notes().curEntity && app.notes().curEntity->isLoaded() && app.host() && app.textLayer()
            && !app.editor().isInit();
    });
}

QWidget *panelNamed(MainWindowFixture &app, const char *className)
{
    for (QWidget *widget : app.host()->findChildren<QWidget *>()) {
        if (widget->inherits(className))
            return widget;
    }
    return nullptr;
}

} // namespace

class TstNotePagePanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Nothing hidden is made for the first frame; the panels follow it, and work: Ctrl+F opens
    // the search bar, which finds the word typed.
    void panelsFollowTheFirstFrame()
    {
        MainWindowFixture app;
        QVERIFY(buildUnshown(app));
        QVERIFY(!app.screen().panelsBuilt());
        for (const char *name : {"SearchBarNote", "OutlineViewNote", "AiPanel", "PaintPanelTool", "RelationPanelPc"})
            QVERIFY2(!panelNamed(app, name), name);

        QVERIFY(app.show());
        QVERIFY(app.screen().panelsBuilt());
        for (const char *name : {"SearchBarNote", "OutlineViewNote", "AiPanel", "PaintPanelTool", "RelationPanelPc"})
            QVERIFY2(panelNamed(app, name), name);

        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.type(QStringLiteral(" zebrafish"));
        QTRY_VERIFY2(app.markdown().contains(QStringLiteral("zebrafish")), qPrintable(app.markdown()));
        app.chord(QLatin1Char('F'), Qt::ControlModifier);
        QTRY_VERIFY(app.editor().isSearchBarShow());
        auto *bar = static_cast<SearchBarNote *>(panelNamed(app, "SearchBarNote"));
        QTRY_VERIFY(bar->isVisible());
        QTRY_VERIFY(QApplication::focusWidget() && bar->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zebrafish"));
        QTRY_COMPARE(bar->countText(), S().total2() + QStringLiteral(" 1 ") + S().place());
    }

    // A state that shows a panel before the first frame makes that panel at once (with all the
    // others, but for a drawing layer's tools, whose others follow the first frame), and it shows.
    void stateAsksForAPanel_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("all");
        QTest::newRow("whiteboard") << QStringLiteral("PAINT") << QStringLiteral("PaintPanelTool") << false;
        QTest::newRow("flowchart palettes") << QStringLiteral("FLOW") << QStringLiteral("DraggableMenu") << false;
        QTest::newRow("side bar") << QStringLiteral("side bar") << QStringLiteral("OutlineViewNote") << true;
        QTest::newRow("AI") << QStringLiteral("AI") << QStringLiteral("AiPanel") << true;
    }
    void stateAsksForAPanel()
    {
        QFETCH(QString, asked);
        QFETCH(QString, panel);
        QFETCH(bool, all);
        MainWindowFixture app;
        QVERIFY(buildUnshown(app));
        QVERIFY(!app.screen().panelsBuilt());
        if (asked == QLatin1String("side bar")) {
            app.editor().setIsSearchBarShow(true);
        } else if (asked == QLatin1String("AI")) {
            app.notes().userInfo.insert(QStringLiteral("phone"), QStringLiteral("13800000009"));
            app.screen().state().openAi(true, false, false);
        } else {
            app.editor().switchMode(asked);
            if (asked == QLatin1String("FLOW"))
                app.editor().setFlowMenuVisible(true);
            app.editor().refresh();
        }
        QCOMPARE(app.screen().panelsBuilt(), all);
        QWidget *widget = panelNamed(app, qPrintable(panel));
        QVERIFY(widget);
        QTRY_VERIFY(widget->isVisibleTo(&app.window()));
        if (all)
            return;
        for (const char *name : {"SearchBarNote", "AiPanel", "RelationPanelPc"})
            QVERIFY2(!panelNamed(app, name), name);
        QVERIFY(app.show());
        QTRY_VERIFY(app.screen().panelsBuilt());
        QVERIFY(widget->isVisibleTo(&app.window()));
        // The text layer's panels, made over the drawing layer, are not shown over it.
        QVERIFY(panelNamed(app, "ToolPanelPc"));
        for (QWidget *made : app.host()->findChildren<QWidget *>()) {
            if (made->inherits("RelationPanelPc") || made->inherits("ToolPanelPc") || made->inherits("AiPanel"))
                QVERIFY2(!made->isVisibleTo(&app.window()), made->metaObject()->className());
        }
    }

    // The outline made after the theme turned dark and another note was opened has the dark
    // theme's colour and that note's headings.
    void lateOutlineTakesThemeAndNote()
    {
        MainWindowFixture app;
        QVERIFY(buildUnshown(app));
        QVERIFY(!app.screen().panelsBuilt());
        app.notes().setThemeMode(ThemeMode::Dark);
        auto heading = std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(),
                                                       AttributedText(QStringLiteral("Late heading")));
        heading->setBlockType(QStringLiteral("header1"));
        app.document().insertNodeAt(0, heading);
        QVERIFY(!app.screen().panelsBuilt());

        app.screen().state().openOutlineView(true);
        auto *outline = static_cast<OutlineViewNote *>(panelNamed(app, "OutlineViewNote"));
        QVERIFY(outline);
        QCOMPARE(outline->palette().color(QPalette::Window), currentAppTheme().palette.secondary);
        QVERIFY(outline->palette().color(QPalette::Window).lightness() < 128);
        QTRY_VERIFY(!outline->list()->findItems(QStringLiteral("Late heading"), Qt::MatchExactly).isEmpty());
    }
};

QTEST_MAIN(TstNotePagePanels)
#include "tst_note_page_panels.moc"
