/*
 * Serves the note page's export and print requests. The two exports put the editor into its export
 * state, open a dialog and go on in callbacks and timers: the file export asks for a path and
 * writes the archive on a worker thread, the image export sets background and area, captures the
 * page and saves the PNG. Printing has no dialog: it cuts the note into pages and opens a route.
 * Both dialogs share one flag, so a request made while it is set opens nothing. The callbacks hold
 * the page weakly and check it, because it may be gone when they run.
 */
#include "export/export_editor_services.h"

#include "editor/page/editor_machine.h"
#include "editor/screen/s_editor_state.h"
#include "export/export_dialogs.h"
#include "export/export_files.h"
#include "export/export_log.h"
#include "export/export_platform.h"
#include "export/export_text.h"
#include "export/page_capture.h"
#include "export/pdf_pagination.h"
#include "document/document_layout.h"
#include "document/mutable_document.h"
#include "document/document_composer.h"
#include "store/app_theme.h"
#include "store/clock.h"
#include "l10n/s.h"
#include "store/entity.h"
#include "workspace/toast.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

ExportEditorServices::ExportEditorServices(std::shared_ptr<ExportPlatform> platform)
    : m_platform(platform ? std::move(platform) : std::make_shared<ExportPlatform>())
{
}

ExportEditorServices::~ExportEditorServices() = default;

bool ExportEditorServices::dialogOpen(const SEditorState &state) const
{
    return *m_dialogOpen || state.isDialogOpen();
}

void ExportEditorServices::showExportFileDialog(SEditorState &state)
{
    EditorMachine &editor = state.editorMachine();
    editor.switchOverLayerModel(true);
    editor.setNeedExportFile(false);
    editor.setNeedExportType(QStringLiteral("ALL"));
    if (dialogOpen(state))
        return;
    *m_dialogOpen = true;

    QPointer<SEditorState> page(&state);
    QWidget *anchor = QApplication::activeWindow();
    std::shared_ptr<ExportPlatform> platform = m_platform;
    // The flag and the platform are shared and captured by value, and no callback captures `this`,
    // so an open dialog keeps working even if this object is destroyed first.
    std::shared_ptr<bool> flag = m_dialogOpen;
    const int delay = delays.afterSubmitMs;
    ExportDialog::ask(
        anchor,
        [page, platform, delay, flag](const QString &name, const QString &type) {
            *flag = false;
            if (!page)
                return;
            page->editorMachine().switchOverLayerModel(false);
            // With the page as context the timer does not fire once the page is destroyed.
            QTimer::singleShot(delay, page, [page, platform, name, type] {
                // The note is looked up after the delay, so the export takes the one the editor
                // holds now, not the one from when the dialog opened.
                Entity *note = page ? page->editorMachine().entity() : nullptr;
                if (!note)
                    return;
                const S &s = S::current();
                // Where it goes is asked first; only then is anything written.
                const QString path = chooseExportPath(*platform, QApplication::activeWindow(),
                                                      QStringLiteral("export.zip"), QStringLiteral("zip"));
                // An empty path means the user cancelled: nothing has been written and the layer
                // was already switched back, so a warning is all that is left to do.
                if (path.isEmpty()) {
                    if (page->toast)
                        page->toast(s.exportTip11(), PageToastKind::warning);
                    return;
                }
                Toast::showWaiting(QApplication::activeWindow(), s.exportTip16(), 3000);
                // The note as it stands: a copy, so the page may change it while the worker
                // writes the archive. The toasts come back to this thread.
                auto *watcher = new QFutureWatcher<QString>(page);
                QObject::connect(watcher, &QFutureWatcher<QString>::finished, page, [page, watcher] {
                    // Deleted later because this runs inside the watcher's own signal; the result
                    // can still be read below.
                    watcher->deleteLater();
                    const QString result = watcher->result();
                    if (result != QLatin1String("SUCCESS"))
                        qCWarning(lcExport) << "note export failed:" << result;
                    if (!page || !page->toast)
                        return;
                    const S &s = S::current();
                    if (result == QLatin1String("SUCCESS"))
                        page->toast(s.exportTip15(), PageToastKind::success);
                    else
                        page->toast(s.exportTip14(), PageToastKind::error);
                });
                // Set only after the connection above, so a worker that ends at once cannot finish
                // unnoticed.
                watcher->setFuture(QtConcurrent::run(
                    [copy = Entity(*note), name, type, path] { return exportNoteArchiveTo(copy, name, type, path); }));
            });
        },
        [page, flag] {
            *flag = false;
            if (!page)
                return;
            page->editorMachine().switchOverLayerModel(false);
        });
}

namespace {

// What ends every image export, saved or not: the layer it switched away from comes back, the
// page leaves the export area and background.
void endImageExport(SEditorState &state)
{
    EditorMachine &editor = state.editorMachine();
    editor.setNeedExport(false);
    editor.switchOverLayerModel(false);
    // The remembered mode is used once: it is cleared before the switch, and the switch is skipped
    // when the editor is already in that mode.
    if (const std::optional<QString> mode = editor.rememberedMode()) {
        editor.setRememberedMode(std::nullopt);
        if (*mode != editor.mode())
            editor.switchMode(*mode);
    }
    // Undoes a transparent export background as well as the theme-coloured one.
    editor.setBgColor(currentAppTheme().palette.secondary);
    editor.setExportSquare(false);
    editor.setNeedExportType(QStringLiteral("ALL"));
    // Comes last, so the refresh sees all the values reset above.
    editor.refresh();
}

} // namespace

