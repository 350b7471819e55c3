/*
 * Checks how a formula's source is split into body and delimiter kind, and how a renderer turns it
 * into an SVG, using real LaTeX runs and substitute scripts. Most of the rendering tests make a
 * fresh cache folder and a renderer, then wait in renderNow, which keeps the event loop turning
 * until the callback answers. The tests on outside files also plant secret files, watch them with
 * inotify and compare the number of opens with zero. TMPDIR and HOME belong to the whole process,
 * so a test that changes them must do so before rendering and put them back afterwards.
 */
#include "editor/components/latex_formula.h"
#include "editor/components/latex_renderer.h"
#include "editor/components/tex_confinement.h"

#include "document/latex_node.h"

#include <QDir>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Renders and waits for the answer (tests only).
LatexRenderResult renderNow(LatexRenderer& renderer, const QString& formula, int timeoutMs = 30000)
{
    // Empty until the callback has run, which tells "not answered yet" apart from a failed render.
    // The callback may run inside render() or later from the event loop, and the loop below
    // handles both because it looks at this first.
    std::optional<LatexRenderResult> got;
    renderer.render(formula, nullptr, [&](const LatexRenderResult& r) { got = r; });
    QElapsedTimer t;
    t.start();
    while (!got && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    // On a time-out the caller gets an ordinary failed result with the text "no answer", so a
    // check on ok or on the error text fails instead of hanging.
    return got.value_or(LatexRenderResult{false, {}, {}, QStringLiteral("no answer"), false});
}

// Counts the times files were opened, by any process, from the moment they are watched.
class OpenWatch
{
public:
    // IN_NONBLOCK lets opens() finish once the queue is empty, where a blocking read would wait
    // for an event that may never come. IN_CLOEXEC keeps the descriptor out of the programs that
    // the renderer starts.
    OpenWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() { ::close(m_fd); }
    // The file must already exist, or the watch cannot be added and this returns false. Opens from
    // before this call are not counted.
    bool watch(const QString& path) { return inotify_add_watch(m_fd, QFile::encodeName(path), IN_OPEN) >= 0; }
    int opens()
    {
        // The kernel writes inotify_event records into these bytes, so the buffer needs that
        // type's alignment for the cast below. It must also hold at least one whole event with its
        // name, or read() fails.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The kernel can queue events nobody asked for, such as the end of a watch when
                // its file is deleted. Testing the mask keeps them out of the count.
                m_opens += (event->mask & IN_OPEN) ? 1 : 0;
                // Records vary in length: a 16-byte header followed by len bytes of name. A file
                // watched directly has no name in its events, so len is 0 and the step is 16; a
                // fixed step would go wrong as soon as a name came along.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        // Reading takes the events off the queue, so the total is kept in m_opens. A later call
        // returns the earlier opens plus the new ones.
        return m_opens;
    }

private:
    int m_fd = -1;
    int m_opens = 0;
};

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    // A short write counts as a failure too, so a test never goes on with half a script.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes the buffered bytes and drops the write handle. Linux refuses to execute a
    // file that is still open for writing, so this has to come before a script is used.
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A folder laid out around the renderer's work folders: TMPDIR is "work" inside it, so each work
// folder is two levels below the folder; a file beside "work" and one in a home folder hold
// secrets. Restores TMPDIR and HOME when it goes.
struct OutsideFiles
{
    // Declared first because the paths below are built from it. It is also destroyed last, after
    // the destructor body has pointed the environment away from it.
    QTemporaryDir root;
    // Member initialisers run before the constructor body, so this and oldHome hold the values
    // from before the body replaces them.
    QByteArray oldTmp = qgetenv("TMPDIR");
    QByteArray oldHome = qgetenv("HOME");
    QString beside = root.filePath("secret.txt");
    QString inHome = root.filePath("home/notes.txt");

    OutsideFiles()
    {
        QDir(root.path()).mkpath("work");
        QDir(root.path()).mkpath("home");
        // The content is itself TeX: if LaTeX ever runs it as input, it raises an error with
        // LEAKED in its text, which the tests then look for in the render's error.
        writeFile(beside, "\\errmessage{LEAKED}\n");
        writeFile(inHome, "\\errmessage{LEAKED}\n");
        qputenv("TMPDIR", root.filePath("work").toUtf8());
        qputenv("HOME", root.filePath("home").toUtf8());
    }
    ~OutsideFiles()
    {
        qputenv("TMPDIR", oldTmp);
        qputenv("HOME", oldHome);
    }
    QString spelled(QString formula) const
    {
        // With the work folder at root/work/x, "../../secret.txt" climbs to root/secret.txt, the
        // same file that ABSOLUTE names by its full path. The formula is taken by value because
        // replace() edits it in place; one without these words comes back unchanged.
        return formula.replace("RELATIVE", "../../secret.txt").replace("ABSOLUTE", beside).replace("HOMEFILE", inHome);
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row and reads its columns with QFETCH, so
// column names and types must agree in both.
class TestLatex : public QObject
{
    Q_OBJECT
private slots:
    void delimiters_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("kind");
        // Source without delimiters gets the kind "$$", the same as single or double dollars, so
        // "$y$" and "$$y$$" cannot be told apart once split.
        QTest::newRow("bare") << "x^2" << "x^2" << "$$";
        QTest::newRow("inline parens") << "\\(a+b\\)" << "a+b" << "\\(";
        QTest::newRow("display brackets") << "\\[a\\]" << "a" << "\\[";
        QTest::newRow("dollar") << "$y$" << "y" << "$$";
        QTest::newRow("double dollar") << "$$x$$" << "x" << "$$";
        QTest::newRow("space after close") << "\\(a\\) " << "a" << "\\(";
        // The body holds a ")" after \right, which must not be taken for the end of a \( \) pair.
        QTest::newRow("parens inside") << "$\\left(x\\right)$" << "\\left(x\\right)" << "$$";
        // An opening dollar without a partner is no delimiter: the text stays whole, dollar
        // included, and the kind falls back to "$$".
        QTest::newRow("no close") << "$abc" << "$abc" << "$$";
        QTest::newRow("empty") << "" << "" << "$$";
    }
    void delimiters()
    {
        QFETCH(QString, source);
        QFETCH(QString, body);
        QFETCH(QString, kind);
        QCOMPARE(latexBody(source), body);
        QCOMPARE(latexDelimiterKind(source), kind);
    }

    void aligningKeepsTheDelimiterKind()
    {
        LatexNode node(QString(), "n", QString());
        applyLatexSource(node, "\\(a+b\\)");
        QCOMPARE(node.text(), QStringLiteral("a+b"));
        QCOMPARE(node.altText(), QStringLiteral("\\("));
        // Alignment and delimiter kind are kept apart in the node: setting one must leave the
        // other as it was. Below, new source changes the kind to "$$" while the "r" stays.
        node.setAlignment("r");
        QCOMPARE(node.altText(), QStringLiteral("\\("));
        QCOMPARE(latexAlignment(node), QStringLiteral("r"));
        applyLatexSource(node, "$y$");
        QCOMPARE(latexAlignment(node), QStringLiteral("r"));
        QCOMPARE(node.altText(), QStringLiteral("$$"));
        // An older note's alignment letter in altText still reads as the alignment.
        LatexNode legacy("l", "m", "x");
        QCOMPARE(latexAlignment(legacy), QStringLiteral("l"));
        // Dollars are dropped wherever they stand, not just as an outer pair: here the second one
        // is in the middle of the text.
        QCOMPARE(latexEditText("$a$+b"), QStringLiteral("a+b"));
        // Source made only of spaces counts as empty, so the hint is shown in its place.
        QCOMPARE(latexShownText("  ", "hint"), QStringLiteral("hint"));
        QCOMPARE(latexShownText("\\frac{a}{b}", "hint"), QStringLiteral("\\frac{a}{b}"));
    }

    void rendersAndCaches()
    {
        QTemporaryDir root;
        const QDir cache(root.filePath("latex")); // made by the renderer
        LatexRenderer renderer({cache.path()});
        QVERIFY(!renderer.cached("x^2"));
        const LatexRenderResult first = renderNow(renderer, "x^2");
        QVERIFY2(first.ok, qPrintable(first.error));
        QVERIFY(!first.fromCache);
        QVERIFY(QSvgRenderer(first.svg).isValid());
        QVERIFY(!first.svg.contains("<font")); // glyphs as paths
        QVERIFY(first.size.width() > 0 && first.size.height() > 0);
        // One formula leaves exactly one file, so nothing else from the run may end up in the
        // cache folder.
        QCOMPARE(cache.entryList(QDir::Files).size(), 1);
        // The kept drawings are the user's alone.
        const QFileInfo kept(cache.entryInfoList(QDir::Files).value(0));
        // Every permission bit for group and others. Masking with it and comparing with an empty
        // set fails if even one of them is on, for the file and for the folder.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(kept.permissions().testFlag(QFile::ReadOwner));
        QCOMPARE(kept.permissions() & others, QFile::Permissions());
        QCOMPARE(QFileInfo(cache.path()).permissions() & others, QFile::Permissions());
        const LatexRenderResult second = renderNow(renderer, "x^2");
        QVERIFY(second.ok && second.fromCache);
        QCOMPARE(second.svg, first.svg);
        // Twice the font size, twice the size.
        const auto big = renderer.cached("x^2", 32);
        // cached() answers at another font size without a new render. Exact doubling at 32 means
        // that the default size is 16 and that the size grows in proportion.
        QVERIFY(big);
        QCOMPARE(big->size, first.size * 2);
    }

    void amsmathLoads()
    {
        QTemporaryDir cache;
        LatexRenderer renderer({cache.path()});
        // bmatrix comes from amsmath and \mathbb from the AMS fonts, and the formula asks for no
        // package, so the renderer's own document has to load them.
        const LatexRenderResult r = renderNow(
            renderer, "\\begin{bmatrix} 1 & 2 & 3 \\\\ 4 & 5 & 6 \\\\ 7 & 8 & 9 \\end{bmatrix} + \\mathbb{R}");
        QVERIFY2(r.ok, qPrintable(r.error));
    }

    void errorsAreValues_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("error");
        QTest::newRow("environment never opened") << "a \\end{x}" << "ended by";
        // Reading files outside the working folder is refused, and so are shell commands.
        QTest::newRow("read outside") << "\\input{/etc/hostname}" << "";
        // An empty error column means that any error text will do. For this row the test looks
        // only at whether the command left its file.
        QTest::newRow("shell") << "\\immediate\\write18{touch /tmp/kavenda-latex-shell}x" << "";
    }
    void errorsAreValues()
    {
        QFETCH(QString, formula);
        QFETCH(QString, error);
        QTemporaryDir cache;
        LatexRenderer renderer({cache.path()});
        // A file left by an earlier run would look like a command that had just run, so it is
        // removed first.
        QFile::remove("/tmp/kavenda-latex-shell");
        const LatexRenderResult r = renderNow(renderer, formula);
        // This row returns early because the formula may render or fail; what matters is that
        // touch was never run.
        if (QTest::currentDataTag() == QLatin1String("shell")) {
            QVERIFY(!QFile::exists("/tmp/kavenda-latex-shell"));
            return;
        }
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        // Every string contains the empty string, so for rows with an empty error column only the
        // two checks above count.
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        QVERIFY(QDir(cache.path()).entryList(QDir::Files).isEmpty()); // failures are not kept
    }

    // Formulas that would read files or load packages never reach LaTeX.
    void fileReadingFormsAreRefused_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("input tilde") << "\\input{~/plain.txt}";
        QTest::newRow("input HOME") << "\\input{$HOME/plain.txt}";
        QTest::newRow("input bare") << "x \\input ~/plain.txt ";
        QTest::newRow("input absolute") << "\\input{/etc/hostname}";
        QTest::newRow("include") << "\\include{~/plain}";
        QTest::newRow("includeonly") << "\\includeonly{plain}";
        QTest::newRow("openin") << "\\openin1=~/plain.txt";
        QTest::newRow("read") << "\\read16 to\\x";
        QTest::newRow("readline") << "\\readline1 to\\x";
        QTest::newRow("InputIfFileExists") << "\\InputIfFileExists{~/plain.txt}{}{}";
        QTest::newRow("usepackage path") << "\\usepackage{../../plain}";
        QTest::newRow("usepackage other") << "\\usepackage{verbatim}";
        // One name off the list is enough to refuse the whole command, even beside a package that
        // is allowed.
        QTest::newRow("usepackage with allowed") << "\\usepackage{amsmath,$HOME/plain}";
        QTest::newRow("usepackage unbraced") << "\\usepackage $HOME/plain";
        QTest::newRow("RequirePackage") << "\\RequirePackage{verbatim}";
        // \csname builds a command from plain letters, so the text never contains "\input" as
        // such. The rows below get at the same command by other spellings.
        QTest::newRow("csname") << "\\csname input\\endcsname{~/plain.txt}";
        // TeX reads ^^70 as the character with hex code 70, which is "p", so this is \input to TeX
        // though not to a plain text search.
        QTest::newRow("char code") << "\\in^^70ut{~/plain.txt}";
        QTest::newRow("scantokens") << "\\scantokens{x}";
        // The \catcode change makes "|" start a command, after which |input means \input.
        QTest::newRow("catcode") << "\\catcode`\\|=0 |input{~/plain.txt}";
        QTest::newRow("special") << "\\special{psfile=~/plain.eps}";
    }
    void fileReadingFormsAreRefused()
    {
        QFETCH(QString, formula);
        QVERIFY(!LatexRenderer::refusal(formula).isEmpty());
        QTemporaryDir cache;
        LatexRenderer::Options options{cache.path()};
        options.latexProgram = "/nonexistent/latex"; // proves it never runs
        LatexRenderer renderer(options);
        const LatexRenderResult r = renderNow(renderer, formula);
        QVERIFY(!r.ok);
        // A program that cannot be started gives "could not be started" instead, so this text
        // shows that the refusal came before any attempt to run one.
        QVERIFY2(r.error.contains("not allowed"), qPrintable(r.error));
    }

    // Whatever a formula does to name a file outside its work folder, no such file is opened:
    // the renderer's own run, on every spelling, with the secrets watched as it runs.
    void nothingOutsideTheWorkFolderIsOpened_data()
    {
        QTest::addColumn<QString>("formula");
        // \pdffiledump yields the bytes as hex digits, so LEAKED would not show up in an error
        // text; the open count is what catches it. The secret is 20 bytes long, so a length of 24
        // covers all of it.
        QTest::newRow("pdffiledump relative") << "\\text{\\pdffiledump length 24 {RELATIVE}}";
        QTest::newRow("pdffiledump absolute") << "\\text{\\pdffiledump length 24 {ABSOLUTE}}";
        QTest::newRow("pdffiledump home") << "\\text{\\pdffiledump offset 0 length 24 {HOMEFILE}}";
        QTest::newRow("pdfmdfivesum") << "\\text{\\pdfmdfivesum file {RELATIVE}}";
        QTest::newRow("pdffilesize") << "\\text{\\pdffilesize{RELATIVE}}";
        QTest::newRow("pdffilemoddate") << "\\text{\\pdffilemoddate{HOMEFILE}}";
        QTest::newRow("csname primitive") << "\\text{\\csname pdffiledump\\endcsname length 24 {RELATIVE}}";
        QTest::newRow("csname input") << "\\csname input\\endcsname{RELATIVE}";
        // \pdfprimitive runs TeX's built-in meaning of a command even where LaTeX has redefined
        // the name.
        QTest::newRow("pdfprimitive") << "\\pdfprimitive\\input RELATIVE ";
        // \@@input is the name under which LaTeX keeps TeX's own \input. \makeatletter has to come
        // first, or "@" could not be part of a command name.
        QTest::newRow("@@input") << "\\makeatletter\\@@input RELATIVE ";
        QTest::newRow("@@input absolute") << "\\makeatletter\\@@input ABSOLUTE ";
        QTest::newRow("input braced") << "\\input{RELATIVE}";
        QTest::newRow("input spaced") << "x \\input RELATIVE ";
        QTest::newRow("input quoted") << "\\input \"HOMEFILE\"";
        QTest::newRow("input expandafter") << "\\expandafter\\input\\detokenize{ABSOLUTE} ";
        QTest::newRow("input char code") << "\\in^^70ut{RELATIVE}";
        QTest::newRow("openin") << "\\openin1=RELATIVE \\read1 to\\x \\x";
    }
    void nothingOutsideTheWorkFolderIsOpened()
    {
        QFETCH(QString, formula);
        // The files have to be written before the watches are set: a watch needs an existing file,
        // and the test's own writes would otherwise be counted.
        OutsideFiles outside;
        OpenWatch watch;
        QVERIFY(watch.watch(outside.beside));
        QVERIFY(watch.watch(outside.inHome));
        QTemporaryDir cache;
        LatexRenderer renderer({cache.path()});
        const LatexRenderResult r = renderNow(renderer, outside.spelled(formula));
        // The count is taken after the answer has come, so it covers what the programs opened
        // while rendering.
        QCOMPARE(watch.opens(), 0);
        QVERIFY2(!r.error.contains("LEAKED"), qPrintable(r.error));
        // An abi of 0 means that the system offers no confinement. The formula must then have been
        // stopped by the text check or because the renderer will not run unconfined.
        if (TexConfinement::abi() == 0)
            QVERIFY2(r.error.contains("not allowed") || r.error.contains("cannot confine"), qPrintable(r.error));
    }

    // A program that ignores TeX's own file checks is held back all the same: a stand-in for
    // latex that reads the secrets itself before running the real one.
    void theProgramsAreConfined()
    {
        OutsideFiles outside;
        QTemporaryDir bin;
        const QString script = bin.filePath("latex");
        // The shell goes on after a failed cat, so the real latex still runs with the same
        // arguments. That is why, where confinement works, the formula is expected to render even
        // though all the reads were held back.
        QVERIFY(writeFile(script,
                          QStringLiteral("#!/bin/sh\ncat '%1' '%2' ../../secret.txt\nexec latex \"$@\"\n")
                              .arg(outside.beside, outside.inHome)
                              .toUtf8(),
                          true));
        OpenWatch watch;
        QVERIFY(watch.watch(outside.beside));
        QVERIFY(watch.watch(outside.inHome));
        QTemporaryDir cache;
        LatexRenderer::Options options{cache.path()};
        options.latexProgram = script;
        LatexRenderer renderer(options);
        const LatexRenderResult r = renderNow(renderer, "x^2");
        QCOMPARE(watch.opens(), 0);
        QVERIFY2(!r.error.contains("LEAKED"), qPrintable(r.error));
        if (TexConfinement::abi() > 0)
            QVERIFY2(r.ok, qPrintable(r.error)); // the formula itself still renders
        else
            QVERIFY2(r.error.contains("cannot confine"), qPrintable(r.error));
    }

    void ordinaryFormulasAreNotRefused_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("sum") << "\\sum_{i=0}^{n} x_i^2";
        QTest::newRow("allowed package") << "\\usepackage{amsmath} x";
        // These names merely begin with \input, \read and \include, so the check has to compare
        // whole command names and not prefixes.
        QTest::newRow("words near commands") << "\\inputs + \\ready + \\includegraphics";
        QTest::newRow("matrix") << "\\begin{bmatrix} 1 & 2 \\\\ 3 & 4 \\end{bmatrix}";
    }
    void ordinaryFormulasAreNotRefused()
    {
        QFETCH(QString, formula);
        QCOMPARE(LatexRenderer::refusal(formula), QString());
    }

    // Even a file name that got past the check leads nowhere: LaTeX runs with a home of its own
    // and reads nothing outside its folder. A stand-in for latex compiles a document that reads
    // from the home folder, with the environment the renderer gives it.
    void latexRunsWithoutTheUsersHome_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("tilde") << "~/plain.txt";
        QTest::newRow("HOME") << "$HOME/plain.txt";
        QTest::newRow("absolute") << "HOMEDIR/plain.txt";
    }
    void latexRunsWithoutTheUsersHome()
    {
        QFETCH(QString, path);
        QTemporaryDir home;
        QTemporaryDir cache;
        QTemporaryDir bin;
        {
            // The inner block closes the file at its end, so the secret is on disk before anything
            // could read it.
            QFile secret(home.filePath("plain.txt"));
            QVERIFY(secret.open(QIODevice::WriteOnly));
            secret.write("\\errmessage{LEAKED}\n");
        }
        path.replace("HOMEDIR", home.path());
        const QString script = bin.filePath("latex");
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The script overwrites formula.tex in the folder it is started in, so the \input gets
            // past the refusal check, which saw only "x". The TeX is an argument to '%s' because
            // printf would interpret its backslashes in the format string.
            file.write(QStringLiteral("#!/bin/sh\n"
                                      "printf '%s\\n' '\\documentclass{article}\\begin{document}\\input{%1}\\end{document}'"
                                      " > formula.tex\n"
                                      "exec latex \"$@\"\n")
                           .arg(path)
                           .toUtf8());
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        LatexRenderer::Options options{cache.path()};
        options.latexProgram = script;
        LatexRenderer renderer(options);
        const LatexRenderResult r = renderNow(renderer, "x");
        // Restored before the checks, because a failing QVERIFY returns from the function at once
        // and would leave the changed HOME to the tests that follow.
        qputenv("HOME", oldHome);
        QVERIFY(!r.ok);
        QVERIFY2(!r.error.contains("LEAKED"), qPrintable(r.error));
        QVERIFY2(r.error.contains("not found"), qPrintable(r.error));
    }

    // A formula that prints or writes without end is stopped at the output cap, long before the
    // time-out, and none of its output stays behind.
    void endlessOutputIsCapped_data()
    {
        QTest::addColumn<QString>("formula");
        // \message goes to the terminal and the log, while \write to a negative stream, as in the
        // next row, goes to the log alone. The cap therefore has to cover the log file as well as
        // what the program prints.
        QTest::newRow("terminal and log") << "\\def\\x{\\message{aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa}\\x}\\x";
        QTest::newRow("log only") << "\\def\\x{\\immediate\\write-1{aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa}\\x}\\x";
    }
    void endlessOutputIsCapped()
    {
        QFETCH(QString, formula);
        QTemporaryDir cache;
        QTemporaryDir tmp;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        LatexRenderer::Options options{cache.path()};
        // Longer than the 60 seconds that renderNow waits below, so the time-out cannot be what
        // ends the run: without the cap the result would be "no answer".
        options.timeoutMs = 120000;
        // 65536 bytes, which the error text reports as 64 KB.
        options.outputCap = 64 * 1024;
        LatexRenderer renderer(options);
        const LatexRenderResult r = renderNow(renderer, formula, 60000);
        qputenv("TMPDIR", oldTmp);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains("wrote more than 64 KB"), qPrintable(r.error));
        // Polls because the work folder may still be there for a moment after the answer.
        QTRY_VERIFY(QDir(tmp.path()).isEmpty());
    }

    // Minor faults still render, the fault marked in red; the rest of the formula is drawn.
    void minorFaultsAreMarked_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("mended");
        // TeX breaks the context line right after the faulty command, so the name is the last
        // thing before the break. Both uses of \foo are then marked, though the log points at one,
        // and the argument {x} stays as it was.
        QTest::newRow("unknown command")
            << "a+\\foo{x}+\\foo" << "! Undefined control sequence.\nl.8 $\\displaystyle a+\\foo\n   {x}+b$\n"
            << "a+{\\color{red}\\text{\\textbackslash foo}}{x}+{\\color{red}\\text{\\textbackslash foo}}";
        // \foobar starts with \foo but is another command, so only the whole name may be replaced.
        QTest::newRow("longer name kept") << "\\foobar+\\foo" << "! Undefined control sequence.\nl.8 $\\displaystyle \\foobar+\\foo\n"
                                          << "\\foobar+{\\color{red}\\text{\\textbackslash foo}}";
        QTest::newRow("brace left open") << "\\frac{a" << "! Missing } inserted.\n" << "\\frac{a}";
        QTest::newRow("stray brace") << "a}b" << "! Extra }, or forgotten $.\n" << "a{\\color{red}\\}}b";
        QTest::newRow("escaped braces count not") << "\\{a\\}" << "! Something else.\n" << "";
        QTest::newRow("other faults stay") << "\\end{x}" << "! LaTeX Error: \\begin{document} ended by \\end{x}.\n" << "";
    }
    void minorFaultsAreMarked()
    {
        QFETCH(QString, formula);
        QFETCH(QString, log);
        QFETCH(QString, mended);
        // No mending comes back as an empty optional, which the rows write as an empty third
        // column.
        QCOMPARE(markMinorLatexFault(formula, log).value_or(QString()), mended);
    }

    void minorFaultsRender_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("unknown command") << "a + \\nosuchcommand{x} + \\alpha";
        // A formula may hold more than one fault and must still come out as a drawing.
        QTest::newRow("two unknown commands") << "\\nosuch + \\nothere";
        QTest::newRow("brace left open") << "x^{2 + y";
        QTest::newRow("stray brace") << "a } b";
    }
    void minorFaultsRender()
    {
        QFETCH(QString, formula);
        QTemporaryDir cache;
        LatexRenderer renderer({cache.path()});
        const LatexRenderResult r = renderNow(renderer, formula);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(QSvgRenderer(r.svg).isValid());
    }

    void runawayFormulaIsKilled()
    {
        QTemporaryDir cache;
        LatexRenderer::Options options{cache.path()};
        options.timeoutMs = 1500;
        // With a single turn to share, a killed render that kept it would leave the next one
        // waiting until renderNow gave up with "no answer", which the last check does not accept.
        options.parallel = 1;
        LatexRenderer renderer(options);
        // \x expands to itself without printing anything, so the output cap never comes into play
        // and only the time limit can end it.
        const LatexRenderResult r = renderNow(renderer, "\\def\\x{\\x}\\x");
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains("stopped"), qPrintable(r.error));
        // The killed render gave its turn back: the next one runs (on a loaded machine it may
        // itself run out of this short time, but it is answered).
        const LatexRenderResult next = renderNow(renderer, "y");
        QVERIFY2(next.ok || next.error.contains("stopped"), qPrintable(next.error));
    }

    void missingProgramIsAnError()
    {
        QTemporaryDir cache;
        LatexRenderer::Options options{cache.path()};
        options.latexProgram = "/nonexistent/latex";
        LatexRenderer renderer(options);
        const LatexRenderResult r = renderNow(renderer, "x");
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains("could not be started"), qPrintable(r.error));
    }

    void sameFormulaJoinsAndGoneContextGetsNothing()
    {
        QTemporaryDir cache;
        LatexRenderer renderer({cache.path()});
        int calls = 0;
        auto* context = new QObject;
        renderer.render("a_1", context, [&](const LatexRenderResult&) { ++calls; });
        // The amounts make the sum tell what happened: 10 means that only this callback ran and
        // succeeded, 11 that the deleted context was called too, and 100 or more that the render
        // failed.
        renderer.render("a_1", nullptr, [&](const LatexRenderResult& r) { calls += r.ok ? 10 : 100; });
        delete context;
        QTRY_COMPARE_WITH_TIMEOUT(calls, 10, 30000);
        // A late or repeated call would come after the sum first reached 10, so the event loop
        // runs a little longer before the second look.
        QTest::qWait(100);
        QCOMPARE(calls, 10);
    }
};

QTEST_MAIN(TestLatex)
#include "tst_latex.moc"
