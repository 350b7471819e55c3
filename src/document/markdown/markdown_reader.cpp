#include "document/markdown/markdown_reader.h"

#include "document/document_editor.h"
#include "document/document_exception.h"
#include "document/list_item_node.h"
#include "document/markdown/block_patterns.h"
#include "document/markdown/block_syntaxes.h"
#include "document/markdown/editor_text_transforms.h"
#include "document/markdown/markdown_to_document.h"
#include "document/markdown/parse_document.h"
#include "document/markdown/table_cell_text.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"

#include <QSet>

#include <exception>
#include <optional>

namespace {

constexpr qsizetype kMaxBlockLength = 30000;

TooLongMessage& tooLongMessage()
{
    static TooLongMessage message = [](const QString& blockStart) {
        return QStringLiteral(
                   "> @@The content of a single [module|line] is too long to be displayed.(>30000 "
                   "words)@@\\n It is recommended to split into multiple [modules|lines] or insert "
                   "them as files.\\n Content\uFF1A\\n ")
            + blockStart + QStringLiteral("\\n.......");
    };
    return message;
}

// Stands in the message of a block too long to show for each line break that its fixed texts write
// as a backslash and an "n" (so they are stored and sent): one character, so that the message is
// read as one line as before; it becomes a real line break in the node once the node is made.
constexpr char16_t kShownBreak = u'\uE000';

// The message shown for a block too long to show, starting with `blockStart`: the catalogue's
// text with each backslash-n of its own texts (not of the block's start) as kShownBreak.
QString tooLongShownText(const QString& blockStart)
{
    static const QString marker(QChar(u'\uE001'));
    const auto breaks = [](QString fixed) {
        return fixed.replace(QLatin1String("\\n"), QString(QChar(kShownBreak)));
    };
    const QString message = tooLongMessage()(marker);
    const qsizetype at = message.indexOf(marker);
    if (at < 0)
        return breaks(tooLongMessage()(blockStart));
    return breaks(message.left(at)) + blockStart + breaks(message.mid(at + marker.size()));
}

// Turns the stand-ins of tooLongShownText() in the node's text into line breaks (one character
// for one, so the text's attributions stay where they are).
void showTooLongBreaks(const DocumentNodePtr& node)
{
    auto textNode = nodeAs<TextNode>(node);
    if (!textNode || !textNode->plainText().contains(QChar(kShownBreak)))
        return;
    QString shown = textNode->plainText();
    shown.replace(QChar(kShownBreak), QLatin1Char('\n'));
    textNode->setText(AttributedText(shown, textNode->text()->spans()));
}

// Notes from this many UTF-16 units on share their text with the blocks read from it.
constexpr qsizetype kShareNoteTextFrom = 256 * 1024;
// Shorter block texts are copied: sharing saves little there.
constexpr qsizetype kShareBlockTextFrom = 64;

// The `size` units of `whole` from `from` as a string that shares whole's storage instead of
// copying it: a QString's characters may start anywhere inside its storage, and the reference
// it holds keeps that storage alive. Changing the part copies it first, as for any shared string.
QString sharedPart(const QString& whole, qsizetype from, qsizetype size)
{
    Q_ASSERT(from >= 0 && size >= 0 && from + size <= whole.size());
    QString::DataPointer owner = whole.data_ptr(); // one more reference to whole's storage
    if (!owner.d)
        return QString(whole.constData() + from, size); // characters not owned by the string
    QString::DataPointer part(owner.d, owner.data() + from, size);
    owner.d = nullptr; // the reference passes to `part`
    owner.ptr = nullptr;
    owner.size = 0;
    return QString(std::move(part));
}

// Lets the text of a node read from a big note's block share the note's text where it is the
// block's text itself or its start (a plain paragraph, its trailing spaces dropped), so that the
// open note holds its text once and not once more in its blocks.
void shareBlockText(const DocumentNodePtr& node, const KeptBlockText& block)
{
    if (block.whole.size() < kShareNoteTextFrom)
        return;
    auto textNode = nodeAs<TextNode>(node);
    if (!textNode)
        return;
    const QString& shown = textNode->plainText();
    if (shown.size() < kShareBlockTextFrom || shown.size() > block.size
        || shown.constData() == block.whole.constData() + block.from
        || block.view().left(shown.size()) != QStringView(shown))
        return;
    textNode->text()->shareCharacters(sharedPart(block.whole, block.from, shown.size()));
}

// "[ind|wid]" at the very start of a block: its length (0 when none, the numbers then 0 and 1);
// numbers that do not fit an int make no prefix.
qsizetype takePrefix(QStringView piece, int& ind, int& wid)
{
    ind = 0;
    wid = 1;
    if (!piece.startsWith(QLatin1Char('[')))
        return 0;
    qsizetype i = 1;
    const qsizetype n = piece.size();
    const qsizetype firstStart = i;
    while (i < n && piece.at(i).unicode() >= '0' && piece.at(i).unicode() <= '9')
        ++i;
    if (i == firstStart || i >= n || piece.at(i) != QLatin1Char('|'))
        return 0;
    const qsizetype firstEnd = i++;
    const qsizetype secondStart = i;
    while (i < n && piece.at(i).unicode() >= '0' && piece.at(i).unicode() <= '9')
        ++i;
    if (i == secondStart || i >= n || piece.at(i) != QLatin1Char(']'))
        return 0;
    bool okInd = false;
    bool okWid = false;
    const int parsedInd = piece.mid(firstStart, firstEnd - firstStart).toInt(&okInd);
    const int parsedWid = piece.mid(secondStart, i - secondStart).toInt(&okWid);
    if (!okInd || !okWid)
        return 0;
    ind = parsedInd;
    wid = parsedWid;
    return i + 1;
}

bool isTableRow(QStringView piece)
{
    if (piece.size() < 3 || !piece.startsWith(QLatin1Char('|')) || !piece.endsWith(QLatin1Char('|')))
        return false;
    for (QChar c : piece) {
        const char16_t u = c.unicode();
        if (u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029)
            return false;
    }
    return true;
}

QString legacyRewrite(const QString& text)
{
    static const QRegularExpression label(QStringLiteral(
        "(?<!_)_{2}[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+_{2}(?!_)"));
    static const QRegularExpression tt(QStringLiteral(
        "(?<!_)_{1}[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+_{1}(?!_)"));
    static const QRegularExpression italics(QStringLiteral(
        "(?<!\\*)\\*{1}[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+\\*{1}(?!\\*)"));
    QString result = replaceOld(text, label, QStringLiteral("__"), QStringLiteral("@@"));
    result = replaceOld(result, tt, QStringLiteral("_"), QStringLiteral("%%"));
    result = replaceOld(result, italics, QStringLiteral("*"), QStringLiteral("__"));
    return result;
}

std::shared_ptr<ParagraphNode> plainParagraph(const QString& text)
{
    return std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText(text));
}

