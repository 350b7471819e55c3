#include "editor/components/latex_renderer.h"
#include "store/file_functions.h"

#include "editor/components/editor_components_log.h"
#include "editor/components/latex_formula.h"
#include "editor/components/tex_confinement.h"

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

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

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

// The packages the formula document loads itself; a formula may name them again, nothing else.
bool isAllowedPackage(const QString& name)
{
    static const QStringList allowed{QStringLiteral("amsmath"), QStringLiteral("amssymb"), QStringLiteral("color")};
    return allowed.contains(name.trimmed());
}

QString cappedMessage(qint64 cap)
{
    return QStringLiteral("LaTeX wrote more than %1 KB and was stopped").arg(cap / 1024);
}

constexpr int kMaxMendings = 4;

} // namespace

QString LatexRenderer::refusal(const QString& formula)
{
    // Commands that open files, and the ways of spelling a command that hide it from this check
    // (\csname, catcode changes, ^^ character codes, re-reading text as input).
    static const QRegularExpression forbidden(
        QStringLiteral(R"(\\(input|include|includeonly|InputIfFileExists|IfFileExists|openin|read|readline|)"
                       R"(RequirePackage|LoadClass|documentclass|special|csname|catcode|scantokens|endlinechar)"
                       R"()(?![A-Za-z])|\^\^)"));
    if (const QRegularExpressionMatch match = forbidden.match(formula); match.hasMatch())
        return QStringLiteral("%1 is not allowed in a formula").arg(match.captured(0));
    // \usepackage only in its plain form, naming packages the document loads anyway.
    static const QRegularExpression usepackage(
        QStringLiteral(R"(\\usepackage(?![A-Za-z])\s*(\[[^\]]*\])?\s*(\{([^{}]*)\})?)"));
    QRegularExpressionMatchIterator it = usepackage.globalMatch(formula);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QStringList names = match.captured(3).split(QLatin1Char(','));
        if (!match.hasCaptured(2) || !std::all_of(names.begin(), names.end(), isAllowedPackage))
            return QStringLiteral("%1 is not allowed in a formula").arg(match.captured(0).trimmed());
    }
    return {};
}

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
    QByteArray output;  // what the running program printed, up to the cap
    qint64 printed = 0; // how much it printed in all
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
    if (const QString refused = refusal(formula); !refused.isEmpty()) {
        LatexRenderResult result;
        result.error = refused;
        QMetaObject::invokeMethod(
            this,
            [waiter = std::move(waiter), result] {
                if (!waiter.hasContext || waiter.context)
                    waiter.done(result);
            },
            Qt::QueuedConnection);
        return;
    }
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
        || !commitSaveFile(tex)) {
        error = tex.errorString();
        return false;
    }
    return true;
}

QProcess* LatexRenderer::startProcess(const std::shared_ptr<Job>& job, const QString& program,
                                     const QStringList& arguments)
{
    const QString dir = job->dir->path();
    // The program can open nothing outside its folder and the TeX installation; where that cannot
    // be made sure of, it does not run at all.
    QString confineError;
    const std::shared_ptr<const TexConfinement> confinement = TexConfinement::make(dir, program, &confineError);
    if (!confinement) {
        LatexRenderResult failed;
        failed.error = confineError;
        finish(job, failed);
        return nullptr;
    }
    auto* process = new QProcess(this);
    job->process = process;
    job->output.clear();
    job->printed = 0;
    const QString home = dir + QStringLiteral("/home");
    QDir().mkpath(home);
    // An environment of its own: nothing of the user's but the program search path, and an
    // empty home, so that `~`, `$HOME` or any other variable in a file name leads nowhere.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QProcessEnvironment::systemEnvironment().value(
                                           QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), dir);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // Reading and writing only below the working folder; no shell commands.
    env.insert(QStringLiteral("openin_any"), QStringLiteral("p"));
    env.insert(QStringLiteral("openout_any"), QStringLiteral("p"));
    env.insert(QStringLiteral("shell_escape"), QStringLiteral("f"));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(dir);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // No file it writes (its log, the DVI) may grow past the cap: the system stops it there.
    const rlim_t fileCap = static_cast<rlim_t>(std::max<qint64>(m_options.outputCap, 4096));
    process->setChildProcessModifier([fileCap, confinement] {
        const rlimit limit{fileCap, fileCap};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);
        if (!confinement->applyInChild()) {
            static const char message[] = "! LaTeX could not be confined to its folder and was not run.\n";
            (void)::write(STDERR_FILENO, message, sizeof message - 1);
            ::_exit(126);
        }
    });
    connect(process, &QProcess::readyRead, this, [this, job, process] {
        const QByteArray chunk = process->readAll();
        job->printed += chunk.size();
        if (job->output.size() < m_options.outputCap)
            job->output += chunk.left(m_options.outputCap - job->output.size());
        if (job->printed > m_options.outputCap) {
            LatexRenderResult failed;
            failed.error = cappedMessage(m_options.outputCap);
            finish(job, failed); // kills it
        }
    });
    connect(process, &QProcess::errorOccurred, this, [this, job, process, program](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        LatexRenderResult failed;
        failed.error = QStringLiteral("%1 could not be started: %2").arg(program, process->errorString());
        finish(job, failed);
    });
    process->start(program, arguments);
    // The child has its copy of the rules now; the parent's goes with the last reference.
    process->setChildProcessModifier({});
    return process;
}

