/*
 * Tests the path from source code to coloured text: language ids are mapped to grammars, an engine
 * turns code into HTML-like spans, these become a node tree, and a theme turns the tree into a
 * styled span that flattens to text and formats. The early tests feed single steps with small
 * literals, the middle ones run a loaded engine, and the last ones drive the asynchronous
 * highlighter through its signal. The engine tests must call load() before parsing. The
 * highlighter tests wait in the event loop, because answers arrive there and not from the request
 * call itself.
 */
#include "editor/components/code_highlighter.h"
#include "editor/components/code_language.h"
#include "editor/components/highlight_engine.h"
#include "editor/components/highlight_html_parser.h"
#include "editor/components/highlight_view.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds the expected leaf for comparisons with parsed nodes. Leaving out the class stands for
// text with no span of its own, which takes its style from whatever encloses it.
HighlightNode highlighterLeaf(const QString& value, const QString& cls = QString())
{
    HighlightNode n;
    n.value = value;
    n.className = cls;
    return n;
}

QString cppSample(int lines)
{
    QString code;
    for (int i = 0; i < lines; ++i)
        code += QStringLiteral("int f%1(int x) { return x * 2; } // note %1\n").arg(i);
    return code;
}

// The classes that style each character of a span tree's text, for comparing two highlights.
QString classesOf(const std::vector<HighlightNode>& nodes)
{
    QString out;
    // A std::function rather than a plain lambda, since the walk calls itself through the captured
    // variable.
    std::function<void(const std::vector<HighlightNode>&, const QString&)> walk =
        [&](const std::vector<HighlightNode>& list, const QString& outer) {
            for (const HighlightNode& n : list) {
                // The innermost class wins, and a node without one passes on its parent's. A
                // "function" span holding a "keyword" leaf "int" and a bare leaf " f" gives
                // "kkkff".
                const QString cls = n.className.isEmpty() ? outer : n.className;
                // One output character for each input character, with line breaks kept, so a
                // position in the result matches the same position in the text. Only the first
                // letter of the class is kept, so classes sharing it look alike.
                if (n.isLeaf())
                    for (QChar c : n.value)
                        out += c == QLatin1Char('\n') ? QStringLiteral("\n") : cls.left(1);
                else
                    walk(n.children, cls);
            }
        };
    // A dot marks text that no class styles.
    walk(nodes, QStringLiteral("."));
    return out;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestCodeHighlighter : public QObject
{
    Q_OBJECT
private slots:
    // Columns follow the chain in languageRules: the block's stored text, the language shown for
    // it, the grammar that highlights it, and the label. The html row is the one where they part:
    // "html" is highlighted by "htmlbars" but is still labelled "html".
    void languageRules_data()
    {
        QTest::addColumn<QString>("altText");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("grammar");
        QTest::addColumn<QString>("label");
        QTest::newRow("own language") << "cpp" << "cpp" << "cpp" << "cpp";
        QTest::newRow("empty uses the default") << "" << "dart" << "dart" << "dart";
        QTest::newRow("html") << "html" << "html" << "htmlbars" << "html";
        QTest::newRow("unknown id") << "foo" << "foo" << "foo" << "foo";
    }
    // Mapping to a grammar and back must return the shown language, so "html" becomes "htmlbars"
    // and is stored as "html" again. An unknown id passes through unchanged instead of turning
    // into the default.
    void languageRules()
    {
        QFETCH(QString, altText);
        QFETCH(QString, shown);
        QFETCH(QString, grammar);
        QFETCH(QString, label);
        const QString language = codeBlockLanguage(altText, QStringLiteral("dart"));
        QCOMPARE(language, shown);
        QCOMPARE(highlightLanguageId(language), grammar);
        QCOMPARE(languageLabel(highlightLanguageId(language)), label);
        QCOMPARE(storedLanguageId(highlightLanguageId(language)), shown);
    }

    void languageList()
    {
        const QStringList& ids = codeLanguageIds();
        // The engine test expects the same count from engine.languages(), so adding or removing a
        // grammar means changing both numbers.
        QCOMPARE(ids.size(), 189);
        QCOMPARE(ids.first(), QStringLiteral("1c"));
        QCOMPARE(ids.last(), QStringLiteral("solidity"));
        // The list holds grammar ids, so HTML appears under the id that highlightLanguageId gives
        // for it.
        QVERIFY(ids.contains(QStringLiteral("htmlbars")));
        QVERIFY(!ids.contains(QStringLiteral("html")));
        // The hint depends on length, not on whether the text is blank: 20 spaces still show it
        // and 21 do not.
        QVERIFY(showsEmptyCodeHint(QString()));
        QVERIFY(showsEmptyCodeHint(QString(20, QLatin1Char(' '))));
        QVERIFY(!showsEmptyCodeHint(QString(21, QLatin1Char(' '))));
    }

    void themesFromTheInstalledStyleSheets()
    {
        const HighlightTheme& dark = HighlightTheme::atomOneDark();
        const HighlightTheme& light = HighlightTheme::atomOneLight();
        // Checked first because the lines below dereference the result of style(), which is null
        // for a class without a rule.
        QVERIFY2(!dark.isEmpty(), "atom-one-dark.css not found");
        // The bare ".hljs" rule is stored under the name "root"; other rules lose their "hljs-"
        // prefix.
        QCOMPARE(dark.style("root")->color, QColor("#abb2bf"));
        QCOMPARE(dark.style("root")->background, QColor("#282c34"));
        QCOMPARE(dark.style("keyword")->color, QColor("#c678dd"));
        QVERIFY(dark.style("comment")->italic);
        QVERIFY(dark.style("strong")->bold);
        QCOMPARE(light.style("root")->color, QColor("#383a42"));
        // A nested selector (".hljs-class .hljs-title") gives no rule of its own.
        QCOMPARE(dark.style("title")->color, QColor("#61aeee"));
        QVERIFY(!dark.style("nosuchclass"));
    }

    // An empty colour in the last column means that no rule may be found for the class.
    void themeCss_data()
    {
        QTest::addColumn<QString>("css");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("color");
        QTest::newRow("grouped selectors") << ".hljs-a, .hljs-b { color: #123456; }" << "b" << "#123456";
        // Also covers a rule written without spaces or a closing semicolon.
        QTest::newRow("comment ignored") << "/* .hljs-a { color: red } */ .hljs-a{color:#00ff00}" << "a" << "#00ff00";
        QTest::newRow("root") << ".hljs { color: #111111; background: #222222 }" << "root" << "#111111";
        // Taking the last part of the selector would wrongly colour every "a", although the rule
        // only applies inside an "x".
        QTest::newRow("descendant skipped") << ".hljs-x .hljs-a { color: red; }" << "a" << "";
    }
    void themeCss()
    {
        QFETCH(QString, css);
        QFETCH(QString, cls);
        QFETCH(QString, color);
        const HighlightTheme theme = HighlightTheme::fromCss("t", css);
        // A missing rule is a null pointer, so the colour is only read when one is expected.
        if (color.isEmpty())
            QVERIFY(!theme.style(cls));
        else
            QCOMPARE(theme.style(cls)->color, QColor(color));
    }

    // The node count covers the top level only, which shows how text was split or merged as well
    // as what it says. In the "nested" row the function span and the ";" make 2, while the two
    // spans inside it are not counted.
    void htmlParsing_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("topNodes");
        QTest::newRow("plain") << "a &lt; b &amp;&amp; c &gt; &quot;d&quot; &#x27;e&#x27;" << "a < b && c > \"d\" 'e'" << 1;
        QTest::newRow("one span") << "<span class=\"hljs-keyword\">int</span> x" << "int x" << 2;
        QTest::newRow("nested") << "<span class=\"hljs-function\"><span class=\"hljs-keyword\">int</span> "
                                   "<span class=\"hljs-title\">f</span></span>;"
                                << "int f;" << 2;
        // A span without text leaves no node behind, so only the "x" counts.
        QTest::newRow("empty span dropped") << "<span class=\"hljs-string\"></span>x" << "x" << 1;
        QTest::newRow("unclosed span closed") << "<span class=\"hljs-comment\">/* a" << "/* a" << 1;
        // The text on both sides of the ignored tag joins into a single leaf, hence 1 and not 2.
        QTest::newRow("stray close ignored") << "a</span>b" << "ab" << 1;
    }
    void htmlParsing()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QFETCH(int, topNodes);
        const std::vector<HighlightNode> nodes = parseHighlightHtml(html);
        // Joining the leaves must give back the source with its entities decoded, or the displayed
        // code would differ from what was typed.
        QCOMPARE(highlightPlainText(nodes), text);
        QCOMPARE(int(nodes.size()), topNodes);
    }

    void nestedSpanKeepsItsClass()
    {
        const auto nodes = parseHighlightHtml(
            "<span class=\"hljs-function\"><span class=\"hljs-keyword\">int</span> f</span>");
        // A failed QCOMPARE leaves the test, so the size checks also guard the indexing that
        // follows.
        QCOMPARE(nodes.size(), size_t(1));
        QCOMPARE(nodes[0].className, QStringLiteral("function"));
        QCOMPARE(nodes[0].children.size(), size_t(2));
        QCOMPARE(nodes[0].children[0], highlighterLeaf("int", "keyword"));
        // Text after the inner span belongs to the outer one and carries no class itself.
        QCOMPARE(nodes[0].children[1], highlighterLeaf(" f"));
    }

    void spanTreeFromNodes()
    {
        // Three different colours, so each checked colour tells which rule it came from.
        const HighlightTheme theme = HighlightTheme::fromCss(
            "t", ".hljs{color:#010101} .hljs-keyword{color:#020202} .hljs-function{color:#030303}");
        HighlightNode fn;
        fn.className = "function";
        fn.children = {highlighterLeaf("int", "keyword"), highlighterLeaf(" f")};
        // The result is one root span with the base style, and the given nodes become its children
        // in order.
        const HighlightSpan span = highlightView({highlighterLeaf("// x\n", "unknownclass"), fn}, theme);
        QCOMPARE(span.style->color, QColor("#010101"));
        QCOMPARE(span.style->fontFamily, QStringLiteral("monospace"));
        QCOMPARE(span.style->letterSpacing, 0.6);
        QCOMPARE(span.children.size(), size_t(2));
        QVERIFY(!span.children[0].style); // no style for its class: inherits
        QCOMPARE(span.children[1].style->color, QColor("#030303"));
        QCOMPARE(span.children[1].children[0].style->color, QColor("#020202"));
        // Flattening resolves inheritance: each run of text gets the colour of its nearest styled
        // ancestor, so " f" takes the function colour though its own leaf has no class.
        const HighlightedText flat = flattenHighlight(span);
        QCOMPARE(flat.text, QStringLiteral("// x\nint f"));
        // Runs: comment (root colour), "int" (keyword), " f" (function).
        QCOMPARE(flat.formats.size(), 3);
        // "// x" and its line break take positions 0 to 4, so "int" starts at 5.
        QCOMPARE(flat.formats[1].start, 5);
        QCOMPARE(flat.formats[1].format.foreground().color(), QColor("#020202"));
        QCOMPARE(flat.formats[2].format.foreground().color(), QColor("#030303"));
        // A theme without "root" draws black.
        QCOMPARE(highlightBaseStyle(HighlightTheme()).color, QColor(Qt::black));
        // A tab becomes four spaces wherever it stands, not a jump to the next tab stop; "a\tb" in
        // a later test also gets four.
        QCOMPARE(highlightSourceText("\tx"), QStringLiteral("    x"));
    }

    void engineHighlightsAndFallsBack()
    {
        HighlightEngine engine(defaultHighlightJsRoot());
        // Loading comes before any parse, and error() supplies the reason when it fails.
        QVERIFY2(engine.load(), qPrintable(engine.error()));
        QCOMPARE(engine.languages().size(), 189);
        // Every id of the chooser list is known, the four of our own grammars included.
        for (const QString& id : codeLanguageIds())
            QVERIFY2(engine.hasLanguage(id), qPrintable(id));

        const auto cpp = engine.parse("int main() { return 0; } // done", "cpp");
        QVERIFY(cpp);
        // Highlighting may only add classes, never alter the text.
        QCOMPARE(highlightPlainText(*cpp), QStringLiteral("int main() { return 0; } // done"));
        QVERIFY(classesOf(*cpp).contains(QLatin1Char('k'))); // keyword
        QVERIFY(classesOf(*cpp).endsWith(QStringLiteral("ccccccc"))); // comment

        // An unknown language is no failure: the code comes back as one leaf without a class, its
        // "<" intact.
        const auto unknown = engine.parse("a < b", "no-such-language");
        QCOMPARE(unknown->size(), size_t(1));
        QCOMPARE(unknown->front(), highlighterLeaf("a < b"));

        // The markup here is source code to be highlighted, not spans to be parsed, so its tags
        // must survive as text with the tag class.
        const auto html = engine.parse("<div class=\"a\">x</div>", "htmlbars");
        QVERIFY(classesOf(*html).contains(QLatin1Char('t'))); // tag
    }

    // The grammars of our own colour their languages' keywords, strings and comments.
    void ownGrammars_data()
    {
        // The letters are those classesOf gives: t for tag, k for keyword, s for string, c for
        // comment. The vue row asks for both t and k, so the script inside the component must be
        // highlighted as well as the tags around it.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("classes"); // class letters that must appear
        QTest::newRow("vue") << "vue"
                             << "<template>\n  <div class=\"a\">{{ x }}</div>\n</template>\n<script>\nexport default { data() "
                                "{ return { x: 1 } } }\n</script>\n<style>\n.a { color: red; }\n</style>\n"
                             << "tk";
        QTest::newRow("graphql") << "graphql" << "query Hero($id: ID!) {\n  hero(id: $id) { name } # who\n}\n"
                                 << "kc";
        QTest::newRow("gn") << "gn" << "executable(\"app\") {\n  sources = [ \"main.cc\" ]  # files\n}\n" << "sc";
        QTest::newRow("solidity") << "solidity"
                                  << "pragma solidity ^0.8.0;\ncontract Coin {\n  uint public total = 10; // supply\n}\n"
                                  << "kc";
    }

    void ownGrammars()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(QString, classes);
        HighlightEngine engine(defaultHighlightJsRoot());
        QVERIFY(engine.load());
        QVERIFY(engine.hasLanguage(language));
        const auto nodes = engine.parse(code, language);
        QVERIFY(nodes);
        // Compared before the classes, since a grammar that drops or repeats text would make the
        // letters meaningless.
        QCOMPARE(highlightPlainText(*nodes), code);
        const QString seen = classesOf(*nodes);
        // Looks for each letter anywhere in the result; the message prints the whole class string
        // so that a missing one can be traced.
        for (const QChar c : classes)
            QVERIFY2(seen.contains(c), qPrintable(QStringLiteral("%1 lacks %2: %3").arg(language, c, seen)));
    }

    // A block re-highlighted after edits gives what a fresh highlight of its text gives.
    void incrementalMatchesFresh_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // 40 lines, 1740 characters: ten of 42 and thirty of 44.
        const QString base = cppSample(40);
        QTest::newRow("type in a line") << "cpp" << base << QString(base).insert(100, "xyz");
        QTest::newRow("open a comment") << "cpp" << base << QString(base).insert(200, "/* ");
        // The reverse case: lines that were styled as comment must return to code although their
        // own text did not change.
        QTest::newRow("close it again") << "cpp" << QString(base).insert(200, "/* ") << base;
        // Both cuts fall inside lines: the text stops after "int f7" and resumes at " 20", so the
        // joined line is one that was not there before.
        QTest::newRow("delete lines") << "cpp" << base << base.mid(0, 300) + base.mid(900);
        QTest::newRow("append a line") << "cpp" << base << base + "int z;";
        QTest::newRow("remove the last break") << "cpp" << base << base.chopped(1);
        // The opening quotes turn the unchanged second and third lines into string content.
        QTest::newRow("python string") << "python" << "a = 1\nb = 2\nc = 3\n" << "a = '''1\nb = 2\nc = 3\n";
        QTest::newRow("empty to text") << "cpp" << "" << "int x;";
    }
    // The first parseBlock leaves "b" with a highlight of the old text, and the second call with
    // the same id is the edit under test. The id "other" has no earlier text, so its result is the
    // fresh one to compare with.
    void incrementalMatchesFresh()
    {
        QFETCH(QString, language);
        QFETCH(QString, before);
        QFETCH(QString, after);
        HighlightEngine engine(defaultHighlightJsRoot());
        QVERIFY(engine.load());
        QVERIFY(engine.parseBlock("b", before, language));
        const auto incremental = engine.parseBlock("b", after, language);
        const auto fresh = engine.parseBlock("other", after, language);
        QVERIFY(incremental && fresh);
        QCOMPARE(highlightPlainText(*incremental), after);
        // Compares the class of each character rather than the trees, so a different split into
        // nodes does not count as a difference.
        QCOMPARE(classesOf(*incremental), classesOf(*fresh));
    }

    void highlighterDeliversNewestOnly()
    {
        CodeHighlighter highlighter;
        QSignalSpy spy(&highlighter, &CodeHighlighter::highlighted);
        const HighlightTheme& theme = HighlightTheme::atomOneDark();
        // Long enough to make it likely that the first request is still unfinished when the second
        // replaces it.
        const QString big = cppSample(600);
        highlighter.request("b1", big, "cpp", theme);
        highlighter.request("b1", big + "int tail;", "cpp", theme);
        highlighter.request("b2", "x = 1", "python", theme);
        // Two answers for three requests. The long limit leaves room for loading the engine as
        // well as for highlighting.
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 30000);
        // Keeps the event loop running a little longer, so that a late third answer would be
        // counted.
        QTest::qWait(200);
        QCOMPARE(spy.size(), 2); // the superseded request of b1 is never delivered
        // Each entry is the block id and the last 9 characters of the source, the length of "int
        // tail;". The two blocks may answer in either order, so entries are looked up and not
        // taken by position.
        QStringList sources;
        for (const auto& call : spy)
            sources << call.at(0).toString() + ":" + call.at(1).toString().right(9);
        QVERIFY(sources.contains("b1:int tail;"));
        QVERIFY(sources.contains("b2:x = 1"));
        // The signal carries the block id at 0, the source at 1 and the span at 3.
        const auto span = spy.at(sources.indexOf("b2:x = 1")).at(3).value<HighlightSpanPtr>();
        QCOMPARE(flattenHighlight(*span).text, QStringLiteral("x = 1"));
    }

    void cachedAnswersComeFromTheEventLoop()
    {
        CodeHighlighter highlighter;
        QSignalSpy spy(&highlighter, &CodeHighlighter::highlighted);
        const HighlightTheme& light = HighlightTheme::atomOneLight();
        // Nothing is cached before the first request; a miss gives null.
        QVERIFY(!highlighter.cached("a\tb", "html", light));
        highlighter.request("b", "a\tb", "html", light);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 30000);
        const HighlightSpanPtr first = highlighter.cached("a\tb", "html", light);
        QVERIFY(first);
        QCOMPARE(flattenHighlight(*first).text, QStringLiteral("a    b")); // tabs shown as spaces
        highlighter.request("b", "a\tb", "html", light);
        // Even an answer that is ready arrives only after request() has returned, so a caller is
        // not re-entered in the middle of its own call.
        QCOMPARE(spy.size(), 1); // never during the call
        QTRY_COMPARE(spy.size(), 2);
        // The same pointer and not merely an equal tree: a cached highlight is shared, not built
        // again.
        QCOMPARE(spy.at(1).at(3).value<HighlightSpanPtr>(), first);
        // The other theme is another entry.
        QVERIFY(!highlighter.cached("a\tb", "html", HighlightTheme::atomOneDark()));
    }

    // A block's edits keep only its newest few highlights cached; other blocks' stay, and so do
    // a block's own once its view goes (for the block's next view).
    void aBlockKeepsItsNewestHighlights()
    {
        CodeHighlighter highlighter;
        QSignalSpy spy(&highlighter, &CodeHighlighter::highlighted);
        const HighlightTheme& theme = HighlightTheme::atomOneLight();
        highlighter.request("other", "int other;", "cpp", theme);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 30000);
        QStringList texts;
        for (int i = 0; i < 8; ++i) {
            texts << QStringLiteral("int x = %1;").arg(i);
            highlighter.request("b", texts.last(), "cpp", theme);
            // Waits for each answer before the next request; otherwise the newer text would
            // supersede the older one, which would then never reach the cache.
            QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2 + i, 30000);
        }
        // Of the eight texts the last four (4 to 7) remain and 0 to 3 are dropped. The limit
        // counts for each block, so "other" keeps its older entry.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(bool(highlighter.cached(texts[i], "cpp", theme)), i >= 4);
        QVERIFY(highlighter.cached("int other;", "cpp", theme));
        highlighter.cancel("b");
        QVERIFY(highlighter.cached(texts.last(), "cpp", theme));
    }

    // A block that goes while the first highlight of its language runs leaves the language
    // highlighted for the other blocks (the first run is not interrupted halfway).
    void aCancelledFirstHighlightLeavesTheLanguageWorking()
    {
        CodeHighlighter highlighter;
        QSignalSpy spy(&highlighter, &CodeHighlighter::highlighted);
        const HighlightTheme& theme = HighlightTheme::atomOneLight();
        highlighter.request("warm", "x = 1", "python", theme); // the engine loaded
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 30000);
        highlighter.request("gone", cppSample(600), "cpp", theme);
        // A short pause gives the first cpp highlight a chance to start, so that the cancel falls
        // into the middle of it.
        QTest::qWait(3);
        highlighter.cancel("gone");
        highlighter.request("b", "int x = 1;", "cpp", theme);
        // The answers are those of "warm" and "b"; "gone" adds none.
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 30000);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("b"));
        const auto span = spy.at(1).at(3).value<HighlightSpanPtr>();
        // Code left without highlighting would be one plain run, so several runs show that the cpp
        // grammar still works.
        QVERIFY(flattenHighlight(*span).formats.size() > 1);
    }

    void cancelledBlockGetsNothing()
    {
        CodeHighlighter highlighter;
        QSignalSpy spy(&highlighter, &CodeHighlighter::highlighted);
        // The cancel follows without a return to the event loop, so no answer for "b" can have
        // been delivered yet.
        highlighter.request("b", cppSample(300), "cpp", HighlightTheme::atomOneDark());
        highlighter.cancel("b");
        // A second block marks the progress: once its answer is in, the highlighter has gone on
        // past the cancelled one.
        highlighter.request("c", "int x;", "cpp", HighlightTheme::atomOneDark());
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 30000);
        QTest::qWait(300);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("c"));
    }

    void missingLibraryGivesPlainText()
    {
        CodeHighlighter::Options options;
        // With no library to load, the request must still be answered, with the code unstyled, so
        // that a waiting view gets its text.
        options.highlightJsRoot = QStringLiteral("/nonexistent");
        CodeHighlighter highlighter(options);
        QSignalSpy spy(&highlighter, &CodeHighlighter::highlighted);
        highlighter.request("b", "int x;", "cpp", HighlightTheme::atomOneDark());
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(flattenHighlight(*spy.at(0).at(3).value<HighlightSpanPtr>()).text, QStringLiteral("int x;"));
    }
};

// No window is opened here, so a core application without a GUI is enough; it still supplies the
// event loop that the waits need.
QTEST_GUILESS_MAIN(TestCodeHighlighter)
#include "tst_code_highlighter.moc"
