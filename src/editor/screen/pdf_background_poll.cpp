/*
 * Waits on a timer until a note's PDF background can be used, then sets up its page size and first
 * pages in the editor. The ticks walk through stages: resolve the path, look for the file, open it
 * on a worker thread, and wait until the editor holds the document. The opened document reaches
 * the editor through a future watcher, and a later tick sees it there and finishes the work. The
 * generation stored at the start ties results to the note they were begun for.
 */
#include "editor/screen/pdf_background_poll.h"

#include "editor/components/attachment_reference.h"
#include "editor/page/editor_machine.h"
#include "editor/page/pdf_background_document.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/note_machine.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
Q_LOGGING_CATEGORY(lcPdfBackground, "kavenda.editor.pdf", QtInfoMsg)

// Pages rendered when the document opens; later ones follow the scroll position.
constexpr int kFirstPages = 5;
} // namespace

PdfBackgroundPoll::PdfBackgroundPoll(EditorMachine &editor, NoteMachine *notes, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_notes(notes)
{
    m_timer.setInterval(editor.timings.pdfPoll);
    connect(&m_timer, &QTimer::timeout, this, &PdfBackgroundPoll::pollStep);
    // The default resolver prefers the note store's folder and falls back to the general one. An
    // empty result means the reference cannot be used, which ends the poll as failed.
    resolvePath = [this](const QString &reference) {
        const QString root = m_notes && !m_notes->localPath.isEmpty() ? m_notes->localPath : getLocalPath();
        if (root.isEmpty())
            return QString();
        const AttachmentSource source
            = resolveAttachment(reference, root + QStringLiteral("/file"), [](const QString &) { return false; });
        // A missing file still yields its location, because pollStep() looks for the file itself
        // and keeps waiting for it.
        return source.kind == AttachmentSource::Kind::Local || source.kind == AttachmentSource::Kind::Missing
            ? source.location
            : QString();
    };
}

PdfBackgroundPoll::~PdfBackgroundPoll()
{
    dispose();
}

void PdfBackgroundPoll::start()
{
    const Entity *note = m_editor.entity();
    if (!note)
        return;
    m_generation = m_editor.generation();
    // Polling is needed only while the note names a background and the editor has no page images
    // yet. A timer that is already running is not restarted.
    if (!note->bgFilePath.isEmpty() && m_editor.pdfPageImages().isEmpty()) {
        if (!m_timer.isActive()) {
            m_status = Status::Waiting;
            m_timer.setInterval(m_editor.timings.pdfPoll);
            m_timer.start();
        }
        return;
    }
    // A note without a background keeps its stored page area here: growing it on every open
    // would rewrite the note's file just for looking at it.
    if (!note->bgFilePath.isEmpty())
        adjustSquare(m_totalHeight);
}

void PdfBackgroundPoll::stop()
{
    m_timer.stop();
}

void PdfBackgroundPoll::dispose()
{
    stop();
    // Clearing these sends the next poll back to its first stage. An open still running is not
    // cancelled, but documentOpened() finds no loader and drops its result.
    m_path.clear();
    m_found = false;
    m_loader.reset();
    m_totalHeight.reset();
}

void PdfBackgroundPoll::pollStep()
{
    const Entity *note = m_editor.entity();
    // The background was removed, or another note is open: nothing left to wait for.
    if (!note || note->bgFilePath.isEmpty() || m_editor.generation() != m_generation) {
        stop();
        m_status = Status::Idle;
        return;
    }
    if (m_path.isEmpty()) {
        m_path = resolvePath ? resolvePath(note->bgFilePath) : QString();
        // A usable path is kept for the next tick; an unusable one stops the timer, so the error
        // is not reported on each tick.
        if (m_path.isEmpty())
            fail(QStringLiteral("the background file reference is not usable: ") + note->bgFilePath);
        return;
    }
    if (!m_found) {
        m_found = QFileInfo(m_path).isFile();
        if (!m_found) {
            // It may still be downloading: the next tick looks again.
            m_error = QStringLiteral("background file not found: ") + m_path;
            return;
        }
        m_error.clear();
    }
    if (!m_loader) {
        m_status = Status::Opening;
        // The worker gets its own copy, since m_path can be cleared or this object destroyed while
        // the file is being opened.
        const QString path = m_path;
        m_loader = QtConcurrent::run([path] { return PdfBackgroundDocument::open(path); });
        auto *watcher = new QFutureWatcher<std::shared_ptr<PdfBackgroundDocument>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            documentOpened();
        });
        // Set after the connection is made, so a future that finishes at once still triggers the
        // handler.
        watcher->setFuture(*m_loader);
        return;
    }
    const std::shared_ptr<PdfBackgroundDocument> &document = m_editor.pdfDocument();
    // The editor may still hold the document of a note opened before.
    if (!document || document->path() != m_path)
        return;
    ready(document);
}

