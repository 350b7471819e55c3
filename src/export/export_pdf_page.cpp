/*
 * Shows a note's rendered pages and saves or prints them, moving between a loading view and a
 * scrolled preview. rebuild() is the hub: it waits for the fonts through a poll timer, starts a
 * rendering pass in ExportContentState, or shows the pages that exist. The state answers with
 * signals: pageRendered makes the preview grow, and renderFinished runs a save or print that was
 * asked for too early. The settings dialogs clear the pages and leave the rest to the poll. The
 * preview list reads the page's state by reference, so both work on the same pages.
 */
#include "export/export_pdf_page.h"
#include "store/file_functions.h"

#include "editor/icons/app_icons.h"
#include "editor/page/editor_machine.h"
#include "export/export_content_state.h"
#include "export/export_files.h"
#include "export/export_log.h"
#include "export/export_platform.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "workspace/back_title_bar.h"
#include "workspace/input_select_dialog.h"
#include "workspace/simple_select_dialog.h"
#include "workspace/toast.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

int ExportPdfPage::pollMs = 600;

namespace {

constexpr double pdfListSpacing = 10;

// The preview pages one under the other, 10 apart; only the pages in view are painted.
class PdfPreviewList : public QWidget
{
public:
    // Keeps only a reference, so `state` must live as long as this list is painted; ExportPdfPage
    // holds both.
    PdfPreviewList(ExportContentState &state, QWidget *parent)
        : QWidget(parent)
        , m_state(state)
    {
        setObjectName(QStringLiteral("pdfPreviewList"));
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    void setPageSize(QSizeF size)
    {
        m_page = size;
        refreshSize();
    }

    // One gap at the top, then each sheet adds its height and one gap. Three sheets of 500 by 700
    // give a width of 520 and a height of 10 + 3 * 710 = 2140.
    void refreshSize()
    {
        const int n = int(m_state.previewPages.size());
        const int w = int(std::ceil(m_page.width() + 2 * pdfListSpacing));
        const int h = int(std::ceil(pdfListSpacing + n * (m_page.height() + pdfListSpacing)));
        setMinimumSize(w, h);
        // The scroll area does not resize this widget, so it widens itself to its parent, which is
        // the viewport once setWidget() has run; paintEvent() centres the sheets in that width.
        resize(std::max(w, parentWidget() ? parentWidget()->width() : w), h);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // In a width of 800 a sheet of 500 starts at 150; where the room is too small, the plain
        // gap of 10 remains.
        const double x = std::max(pdfListSpacing, (width() - m_page.width()) / 2);
        const QColor shadow = currentAppTheme().palette.shadow.isValid() ? currentAppTheme().palette.shadow
                                                                          : QColor(Qt::black);
        for (int i = 0; i < m_state.previewPages.size(); ++i) {
            const double y = pdfListSpacing + i * (m_page.height() + pdfListSpacing);
            const QRectF frame(x, y, m_page.width(), m_page.height());
            // 8 is the furthest reach of the shadow, 6 outwards plus 2 downwards. With a smaller
            // margin, shadow edges would be missing when only a narrow strip is repainted.
            if (!frame.adjusted(-8, -8, 8, 8).intersects(event->rect()))
                continue;
            // A soft shadow of radius 6 around the sheet.
            for (int r = 6; r > 0; --r) {
                // Six nested rectangles each add 5% of the shadow's opacity, so they pile up
                // darkest beside the sheet and fade outwards.
                QColor c = shadow;
                c.setAlphaF(shadow.alphaF() * 0.05);
                painter.fillRect(frame.adjusted(-r, -r + 2, r, r + 2), c);
            }
            painter.save();
            // Keeps a page's painting inside its own sheet. The restore lifts the clip again, or
            // the next sheet and its shadow would be cut away.
            painter.setClipRect(frame);
            m_state.previewPages[i].paint(painter, frame.topLeft());
            painter.restore();
        }
    }

private:
    ExportContentState &m_state;
    QSizeF m_page;
};

QToolButton *pdfIconButton(const QString &icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setIcon(QIcon(tintedAppIcon(icon, QColor(0x44, 0x44, 0x44), 40)));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// A null `platform` is replaced by the standard dialogs, so m_platform can be used without a
// check.
ExportPdfPage::ExportPdfPage(WorkspaceContext &workspace, std::shared_ptr<ExportPlatform> platform, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_platform(platform ? std::move(platform) : std::make_shared<ExportPlatform>())
    , m_state(std::make_unique<ExportContentState>())
{
    setObjectName(QStringLiteral("exportPdfPage"));
    const S &s = S::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new BackTitleBar(s.exportPdf(), [this] { close(); }, this));

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pdfSettingsBar"));
    bar->setFixedHeight(40);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(new QLabel(s.font() + QLatin1Char(':'), bar));
    m_family = new QComboBox(bar);
    m_family->setObjectName(QStringLiteral("pdfFontFamily"));
    // The visible text is only a label. The family key is kept as item data, which the handler
    // below and loadFonts() use.
    for (const QString &family : m_state->fontFamilies)
        m_family->addItem(family == QLatin1String("msyh") ? s.themeMode7() : s.themeMode9(), family);
    row->addWidget(m_family);
    auto *sizeTip = new QLabel(s.fontSizeTip(), bar);
    sizeTip->setObjectName(QStringLiteral("pdfFontSizeTip"));
    row->addWidget(sizeTip);
    row->addSpacing(12);
    row->addWidget(new QLabel(s.headerLabel(), bar));
    QToolButton *header = pdfIconButton(QStringLiteral("edit"), s.clickToEdit(), QStringLiteral("pdfHeaderEdit"), bar);
    row->addWidget(header);
    row->addWidget(new QLabel(s.headerLabel1(), bar));
    QToolButton *footer = pdfIconButton(QStringLiteral("edit"), s.clickToEdit(), QStringLiteral("pdfFooterEdit"), bar);
    row->addWidget(footer);
    row->addSpacing(12);
    QToolButton *print = pdfIconButton(QStringLiteral("printer"), s.printing(), QStringLiteral("pdfPrint"), bar);
    row->addWidget(print);
    QToolButton *save = pdfIconButton(QStringLiteral("download"), s.exportPdf(), QStringLiteral("pdfSave"), bar);
    row->addWidget(save);
    row->addStretch(1);
    layout->addWidget(bar);
    layout->addSpacing(6);

    // The loading view must be added first: other methods select it as index 0, while the preview
    // is selected by its widget.
    m_content = new QStackedWidget(this);
    auto *loading = new QWidget(m_content);
    loading->setObjectName(QStringLiteral("pdfLoading"));
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    auto *spinner = new QProgressBar(loading);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    loadingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingLayout->addWidget(new QLabel(s.fileGenerating(), loading), 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    m_content->addWidget(loading);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("pdfPreviewScroll"));
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_preview = new PdfPreviewList(*m_state, m_scroll);
    m_scroll->setWidget(m_preview);
    m_content->addWidget(m_scroll);
    layout->addWidget(m_content, 1);

    // activated fires for the user's choice only, not for setCurrentIndex(). It also fires when
    // the current item is picked again, hence the test that avoids a needless rebuild.
    connect(m_family, &QComboBox::activated, this, [this](int index) {
        const QString family = m_family->itemData(index).toString();
        if (family == m_state->fontFamily)
            return;
        m_state->setFontFamily(family);
        rebuild();
    });
    connect(header, &QToolButton::clicked, this, &ExportPdfPage::showPageHeaderDialog);
    connect(footer, &QToolButton::clicked, this, &ExportPdfPage::showPageFooterDialog);
    connect(print, &QToolButton::clicked, this, &ExportPdfPage::printFile);
    connect(save, &QToolButton::clicked, this, &ExportPdfPage::saveFile);
    // A page that arrives while the loading view shows needs rebuild() to switch views and set the
    // sheet size; after that the list only has to grow.
    connect(m_state.get(), &ExportContentState::pageRendered, this, [this] {
        if (isPreviewShown())
            static_cast<PdfPreviewList *>(m_preview)->refreshSize();
        else
            rebuild();
    });
    connect(m_state.get(), &ExportContentState::renderFinished, this, &ExportPdfPage::runPending);

    m_readyTimer = new QTimer(this);
    // Read once here, so a changed pollMs counts only for pages constructed afterwards.
    m_readyTimer->setInterval(pollMs);
    connect(m_readyTimer, &QTimer::timeout, this, [this] {
        if (!m_state->fontsLoaded())
            return;
        m_readyTimer->stop();
        rebuild();
    });
    // As long as the fonts are not loaded, this shows the loading view and starts the poll, whose
    // tick calls rebuild() again.
    rebuild();
    // The fonts load after the first frame.
    QTimer::singleShot(0, this, &ExportPdfPage::loadFonts);
}

// Defined here because the header only forward-declares ExportContentState, and unique_ptr needs
// the complete type to delete it.
ExportPdfPage::~ExportPdfPage() = default;

void ExportPdfPage::loadFonts()
{
    m_state->loadFonts(getLocalPath(), m_workspace.notes().fontSize);
    m_state->shadowColor = currentAppTheme().palette.shadow;
    // A family whose font file is missing would print in another font: it is no choice then.
    if (!m_state->localFontFound) {
        const int missing = m_family->findData(QStringLiteral("simfang"));
        if (missing >= 0) {
            // The selection moves off the item before it is removed, so Qt does not choose a
            // replacement itself. The state is set by hand because setCurrentIndex() does not emit
            // activated.
            if (m_family->currentIndex() == missing) {
                m_family->setCurrentIndex(m_family->findData(QStringLiteral("msyh")));
                m_state->setFontFamily(QStringLiteral("msyh"));
            }
            m_family->removeItem(missing);
        }
    }
}

void ExportPdfPage::refreshPage()
{
    // Calling start() on a running timer begins its interval anew, so repeated calls would keep
    // pushing the tick back.
    if (!m_readyTimer->isActive())
        m_readyTimer->start();
}

bool ExportPdfPage::isPreviewShown() const
{
    return m_content->currentWidget() == m_scroll;
}

// Safe to call repeatedly: each call looks at the state afresh and takes one of four ways, namely
// wait for fonts, show pages, wait for a running pass, or start a pass.
void ExportPdfPage::rebuild()
{
    if (!m_state->fontsLoaded()) {
        m_content->setCurrentIndex(0);
        refreshPage();
        return;
    }
    // One finished page is enough to show the preview. A pass that ended without pages also
    // counts, otherwise each call would start another one.
    if (!m_state->previewPages.isEmpty() || m_state->isRenderDone()) {
        m_content->setCurrentWidget(m_scroll);
        const double p = m_workspace.editor().pageWidth();
        // Must match the size given to renderPages() below, since the list clips each page to this
        // sheet. An editor width of 714 gives a sheet 500 wide and about 714.3 high.
        const double w = (p + 286) / 2;
        static_cast<PdfPreviewList *>(m_preview)->setPageSize(QSizeF(w, w / 0.7));
        return;
    }
    m_content->setCurrentIndex(0);
    // A second pass must not start on top of this one; the next pageRendered signal calls
    // rebuild() again.
    if (m_state->isRendering())
        return;
    const EditorMachine &editor = m_workspace.editor();
    const double p = editor.pageWidth();
    const double w = (p + 286) / 2;
    PdfExportInput input;
    input.title = editor.pdfExportTitle();
    input.pages = editor.pdfExportPages();
    // The last measure is 100 less than the sheet width for any editor width: 714 gives 400
    // against 500.
    m_state->renderPages(input, w, w / 0.7, (p + 86) / 2);
}

void ExportPdfPage::runPending()
{
    // Taken and reset before the call, because saveFile() or printFile() may set m_pending again
    // if the state is not ready; a later reset would lose that request.
    const Pending pending = m_pending;
    m_pending = Pending::none;
    if (pending == Pending::save)
        saveFile();
    else if (pending == Pending::print)
        printFile();
}

void ExportPdfPage::toast(const QString &text, bool error)
{
    m_workspace.ui().toast(window(), text, error ? ToastKind::Error : ToastKind::Success, 3000);
}

void ExportPdfPage::close()
{
    // The back button and the end of a save or print all lead here; the flag makes sure the route
    // is popped once only, so no other page is popped by a second call.
    if (m_closed)
        return;
    m_closed = true;
    m_readyTimer->stop();
    m_workspace.ui().popRoute();
}

// Gets the finished PDF as bytes, writes it to a work file and hands that to exportFileOnPc().
// Failures of every step are gathered in `result` with the prefix "Error: ", so one place below
// reports them.
void ExportPdfPage::saveFile()
{
    // A PDF is written only from pages whose rendering has ended.
    if (!m_state->fontsLoaded() || !m_state->isRenderDone()) {
        // Holds a single request: pressing save and then print while waiting runs only the print.
        // rebuild() starts a pass if none is running, and renderFinished brings the call back
        // here.
        m_pending = Pending::save;
        Toast::showWaiting(window(), S::current().fileGenerating(), 1000);
        rebuild();
        return;
    }
    const S &s = S::current();
    QString error;
    const QByteArray bytes = m_state->pdfBytes(&error);
    const QString name = m_state->pdfFileName();
    QString result;
    if (bytes.isEmpty()) {
        result = QStringLiteral("Error: ") + error;
    } else {
        // The PDF waits in a private work folder of the data folder (never among the note's
        // attachments) and goes with it once it is saved elsewhere.
        ExportWorkFolder work;
        const QString source = work.isValid() ? QDir(work.path()).filePath(QStringLiteral("document.pdf")) : QString();
        QSaveFile file(source);
        // The order matters: an empty source stops the chain before open(), and a short write
        // stops it before the commit, so a partial file does not take the final name.
        if (source.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
            || !commitSaveFile(file)) {
            result = QStringLiteral("Error: ") + (source.isEmpty() ? QStringLiteral("no data folder")
                                                                   : file.errorString());
        } else {
            result = exportFileOnPc(*m_platform, window(), source, name, QStringLiteral("pdf"));
        }
        // Reached after success and failure alike, and only after exportFileOnPc() has returned,
        // as that call reads from this folder.
        work.remove();
    }
    if (result.startsWith(QLatin1String("Error: "))) {
        qCWarning(lcExport) << "PDF not saved:" << result;
        // Drops the 7 characters of "Error: ", so "Error: no data folder" is shown as "no data
        // folder".
        toast(s.exportTip26() + QStringLiteral("，") + result.mid(7), true);
        close();
        return;
    }
    toast(s.exportTip15(), false);
    close();
}

void ExportPdfPage::printFile()
{
    if (!m_state->fontsLoaded() || !m_state->isRenderDone()) {
        m_pending = Pending::print;
        Toast::showWaiting(window(), S::current().fileGenerating(), 1000);
        rebuild();
        return;
    }
    const S &s = S::current();
    QPrinter printer(QPrinter::HighResolution);
    // Zero margins and full page put the origin at the corner of the paper, so the renderer alone
    // decides the margins.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Point));
    printer.setFullPage(true);
    printer.setDocName(m_state->fileTitle);
    if (!m_platform->askPrint(printer, window()))
        return; // cancelled: the page stays as it was
    // The pages stay A4 whatever the dialog proposed.
    printer.setFullPage(true);
    QPainter painter;
    QString error;
    bool ok = painter.begin(&printer);
    if (!ok) {
        error = QStringLiteral("the printer could not be started");
    } else {
        // Makes one painter unit a point, 1/72 inch. At 600 dpi the factor is about 8.33, so an A4
        // width of 595 points covers about 4958 device dots.
        const double scale = printer.resolution() / 72.0;
        painter.scale(scale, scale);
        ok = m_state->paintPdf(printer, painter, &error);
        // Finishes the print document before the outcome is reported and the page closes.
        painter.end();
    }
    if (ok)
        toast(s.printSuccess(), false);
    else
        toast(s.printFailed() + QStringLiteral("，") + error, true);
    close();
}

void ExportPdfPage::showPageHeaderDialog()
{
    const S &s = S::current();
    // The answer comes through a callback, which may run when this page is already gone; the
    // guarded pointer is then null.
    QPointer<ExportPdfPage> self(this);
    InputSelectDialog::ask(
        window(), s.headerEditTitle(),
        {QStringLiteral("不显示"), QStringLiteral("左侧"), QStringLiteral("居中"), QStringLiteral("右侧")},
        m_state->headerPosition,
        [self](int index, const QString &text) {
            if (!self)
                return;
            // The old pages were made with the old header, so they go first. The loading view
            // shows until the poll's next tick calls rebuild(), up to one interval later.
            self->m_state->clearPages();
            self->m_state->headerPosition = index;
            self->m_state->headerText = text;
            self->m_content->setCurrentIndex(0);
            self->refreshPage();
        },
        [] {}, InputSelectDialog::Texts{s.headerContent(), s.headerPlaceholder(), m_state->headerText});
}

void ExportPdfPage::showPageFooterDialog()
{
    const S &s = S::current();
    auto *extra = new QWidget;
    extra->setObjectName(QStringLiteral("pdfFooterExtra"));
    auto *column = new QVBoxLayout(extra);
    column->setContentsMargins(0, 0, 0, 0);
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(new QLabel(s.pageFromPrefix(), extra));
    auto *start = new QLineEdit(extra);
    start->setObjectName(QStringLiteral("pdfFooterStart"));
    // Owned by the field and deleted with it.
    start->setValidator(new QIntValidator(1, 99999, start));
    start->setPlaceholderText(QStringLiteral("1"));
    // A stored start page below 1 is shown as 1.
    start->setText(QString::number(m_state->footerStartPage > 0 ? m_state->footerStartPage : 1));
    start->setFixedWidth(60);
    startRow->addWidget(start);
    startRow->addWidget(new QLabel(s.pageStartSuffix(), extra));
    startRow->addStretch(1);
    column->addLayout(startRow);
    auto *styleRow = new QHBoxLayout;
    styleRow->addWidget(new QLabel(s.pageStyle(), extra));
    auto *styles = new QComboBox(extra);
    styles->setObjectName(QStringLiteral("pdfFooterStyle"));
    // Each sample is also the stored value: footerText holds the whole string, such as "- 1 -",
    // not an index.
    const QStringList choices = {s.pageText() + QStringLiteral(" 1 ") + s.pageText2(), QStringLiteral(" 1 "),
                                 QStringLiteral("- 1 -")};
    styles->addItems(choices);
    // If the stored text matches no sample, indexOf() gives -1 and the box shows no selection.
    styles->setCurrentIndex(int(choices.indexOf(m_state->footerText)));
    styleRow->addWidget(styles);
    styleRow->addStretch(1);
    column->addLayout(styleRow);

    QPointer<ExportPdfPage> self(this);
    // A picked style is kept even when the dialog is cancelled.
    connect(styles, &QComboBox::activated, this, [self, choices](int index) {
        // Changes the stored text only; the pages are cleared when the dialog is confirmed.
        if (self && index >= 0 && index < choices.size())
            self->m_state->footerText = choices[index];
    });
    // The field belongs to the dialog's extra widget and may be deleted before the callback runs;
    // the start page is then 1.
    QPointer<QLineEdit> field(start);
    SimpleSelectDialog::ask(
        window(), s.pageNumberEditTitle(),
        {s.positionNone(), s.positionLeft(), s.positionCenter(), s.positionRight()}, m_state->footerPosition, 290,
        [self, field](int index) {
            if (!self)
                return;
            // An empty start field counts as page 1, as its hint says.
            const int startPage = field && !field->text().isEmpty() ? field->text().toInt() : 1;
            self->m_state->clearPages();
            // The choice's index is the stored position, so the order of the labels above must
            // stay: none, left, centre, right.
            self->m_state->footerPosition = index;
            self->m_state->footerStartPage = startPage;
            self->m_content->setCurrentIndex(0);
            self->refreshPage();
        },
        [] {}, extra);
}

#include "moc_export_pdf_page.cpp"
