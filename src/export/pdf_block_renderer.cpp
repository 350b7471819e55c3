// The blocks of a note as preview and PDF elements (ExportContentState::docNodeToComponentShow).

#include "export/export_content_state.h"

#include "document/code_node.h"
#include "document/file_node.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/list_item_node.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"
#include "l10n/s.h"
#include "store/path_guard.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The left and right gutters of a cell by its place in the row.
std::pair<double, double> pdfGutters(int isSmall)
{
    // 1 has no left gutter, 3 no right one and 2 stands between them. Neighbours end up 28 apart
    // in a row of three (18 + 10, then 10 + 18) and 36 apart when 1 meets 3 (18 + 18). Other
    // values mean no gutters.
    switch (isSmall) {
    case 1:
        return {0, 18};
    case 2:
        return {10, 10};
    case 3:
        return {18, 0};
    default:
        return {0, 0};
    }
}

// An inline attribution over [start, end] (both included).
struct PdfAttributionRange
{
    QString id;
    int start;
    int end;
};

// The attribution ranges of a text in marker order: each end marker closes the latest open start
// of the same attribution.
QList<PdfAttributionRange> pdfRangesOf(const AttributedText &text)
{
    QList<PdfAttributionRange> ranges;
    QHash<Attribution, int> open;
    for (const SpanMarker &marker : text.spans().markers()) {
        if (marker.isStart()) {
            // A second start before an end replaces the first one, and a start that is never
            // closed gives no range.
            open.insert(marker.attribution(), marker.offset());
        } else if (marker.offset() >= 0) {
            const auto it = open.find(marker.attribution());
            if (it == open.end())
                continue;
            // Ranges are listed in the order in which they close, not in which they open. The
            // search for a range at a text position takes the first match, so this order decides
            // between ranges that cover the same character.
            ranges.append({marker.attribution().id(), *it, marker.offset()});
            open.erase(it);
        }
    }
    return ranges;
}

// A checkbox picture drawn once, ticked or not.
QImage pdfCheckboxImage(bool checked)
{
    const int side = 48;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 3 keeps the outline inside the picture: a pen 4 wide, centred on the edge,
    // reaches 2 beyond the frame.
    const QRectF frame(3, 3, side - 6, side - 6);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFF2196F3));
        p.drawRoundedRect(frame, 6, 6);
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(12, 24), QPointF(21, 33), QPointF(36, 15)}));
    } else {
        p.setPen(QPen(QColor::fromRgba(0xFF757575), 4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 6, 6);
    }
    return image;
}

const QImage &pdfCheckbox(bool checked)
{
    // Both pictures are drawn on the first call and kept for the rest of the run, so the returned
    // reference stays valid.
    static const QImage on = pdfCheckboxImage(true);
    static const QImage off = pdfCheckboxImage(false);
    return checked ? on : off;
}

} // namespace

bool ExportContentState::hasEmoji(const QString &text)
{
    // Compared as whole code points, because U+1F600 takes two units in a QString and neither half
    // falls into these ranges.
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint c) {
        // The last range is wide and takes in plain symbols such as U+2713. A hit therefore means
        // that the fallback font may be needed, not that the text surely holds an emoji.
        return (c >= 0x1F300 && c <= 0x1F3FF) || (c >= 0x1F400 && c <= 0x1F64F) || (c >= 0x1F680 && c <= 0x1F6FF)
               || (c >= 0x2600 && c <= 0x2B55);
    });
}

// Turns a stored link into a path in the data folder's "file" folder: "{FILE}/a.png||120||x" is
// cut at the first "||", loses its prefix and leaves "a.png". The result is empty for other kinds
// of links, without a data folder, or when confinedPath gives no path; renderImage then treats the
// picture as missing.
QString ExportContentState::reduceUrl(const QString &url, const QString &folder)
{
    const QString reference = url.section(QStringLiteral("||"), 0, 0);
    static const QString prefix = QStringLiteral("{FILE}/");
    if (!reference.startsWith(prefix) || folder.isEmpty())
        return QString();
    const QString name = reference.mid(prefix.size());
    return confinedPath(QDir(folder).filePath(QStringLiteral("file")), name).value_or(QString());
}

