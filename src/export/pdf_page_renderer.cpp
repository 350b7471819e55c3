// The prepared pages as framed preview pages and PDF content (ExportContentState::renderPages),
// and the PDF itself (paintPdf, pdfBytes).

#include "export/export_content_state.h"

#include "document/image_node.h"
#include "export/export_log.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QUrl>

namespace {

// The address of a web picture block, or empty.
QString pdfWebAddress(const DocumentNodePtr &node)
{
    // A null node or a block that is not a picture fails the cast and gives an empty address, as
    // does a video address. Callers take empty as "nothing to download".
    const auto *image = dynamic_cast<const ImageNode *>(node.get());
    if (!image || !image->imageUrl().contains(QLatin1String("{Link}"))
        || ExportContentState::isVideoUrl(image->imageUrl()))
        return QString();
    QString address = image->imageUrl();
    // Cuts out the seven characters of the marker, so "{Link}/abc" becomes "abc". The result is
    // the key used in m_webImages and m_pending.
    address.replace(address.indexOf(QLatin1String("{Link}/")), 7, QString());
    return address;
}

// A line of `text` in a band `rect`, aligned as asked.
void pdfPaintBandText(QPainter &painter, const QString &text, const PdfTextStyle &style, const QRectF &rect,
                      Qt::Alignment align)
{
    // The box has the full size of the band and does the aligning. The line inside must not
    // expand: if it filled the width, left, centre and right would look the same.
    PdfElement box = PdfElement::box(rect.width(), rect.height());
    box.align = align;
    PdfElement line = PdfElement::text({{text, std::nullopt}}, style, PdfElement::Overflow::Clip);
    line.expand = false;
    box.withChild(std::move(line));
    box.layout(rect.width());
    box.paint(painter, rect.topLeft());
}

Qt::Alignment pdfHorizontal(int position)
{
    // 1 is left, 3 is right and every other value is centred. 0 means no band at all, which
    // callers test before they come here.
    return position == 1 ? Qt::AlignLeft : position == 3 ? Qt::AlignRight : Qt::AlignHCenter;
}

// Milliseconds a slice may work before it yields to the event loop. The clock is read after a page
// is done, so one slow page can exceed it, but each slice that isn't waiting for a picture makes
// progress.
constexpr int pdfSliceMs = 8;

} // namespace

int ExportContentState::pageNumberOf(int index) const
{
    // Turns a zero-based index into the printed number, counting from 1 at footerStartPage. With a
    // start of 3, index 2 gives 2 + 2 - 3 = 1 and index 1 gives 0. 0 means the page carries no
    // number, and a start below 1 gives that for every page.
    const int s = footerStartPage;
    return s >= 1 && index + 1 >= s ? index + 2 - s : 0;
}

QString ExportContentState::footerTextFor(int number) const
{
    QString text = footerText;
    // The first "1" in the footer text is the placeholder: "- 1 -" on page 12 becomes "- 12 -". A
    // text without a "1" is shown unchanged on each numbered page.
    const int at = text.indexOf(QLatin1Char('1'));
    if (at >= 0)
        text.replace(at, 1, QString::number(number));
    return text;
}

QString ExportContentState::pdfFileName() const
{
    QString name = fileTitle;
    // Path separators and dots become hyphens, so the title "a/b.c" gives "a-b-c.pdf" and the only
    // dot left is the one before the extension.
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('.')})
        name.replace(c, QLatin1Char('-'));
    return name + QStringLiteral(".pdf");
}

void ExportContentState::clearPages()
{
    // A new pass number tells a renderSlice() further up the call stack that its pages are gone.
    // Downloads and fetched pictures are left alone, so the next render can use them.
    ++m_pass;
    m_slice->stop();
    const bool wasRendering = m_rendering;
    m_rendering = false;
    m_renderDone = false;
    previewPages.clear();
    pdfPages.clear();
    m_nextPage = 0;
    // An interrupted render still reports its end, with m_renderDone false to tell it from a
    // complete one. The signal comes last, when all state is already reset for listeners.
    if (wasRendering)
        emit renderFinished();
}

void ExportContentState::renderPages(const PdfExportInput &input, double pageWidth, double pageHeight,
                                     double contentWidth)
{
    clearPages();
    m_input = input;
    m_pageWidth = pageWidth;
    m_pageHeight = pageHeight;
    m_contentWidth = contentWidth;
    fileTitle = input.title;
    m_rendering = true;
    // Must come before the first slice: pageImagesReady() looks only at m_pending, so a download
    // not yet entered there would not hold its page back.
    fetchWebImages();
    m_slice->start();
}

