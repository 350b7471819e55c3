/*
 * Lays out and paints a tree of page elements (boxes, rows, columns, stacks, text, pictures,
 * circles, tables) measured in points. The factory functions build the tree. layout() then walks
 * it with the width on offer and leaves sizes, child offsets and text layouts in the elements.
 * paint() walks it again and works from those stored results, so layout() has to run first, and
 * again after a change to the tree. Text is measured against one shared 72 dpi device, which makes
 * a font's point size and a layout unit the same length.
 */
#include "export/pdf_element.h"

#include <QCache>
#include <QHash>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QRawFont>
#include <QImageReader>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

// Created on the first call and kept for the life of the program, so callers may hold the pointer
// but must not delete it.
QPaintDevice *pdfReferenceDevice()
{
    // 2835 dots per metre read back as 72 dots per inch.
    static QImage *device = [] {
        auto *image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image->setDotsPerMeterX(2835);
        image->setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

QFont PdfTextStyle::font() const
{
    // The style's own family goes first and the fallbacks follow, so a fallback serves characters
    // the first family lacks.
    QFont f;
    QStringList families;
    if (!family.isEmpty())
        families.append(family);
    families.append(fallbacks);
    if (!families.isEmpty())
        f.setFamilies(families);
    // QFont refuses a point size of zero or less, so such a size becomes 1. The weight below is
    // held to 100-900 in the same way: 950 becomes 900.
    f.setPointSizeF(size > 0 ? size : 1);
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(lineThrough);
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // Hinting would fit glyphs to the pixel grid of the 72 dpi device, and the measured widths
    // would no longer scale cleanly to the page.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Binding the font to the reference device makes its point size resolve at 72 dpi instead of
    // the screen's resolution.
    return QFont(f, pdfReferenceDevice());
}

namespace {

QTextCharFormat pdfCharFormat(const PdfTextStyle &style)
{
    QTextCharFormat format;
    format.setFont(style.font(), QTextCharFormat::FontPropertiesAll);
    format.setForeground(style.color);
    // A fully transparent background is left unset, so no rectangle is drawn behind the text for
    // it.
    if (style.background.isValid() && style.background.alpha() > 0)
        format.setBackground(style.background);
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.lineThrough);
    return format;
}

// Whether the glyph run's font draws from colour bitmaps (a colour emoji font), which the PDF
// writer cannot draw. Asked once per font family.
bool hasBitmapGlyphs(const QGlyphRun &run)
{
    static QHash<QString, bool> known;
    const QRawFont font = run.rawFont();
    // The key holds family and style, so the bold face of a family is looked up separately from
    // its regular one.
    const QString family = font.familyName() + QLatin1Char('/') + font.styleName();
    const auto it = known.constFind(family);
    if (it != known.constEnd())
        return *it;
    // CBLC and sbix are the font tables that index colour bitmaps; an absent table reads as empty,
    // and either one present is enough.
    const bool bitmaps = !font.fontTable("CBLC").isEmpty() || !font.fontTable("sbix").isEmpty();
    known.insert(family, bitmaps);
    return bitmaps;
}

// The PDF writer draws nothing for glyphs that are colour bitmaps (emoji): those runs are drawn
// as pictures over the text, at four pixels a point (sharp in print).
void drawBitmapGlyphs(QPainter &painter, const QTextLayout &layout, QPointF at)
{
    // On other engines the normal text drawing has already shown these glyphs, and a picture on
    // top would paint them twice.
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Pdf)
        return;
    constexpr double kScale = 4;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (glyphs.isEmpty() || !hasBitmapGlyphs(run))
            continue;
        const QRawFont font = run.rawFont();
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
        if (positions.size() != glyphs.size() || advances.size() != glyphs.size())
            continue;
        // The box runs from the first glyph's origin to the end of the last glyph's advance.
        // Positions lie on the baseline, so the top is one ascent above them.
        const double left = positions.first().x();
        const double right = positions.last().x() + advances.last().x();
        const QRectF box(left, positions.first().y() - font.ascent(), right - left, font.ascent() + font.descent());
        if (box.isEmpty())
            continue;
        // toSize() rounds to the nearest pixel, so one pixel more each way keeps the edge from
        // being cut: a box 10.1 by 12 gives 40 by 48, then 41 by 49.
        QImage image((box.size() * kScale).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            continue;
        image.fill(Qt::transparent);
        QRawFont big(font);
        big.setPixelSize(font.pixelSize() * kScale);
        QGlyphRun bigRun;
        bigRun.setRawFont(big);
        bigRun.setGlyphIndexes(glyphs);
        QList<QPointF> scaled;
        scaled.reserve(positions.size());
        // Moves the glyphs from layout coordinates to picture coordinates: with the box at (20,
        // 18), a glyph at (20, 30) lands at (0, 48).
        for (const QPointF &p : positions)
            scaled.append((p - box.topLeft()) * kScale);
        bigRun.setPositions(scaled);
        {
            // The inner scope ends this painter before the image is drawn on the page; an image
            // must not be used as a source while a painter is still active on it.
            QPainter picture(&image);
            picture.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            picture.drawGlyphRun(QPointF(0, 0), bigRun);
        }
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The target size comes from the pixel size, not from the box, which keeps the scale at
        // exactly four pixels a point: 41 pixels cover 10.25 points.
        painter.drawImage(QRectF(at + box.topLeft(), QSizeF(image.size()) / kScale), image);
        painter.restore();
    }
}

// One line of text in `rect`, aligned as asked, without wrapping.
void pdfDrawLine(QPainter &painter, const QString &text, const PdfTextStyle &style, const QRectF &rect,
                 Qt::Alignment align)
{
    if (text.isEmpty())
        return;
    QTextLayout layout(text, style.font(), pdfReferenceDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats({{0, int(text.size()), pdfCharFormat(style)}});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The width is far beyond any real line, so the natural width measured below is that of the
    // whole text. Alignment is worked out by hand from it.
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    if (!line.isValid())
        return;
    const double w = line.naturalTextWidth();
    const double h = line.height();
    // Centring text 40 wide in a rect 100 wide starts it 30 in. Text 120 wide starts at -10 and
    // loses the same amount on both sides to the clip; right-aligned text loses its start.
    double x = rect.left();
    if (align & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - w) / 2;
    else if (align & Qt::AlignRight)
        x = rect.right() - w;
    double y = rect.top();
    if (align & Qt::AlignVCenter)
        y = rect.top() + (rect.height() - h) / 2;
    else if (align & Qt::AlignBottom)
        y = rect.bottom() - h;
    painter.save();
    // Intersecting keeps a clip the caller has already set; the default operation would replace
    // it.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(style.color);
    layout.draw(&painter, QPointF(x, y));
    drawBitmapGlyphs(painter, layout, QPointF(x, y));
    painter.restore();
}

// The picture of a file as painted at `width` points: read at no more than three times that many
// pixels (sharp in print, small in memory); recent ones are kept, up to 64 MiB.
QImage pdfPaintedImage(const QString &path, double width)
{
    // Costs are counted in KiB, so 64 * 1024 is the 64 MiB limit; the insert below divides bytes
    // by 1024 to match.
    static QCache<QString, QImage> cache(64 * 1024);
    // Rounded up and at least 1: a width of 100.2 gives 301 pixels, a width of 0 gives 1.
    const int most = std::max(1, int(std::ceil(width * 3)));
    // The pixel limit is part of the key, so the same file painted at two widths has two entries.
    // A kept picture is returned without reading the file again.
    const QString key = path + QLatin1Char('@') + QString::number(most);
    if (const QImage *kept = cache.object(key))
        return *kept;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scales down, never up, and keeps the proportions: 4000 by 3000 with a limit of 300 is read
    // as 300 by 225. The 64-bit product avoids overflow on large pictures. If the reader can't
    // tell the size beforehand, the picture is read at full size.
    if (size.isValid() && size.width() > most)
        reader.setScaledSize(QSize(most, std::max(1, int(qint64(size.height()) * most / size.width()))));
    const QImage image = reader.read();
    // The cache owns the copy and may delete it at once if it costs more than the whole limit, so
    // the local image is returned, not the cached one. The minimum cost of 1 makes tiny pictures
    // count too. A failed read isn't kept and is tried again next time.
    if (!image.isNull())
        cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

} // namespace

PdfElement PdfElement::box(std::optional<double> width, std::optional<double> height)
{
    PdfElement e(Kind::Box);
    e.width = width;
    e.height = height;
    return e;
}

PdfElement PdfElement::spacer(double height)
{
    return box(std::nullopt, height);
}

PdfElement PdfElement::row(std::vector<PdfElement> children)
{
    PdfElement e(Kind::Row);
    e.children = std::move(children);
    return e;
}

PdfElement PdfElement::column(std::vector<PdfElement> children)
{
    PdfElement e(Kind::Column);
    e.children = std::move(children);
    return e;
}

// The fixed height replaces the tallest child's height in layout(), so children may reach past it
// without making the stack grow.
PdfElement PdfElement::stack(std::vector<PdfElement> children, double height)
{
    PdfElement e(Kind::Stack);
    e.children = std::move(children);
    e.height = height;
    return e;
}

// `style` gives the base font and line height, and formats runs without a style of their own. When
// the text is kept to one line it formats all of it, whatever the runs say.
PdfElement PdfElement::text(QList<PdfRun> runs, const PdfTextStyle &style, Overflow overflow)
{
    PdfElement e(Kind::Text);
    e.runs = std::move(runs);
    e.style = style;
    e.overflow = overflow;
    return e;
}

// Replaces the children instead of adding to them, and returns the element itself so that calls
// can be chained.
PdfElement &PdfElement::withChild(PdfElement child)
{
    children.clear();
    children.push_back(std::move(child));
    return *this;
}

QString PdfElement::plainText() const
{
    QString all;
    for (const PdfRun &run : runs)
        all += run.text;
    return all;
}

// Counted from the corner inside the margin, as paint() uses it. Before layout(), or past the last
// child, the result is (0, 0).
QPointF PdfElement::childOffset(std::size_t index) const
{
    return index < m_offsets.size() ? m_offsets[index] : QPointF();
}

// Returns the outer size, margins included, while the cases below work inside the margins. Offsets
// are reset first, so the call can be repeated with another width.
QSizeF PdfElement::layout(double available)
{
    const double mh = margin.left() + margin.right();
    const double mv = margin.top() + margin.bottom();
    const double inner = std::max(0.0, available - mh);
    m_offsets.assign(children.size(), QPointF());
    double w = 0;
    double h = 0;
    switch (kind) {
    case Kind::Box: {
        w = width ? *width : inner;
        const double contentW = std::max(0.0, w - padding.left() - padding.right());
        QSizeF child;
        // A box lays out its first child only, offering it the full content width even if the box
        // shrinks afterwards.
        if (!children.empty())
            child = children.front().layout(contentW);
        // Without a set width or `expand` the box closes around its child: with 200 on offer,
        // padding of 10 a side and a child 50 wide, the child is offered 180 and the box ends up
        // 70 wide.
        if (!width && !expand)
            w = child.width() + padding.left() + padding.right();
        h = height ? *height : child.height() + padding.top() + padding.bottom();
        if (!children.empty()) {
            // Space left over for alignment: a box 200 wide with padding of 10 and a child 50 wide
            // leaves 130, so a centred child starts at 75. It is zero for a box that shrank to its
            // child. With a set height smaller than the child, spaceH is negative and a centred
            // child sticks out equally above and below.
            const double spaceW = std::max(0.0, w - padding.left() - padding.right()) - child.width();
            const double spaceH = h - padding.top() - padding.bottom() - child.height();
            double x = padding.left();
            double y = padding.top();
            if (align & Qt::AlignHCenter)
                x += spaceW / 2;
            else if (align & Qt::AlignRight)
                x += spaceW;
            if (align & Qt::AlignVCenter)
                y += spaceH / 2;
            else if (align & Qt::AlignBottom)
                y += spaceH;
            m_offsets[0] = QPointF(x, y);
        }
        break;
    }
    case Kind::Row: {
        // Children of their own width first; the rest share what is left.
        double used = 0;
        int flexible = 0;
        for (PdfElement &child : children) {
            const bool own = child.width || !child.expand;
            if (own)
                used += child.layout(inner).width();
            else
                ++flexible;
        }
        // With 300 inside, 100 used and two flexible children, each gets 100. If the fixed ones
        // already fill the row, the share is 0, not negative.
        const double share = flexible ? std::max(0.0, inner - used) / flexible : 0;
        double x = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            PdfElement &child = children[i];
            // This test must stay the exact opposite of `own` above, or a child would be laid out
            // twice or not at all.
            if (!(child.width || !child.expand))
                child.layout(share);
            m_offsets[i] = QPointF(x, 0);
            x += child.size().width();
            h = std::max(h, child.size().height());
        }
        w = x;
        break;
    }
    case Kind::Column: {
        double y = 0;
        double widest = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const QSizeF child = children[i].layout(inner);
            m_offsets[i] = QPointF(0, y);
            y += child.height();
            widest = std::max(widest, child.width());
        }
        w = expand ? inner : widest;
        h = y;
        break;
    }
    case Kind::Stack: {
        w = width ? *width : inner;
        double tallest = 0;
        for (PdfElement &child : children)
            tallest = std::max(tallest, child.layout(w).height());
        h = height ? *height : tallest;
        // Needs a second pass because a bottom-aligned child can't be placed until the height is
        // known: 30 high in a stack of 100, it sits at 70. The child's own `align` decides. All
        // children start at the left edge, and later ones paint over earlier ones.
        for (std::size_t i = 0; i < children.size(); ++i) {
            const bool bottom = children[i].align & Qt::AlignBottom;
            m_offsets[i] = QPointF(0, bottom ? h - children[i].size().height() : 0);
        }
        break;
    }
    case Kind::Text:
        // Leaves the text's width in m_size for the next line to read; the outer size replaces it
        // at the end of this method.
        layoutText(inner);
        w = expand ? inner : m_size.width();
        h = m_textHeight;
        break;
    case Kind::Image:
        w = imageSize.width();
        h = imageSize.height();
        break;
    case Kind::Circle:
        w = width.value_or(4);
        h = w;
        break;
    // A table takes its size from its column widths and row height alone and ignores the width on
    // offer.
    case Kind::Table: {
        for (double c : columnWidths)
            w += c;
        h = rowHeight * cells.size();
        break;
    }
    }
    m_size = QSizeF(w + mh, h + mv);
    return m_size;
}