// Marks a node as standing for a block kept as it was read (`source`: a QString or a
// KeptBlockText).
void keepSource(const DocumentNodePtr& node, const QVariant& source)
{
    if (auto textNode = nodeAs<TextNode>(node)) {
        textNode->metadata().insert(markdownSourceKey, source);
        textNode->metadata().insert(markdownShownKey, textNode->plainText());
    }
}

// QVariant::toString() of a kept block reads its text, as for a kept QString.
void registerKeptBlockText()
{
    static const bool registered = QMetaType::registerConverter<KeptBlockText, QString>(&KeptBlockText::toString);
    Q_UNUSED(registered)
}

DocumentNodePtr makeTableNode(const QStringList& rowTexts)
{
    QList<QStringList> rows;
    std::optional<QStringList> colAlign;
    std::optional<QList<int>> colWidth;
    bool hasHeader = false;
    // The alignment row is the second row when it holds "--" (the first is then the header),
    // else the first when it does. When both hold "--", the first stays the header row rather
    // than being dropped.
    qsizetype alignmentRow = -1;
    if (rowTexts.size() > 1 && rowTexts.at(1).contains(QLatin1String("--")))
        alignmentRow = 1;
    else if (!rowTexts.isEmpty() && rowTexts.at(0).contains(QLatin1String("--")))
        alignmentRow = 0;
    for (qsizetype j = 0; j < rowTexts.size(); ++j) {
        QStringList cells = splitTableRow(rowTexts.at(j));
        if (j == alignmentRow) {
            colAlign = tabAlignTrans(cells);
            colWidth = tabWidthTrans(cells);
            hasHeader = j == 1;
            continue;
        }
        rows.append(cells);
    }
    // A table of alignment rows only still needs a row: one of empty cells, as many as the
    // alignment has (so it is written back with the same number of "|").
    if (rows.isEmpty())
        rows.append(QStringList(colAlign ? colAlign->size() : 1, QString()));
    return std::make_shared<TableNode>(DocumentEditor::createNodeId(), rows, colAlign, colWidth,
                                       hasHeader);
}

