#include "editor/components/latex_renderer.h"

#include "editor/components/editor_components_log.h"
#include "editor/components/latex_formula.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// LaTeX's base size is 10 pt; the drawing is scaled so its 10 pt reads as `fontSize` pixels.
constexpr double kBasePt = 10.0;

struct Waiter
{
    QPointer<QObject> context;
    bool hasContext = false;
    LatexRenderer::Callback done;
    double fontSize = 16;
};

// The size of an SVG drawing in points (its width and height attributes, else its view box).
QSizeF svgSizePt(const QByteArray& svg)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    const QRectF box = renderer.viewBoxF();
    if (!box.isEmpty())
        return box.size();
    return renderer.defaultSize();
}

// The first "! ..." message of a LaTeX log, with the line it names.
QString latexError(const QString& log)
{
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(QLatin1Char('!')))
            continue;
        QString message = lines.at(i).mid(1).trimmed();
        for (qsizetype j = i + 1; j < lines.size() && j < i + 4; ++j) {
            if (lines.at(j).startsWith(QLatin1String("l."))) {
                message += QLatin1Char(' ') + lines.at(j).trimmed();
                break;
            }
        }
        return message;
    }
    return QStringLiteral("LaTeX failed");
}

constexpr int kMaxMendings = 4;

} // namespace

struct LatexRenderer::Job
{
    QString formula;
    QString source; // what LaTeX compiles: the formula, or the formula with its minor faults marked
    int mendings = 0;
    QColor color;
    QString cachePath;
    std::vector<Waiter> waiters;
    std::unique_ptr<QTemporaryDir> dir;
    QProcess* process = nullptr;
    QTimer* timer = nullptr;
};

LatexRenderer::LatexRenderer(QObject* parent) : LatexRenderer(Options(), parent) {}

LatexRenderer::LatexRenderer(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    if (m_options.cacheDir.isEmpty())
        m_options.cacheDir = defaultCacheDir();
    if (m_options.parallel < 1)
        m_options.parallel = 1;
}

LatexRenderer::~LatexRenderer()
{
    for (const auto& job : std::as_const(m_jobs)) {
        if (job->process) {
            job->process->disconnect();
            job->process->kill();
            job->process->waitForFinished(1000);
        }
    }
}

QString LatexRenderer::defaultCacheDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/latex");
}

QString LatexRenderer::documentFor(const QString& formula, const QColor& color)
{
    return QStringLiteral("\\documentclass{article}\n"
                          "\\usepackage{amsmath}\n"
                          "\\usepackage{amssymb}\n"
                          "\\usepackage{color}\n"
                          "\\pagestyle{empty}\n"
                          "\\begin{document}\n"
                          "\\color[RGB]{%1,%2,%3}\n"
                          "$\\displaystyle %4$\n"
                          "\\end{document}\n")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(formula);
}

QString LatexRenderer::cachePath(const QString& formula, const QColor& color) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(documentFor(formula, color).toUtf8());
    return m_options.cacheDir + QLatin1Char('/') + QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".svg");
}

std::optional<LatexRenderResult> LatexRenderer::cached(const QString& formula, double fontSize,
                                                       const QColor& color) const
{
    QFile file(cachePath(formula, color));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    LatexRenderResult result;
    result.svg = file.readAll();
    const QSizeF pt = svgSizePt(result.svg);
    if (pt.isEmpty())
        return std::nullopt; // damaged: render again
    result.ok = true;
    result.fromCache = true;
    result.size = pt * (fontSize / kBasePt);
    return result;
}

void LatexRenderer::render(const QString& formula, QObject* context, Callback done, double fontSize,
                           const QColor& color)
{
    Waiter waiter{context, context != nullptr, std::move(done), fontSize};
    if (std::optional<LatexRenderResult> hit = cached(formula, fontSize, color)) {
        QMetaObject::invokeMethod(
            this,
            [waiter = std::move(waiter), result = *hit] {
                if (!waiter.hasContext || waiter.context)
                    waiter.done(result);
            },
            Qt::QueuedConnection);
        return;
    }
    const QString path = cachePath(formula, color);
    if (auto it = m_jobs.find(path); it != m_jobs.end()) {
        (*it)->waiters.push_back(std::move(waiter));
        return;
    }
    auto job = std::make_shared<Job>();
    job->formula = formula;
    job->source = formula;
    job->color = color;
    job->cachePath = path;
    job->waiters.push_back(std::move(waiter));
    m_jobs.insert(path, job);
    m_waiting.append(job);
    QMetaObject::invokeMethod(this, [this] { startNext(); }, Qt::QueuedConnection);
}

void LatexRenderer::startNext()
{
    while (m_running < m_options.parallel && !m_waiting.isEmpty()) {
        std::shared_ptr<Job> job = m_waiting.takeFirst();
        ++m_running;
        job->dir = std::make_unique<QTemporaryDir>();
        if (!job->dir->isValid()) {
            LatexRenderResult failed;
            failed.error = QStringLiteral("cannot make a temporary folder: %1").arg(job->dir->errorString());
            finish(job, failed);
            continue;
        }
        QString writeError;
        if (!writeDocument(*job, writeError)) {
            LatexRenderResult failed;
            failed.error = QStringLiteral("cannot write the formula: %1").arg(writeError);
            finish(job, failed);
            continue;
        }
        job->timer = new QTimer(this);
        job->timer->setSingleShot(true);
        connect(job->timer, &QTimer::timeout, this, [this, job] {
            if (job->process) {
                job->process->disconnect();
                job->process->kill();
                job->process->waitForFinished(1000);
            }
            LatexRenderResult failed;
            failed.error = QStringLiteral("rendering took longer than %1 ms and was stopped").arg(m_options.timeoutMs);
            finish(job, failed);
        });
        job->timer->start(m_options.timeoutMs);
        runLatex(job);
    }
}