void PdfElement::layoutText(double available)
{
    m_shownText = plainText();
    // Every mode but Wrap stays on a single line; Ellipsis also shortens the text, before it is
    // laid out.
    const bool oneLine = overflow != Overflow::Wrap;
    // A line break of the text (code, a paragraph's lines) breaks the line here too: the text
    // layout takes only the line separator for one.
    if (!oneLine)
        m_shownText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (overflow == Overflow::Ellipsis) {
        const QFontMetricsF metrics(style.font(), pdfReferenceDevice());
        m_shownText = metrics.elidedText(m_shownText, Qt::ElideRight, available);
    }
    m_layout = std::make_shared<QTextLayout>(m_shownText, style.font(), pdfReferenceDevice());
    QTextOption option;
    option.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    // Shortening can cut the text anywhere, so the runs' positions may no longer fit it; one
    // format covers the whole line instead.
    if (oneLine) {
        formats.append({0, int(m_shownText.size()), pdfCharFormat(style)});
    } else {
        // Runs "ab" and "cde" give the ranges 0-2 and 2-5. This holds because the line break
        // replacement above swaps one character for one and shifts nothing.
        int start = 0;
        for (const PdfRun &run : runs) {
            if (!run.text.isEmpty())
                formats.append({start, int(run.text.size()), pdfCharFormat(run.style.value_or(style))});
            start += int(run.text.size());
        }
    }
    m_layout->setFormats(formats);
    const double lineStep = style.size * style.lineHeight;
    double y = 0;
    double widest = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(oneLine ? 1e6 : std::max(1.0, available));
        const double advance = std::max(lineStep, line.height());
        line.setPosition(QPointF(0, y + (advance - line.height()) / 2));
        y += advance;
        widest = std::max(widest, line.naturalTextWidth());
    }
    m_layout->endLayout();
    // An empty text still takes one line.
    m_textHeight = std::max(y, lineStep);
    // A single line reports no more than the width on offer, and paintText() clips to this size.
    m_size = QSizeF(oneLine ? std::min(widest, available) : widest, m_textHeight);
}

