#pragma once

#include "editor/components/latex_render_result.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QProcess;
class QTemporaryDir;

// Renders LaTeX formulas to SVG with the installed TeX system: `latex` turns a one-formula
// document into DVI and `dvisvgm --no-fonts` the DVI into an SVG whose glyphs are paths.
//
// Formula text is outside input, so the programs are boxed in: they run confined by the kernel
// (TexConfinement: nothing but the TeX installation, the system's libraries and their own private
// temporary folder can be opened; where the system cannot confine them, nothing is rendered),
// asynchronously (QProcess, never waited for), in that folder with an environment of their own
// (an empty HOME inside it, so `~` and `$HOME` lead nowhere), shell escape off, TeX's own file
// checks at their strictest (openin_any/openout_any "p"), a cap on what they print and write
// (killed at the cap) and a kill time-out. Commands that read files or load packages other than
// the three the document uses are refused before LaTeX runs, with a clear message (`refusal`).
// Finished drawings are kept on disk, readable by the user alone, by formula text (and colour),
// so a formula renders once per machine. Requests for the same formula while it renders join it.
// Errors come back as values.
class LatexRenderer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Where finished drawings are kept: by default "latex" under the user's cache folder.
        QString cacheDir;
        // A render still running after this long is killed and reported as failed (ms).
        int timeoutMs = 15000;
        QString latexProgram = QStringLiteral("latex");
        QString dvisvgmProgram = QStringLiteral("dvisvgm");
        // How many formulas render at once; the others wait their turn.
        int parallel = 2;
        // A program that prints more than this, or writes a file (its log) larger than this, is
        // killed and the render reported as failed (bytes).
        qint64 outputCap = 1024 * 1024;
    };

    using Callback = std::function<void(const LatexRenderResult&)>;

    explicit LatexRenderer(QObject* parent = nullptr);
    explicit LatexRenderer(Options options, QObject* parent = nullptr);
    ~LatexRenderer() override;

    // The default cache folder ("latex" under QStandardPaths::CacheLocation).
    [[nodiscard]] static QString defaultCacheDir();

    // The kept drawing of `formula`, when there is one (a small file read; never runs LaTeX).
    [[nodiscard]] std::optional<LatexRenderResult> cached(const QString& formula, double fontSize = 16,
                                                          const QColor& color = Qt::black) const;

    // Renders `formula` (LaTeX math without delimiters) at `fontSize` pixels in `color`.
    // `done` runs on this thread from the event loop (never during this call), unless `context`
    // was destroyed meanwhile.
    void render(const QString& formula, QObject* context, Callback done, double fontSize = 16,
                const QColor& color = Qt::black);

    // Why `formula` is not given to LaTeX at all (it reads files, loads a package, spells a
    // command in a way that hides it), or an empty text when it may be rendered.
    [[nodiscard]] static QString refusal(const QString& formula);

    // The document that `latex` compiles for a formula.
    [[nodiscard]] static QString documentFor(const QString& formula, const QColor& color);

private:
    struct Job;
    void startNext();
    static bool writeDocument(const Job& job, QString& error);
    void runLatex(const std::shared_ptr<Job>& job);
    void runDvisvgm(const std::shared_ptr<Job>& job);
    void finish(const std::shared_ptr<Job>& job, LatexRenderResult result);
    QProcess* startProcess(const std::shared_ptr<Job>& job, const QString& program, const QStringList& arguments);
    [[nodiscard]] QString cachePath(const QString& formula, const QColor& color) const;

    Options m_options;
    QHash<QString, std::shared_ptr<Job>> m_jobs; // by cache path: running or waiting
    QList<std::shared_ptr<Job>> m_waiting;
    int m_running = 0;
};