// Reads the second "::" part of the alt text: "cat::300x200::l" gives 300 by 200. Whatever cannot
// be read as two positive numbers gives 400 by 400, so the result has no zero or negative side and
// renderImage can divide by it.
QSizeF ExportContentState::reduceSize(const QString &altText)
{
    const QSizeF fallback(400, 400);
    if (!altText.contains(QLatin1String("::")))
        return fallback;
    const QStringList parts = altText.split(QStringLiteral("::"));
    if (parts.size() < 2 || !parts[1].contains(QLatin1Char('x')))
        return fallback;
    const QStringList numbers = parts[1].split(QLatin1Char('x'));
    bool okW = false;
    bool okH = false;
    const double w = numbers.value(0).trimmed().toDouble(&okW);
    const double h = numbers.value(1).trimmed().toDouble(&okH);
    if (!okW || !okH || !(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return fallback;
    return QSizeF(w, h);
}

// The third "::" part of the alt text decides: "cat::300x200::r" stands right and "l" stands left.
// A missing part or another value means centred.
Qt::Alignment ExportContentState::reduceAligment(const QString &altText)
{
    if (altText.contains(QLatin1String("::"))) {
        const QStringList parts = altText.split(QStringLiteral("::"));
        if (parts.size() > 2) {
            if (parts[2] == QLatin1String("l"))
                return Qt::AlignLeft | Qt::AlignVCenter;
            if (parts[2] == QLatin1String("r"))
                return Qt::AlignRight | Qt::AlignVCenter;
        }
    }
    return Qt::AlignCenter;
}

bool ExportContentState::isVideoUrl(const QString &url)
{
    // The pattern is not tied to the end, because a stored link goes on after the file name
    // ("a.mp4||120||"). Lowering the case first lets ".MP4" match as well.
    static const QRegularExpression video(QStringLiteral("\\.(mp4|wmv|asf|asx|rm|rmvb|3gp|mov|avi|m4v|mkv|flv)"));
    return video.match(url.toLower()).hasMatch();
}

// The first element is for the preview and the second for the PDF, as in the other functions here
// that return two elements. Both are built by one lambda and differ in font style alone.
std::pair<PdfElement, PdfElement> ExportContentState::noticeBox(const QString &message, double, double height)
{
    auto make = [&](const PdfTextStyle &style) {
        PdfElement box = PdfElement::box(std::nullopt, height);
        box.fill = QColor::fromRgba(0xFFF5F5F5);
        box.align = Qt::AlignCenter;
        PdfElement text = PdfElement::text({{message, std::nullopt}}, style);
        text.expand = false;
        box.withChild(std::move(text));
        return box;
    };
    return {make(gerFontStyle(QString())), make(getPwFontStyle(QStringLiteral("normal")))};
}

std::pair<PdfElement, PdfElement> ExportContentState::renderImage(const ImageNode &node, double pageHeight,
                                                                  double cellWidth)
{
    const QString url = node.imageUrl();
    if (isVideoUrl(url))
        return noticeBox(S::current().videoNotSupportExport(), cellWidth, 200);
    const QSizeF stored = reduceSize(node.altText());
    // Pictures are shown at half their stored size: 300 by 200 starts out 150 wide.
    double w = stored.width() / 2;
    const double h = stored.height() / 2;
    // The page height is looked at here only when the width already fits. A stored 400 by 2000
    // halves to 200 by 1000; with a cell of 500 and a page of 800 the width becomes 780 * 200 /
    // 1000 = 156.
    if (w > cellWidth)
        w = cellWidth;
    else if (h > pageHeight)
        w = (pageHeight - 20) * w / h;

    QImage image;
    QString file;
    QSize own;
    if (url.contains(QLatin1String("{Link}"))) {
        QString address = url;
        address.replace(address.indexOf(QLatin1String("{Link}/")), 7, QString());
        image = m_webImages.value(address);
        // A picture missing from m_webImages comes back as a null image of 0 by 0, which QSize
        // counts as valid. That is why the proportions below also ask for a width above zero.
        own = image.size();
    } else if (const QString path = reduceUrl(url, dataFolder); !path.isEmpty()) {
        // Only the size is read now; the picture itself when it is painted.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        own = reader.size();
        // A file whose size cannot be read leaves `file` empty and is laid out like a missing
        // picture, with the stored proportions.
        if (own.isValid()) {
            file = path;
            // The reader reports the size before the picture is turned. This bit is set for
            // quarter turns in both directions, so 4000 by 3000 becomes 3000 by 4000 and the
            // proportions match what is painted.
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                own.transpose();
        }
    }
    // The height follows the picture's own proportions (the stored ones while it is missing); a
    // picture still taller than the page after the width limit is scaled to the page height.
    const double aspect = own.isValid() && own.width() > 0 ? double(own.height()) / own.width()
                                                            : stored.height() / stored.width();
    double shownH = w * aspect;
    // The floor of 20 keeps the limit positive on a very low page. With a page of 800 the limit is
    // 780: a picture 150 wide with six times that height would be 900 high, so its width drops to
    // 780 / 6 = 130.
    const double most = std::max(20.0, pageHeight - 20);
    if (shownH > most) {
        w = most / aspect;
        shownH = most;
    }
    const Qt::Alignment align = reduceAligment(node.altText());
    PdfElement picture(PdfElement::Kind::Image);
    // A web picture travels as pixels and a local one as a path. Both are empty for a missing
    // picture, whose size is still set.
    picture.image = image;
    picture.imageFile = file;
    picture.imageSize = QSizeF(w, shownH);
    PdfElement box = PdfElement::box();
    box.align = align;
    box.withChild(picture);
    return {box, box};
}

std::pair<PdfElement, PdfElement> ExportContentState::renderTable(const TableNode &table, double cellWidth)
{
    const QList<QStringList> &rows = table.rows();
    // The first row sets the number of columns for widths and alignments.
    const int m = rows.isEmpty() ? 0 : int(rows.first().size());
    QList<double> widths;
    const bool stored = table.colWidth() && !table.colWidth()->isEmpty();
    // Stored widths count 12 each, and columns beyond the stored list repeat its last entry: 10
    // and 20 over three columns give 120, 240 and 240. Without stored widths the cell is shared
    // out, so 600 over two columns gives 300, cut to 200. A table without columns skips the loop,
    // which also avoids dividing by zero.
    for (int j = 0; j < m; ++j) {
        if (stored)
            widths.append(table.colWidth()->value(j, table.colWidth()->last()) * 12.0);
        else
            widths.append(std::clamp(cellWidth / m, 20.0, 200.0));
    }
    QList<Qt::Alignment> aligns;
    for (int j = 0; j < m; ++j) {
        // A column without a stored alignment yields an empty string and so ends up on the left.
        const QString a = table.colAlign() ? table.colAlign()->value(j) : QString();
        aligns.append(a == QLatin1String("center") ? Qt::AlignHCenter
                      : a == QLatin1String("right") ? Qt::AlignRight
                                                    : Qt::AlignLeft);
    }
    auto make = [&](const PdfTextStyle &base, double padding, double extra) {
        PdfElement grid(PdfElement::Kind::Table);
        grid.cells = rows;
        grid.columnWidths = widths;
        grid.columnAlign = aligns;
        grid.hasHeader = table.hasHeader();
        grid.style = base;
        grid.headerStyle = base;
        grid.headerStyle.weight = 700;
        grid.headerFill = QColor::fromRgba(0xFFF5F5F5);
        grid.lineColor = QColor::fromRgba(0xFF000000);
        grid.cellPadding = padding;
        grid.rowHeight = 24;
        // The height follows from the number of rows, not from their text: five rows make 120,
        // plus 10 in the preview or 30 in the PDF.
        PdfElement box = PdfElement::box(std::nullopt, rows.size() * 24.0 + extra);
        box.padding = QMarginsF(0, 6, 0, 6);
        box.withChild(std::move(grid));
        return box;
    };
    PdfTextStyle pdfBold = getPwFontStyle(QStringLiteral("normal"));
    std::pair<PdfElement, PdfElement> pair{make(gerFontStyle(QString()), 4, 10), make(pdfBold, 6, 30)};
    // The PDF header takes the style registered as "bold" in place of the normal one with weight
    // 700, which the preview keeps. The grid is the box's sole child, so front() reaches it.
    pair.second.children.front().headerStyle = getPwFontStyle(QStringLiteral("bold"));
    return pair;
}

// Builds the block's content twice, for preview and PDF, together with a marker if it is a list
// item. A quote is then wrapped in its own box and returned early; other blocks become a row of
// marker and padded content.
std::pair<PdfElement, PdfElement> ExportContentState::docNodeToComponentShow(const DocumentNodePtr &node,
                                                                           double pageHeight, double cellWidth,
                                                                           int isSmall)
{
    const std::pair<double, double> gutters = pdfGutters(isSmall);
    const double gutterLeft = gutters.first;
    const double gutterRight = gutters.second;
    std::pair<PdfElement, PdfElement> content;
    std::optional<std::pair<PdfElement, PdfElement>> marker;
    const auto *listItem = dynamic_cast<const ListItemNode *>(node.get());
    // Each level indents by 16, so level 2 gives 32; a negative level counts as 0.
    const double indentPx = listItem ? 16.0 * std::max(0, listItem->indent()) : 0;
    const bool quote = listItem && listItem->type() == ListItemType::blockquote;
    const S &s = S::current();

    // The first cast that succeeds decides, so a type derived from another one tested here has to
    // come before it.
    if (const auto *code = dynamic_cast<const CodeNode *>(node.get())) {
        auto make = [&](const PdfTextStyle &style) {
            PdfElement language = PdfElement::box(std::nullopt, 20);
            language.padding = QMarginsF(6, 0, 0, 0);
            language.withChild(PdfElement::text({{code->altText(), std::nullopt}}, style));
            PdfElement body = PdfElement::box();
            body.padding = QMarginsF(6, 0, 0, 0);
            body.withChild(PdfElement::text({{code->plainText(), std::nullopt}}, style));
            PdfElement box = PdfElement::box();
            box.fill = QColor::fromRgba(0xFFF5F5F5);
            box.padding = QMarginsF(8, 6, 8, 20);
            box.withChild(PdfElement::column({std::move(language), std::move(body)}));
            return box;
        };
        PdfTextStyle pdfStyle = getPwFontStyle(QStringLiteral("codeBlock"));
        // The emoji font is added to the PDF style alone, and only if one is set and the code
        // needs it. The language line shares that style.
        if (emojiFont && hasEmoji(code->plainText()))
            pdfStyle.fallbacks = {*emojiFont};
        content = {make(gerFontStyle(QStringLiteral("codeBlock"))), make(pdfStyle)};
    } else if (const auto *text = dynamic_cast<const TextNode *>(node.get())) {
        const AttributedText &attributed = *text->text();
        const QString plain = attributed.text();
        const auto withEmoji = [this](PdfTextStyle style, const QString &t) {
            if (emojiFont && hasEmoji(t))
                style.fallbacks = {*emojiFont};
            return style;
        };
        const QVariant blockType = text->metadata().value(ParagraphNode::blockTypeKey);
        QString blockName;
        if (blockType.isValid()) {
            // The block type may be stored as an Attribution or as plain text; both end up as a
            // style name.
            if (blockType.typeId() == qMetaTypeId<Attribution>())
                blockName = blockType.value<Attribution>().id();
            else
                blockName = blockType.toString();
        }
        QList<PdfRun> previewRuns;
        QList<PdfRun> pdfRuns;
        PdfTextStyle previewStyle = gerFontStyle(QString());
        PdfTextStyle pdfStyle = withEmoji(getPwFontStyle(QStringLiteral("normal")), plain);
        // A text with a block type becomes one run in that type's style, and its inline ranges are
        // not consulted.
        if (!blockName.isEmpty()) {
            previewStyle = gerFontStyle(blockName);
            pdfStyle = withEmoji(getPwFontStyle(blockName), plain);
            previewRuns = {{plain, std::nullopt}};
            pdfRuns = previewRuns;
        } else if (attributed.spans().isEmpty()) {
            previewRuns = {{plain, std::nullopt}};
            pdfRuns = previewRuns;
        } else {
            const QList<PdfAttributionRange> ranges = pdfRangesOf(attributed);
            const int length = int(plain.size());
            // Collects characters outside the ranges so that they form one run: "ab cd" with bold
            // over 3 to 4 gives "ab " and then "cd".
            QString pending;
            int p = 0;
            while (p < length) {
                const auto hit = std::find_if(ranges.begin(), ranges.end(), [p](const PdfAttributionRange &r) {
                    return r.start <= p && p <= r.end;
                });
                if (hit == ranges.end()) {
                    pending += plain.at(p);
                    ++p;
                    continue;
                }
                if (!pending.isEmpty()) {
                    previewRuns.append({pending, std::nullopt});
                    pdfRuns.append({pending, std::nullopt});
                    pending.clear();
                }
                // Overlapping ranges: the part already shown is not shown again.
                const int end = std::min(hit->end, length - 1);
                // Both ends are included, hence the + 1. The end was limited to the last character
                // because a marker may point beyond the text.
                const QString piece = plain.mid(p, end - p + 1);
                previewRuns.append({piece, gerFontStyle(hit->id)});
                // This run has a style of its own, which the fallback set on pdfStyle does not
                // reach, so the need for the emoji font is judged from the piece alone.
                pdfRuns.append({piece, withEmoji(getPwFontStyle(hit->id), piece)});
                // The end is never before p, so each pass moves forward and the loop finishes.
                // With ranges 0 to 5 and 3 to 8, the first is shown whole and the second continues
                // from 6.
                p = end + 1;
            }
            // Text after the last range has not been added yet.
            if (!pending.isEmpty()) {
                previewRuns.append({pending, std::nullopt});
                pdfRuns.append({pending, std::nullopt});
            }
        }
        content = {PdfElement::text(previewRuns, previewStyle), PdfElement::text(pdfRuns, pdfStyle)};

        // Quotes get no marker, as their coloured box sets them apart.
        if (listItem && !quote) {
            auto makeMarker = [&](bool pdf) {
                switch (listItem->type()) {
                case ListItemType::checkbox: {
                    PdfElement box = PdfElement::box(std::nullopt, 14);
                    box.expand = false;
                    box.padding = QMarginsF(indentPx, pdf ? 2 : 3, 3, 0);
                    PdfElement picture(PdfElement::Kind::Image);
                    picture.image = pdfCheckbox(listItem->isCheck());
                    // The top padding comes off the box height of 14, which leaves a square of 11
                    // in the preview and 12 in the PDF.
                    const double side = 14 - box.padding.top();
                    picture.imageSize = QSizeF(side, side);
                    box.withChild(picture);
                    return box;
                }
                case ListItemType::ordered: {
                    PdfElement box = PdfElement::box(std::nullopt, 14);
                    box.expand = false;
                    box.padding = QMarginsF(indentPx, 0, 3, 0);
                    PdfElement number = PdfElement::text({{QString::number(listItem->index()) + QLatin1Char('.'),
                                                           std::nullopt}},
                                                         pdf ? getPwFontStyle(QStringLiteral("normal"))
                                                             : gerFontStyle(QString()));
                    number.expand = false;
                    box.withChild(std::move(number));
                    return box;
                }
                default: {
                    PdfElement box = PdfElement::box(14, 14);
                    box.padding = QMarginsF(4, 4, 4, 4);
                    // The indent goes into the margin because this box has a fixed width of 14,
                    // which an indent of 16 as padding would exceed. The other two markers leave
                    // their width open and pad instead.
                    box.margin = QMarginsF(indentPx, 1, 2, 0);
                    box.align = Qt::AlignCenter;
                    PdfElement dot(PdfElement::Kind::Circle);
                    dot.width = 4;
                    dot.fill = QColor::fromRgba(0xFF000000);
                    box.withChild(dot);
                    return box;
                }
                }
            };
            marker = std::make_pair(makeMarker(false), makeMarker(true));
        }
    } else if (dynamic_cast<const HorizontalRuleNode *>(node.get())) {
        // The rule is the bottom border of an empty box, so the box height sets the gap above it:
        // 10 in the preview, 16 in the PDF.
        auto make = [](double lineBoxHeight) {
            PdfElement line = PdfElement::box(std::nullopt, lineBoxHeight);
            line.bottomBorderWidth = 1;
            line.bottomBorderColor = QColor::fromRgba(0xFF9E9E9E);
            PdfElement box = PdfElement::box();
            box.padding = QMarginsF(0, 0, 0, 10);
            box.withChild(std::move(line));
            return box;
        };
        content = {make(10), make(16)};
    } else if (const auto *image = dynamic_cast<const ImageNode *>(node.get())) {
        // The gutters come off first, since the box built at the end pads by the same amounts: a
        // cell of 300 with 10 on each side leaves 280.
        content = renderImage(*image, pageHeight, cellWidth - gutterLeft - gutterRight);
    } else if (dynamic_cast<const FileNode *>(node.get())) {
        content = noticeBox(s.fileNotSupportExport(), cellWidth, 40);
    } else if (const auto *table = dynamic_cast<const TableNode *>(node.get())) {
        content = renderTable(*table, cellWidth);
    } else {
        // An unknown kind of block leaves a notice in its place instead of vanishing.
        content = noticeBox(s.contentNotSupportExport(), cellWidth, 40);
    }

    if (quote) {
        auto wrapQuote = [&](PdfElement inner, QColor border) {
            PdfElement box = PdfElement::box(cellWidth);
            box.align = Qt::AlignLeft | Qt::AlignVCenter;
            box.padding = QMarginsF(14 + indentPx, 12, 14, 12);
            box.fill = QColor::fromRgba(0xFFF5F5F5);
            box.leftBorderWidth = 4;
            box.leftBorderColor = border;
            box.withChild(std::move(inner));
            return box;
        };
        // The preview's border is black with an alpha of 0x1F, while the PDF's is an opaque grey.
        return {wrapQuote(std::move(content.first), QColor::fromRgba(0x1F000000)),
                wrapQuote(std::move(content.second), QColor::fromRgba(0xFFEEEEEE))};
    }
    // A list item gives up 16 for its marker, which is the bullet's 14 plus its right margin of 2,
    // and then its indent: a cell of 500 at level 2 leaves 500 - 16 - 32 = 452.
    const double textWidth = listItem ? cellWidth - 16 - indentPx : cellWidth;
    auto wrap = [&](PdfElement inner, std::optional<PdfElement> mark) {
        PdfElement box = PdfElement::box(textWidth);
        box.padding = QMarginsF(gutterLeft, 0, gutterRight, 0);
        box.withChild(std::move(inner));
        std::vector<PdfElement> items;
        // The marker goes in first so that it stands before the text in the row.
        if (mark)
            items.push_back(std::move(*mark));
        items.push_back(std::move(box));
        return PdfElement::row(std::move(items));
    };
    std::optional<PdfElement> previewMark;
    std::optional<PdfElement> pdfMark;
    if (marker) {
        previewMark = std::move(marker->first);
        pdfMark = std::move(marker->second);
    }
    return {wrap(std::move(content.first), std::move(previewMark)), wrap(std::move(content.second), std::move(pdfMark))};
}
