/*
 * Paints the page tiles of a note and keeps the item's bounds in step with the editor's grid. A
 * change in the editor recomputes the bounds, puts a watcher on each PDF page still being rendered
 * and asks for a repaint; a finished watcher asks for another. Painting walks the render list and
 * lets tileAt decide what goes on each tile, so no tile state is stored between paints. Rows and
 * columns count from 1 throughout.
 */
#include "workspace/render_list_panel.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "workspace/pdf_page_image_provide.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {
constexpr double kTopBand = 90;
}

RenderListPanel::RenderListPanel(EditorMachine &editor, bool hasTopBand, bool showPdf,
                                 QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_editor(editor)
    , m_hasTopBand(hasTopBand)
    , m_showPdf(showPdf)
{
    // Without this flag Qt reports the whole bounding rectangle as exposed, and the check that
    // skips tiles in paint would skip none.
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(-1);
    connect(&editor, &EditorMachine::changed, this, &RenderListPanel::editorChanged);
    // Sets the first bounds and watchers, since the signal only reports later changes.
    editorChanged();
}

bool RenderListPanel::hasTopBandFor(const QString &version)
{
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    // "2.9.0" becomes 290 and has the band, "2.8.9" becomes 289 and has not. Empty or non-numeric
    // text fails the conversion and counts as having none.
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    return ok && number >= 290;
}

double RenderListPanel::tileWidth() const
{
    return m_editor.pageWidth();
}

double RenderListPanel::tileHeight() const
{
    // A PDF page height of 0 means there is none to use, and the editor's own page height applies.
    const int pdfHeight = m_editor.pdfBackground().pageHeight;
    return pdfHeight != 0 ? pdfHeight : m_editor.pageHeight();
}

QRectF RenderListPanel::tileRect(int row, int column) const
{
    // With the band and tiles 1000 high, row 2 starts at 90 + 1000 = 1090; column 1 starts at x =
    // 0.
    const double top = m_hasTopBand ? kTopBand : 0;
    return QRectF((column - 1) * tileWidth(), top + (row - 1) * tileHeight(), tileWidth(), tileHeight());
}

RenderListPanel::Tile RenderListPanel::tileAt(int row, int column) const
{
    const PageTiles &tiles = m_editor.pageTiles();
    if (!tiles.renderList.contains(QString::number(row) + QLatin1Char('-') + QString::number(column)))
        return Tile::Empty;
    // PDF pages exist only in the first column, so a tile further right is plain whatever its row.
    if (column != 1 || !m_showPdf)
        return Tile::Plain;
    const PdfBackground &pdf = m_editor.pdfBackground();
    const auto it = pdf.pages.constFind(row);
    if (it != pdf.pages.cend()) {
        const PdfPageImageProvide source(*it, row, pdf.documentId, 1.0);
        return source.isReady() ? Tile::PageImage : Tile::PendingPage;
    }
    // A row within the page count but without an entry is still to be requested or delivered; rows
    // after the last PDF page are plain paper.
    return row <= pdf.pageCount ? Tile::LoadingBox : Tile::Plain;
}

QRectF RenderListPanel::boundingRect() const
{
    return m_bounds;
}

void RenderListPanel::editorChanged()
{
    const PageTiles &tiles = m_editor.pageTiles();
    const QRectF bounds(0, 0, tiles.columns * tileWidth(),
                        (m_hasTopBand ? kTopBand : 0) + tiles.rows * tileHeight());
    if (bounds != m_bounds) {
        // Must run before m_bounds changes, because the scene still needs the old rectangle to
        // update its index and clear the old area.
        prepareGeometryChange();
        m_bounds = bounds;
    }
    // Pages still being rendered repaint their tile when they arrive.
    const PdfBackground &pdf = m_editor.pdfBackground();
    for (auto it = pdf.pages.cbegin(); it != pdf.pages.cend(); ++it) {
        if (!it->isFinished())
            watch(it.key());
    }
    update();
}

void RenderListPanel::watch(int page)
{
    // The editor's signal can arrive many times while one page renders; one watcher per page is
    // enough.
    if (m_watchers.contains(page))
        return;
    auto *watcher = new QFutureWatcher<std::optional<PdfPageImage>>(this);
    m_watchers.insert(page, watcher);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, page, watcher] {
        // Dropping the entry lets a later future for the same page be watched again. The watcher
        // is still emitting here, so its deletion waits for the event loop.
        m_watchers.remove(page);
        watcher->deleteLater();
        update();
    });
    // Set after the connection, so that a future finishing at once is not missed.
    watcher->setFuture(m_editor.pdfBackground().pages.value(page));
}

void RenderListPanel::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const PageTiles &tiles = m_editor.pageTiles();
    const PdfBackground &pdf = m_editor.pdfBackground();
    const bool exporting = m_editor.exportSize().has_value();
    const ThemePalette &theme = currentAppTheme().palette;
    // In an export the transparent fill draws nothing, which leaves the target's own background
    // visible.
    const QColor fill = exporting ? QColor(Qt::transparent)
                                  : (theme.secondary.isValid() ? theme.secondary : QColor(Qt::white));
    const QRectF exposed = option ? option->exposedRect : boundingRect();

    for (const QString &name : tiles.renderList) {
        // "3-1" is row 3, column 1. Parts that are not numbers convert to 0 and fall to the range
        // check below.
        const int dash = int(name.indexOf(QLatin1Char('-')));
        if (dash <= 0)
            continue;
        const int row = name.left(dash).toInt();
        const int column = name.mid(dash + 1).toInt();
        if (row < 1 || column < 1 || row > tiles.rows || column > tiles.columns)
            continue;
        const QRectF rect = tileRect(row, column);
        if (!rect.intersects(exposed))
            continue;
        painter->fillRect(rect, fill);
        switch (tileAt(row, column)) {
        case Tile::PageImage: {
            const PdfPageImageProvide source(pdf.pages.value(row), row, pdf.documentId, 1.0);
            const QImage image = source.load().image;
            if (image.isNull())
                break;
            QSizeF size = image.size();
            // The page is fitted whole and centred: a 600 x 800 image on an 800 x 800 tile keeps
            // its size, with 100 free on either side.
            size.scale(rect.size(), Qt::KeepAspectRatio);
            const QRectF target(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, image);
            painter->restore();
            break;
        }
        case Tile::LoadingBox: {
            const QRectF box(rect.center().x() - 150, rect.top(), 300, 340);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QString text = QStringLiteral("PDF ") + S::current().loading();
            const QFontMetricsF fm(painter->font());
            const QRectF textRect(box.left(), box.bottom() - fm.height() - 10, box.width(), fm.height());
            painter->setPen(QPen(theme.primary.isValid() ? theme.primary : QColor(Qt::gray), 3));
            // Qt counts angles in sixteenths of a degree, so this is a three-quarter circle, 32
            // across, ending 20 above the text.
            painter->drawArc(QRectF(box.center().x() - 16, textRect.top() - 20 - 32, 32, 32), 0, 270 * 16);
            painter->setPen(theme.textColor.isValid() ? theme.textColor : QColor(Qt::black));
            painter->drawText(textRect, Qt::AlignCenter, text);
            painter->restore();
            break;
        }
        default:
            break;
        }
    }
}

#include "moc_render_list_panel.cpp"
