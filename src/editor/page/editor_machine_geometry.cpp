// EditorMachine: page geometry, scrolling, zoom, growth of the page area and the PDF background.

#include "editor/page/editor_machine.h"

#include "editor/page/diagram_canvas.h"
#include "editor/page/export_square.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/page_geometry.h"
#include "editor/page/page_scroll_controller.h"
#include "editor/page/pdf_background_document.h"
#include "store/device.h"
#include "store/entity.h"

#include <QGraphicsItem>

void EditorMachine::setPageWidth(double width)
{
    m_pageWidth = width;
}

void EditorMachine::setPageHeight(double height)
{
    m_pageHeight = height;
}

void EditorMachine::setPdfPageHeight(int height)
{
    m_pdf.pageHeight = height;
    if (height > 0)
        m_pageHeight = height;
}

double EditorMachine::effectivePageHeight() const
{
    return m_pdf.pageHeight != 0 ? m_pdf.pageHeight : m_pageHeight;
}

void EditorMachine::setContentWidth(double width)
{
    if (m_contentWidth == width)
        return;
    m_contentWidth = width;
    m_contentWidthStep.startIfIdle(timings.contentWidthNotify, [this] { emit changed(); });
}

void EditorMachine::setContentHeight(double height)
{
    m_contentHeight = height;
}

double EditorMachine::getContentWidth() const
{
    const bool phone = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Phone");
    return m_isSearchBarShow && !phone ? m_contentWidth - 235 : m_contentWidth;
}

double EditorMachine::getMaxWidth() const
{
    if (m_maxWidth)
        return *m_maxWidth;
    if (!m_entity)
        return m_contentWidth;
    return qMax(qMax(getContentWidth(), double(m_entity->width)), m_diagramExtent.width());
}

double EditorMachine::getMaxHeight() const
{
    if (m_maxHeight)
        return *m_maxHeight;
    if (!m_entity)
        return m_contentHeight;
    double height = qMax(m_contentHeight, double(m_entity->height));
    // A long note's page holds its whole text (measured or estimated), before its stored height
    // has grown to it.
    if (m_isBatched) {
        const double text = m_editorView ? qMax(m_editorView->textOrigin().y() + m_documentBottom, m_editorView->textBottom())
                                         : m_documentBottom;
        height = qMax(height, text + kPageMarginBelowText);
    }
    return qMax(height, m_diagramExtent.height());
}

void EditorMachine::updateDiagramExtent()
{
    // Room beyond the diagram's far edges, so that its last items can be scrolled into the view.
    constexpr double kMargin = 200;
    QSizeF extent;
    const auto cover = [&extent](DiagramCanvas *canvas) {
        if (!canvas || !canvas->item())
            return;
        const QRectF area = canvas->extent();
        if (area.isEmpty())
            return;
        const QRectF onPage = canvas->item()->mapRectToScene(area);
        extent = extent.expandedTo(QSizeF(onPage.right() + kMargin, onPage.bottom() + kMargin));
    };
    cover(m_flowCanvas.get());
    if (m_mode == QLatin1String("MIND"))
        cover(m_mindCanvas.get());
    if (extent == m_diagramExtent)
        return;
    m_diagramExtent = extent;
    if (m_editorView && !m_maxWidth && !m_maxHeight)
        culPaintSize();
}

void EditorMachine::locate()
{
    const bool mind = m_mode == QLatin1String("MIND") && m_mindCanvas;
    setScale(1);
    if (!mind)
        return;
    // After the zoom's own scroll correction, which it replaces.
    m_zoomScrollStep.stop();
    m_locateStep.start(timings.zoomScroll, [this] { centreMindMapRoot(); });
}

void EditorMachine::centreMindMapRoot()
{
    if (!m_mindCanvas || !m_mindCanvas->item())
        return;
    const std::optional<QPointF> root = m_mindCanvas->focusPoint();
    if (!root)
        return;
    updateDiagramExtent();
    const QPointF onPage = m_mindCanvas->item()->mapToScene(*root);
    setPositionY(qMax(0.0, onPage.y() * m_scale - m_contentHeight / 2), true);
    setPositionX(qMax(0.0, onPage.x() * m_scale - m_contentWidth / 2), true);
}

void EditorMachine::culPaintSize(bool needRefresh)
{
    const double h = effectivePageHeight();
    const PaintSize size = paintSizeFor(getMaxWidth(), getMaxHeight(), m_pageWidth, h, needRefresh);
    m_pageColumns = size.columns;
    m_pageRows = size.rows;
    m_maxTrueWidth = size.trueWidth;
    m_maxTrueHeight = size.trueHeight;
    m_pageTiles.rows = m_pageRows;
    m_pageTiles.columns = m_pageColumns;
    applyPageSize();
    if (needRefresh) {
        updateRenderList();
        updatePdfPageData();
    }
}

void EditorMachine::applyPageSize()
{
    if (m_editorView)
        m_editorView->setPageSize(QSizeF(m_maxTrueWidth, m_maxTrueHeight));
}