void ExportContentState::fetchWebImages()
{
    for (const QList<DocumentNodePtr> &page : std::as_const(m_input.pages)) {
        for (const DocumentNodePtr &node : page) {
            const QString address = pdfWebAddress(node);
            // One request per address: a picture already settled, even as a failure, or still on
            // its way is not asked for again, however many blocks show it.
            if (address.isEmpty() || m_webImages.contains(address) || m_pending.contains(address))
                continue;
            const QUrl url(address);
            const QString scheme = url.scheme().toLower();
            if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
                // An empty picture marks the address as settled, so the page is rendered without
                // waiting for it.
                m_webImages.insert(address, QImage());
                continue;
            }
            if (!m_network)
                m_network = new QNetworkAccessManager(this);
            QNetworkRequest request(url);
            request.setTransferTimeout(webImageTimeoutMs);
            // Redirects are followed, except from https down to http.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            QNetworkReply *reply = m_network->get(request);
            reply->setProperty("pdfAddress", address);
            const qint64 cap = webImageCap;
            // The total is -1 while the server gives no length, so the bytes received are checked
            // as well. Aborting makes the reply finish with an error, which brings it to
            // webImageDone() like any other failure.
            connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
                if (received > cap || total > cap)
                    reply->abort();
            });
            connect(reply, &QNetworkReply::finished, this, [this, reply] { webImageDone(reply); });
            m_pending.insert(address, reply);
        }
    }
}

void ExportContentState::webImageDone(QNetworkReply *reply)
{
    // Deletion is deferred because this runs inside the reply's own signal and the reply is still
    // read below.
    reply->deleteLater();
    const QString address = reply->property("pdfAddress").toString();
    m_pending.remove(address);
    QImage image;
    if (reply->error() == QNetworkReply::NoError) {
        // Reading one byte past the cap tells a picture of exactly the allowed size from a larger
        // one, which is dropped undecoded.
        const QByteArray bytes = reply->read(webImageCap + 1);
        if (bytes.size() <= webImageCap)
            image = QImage::fromData(bytes);
    } else {
        qCInfo(lcExport) << "picture not fetched:" << reply->errorString();
    }
    // Failed, oversized and undecodable pictures are stored too, as empty images.
    m_webImages.insert(address, image);
    // A slice that met an unfinished download returned without restarting the timer, so the render
    // resumes from here. If the page needs further pictures, the slice simply returns again until
    // the last one arrives.
    if (m_rendering && !m_slice->isActive())
        m_slice->start();
}

bool ExportContentState::pageImagesReady(int index) const
{
    for (const DocumentNodePtr &node : m_input.pages.at(index)) {
        const QString address = pdfWebAddress(node);
        if (!address.isEmpty() && m_pending.contains(address))
            return false;
    }
    return true;
}

void ExportContentState::renderSlice()
{
    if (!m_rendering)
        return;
    // Kept to notice a restart: a listener of pageRendered may call renderPages() or clearPages(),
    // after which m_input and m_nextPage belong to another render.
    const quint64 pass = m_pass;
    QElapsedTimer clock;
    clock.start();
    while (m_nextPage < m_input.pages.size()) {
        if (!pageImagesReady(m_nextPage))
            return; // the download's end starts the next slice
        // The index moves on before the signal is sent. Pages are rendered strictly in order, so
        // one waiting for a picture also holds back those after it.
        renderOnePage(m_nextPage++);
        emit pageRendered();
        if (pass != m_pass)
            return; // a listener started over
        if (clock.elapsed() >= pdfSliceMs)
            break;
    }
    // Input without pages skips the loop and finishes here in its first slice.
    if (m_nextPage >= m_input.pages.size())
        finishRender();
    else
        m_slice->start();
}

void ExportContentState::finishRender()
{
    m_rendering = false;
    m_renderDone = true;
    // Releases the blocks, which the finished elements no longer need. paintPdf() works from
    // pdfPages alone.
    m_input.pages.clear();
    emit renderFinished();
}