// Parses one text block into its node. Blocks that make no node keep their text as a plain
// paragraph; blocks that fail keep their text aside behind the failure paragraph. A block too
// long to show keeps its text as the part of the text it was read from, without a copy.
DocumentNodePtr makeTextNode(const KeptBlockText& block, markdown::Document& document)
{
    const QStringView text = block.view();
    const bool tooLong = text.size() > kMaxBlockLength;
    const bool whole = block.from == 0 && block.size == block.whole.size();
    const QString parsed = tooLong ? tooLongShownText(text.left(100).toString())
                           : whole  ? block.whole
                                    : text.toString();
    DocumentNodePtr node;
    bool keep = tooLong;
    try {
        // What the block parser's first top-level element stands for, read in one pass.
        if (const auto element = markdown::readBlockElement(parsed, document))
            node = markdown::MarkdownToDocument::makeNode(*element);
        if (!node) {
            node = plainParagraph(parsed);
            keep = true;
        }
    } catch (const DocumentException& error) {
        node = plainParagraph(QStringLiteral("解析失败： ") + error.message());
        keep = true;
    } catch (const std::exception& error) {
        node = plainParagraph(QStringLiteral("解析失败： ") + QString::fromUtf8(error.what()));
        keep = true;
    }
    if (tooLong)
        showTooLongBreaks(node);
    else if (!keep)
        shareBlockText(node, block);
    if (keep) {
        if (tooLong) {
            registerKeptBlockText();
            keepSource(node, QVariant::fromValue(block));
        } else {
            keepSource(node, parsed);
        }
    }
    if (tooLong) {
        if (auto textNode = nodeAs<TextNode>(node))
            textNode->metadata().insert(markdownWholeKey, true);
    }
    return node;
}

} // namespace

QString KeptBlockText::toString() const
{
    return from == 0 && size == whole.size() ? whole : view().toString();
}

QStringView keptBlockText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<KeptBlockText>())
        return static_cast<const KeptBlockText*>(value.constData())->view();
    if (value.metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString*>(value.constData());
    return {};
}

bool isKeptWhole(const DocumentNode* node)
{
    const auto* textNode = dynamic_cast<const TextNode*>(node);
    return textNode && textNode->metadata().value(markdownWholeKey).toBool()
        && textNode->metadata().contains(markdownSourceKey);
}

void setTooLongMessage(TooLongMessage message)
{
    if (message)
        tooLongMessage() = std::move(message);
}

QStringList tabAlignTrans(const QStringList& cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString& cell : cells) {
        const bool left = cell.contains(QLatin1String(":--"));
        const bool right = cell.contains(QLatin1String("--:"));
        out.append(left && right ? QStringLiteral("center")
                   : right       ? QStringLiteral("right")
                                 : QStringLiteral("left"));
    }
    return out;
}

QList<int> tabWidthTrans(const QStringList& cells)
{
    QList<int> out;
    out.reserve(cells.size());
    for (const QString& cell : cells) {
        const qsizetype start = cell.indexOf(QLatin1Char('-'));
        if (start < 0) {
            out.append(4);
            continue;
        }
        qsizetype end = start;
        while (end < cell.size() && cell.at(end) == QLatin1Char('-'))
            ++end;
        out.append(int(end - start));
    }
    return out;
}

QString replaceOld(const QString& text, const QRegularExpression& pattern, const QString& oldMarker,
                   const QString& newMarker)
{
    // Matched on a copy where a lone surrogate is an ordinary character; the matched strings
    // are taken from the text itself.
    QStringList matched;
    auto it = pattern.globalMatch(markdown::withoutLoneSurrogates(text));
    while (it.hasNext()) {
        const auto match = it.next();
        matched.append(text.mid(match.capturedStart(0), match.capturedLength(0)));
    }
    QString result = text;
    // Replacing every occurrence of a string leaves none that a second round would find (the
    // new marker holds no character of the old one), so a repeated match is passed over.
    QSet<QString> done;
    for (const QString& match : matched) {
        if (done.contains(match))
            continue;
        done.insert(match);
        QString replacement = match;
        replacement.replace(oldMarker, newMarker);
        result.replace(match, replacement);
    }
    return result;
}