void PdfElement::paintText(QPainter &painter, QPointF at) const
{
    if (!m_layout)
        return;
    painter.save();
    if (overflow != Overflow::Wrap)
        painter.setClipRect(QRectF(at, QSizeF(m_size.width() > 0 ? m_size.width() : 0, m_textHeight)),
                            Qt::IntersectClip);
    painter.setPen(style.color);
    m_layout->draw(&painter, at);
    drawBitmapGlyphs(painter, *m_layout, at);
    painter.restore();
}

void PdfElement::paintTable(QPainter &painter, QPointF at) const
{
    const int rows = int(cells.size());
    const int cols = int(columnWidths.size());
    double total = 0;
    for (double c : columnWidths)
        total += c;
    painter.save();
    // Keeps the straight grid lines and header fills crisp; save() and restore() confine this to
    // the table.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int r = 0; r < rows; ++r) {
        const bool header = hasHeader && r == 0;
        double x = at.x();
        for (int c = 0; c < cols; ++c) {
            const QRectF cell(x, at.y() + r * rowHeight, columnWidths[c], rowHeight);
            if (header && headerFill.isValid())
                painter.fillRect(cell, headerFill);
            // A row shorter than the column list gets empty cells, and values beyond the last
            // column aren't drawn.
            const QString value = c < cells[r].size() ? cells[r][c] : QString();
            const QRectF inner = cell.adjusted(cellPadding, 0, -cellPadding, 0);
            const Qt::Alignment a = (c < columnAlign.size() ? columnAlign[c] : Qt::AlignLeft) | Qt::AlignVCenter;
            pdfDrawLine(painter, value, header ? headerStyle : style, inner, a);
            x += columnWidths[c];
        }
    }
    // The grid comes after the cells so that the header fill can't cover its lines.
    painter.setPen(QPen(lineColor.isValid() ? lineColor : QColor(Qt::black), 1));
    painter.setBrush(Qt::NoBrush);
    // One line more than there are rows, to close the bottom edge; the column loop below does the
    // same and so must not read a width after its last line.
    for (int r = 0; r <= rows; ++r)
        painter.drawLine(QPointF(at.x(), at.y() + r * rowHeight), QPointF(at.x() + total, at.y() + r * rowHeight));
    double x = at.x();
    for (int c = 0; c <= cols; ++c) {
        painter.drawLine(QPointF(x, at.y()), QPointF(x, at.y() + rows * rowHeight));
        if (c < cols)
            x += columnWidths[c];
    }
    painter.restore();
}