bool EditorMachine::updateRenderList(bool needRefresh)
{
    const RenderRegion region =
        renderRegionFor(m_currentPage, m_currentPageX, m_pageWidth, effectivePageHeight(), needRefresh);
    if (region.offset == m_renderOffset && region.width == m_renderWidth && region.height == m_renderHeight)
        return false;
    m_renderOffset = region.offset;
    m_renderWidth = region.width;
    m_renderHeight = region.height;
    m_pageTiles.renderList = region.tiles;
    if (m_drawingController)
        m_drawingController->setRenderHistory(m_renderOffset, m_renderWidth, m_renderHeight, std::nullopt);
    return true;
}

void EditorMachine::updatePageY(std::optional<int> newHeight, bool needUpdate, std::function<void(int)> cb)
{
    if (!m_entity)
        return;
    int wanted = 0;
    if (needUpdate)
        wanted = grownPageHeight(double(m_entity->height), m_contentHeight, m_pageHeight);
    else
        wanted = newHeight ? *newHeight : int(m_position + m_contentHeight);
    if (m_entity->height >= wanted)
        return;
    startPageGrowth(m_pageYStep, timings.pageHeightGrowth, [this, wanted, cb = std::move(cb)] {
        if (!m_entity)
            return;
        Entity::Update update;
        update.height = wanted;
        m_entity->update(update);
        culPaintSize();
        refresh();
        if (cb && m_growingInStep)
            deferGrownSave([cb, wanted] { cb(wanted); });
        else if (cb)
            cb(wanted);
    });
}

void EditorMachine::updatePageX(std::optional<int> newWidth, bool needUpdate, std::function<void(int)> cb)
{
    if (!m_entity)
        return;
    int wanted = 0;
    if (needUpdate)
        wanted = grownPageWidth(double(m_entity->width), m_contentWidth, m_pageWidth);
    else if (newWidth)
        wanted = *newWidth;
    else
        return;
    if (m_entity->width >= wanted)
        return;
    startPageGrowth(m_pageXStep, timings.pageWidthGrowth, [this, wanted, cb = std::move(cb)] {
        if (!m_entity)
            return;
        Entity::Update update;
        update.width = wanted;
        m_entity->update(update);
        culPaintSize();
        refresh();
        if (cb && m_growingInStep)
            deferGrownSave([cb, wanted] { cb(wanted); });
        else if (cb)
            cb(wanted);
    });
}

bool EditorMachine::applyDueGrowth()
{
    m_growingInStep = true;
    const bool y = m_pageYStep.runIfDue();
    const bool x = m_pageXStep.runIfDue();
    m_growingInStep = false;
    return x || y;
}

void EditorMachine::deferGrownSave(std::function<void()> save)
{
    m_grownSaves.push_back(std::move(save));
    armGrownSave();
}

void EditorMachine::armGrownSave()
{
    m_grownSaveStep.start(timings.grownPageSave, [this] {
        if (m_pageScrolling)
            armGrownSave();
        else
            runGrownSaves();
    });
}

void EditorMachine::runGrownSaves()
{
    m_grownSaveStep.stop();
    const std::vector<std::function<void()>> saves = std::exchange(m_grownSaves, {});
    for (const std::function<void()> &save : saves)
        save();
}

void EditorMachine::startPageGrowth(DeferredStep &step, int ms, std::function<void()> grow)
{
    step.start(ms, [this, &step, ms, grow = std::move(grow)]() mutable {
        if (m_pageScrolling) {
            startPageGrowth(step, ms, std::move(grow));
            return;
        }
        grow();
    });
}

void EditorMachine::autoSetSquare(int usedWidth, int usedHeight, std::optional<double> totalPdfHeight)
{
    if (!m_entity)
        return;
    const int targetWidth = qMax(usedWidth, int(3 * m_pageWidth));
    const int targetHeight =
        qMax(qMax(usedHeight, int(totalPdfHeight.value_or(0))), int(3 * effectivePageHeight()));
    // The note is saved once the grown size is applied.
    if (m_entity->width < targetWidth)
        updatePageX(targetWidth, false, [this](int) { saveEntity(); });
    if (m_entity->height < targetHeight)
        updatePageY(targetHeight, false, [this](int) { saveEntity(); });
}

bool EditorMachine::positionToPageNum()
{
    const int row = pageRowFor(m_position, m_scale, effectivePageHeight());
    if (row == m_currentPage)
        return false;
    m_currentPage = row;
    updatePdfPageData();
    return updateRenderList();
}

bool EditorMachine::positionToXNum()
{
    const int column = pageColumnFor(m_positionX, m_scale, m_pageWidth);
    if (column == m_currentPageX)
        return false;
    m_currentPageX = column;
    return updateRenderList();
}

void EditorMachine::setPositionY(double y, bool needScroll)
{
    if (m_position < 0)
        m_position = 0;
    if (y == m_position)
        return;
    m_position = y;
    if (needScroll && m_scrollController)
        m_scrollController->jumpTo(y);
    if (positionToPageNum()) {
        refresh();
        scrollDocumentNodes();
    }
}