namespace {

// Reads text[0, end) block by block; `trailingBlanks` empty blocks follow as if the text went on
// with that many "\n\n" (what the ten line feeds of a prepared note text make).
QList<DocumentNodePtr> readBlocks(const QString& text, qsizetype end, int trailingBlanks, bool legacy)
{
    // The text is cut at every "\n\n" (left to right, without overlap) and read block by block:
    // the "[ind|wid]" prefix taken off, consecutive table rows of one width gathered into one
    // table, "[-]" blocks kept verbatim, every other block parsed into one node.
    markdown::Document document;
    QList<DocumentNodePtr> nodes;
    bool parsedTopLevelItem = false;
    QList<ListItemNode*> items;
    QStringList tableRows;
    qsizetype tablePipes = 0;
    auto closeTable = [&] {
        if (tableRows.isEmpty())
            return;
        DocumentNodePtr node;
        try {
            node = makeTableNode(tableRows);
        } catch (...) {
            node = plainParagraph(QString());
        }
        nodes.append(node);
        tableRows.clear();
        tablePipes = 0;
    };
    auto readPiece = [&](qsizetype offset, QStringView piece, bool lastPiece) {
        int ind = 0;
        int wid = 1;
        const qsizetype prefix = takePrefix(piece, ind, wid);
        piece = piece.mid(prefix);
        offset += prefix;
        if (isTableRow(piece)) {
            const qsizetype pipes = tableRowSeparators(piece.toString());
            if (tablePipes != 0 && pipes != tablePipes)
                closeTable();
            if (tablePipes == 0)
                tablePipes = pipes;
            tableRows.append(piece.toString());
            if (lastPiece)
                closeTable();
            return;
        }
        closeTable();
        DocumentNodePtr node;
        bool isText = false;
        QString content;
        try {
            if (piece.startsWith(QLatin1String("[-]"))) {
                node = plainParagraph(piece.toString());
            } else if (piece.isEmpty()) {
                node = plainParagraph(QString());
            } else {
                isText = true;
                if (legacy) {
                    content = legacyRewrite(piece.toString());
                    node = makeTextNode(KeptBlockText{content, 0, content.size()}, document);
                } else {
                    node = makeTextNode(KeptBlockText{text, offset, piece.size()}, document);
                }
                if (auto* item = dynamic_cast<ListItemNode*>(node.get())) {
                    if (item->indent() <= 0)
                        parsedTopLevelItem = true;
                    items.append(item);
                }
            }
        } catch (...) {
            node = plainParagraph(QString());
            if (isText)
                keepSource(node, legacy ? content : piece.toString());
        }
        node->setInd(ind);
        node->setWid(wid);
        nodes.append(node);
    };
    const QStringView all = QStringView(text).left(end);
    const qsizetype n = all.size();
    qsizetype pieceStart = 0;
    while (true) {
        qsizetype pieceEnd = n;
        for (qsizetype from = pieceStart; from < n;) {
            const qsizetype lineEnd = all.indexOf(QLatin1Char('\n'), from);
            if (lineEnd < 0 || lineEnd + 1 >= n)
                break;
            if (all.at(lineEnd + 1) == QLatin1Char('\n')) {
                pieceEnd = lineEnd;
                break;
            }
            from = lineEnd + 2;
        }
        readPiece(pieceStart, all.mid(pieceStart, pieceEnd - pieceStart), pieceEnd >= n && trailingBlanks == 0);
        if (pieceEnd >= n)
            break;
        pieceStart = pieceEnd + 2;
    }
    for (int i = 0; i < trailingBlanks; ++i)
        readPiece(n, QStringView(), i == trailingBlanks - 1);

    // List depth correction.
    if (!parsedTopLevelItem) {
        for (const auto& item : items) {
            if (item->indent() > 0)
                item->setIndent(item->indent() - 1);
        }
    }
    return nodes;
}

} // namespace

QList<DocumentNodePtr> deserializeMarkdownToDocument(const QString& text, bool legacy)
{
    return readBlocks(text, text.size(), 0, legacy);
}

QList<DocumentNodePtr> readNoteTextToDocument(const QString& text, bool legacy)
{
    // Preparing the text drops the image placeholders and makes its trailing line feeds ten: the
    // first needs a new text, the second only five more empty blocks after the text's own.
    if (text.contains(QLatin1String("![placeholder::::l]()")))
        return deserializeMarkdownToDocument(prepareNoteTextForReading(text), legacy);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char('\n'))
        --end;
    return readBlocks(text, end, end < text.size() ? 5 : 0, legacy);
}

QList<DocumentNodePtr> readWrittenNoteTextToDocument(const QString& text, bool legacy)
{
    if (text.contains(QLatin1String("![placeholder::::l]()")))
        return readNoteTextToDocument(text, legacy);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char('\n'))
        --end;
    const qsizetype feeds = text.size() - end;
    if (end == 0 || feeds < 2 || feeds % 2 != 0)
        return readNoteTextToDocument(text, legacy);
    // The last block's own blank line, then one empty block for each further one.
    return readBlocks(text, end, int(feeds / 2 - 1), legacy);
}