// Builds each block twice, once for the preview and once for the PDF. The preview becomes a single
// framed page with its bands, while the PDF side stays a flat list of elements that paintPdf()
// distributes over sheets and gives bands itself.
void ExportContentState::renderOnePage(int index)
{
    const QList<DocumentNodePtr> &nodes = m_input.pages.at(index);
    QList<PdfElement> preview;
    QList<PdfElement> pdf;
    QList<DocumentNodePtr> pending;
    int group = 0;
    int weights = 0;
    // Turns the collected blocks into one row, each cell taking its share of the content width by
    // wid(). Weights 1 and 3 in a width of 400 give cells of 100 and 300. The lower bounds keep a
    // negative weight from giving a negative width and a zero sum from dividing by zero.
    auto flushRow = [&] {
        const int n = int(pending.size());
        std::vector<PdfElement> previewCells;
        std::vector<PdfElement> pdfCells;
        for (int k = 0; k < n; ++k) {
            // Position in the row: 1 first, 2 between, 3 last. A row of one block counts as first,
            // and blocks outside rows pass 0.
            const int code = k == 0 ? 1 : k == n - 1 ? 3 : 2;
            const double cell = double(std::max(0, pending[k]->wid())) / std::max(1, weights) * m_contentWidth;
            auto [p, d] = docNodeToComponentShow(pending[k], m_pageHeight, cell, code);
            PdfElement previewCell = PdfElement::box(cell);
            previewCell.withChild(std::move(p));
            PdfElement pdfCell = PdfElement::box(cell);
            pdfCell.withChild(std::move(d));
            previewCells.push_back(std::move(previewCell));
            pdfCells.push_back(std::move(pdfCell));
        }
        preview.append(PdfElement::row(std::move(previewCells)));
        preview.append(PdfElement::spacer(6));
        pdf.append(PdfElement::row(std::move(pdfCells)));
        pdf.append(PdfElement::spacer(6));
        pending.clear();
        group = 0;
        weights = 0;
    };
    for (const DocumentNodePtr &node : nodes) {
        if (node->ind() != 0) {
            // Neighbours sharing a non-zero ind() form a row, and a changed value starts the next:
            // 5, 5, 7 gives a row of two and a row of one.
            if (!pending.isEmpty() && group != node->ind())
                flushRow();
            pending.append(node);
            group = node->ind();
            weights += node->wid();
        } else {
            if (!pending.isEmpty())
                flushRow();
            auto [p, d] = docNodeToComponentShow(node, m_pageHeight, m_contentWidth, 0);
            preview.append(std::move(p));
            preview.append(PdfElement::spacer(6));
            pdf.append(std::move(d));
            pdf.append(PdfElement::spacer(6));
        }
    }
    // A row at the end of the page has no following block to flush it.
    if (!pending.isEmpty())
        flushRow();

    if (index == 0) {
        auto title = [&](const PdfTextStyle &style, PdfElement::Overflow overflow) {
            PdfElement box = PdfElement::box(m_contentWidth, 24);
            box.align = Qt::AlignTop | Qt::AlignHCenter;
            PdfElement text = PdfElement::text({{fileTitle, std::nullopt}}, style, overflow);
            text.expand = false;
            box.withChild(std::move(text));
            return box;
        };
        // Prepending reverses the order, so the gap goes in before the title that stands above it.
        preview.prepend(PdfElement::spacer(6));
        preview.prepend(title(gerFontStyle(QStringLiteral("header3")), PdfElement::Overflow::Ellipsis));
        pdf.prepend(PdfElement::spacer(6));
        pdf.prepend(title(getPwFontStyle(QStringLiteral("header3")), PdfElement::Overflow::Clip));
    }

    // The preview's frame: a white page with the header above and the page number below.
    const int number = pageNumberOf(index);
    const bool header = headerPosition != 0;
    const bool footer = footerPosition != 0;
    PdfElement frame = PdfElement::box(m_pageWidth, m_pageHeight);
    frame.fill = QColor(Qt::white);
    // With a header the top padding drops from 50 to 16, but the content layer gets a margin of 44
    // for the band, so it starts at 60 instead of 50.
    frame.padding = QMarginsF(50, header ? 16 : 50, 50, footer ? 16 : 50);
    std::vector<PdfElement> layers;
    if (header) {
        PdfElement band = PdfElement::box(m_contentWidth, 44);
        band.align = Qt::AlignTop | pdfHorizontal(headerPosition);
        PdfElement text = PdfElement::text({{headerText, std::nullopt}}, gerFontStyle(QStringLiteral("normal")),
                                           PdfElement::Overflow::Clip);
        text.expand = false;
        band.withChild(std::move(text));
        layers.push_back(std::move(band));
    }
    PdfElement content = PdfElement::column(std::vector<PdfElement>(preview.begin(), preview.end()));
    content.width = m_contentWidth;
    content.margin = QMarginsF(0, header ? 44 : 0, 0, 0);
    layers.push_back(std::move(content));
    // Pages before the numbering starts get no footer, though the smaller bottom padding still
    // applies.
    if (footer && number > 0) {
        PdfElement band = PdfElement::box(m_contentWidth, 44);
        band.align = Qt::AlignBottom | pdfHorizontal(footerPosition);
        PdfElement text = PdfElement::text({{footerTextFor(number), std::nullopt}},
                                           gerFontStyle(QStringLiteral("normal")), PdfElement::Overflow::Clip);
        text.expand = false;
        band.withChild(std::move(text));
        layers.push_back(std::move(band));
    }
    const double inner = m_pageHeight - frame.padding.top() - frame.padding.bottom();
    frame.withChild(PdfElement::stack(std::move(layers), std::max(0.0, inner)));
    frame.layout(m_pageWidth);
    for (PdfElement &element : pdf)
        element.layout(m_contentWidth);
    previewPages.append(std::move(frame));
    pdfPages.append(std::move(pdf));
}