bool LatexRenderer::writeDocument(const Job& job, QString& error)
{
    QSaveFile tex(job.dir->filePath(QStringLiteral("formula.tex")));
    if (!tex.open(QIODevice::WriteOnly) || tex.write(documentFor(job.source, job.color).toUtf8()) < 0
        || !tex.commit()) {
        error = tex.errorString();
        return false;
    }
    return true;
}

void LatexRenderer::runLatex(const std::shared_ptr<Job>& job)
{
    auto* process = new QProcess(this);
    job->process = process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Reading and writing only below the working folder; no shell commands.
    env.insert(QStringLiteral("openin_any"), QStringLiteral("p"));
    env.insert(QStringLiteral("openout_any"), QStringLiteral("p"));
    env.insert(QStringLiteral("shell_escape"), QStringLiteral("f"));
    env.insert(QStringLiteral("TEXMFOUTPUT"), job->dir->path());
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(job->dir->path());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this, job, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        LatexRenderResult failed;
        failed.error = QStringLiteral("%1 could not be started: %2").arg(m_options.latexProgram, process->errorString());
        finish(job, failed);
    });
    connect(process, &QProcess::finished, this, [this, job, process](int code, QProcess::ExitStatus status) {
        const QString output = QString::fromUtf8(process->readAll());
        process->deleteLater();
        job->process = nullptr;
        if (status != QProcess::NormalExit || code != 0
            || !QFile::exists(job->dir->filePath(QStringLiteral("formula.dvi")))) {
            QFile log(job->dir->filePath(QStringLiteral("formula.log")));
            const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : output;
            // A minor fault (an unknown command, a brace too many or too few) is marked in red
            // and the formula compiled again; a few rounds at most.
            if (job->mendings < kMaxMendings) {
                const std::optional<QString> mended = markMinorLatexFault(job->source, text);
                QString writeError;
                if (mended && *mended != job->source) {
                    job->source = *mended;
                    ++job->mendings;
                    if (writeDocument(*job, writeError)) {
                        runLatex(job);
                        return;
                    }
                }
            }
            LatexRenderResult failed;
            failed.error = latexError(text);
            finish(job, failed);
            return;
        }
        runDvisvgm(job);
    });
    process->start(m_options.latexProgram,
                   {QStringLiteral("-no-shell-escape"), QStringLiteral("-interaction=nonstopmode"),
                    QStringLiteral("-halt-on-error"), QStringLiteral("-output-directory=") + job->dir->path(),
                    QStringLiteral("formula.tex")});
}

void LatexRenderer::runDvisvgm(const std::shared_ptr<Job>& job)
{
    auto* process = new QProcess(this);
    job->process = process;
    process->setWorkingDirectory(job->dir->path());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this, job, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        LatexRenderResult failed;
        failed.error = QStringLiteral("%1 could not be started: %2").arg(m_options.dvisvgmProgram, process->errorString());
        finish(job, failed);
    });
    connect(process, &QProcess::finished, this, [this, job, process](int code, QProcess::ExitStatus status) {
        const QString output = QString::fromUtf8(process->readAll()).trimmed();
        process->deleteLater();
        job->process = nullptr;
        QFile svgFile(job->dir->filePath(QStringLiteral("formula.svg")));
        if (status != QProcess::NormalExit || code != 0 || !svgFile.open(QIODevice::ReadOnly)) {
            LatexRenderResult failed;
            failed.error = QStringLiteral("dvisvgm failed: %1").arg(output.right(300));
            finish(job, failed);
            return;
        }
        LatexRenderResult result;
        result.svg = svgFile.readAll();
        const QSizeF pt = svgSizePt(result.svg);
        if (pt.isEmpty()) {
            result.error = QStringLiteral("dvisvgm gave no drawing");
            finish(job, result);
            return;
        }
        result.ok = true;
        result.size = pt; // scaled per waiter
        if (QDir().mkpath(m_options.cacheDir)) {
            QSaveFile out(job->cachePath);
            if (!out.open(QIODevice::WriteOnly) || out.write(result.svg) < 0 || !out.commit())
                qCWarning(lcBlocks) << "formula cache not written:" << out.errorString();
        }
        finish(job, result);
    });
    process->start(m_options.dvisvgmProgram,
                   {QStringLiteral("--no-fonts"), QStringLiteral("--exact-bbox"), QStringLiteral("--verbosity=1"),
                    QStringLiteral("--output=formula.svg"), QStringLiteral("formula.dvi")});
}

void LatexRenderer::finish(const std::shared_ptr<Job>& job, LatexRenderResult result)
{
    if (!m_jobs.contains(job->cachePath) || m_jobs.value(job->cachePath) != job)
        return; // already finished (a time-out and a process end can both arrive)
    m_jobs.remove(job->cachePath);
    if (job->timer) {
        job->timer->stop();
        job->timer->deleteLater();
        job->timer = nullptr;
    }
    if (job->process) {
        job->process->disconnect();
        job->process->kill();
        job->process->deleteLater();
        job->process = nullptr;
    }
    --m_running;
    if (!result.ok)
        qCInfo(lcBlocks) << "formula not rendered:" << result.error;
    const QSizeF pt = result.size;
    for (const Waiter& waiter : job->waiters) {
        if (waiter.hasContext && !waiter.context)
            continue;
        LatexRenderResult mine = result;
        if (mine.ok)
            mine.size = pt * (waiter.fontSize / kBasePt);
        waiter.done(mine);
    }
    job->dir.reset();
    QMetaObject::invokeMethod(this, [this] { startNext(); }, Qt::QueuedConnection);
}