void PdfBackgroundPoll::documentOpened()
{
    if (!m_loader || !m_loader->isFinished() || m_editor.generation() != m_generation)
        return;
    // A future without a result is treated like a null document, and both end as failed.
    const std::shared_ptr<PdfBackgroundDocument> document = m_loader->resultCount() ? m_loader->result() : nullptr;
    if (!document) {
        fail(QStringLiteral("cannot open the background file as a PDF: ") + m_path);
        return;
    }
    m_editor.setPdfDocument(document);
}

void PdfBackgroundPoll::ready(const std::shared_ptr<PdfBackgroundDocument> &document)
{
    // At most one step renders pages.
    stop();
    m_status = Status::Ready;
    const int count = document->pageCount();
    m_editor.setPageCount(count);
    // Zero means that no page height is known yet. The first page with a usable size then sets one
    // height for the whole document.
    int h = int(m_editor.pdfPageHeight());
    const int first = qMin(kFirstPages, count);
    for (int n = 1; n <= first; ++n) {
        const QSizeF size = document->pageSize(n);
        if (h == 0) {
            if (size.width() <= 0 || size.height() <= 0)
                continue;
            m_pageWidth = m_editor.pageWidth();
            // Scales the page to the editor's width and drops the fraction: at width 800, a page
            // of 595 by 842 gives 1132.
            h = int(m_pageWidth * size.height() / size.width());
            if (m_editor.pdfPageHeight() != h) {
                m_editor.setPdfPageHeight(h);
                m_editor.setPageHeight(h);
                m_editor.culPaintSize();
                m_editor.refresh();
            }
        }
        // Runs once per document, since the total is set here. Ten pages of height 1132 make
        // 11320. The delayed call carries its own copy of the total and is skipped if another note
        // has been opened meanwhile.
        if (!m_totalHeight) {
            m_totalHeight = double(h) * count;
            const quint64 generation = m_generation;
            const std::optional<double> total = m_totalHeight;
            QPointer<PdfBackgroundPoll> self(this);
            QTimer::singleShot(m_editor.timings.pdfSquare, this, [self, generation, total] {
                if (self && self->m_editor.generation() == generation)
                    self->adjustSquare(total);
            });
        }
    }
    if (h > 0) {
        PdfBackground pdf = m_editor.pdfBackground();
        for (int n = 1; n <= first; ++n) {
            // Pages already present keep their entry; only the gaps among the first pages are
            // requested.
            if (!pdf.pages.contains(n))
                pdf.pages.insert(n, m_editor.getPdfPage(n));
        }
        m_editor.setPdfBackground(pdf);
    }
    // Reached with no total when the document has no pages or none of the first ones has a usable
    // size; the total is then 0.
    if (!m_totalHeight) {
        m_totalHeight = double(count) * h;
        adjustSquare(m_totalHeight);
    }
}

void PdfBackgroundPoll::fail(const QString &error)
{
    stop();
    m_status = Status::Failed;
    m_error = error;
    qCWarning(lcPdfBackground) << error;
    if (onError)
        onError(error);
    // A total that is already known stays in force; otherwise the area is adjusted without one.
    if (!m_totalHeight)
        adjustSquare(std::nullopt);
}

void PdfBackgroundPoll::adjustSquare(std::optional<double> total)
{
    m_editor.autoSetSquare(0, 0, total);
}

#include "moc_pdf_background_poll.cpp"