// The painter must already be active on the device, with one unit to the point. Each prepared page
// starts a new sheet and may run over several. Returns false when the device refuses a sheet,
// leaving what was painted so far.
bool ExportContentState::paintPdf(QPagedPaintDevice &device, QPainter &painter, QString *error)
{
    const double pageW = 21 * pointsPerCm;
    const double pageH = 29.7 * pointsPerCm;
    const double band = 2 * pointsPerCm;
    const double side = 2 * pointsPerCm;
    const double bodyW = pageW - 2 * side;
    const double bodyH = pageH - 2 * band;
    // Before any render the content width is 0, and the space between the side margins is used.
    const double width = m_contentWidth > 0 ? m_contentWidth : bodyW;
    const PdfTextStyle bandStyle = getPwFontStyle(QStringLiteral("normal"));
    bool first = true;
    int number = 0;
    auto startPage = [&]() -> bool {
        // The device opens with its first sheet, so asking for a new one there would leave a blank
        // page in front.
        if (!first && !device.newPage()) {
            if (error)
                *error = QStringLiteral("no new page");
            return false;
        }
        first = false;
        if (headerPosition != 0)
            pdfPaintBandText(painter, headerText, bandStyle,
                             QRectF(side, 0.6 * pointsPerCm, bodyW, band - 0.6 * pointsPerCm),
                             Qt::AlignBottom | pdfHorizontal(headerPosition));
        // The number is that of the prepared page, so overflow sheets started for it repeat the
        // same footer.
        if (footerPosition != 0 && number > 0)
            pdfPaintBandText(painter, footerTextFor(number), bandStyle,
                             QRectF(side, pageH - band, bodyW, band - 0.6 * pointsPerCm),
                             Qt::AlignTop | pdfHorizontal(footerPosition));
        return true;
    };
    const QRectF body(0, band, pageW, bodyH);
    for (int i = 0; i < pdfPages.size(); ++i) {
        number = pageNumberOf(i);
        if (!startPage())
            return false;
        double y = 0;
        for (PdfElement &element : pdfPages[i]) {
            const double h = element.layout(width).height();
            // An element already at the top of a sheet is not moved on, since a fresh sheet offers
            // no more room and would only leave a blank one. The 0.01 absorbs rounding.
            if (y > 0 && y + h > bodyH + 0.01) {
                if (!startPage())
                    return false;
                y = 0;
            }
            if (h <= bodyH + 0.01) {
                element.paint(painter, QPointF(side, band + y));
                y += h;
            } else if (h <= bodyH * 1.25) {
                // A little too tall for one page (a tall picture): shrunk to fit it.
                const double scale = bodyH / h;
                painter.save();
                painter.translate(side, band);
                painter.scale(scale, scale);
                element.paint(painter, QPointF(0, 0));
                painter.restore();
                y = bodyH;
            } else {
                // Much taller than a page: continued over as many pages as it needs.
                for (double offset = 0; offset < h; offset += bodyH) {
                    if (offset > 0 && !startPage())
                        return false;
                    painter.save();
                    // Keeps the slice out of the header and footer areas. The restore below lifts
                    // the clip before startPage() paints the next bands.
                    painter.setClipRect(body);
                    element.paint(painter, QPointF(side, band - offset));
                    painter.restore();
                    y = std::min(bodyH, h - offset);
                }
            }
        }
    }
    // An export without pages still gets one sheet, with its header if set.
    if (pdfPages.isEmpty())
        return startPage();
    return true;
}

QByteArray ExportContentState::pdfBytes(QString *error)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch a device unit is a point, matching the measuring device and the
        // coordinates of paintPdf(). The page margins are zero because paintPdf() adds its own.
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Point));
        writer.setTitle(fileTitle);
        writer.setCreator(QStringLiteral("Kavenda"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("the PDF could not be started");
            return QByteArray();
        }
        const bool ok = paintPdf(writer, painter, error);
        // Ending the painter completes the document, so this must precede reading the buffer.
        painter.end();
        if (!ok)
            return QByteArray();
    }
    return buffer.data();
}