// Paints the background, then the borders, then the content on top. Relies on the size and offsets
// from layout(): the offsets are read without a bounds check, so children added since then need a
// new layout.
void PdfElement::paint(QPainter &painter, QPointF at) const
{
    const QPointF origin = at + QPointF(margin.left(), margin.top());
    const QSizeF inner(m_size.width() - margin.left() - margin.right(),
                       m_size.height() - margin.top() - margin.bottom());
    const QRectF rect(origin, inner);
    // A circle uses `fill` for its disc, so the rectangle around it stays unpainted.
    if (fill.isValid() && fill.alpha() > 0 && kind != Kind::Circle)
        painter.fillRect(rect, fill);
    // Borders are painted inside the element's rect and take no room in layout; padding is what
    // keeps content off them.
    if (leftBorderWidth > 0)
        painter.fillRect(QRectF(rect.topLeft(), QSizeF(leftBorderWidth, rect.height())), leftBorderColor);
    if (bottomBorderWidth > 0)
        painter.fillRect(QRectF(QPointF(rect.left(), rect.bottom() - bottomBorderWidth),
                                QSizeF(rect.width(), bottomBorderWidth)),
                         bottomBorderColor);
    switch (kind) {
    case Kind::Box:
    case Kind::Row:
    case Kind::Column:
    case Kind::Stack:
        for (std::size_t i = 0; i < children.size(); ++i)
            children[i].paint(painter, origin + m_offsets[i]);
        break;
    case Kind::Text:
        paintText(painter, origin);
        break;
    case Kind::Image: {
        // An image already in memory wins over the file. If neither gives a picture, a light grey
        // rectangle holds its place. The picture is stretched to the rect, so its proportions are
        // those of `imageSize`.
        const QImage shown = image.isNull() && !imageFile.isEmpty() ? pdfPaintedImage(imageFile, rect.width()) : image;
        if (shown.isNull()) {
            painter.fillRect(rect, QColor::fromRgba(0xFFEEEEEE));
        } else {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(rect, shown);
            painter.restore();
        }
        break;
    }
    case Kind::Circle:
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill.isValid() ? fill : QColor(Qt::black));
        painter.drawEllipse(rect);
        painter.restore();
        break;
    case Kind::Table:
        paintTable(painter, origin);
        break;
    }
}