void EditorMachine::setPositionX(double x, bool needScroll)
{
    if (m_positionX < 0)
        m_positionX = 0;
    if (x == m_positionX)
        return;
    m_positionX = x;
    if (needScroll && m_horizontalScroll)
        m_horizontalScroll->jumpTo(x);
    if (positionToXNum())
        refresh();
    armHorizontalSnap();
}

void EditorMachine::setHorizontalHeld(bool held)
{
    if (held == m_horizontalHeld)
        return;
    m_horizontalHeld = held;
    if (!held)
        armHorizontalSnap();
}

void EditorMachine::armHorizontalSnap()
{
    m_snapStep.start(timings.horizontalSnap, [this] {
        if (!m_horizontalHeld && m_positionX > 0 && m_positionX <= 50) {
            m_positionX = 0;
            if (m_horizontalScroll)
                m_horizontalScroll->jumpTo(0);
        }
    });
}

void EditorMachine::setScale(double scale, bool isTouch)
{
    const double s = clampScale(scale);
    if (s == m_scale)
        return;
    double y = m_position * s / m_scale;
    double x = m_positionX * s / m_scale;
    if (!isTouch) {
        const QPointF correction = zoomCorrection(m_scale, s, m_contentWidth, m_contentHeight);
        x += correction.x();
        y += correction.y();
    }
    m_scale = s;
    m_matrix = m_baseMatrix;
    m_matrix.scale(s, s);
    refresh();
    m_zoomScrollStep.start(timings.zoomScroll, [this, x, y] {
        setPositionY(y, true);
        setPositionX(x, true);
    });
}

bool EditorMachine::wheelZoom(double deltaY)
{
    if (!m_ctrlPress || deltaY == 0)
        return false;
    setScale(wheelZoomStep(m_scale, deltaY > 0));
    return true;
}

void EditorMachine::setExportSquare(bool fixed, std::optional<QSizeF> usedArea)
{
    if (fixed) {
        const QSizeF used = usedArea ? *usedArea : getTrueSquare(*this);
        m_maxWidth = qMin<double>(kExportLimit, used.width());
        m_maxHeight = qMin<double>(kExportLimit, used.height());
        m_position = m_positionX = 0;
        m_currentPage = m_currentPageX = 1;
        culPaintSize(false);
        updatePdfPageData();
        updateRenderList(false);
        // The whole area is one tile, and the whiteboard draws every stroke in it.
        m_renderOffset = QPointF();
        m_renderWidth = *m_maxWidth;
        m_renderHeight = *m_maxHeight;
        if (m_drawingController)
            m_drawingController->setRenderHistory(m_renderOffset, m_renderWidth, m_renderHeight, std::nullopt);
        refresh();
    } else {
        m_maxWidth.reset();
        m_maxHeight.reset();
        culPaintSize();
    }
}

// ---- PDF background ----

void EditorMachine::setPdfDocument(const std::shared_ptr<PdfBackgroundDocument> &document)
{
    if (!document)
        return;
    m_pdfDocument = document;
    m_pdf.documentId = document->path();
}

void EditorMachine::setPageCount(int count)
{
    m_pdf.pageCount = count;
}

void EditorMachine::updatePdfPageData()
{
    if (!m_entity || m_entity->bgFilePath.isEmpty() || m_pdf.pageHeight == 0)
        return;
    m_pdfStep.start(timings.pdfPageUpdate, [this] {
        if (!m_pdfDocument)
            return;
        bool changed = false;
        const auto [first, last] = pdfPagesAround(m_currentPage, m_pdfDocument->pageCount());
        for (int page = first; page <= last; ++page) {
            if (!m_pdf.pages.contains(page)) {
                m_pdf.pages.insert(page, getPdfPage(page));
                changed = true;
            }
        }
        for (int page : pdfPagesToDrop(m_pdf.pages.keys(), m_currentPage)) {
            m_pdf.pages.remove(page);
            changed = true;
        }
        if (changed)
            refresh();
    });
}

PendingPdfPage EditorMachine::getPdfPage(int number)
{
    if (!m_pdfDocument)
        return QtFuture::makeReadyFuture(std::optional<PdfPageImage>());
    return m_pdfDocument->renderPage(number, QSize(int(2 * m_pageWidth), int(2 * m_pdf.pageHeight)));
}

void EditorMachine::showMindMapRoot()
{
    if (!m_mindCanvas || !m_mindCanvas->item() || m_scale <= 0)
        return;
    const std::optional<QPointF> root = m_mindCanvas->focusPoint();
    if (!root)
        return;
    const QPointF onPage = m_mindCanvas->item()->mapToScene(*root);
    const QRectF shown(m_positionX / m_scale, m_position / m_scale, m_contentWidth / m_scale, m_contentHeight / m_scale);
    if (!shown.contains(onPage))
        centreMindMapRoot();
}