void ExportEditorServices::showExportDialog(SEditorState &state)
{
    EditorMachine &editor = state.editorMachine();
    // Kept by value, because the timers below set the type again from this copy; the editor's own
    // field may be back at "ALL" by then.
    const QString kind = editor.needExportType();
    const bool text = kind == QLatin1String("TEXT");
    const S &s = S::current();
    const QString tip = s.exportTip4() + (text ? QStringLiteral(" 1200x8000") : QStringLiteral("8000x8000"))
                        + s.exportTip13();
    if (text && editor.composer())
        editor.composer()->clearSelection();

    editor.switchOverLayerModel(true);
    if (dialogOpen(state))
        return;
    *m_dialogOpen = true;

    QPointer<SEditorState> page(&state);
    std::shared_ptr<ExportPlatform> platform = m_platform;
    const Delays d = delays;
    std::shared_ptr<bool> flag = m_dialogOpen;
    // The application is the timer's context, not the page, so the flag is cleared even if the
    // page closes meanwhile. With the default delays its 1000 ms outlast the 600 + 100 ms before
    // the capture, so no second export dialog opens in between.
    const auto clearFlagLater = [d, flag] {
        QTimer::singleShot(d.dialogFlagMs, qApp, [flag] { *flag = false; });
    };
    ExportImgDialog::ask(
        QApplication::activeWindow(), imageExportName(Clock::now()), tip,
        [page, platform, d, kind, clearFlagLater](int background, const QString &name, const QString &extension) {
            if (!page)
                return;
            clearFlagLater();
            QTimer::singleShot(d.backgroundMs, page, [page, platform, d, kind, background, name, extension] {
                if (!page)
                    return;
                EditorMachine &editor = page->editorMachine();
                // Row 0 is the theme's colour, the other row transparent. The same colour goes to
                // the editor here and to the capture later.
                const QColor color = background == 0 ? currentAppTheme().palette.secondary : QColor(Qt::transparent);
                editor.setBgColor(color);
                // The area follows the kind asked for: the text alone or everything drawn.
                editor.setNeedExportType(kind);
                editor.setExportSquare(true);
                // Measured before the second delay and captured from the origin; a bound the
                // editor does not have counts as 0.
                const QSizeF area(editor.maxWidth().value_or(0), editor.maxHeight().value_or(0));
                QTimer::singleShot(d.captureMs, page, [page, platform, area, color, name, extension] {
                    if (!page)
                        return;
                    const S &s = S::current();
                    Toast::showWaiting(QApplication::activeWindow(), s.exportTip7(), 3000);
                    const QByteArray png = capturePage(page->editorMachine(), QRectF(QPointF(0, 0), area), color);
                    // No bytes means the capture failed. This branch returns early, so it has to
                    // restore the editor itself.
                    if (png.isEmpty()) {
                        if (page->toast)
                            page->toast(s.exportTip8(), PageToastKind::error);
                        endImageExport(*page);
                        return;
                    }
                    // Three outcomes come back in one string: empty for a cancelled dialog, a text
                    // starting with "Error: " for a failed write, otherwise the saved path. The
                    // prefix therefore has to be tested before success is assumed.
                    const QString saved = exportImageOnMac(*platform, QApplication::activeWindow(), png,
                                                           name + QLatin1Char('.') + extension);
                    if (page && page->toast) {
                        if (saved.isEmpty())
                            page->toast(s.exportTip11(), PageToastKind::warning);
                        else if (saved.startsWith(QLatin1String("Error: ")))
                            page->toast(s.exportTip14(), PageToastKind::error);
                        else
                            page->toast(s.exportTip10(), PageToastKind::success);
                    }
                    // Checked again, since the save dialog stays open for as long as the user
                    // likes.
                    if (page)
                        endImageExport(*page);
                });
            });
        },
        [page, clearFlagLater] {
            if (!page)
                return;
            // On cancel no background or area has been set yet, but the layer switched when the
            // dialog was requested still has to come back. There are no timers to wait for, so it
            // happens at once.
            endImageExport(*page);
            clearFlagLater();
        });
}

void ExportEditorServices::showPrintDialog(SEditorState &state)
{
    EditorMachine &editor = state.editorMachine();
    editor.setNeedExportFile(false);
    editor.setNeedExportType(QStringLiteral("ALL"));
    Entity *note = editor.entity();
    const std::shared_ptr<MutableDocument> &document = editor.document();
    if (!note || !document)
        return;
    DocumentLayout *layout = editor.documentLayout();
    // Gives the bottom edge of the caret rectangle at a block's beginning, or nothing when there
    // is no layout or the layout has no rectangle for that position.
    const auto caretBottom = [layout](const DocumentNodePtr &node) -> std::optional<double> {
        if (!layout)
            return std::nullopt;
        const std::optional<QRectF> rect =
            layout->getRectForPosition(DocumentPosition(node->id(), node->beginningPosition()));
        return rect ? std::optional<double>(rect->bottom()) : std::nullopt;
    };
    // Stored before the route is pushed, so the pages and the title are in place when "/pdf"
    // opens.
    editor.setPdfExport(paginateForPdf(document->nodes(), caretBottom, editor.pageWidth()), note->title);
    // An unset pushRoute is tested first, as calling an empty std::function would throw; a route
    // that is refused ends in the same notice.
    if (!state.pushRoute || !state.pushRoute(QStringLiteral("/pdf")))
        notAvailable(state);
}
