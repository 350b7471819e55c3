/*
 * Times a HighlightEngine on generated C++ text and checks that highlighting loses no character.
 * One engine is loaded and then used for whole texts, for a block that is edited in steps under
 * one id, and for single lines. The times go to the debug output and have no limit; what can fail
 * is the loading, a null result or a plain text that differs from the source.
 */
#include "editor/components/code_highlighter.h"
#include "editor/components/highlight_engine.h"
#include "editor/components/highlight_html_parser.h"
#include "editor/components/highlight_view.h"

#include <QElapsedTimer>
#include <QtTest>

class TestCodeHighlighter : public QObject
{
    Q_OBJECT
private slots:
    void engineTiming()
    {
        QElapsedTimer t;
        t.start();
        HighlightEngine engine(defaultHighlightJsRoot());
        QVERIFY2(engine.load(), qPrintable(engine.error()));
        qDebug() << "load" << t.elapsed() << engine.languages().size();
        QString code;
        for (int i = 0; i < 200; ++i)
            code += QStringLiteral("int f%1(int x) { return x * 2 + \"str\"[0]; } // comment\n").arg(i);
        QString big;
        for (int i = 0; i < 10; ++i)
            big += code;
        t.restart();
        auto inc = engine.parseBlock("b", big, "cpp");
        qDebug() << "2000 lines per line cold" << t.elapsed();
        QCOMPARE(highlightPlainText(*inc), big);
        QString edited = big;
        edited.insert(big.size() / 2, "/* x ");
        t.restart();
        inc = engine.parseBlock("b", edited, "cpp");
        qDebug() << "edit open comment" << t.elapsed();
        edited.insert(big.size() / 2 + 5, "y");
        t.restart();
        inc = engine.parseBlock("b", edited, "cpp");
        qDebug() << "edit in comment" << t.elapsed();
        t.restart();
        auto small = engine.parse(code, "cpp");
        qDebug() << "200 lines" << t.elapsed();
        t.restart();
        auto nodes = engine.parse(big, "cpp");
        qDebug() << "2000 lines" << t.elapsed();
        t.restart();
        nodes = engine.parse(big, "cpp");
        qDebug() << "2000 lines again" << t.elapsed();
        t.restart();
        const QStringList lines = big.split('\n');
        for (const QString& l : lines) (void)engine.parse(l, "cpp");
        qDebug() << "2000 single lines" << t.elapsed();
        QVERIFY(nodes);
        QCOMPARE(highlightPlainText(*nodes), big);
    }
};

QTEST_MAIN(TestCodeHighlighter)
#include "tst_code_highlighter.moc"