void LatexRenderer::runLatex(const std::shared_ptr<Job>& job)
{
    // It writes into its working folder, the formula's own: named by a path, an output folder
    // would have to be allowed to TeX's file checks, and with it every "../" below it.
    QProcess* process =
        startProcess(job, m_options.latexProgram,
                     {QStringLiteral("-no-shell-escape"), QStringLiteral("-interaction=nonstopmode"),
                      QStringLiteral("-halt-on-error"), QStringLiteral("formula.tex")});
    if (!process)
        return;
    connect(process, &QProcess::finished, this, [this, job, process](int code, QProcess::ExitStatus status) {
        job->output += process->readAll().left(std::max<qint64>(0, m_options.outputCap - job->output.size()));
        const QString output = QString::fromUtf8(job->output);
        process->deleteLater();
        job->process = nullptr;
        if (status != QProcess::NormalExit || code != 0
            || !QFile::exists(job->dir->filePath(QStringLiteral("formula.dvi")))) {
            QFile log(job->dir->filePath(QStringLiteral("formula.log")));
            // A minor fault (an unknown command, a brace too many or too few) is marked in red
            // and the formula compiled again; a few rounds at most.
            if (status == QProcess::NormalExit && job->mendings < kMaxMendings) {
                const QString logText =
                    log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.read(m_options.outputCap)) : output;
                log.close();
                const std::optional<QString> mended = markMinorLatexFault(job->source, logText);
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
            if (status != QProcess::NormalExit && log.size() >= m_options.outputCap) {
                failed.error = cappedMessage(m_options.outputCap);
            } else {
                const QString text =
                    log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.read(m_options.outputCap)) : output;
                failed.error = latexError(text);
            }
            finish(job, failed);
            return;
        }
        runDvisvgm(job);
    });
}

void LatexRenderer::runDvisvgm(const std::shared_ptr<Job>& job)
{
    // Only colour specials are read: the others can name files or run PostScript.
    QProcess* process = startProcess(
        job, m_options.dvisvgmProgram,
        {QStringLiteral("--no-fonts"), QStringLiteral("--exact-bbox"), QStringLiteral("--verbosity=1"),
         QStringLiteral("--no-specials=bgcolor,dvisvgm,em,html,papersize,pdf,ps,tpic"),
         QStringLiteral("--output=formula.svg"), QStringLiteral("formula.dvi")});
    if (!process)
        return;
    connect(process, &QProcess::finished, this, [this, job, process](int code, QProcess::ExitStatus status) {
        job->output += process->readAll().left(std::max<qint64>(0, m_options.outputCap - job->output.size()));
        const QString output = QString::fromUtf8(job->output).trimmed();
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
        // The cache shows what the user's notes hold: for the user's eyes only.
        constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
        if (QDir().mkpath(m_options.cacheDir)
            && QFile::setPermissions(m_options.cacheDir, kOwnerOnly | QFile::ExeOwner)) {
            QSaveFile out(job->cachePath);
            if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(kOwnerOnly) || out.write(result.svg) < 0
                || !commitSaveFile(out))
                qCWarning(lcBlocks) << "formula cache not written:" << out.errorString();
        }
        finish(job, result);
    });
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
        // Gone before its folder is removed, so that it leaves nothing behind.
        job->process->disconnect();
        job->process->kill();
        job->process->waitForFinished(1000);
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

#include "moc_latex_renderer.cpp"
