/*
 * Turns Markdown typed before the caret into blocks, links and styled text when Space is pressed.
 * handleSpace takes the text before a collapsed caret and tries the constructs in a fixed order:
 * block markers, table row, rule, image, link, note-link brackets, web address, then styled runs.
 * The first match edits through the context's operations and ends the search, so the order decides
 * between constructs that look alike. Offsets are worked out before the first edit, and the
 * multi-step edits therefore delete from the end of the text towards its start.
 */
#include "editor/keys/space_shortcuts.h"

#include "document/code_node.h"
#include "document/common_editor_operations.h"
#include "document/list_item_node.h"
#include "document/mutable_document.h"
#include "document/text_node.h"
#include "editor/page/editor_machine.h"
#include "editor/keys/key_map.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// JavaScript's "." (no line terminator) and an end of text that no final line feed moves.
#define ANY "[^\\n\\r\\x{2028}\\x{2029}]"

// The same four characters that ANY excludes, so the hand-written scans and the table row pattern
// agree on where a line ends.
bool isLineTerminator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// The last start of a run that opens with `marker`, closes with it at the end of `text` and holds
// no line terminator between; -1 when there is none. Linear in the text's length.
int lastMarkedRunStart(const QString &text, const QString &marker)
{
    const int m = int(marker.size());
    const int length = int(text.size());
    // Two full markers must fit, so the opening and the closing one never share a character: "***"
    // is no run of "**".
    if (length < 2 * m || !text.endsWith(marker))
        return -1;
    // Goes from the closing marker backwards, starting with an empty inner part. For "a **b**" and
    // "**" (length 7, m 2) it tries 3, which holds "*b", then 2, which holds "**", and returns 2.
    for (int i = length - 2 * m; i >= 0; --i) {
        // The inner part, text[i + m, length - m), grows by one character at each step.
        if (i + m < length - m && isLineTerminator(text.at(i + m)))
            return -1;
        if (QStringView(text).mid(i, m) == marker)
            return i;
    }
    return -1;
}

const QRegularExpression &webAddressPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(https?|ftp|file)://[-A-Za-z0-9+&@#/%?=~_|!:,.;]+[-A-Za-z0-9+&@#/%=~_|]"));
    return pattern;
}

// The last offset of `before` at which a web address starts, with the address found there.
std::optional<std::pair<int, QString>> lastWebAddress(const QString &before)
{
    const QRegularExpression &pattern = webAddressPattern();
    int from = int(before.size());
    // `from` has to stay above 0: lastIndexOf takes a start of -1 as the end of the text, and the
    // search would begin again instead of ending.
    while (from > 0) {
        const int separator = int(before.lastIndexOf(QLatin1String("://"), from - 1));
        if (separator < 0)
            return std::nullopt;
        // The schemes are 3 to 5 letters long; try the earliest start last-first.
        for (int length : {3, 4, 5}) {
            const int start = separator - length;
            if (start < 0)
                continue;
            // Anchored at `start`, the pattern cannot run ahead to a later address, and each try
            // costs no scan of the rest of the text.
            const QRegularExpressionMatch match =
                pattern.match(before, start, QRegularExpression::NormalMatch,
                              QRegularExpression::AnchorAtOffsetMatchOption);
            if (match.hasMatch())
                return std::make_pair(start, match.captured(0));
        }
        from = separator;
    }
    return std::nullopt;
}

// Cuts an address at its first space, which drops a title typed after it: "u t" gives "u".
QString firstWord(const QString &text) { return text.section(QLatin1Char(' '), 0, 0); }

QString uriText(const QString &text) { return QUrl(text, QUrl::TolerantMode).toString(); }

struct InlineStyle
{
    const char *marker;
    Attribution attribution;
};

} // namespace

bool endsWithTypedLink(QStringView before)
{
    const qsizetype n = before.size();
    if (n < 4 || before.at(n - 1) != u')')
        return false;
    // Only the last line counts, so a "[" on an earlier line cannot open the link.
    qsizetype lineStart = n - 1;
    while (lineStart > 0 && !isLineTerminator(before.at(lineStart - 1)))
        --lineStart;
    // The first "[" of the line is enough for a yes or no. In "[x] [a](u)" it is not the link's
    // own bracket, which handleSpace finds by searching backwards.
    const qsizetype open = before.indexOf(u'[', lineStart);
    if (open < 0)
        return false;
    // The first "](" after the "[" leaves the most room for the address and the ")".
    const qsizetype close = before.indexOf(u"](", open + 1);
    return close >= 0 && close + 2 <= n - 1;
}

bool isTypedImage(QStringView before)
{
    const qsizetype n = before.size();
    if (n < 5 || !before.startsWith(u"![") || before.at(n - 1) != u')')
        return false;
    if (std::any_of(before.begin(), before.end(), isLineTerminator))
        return false;
    const qsizetype close = before.indexOf(u"](", 2);
    return close >= 0 && close + 2 <= n - 1;
}

// Gives one alignment for each cell, in order. ":---:" contains both marks and becomes "center"; a
// plain "---" has neither and becomes "left".
QStringList alignmentsOfCells(const QStringList &cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString &cell : cells) {
        const bool left = cell.contains(QLatin1String(":---"));
        const bool right = cell.contains(QLatin1String("---:"));
        out.append(left && right ? QStringLiteral("center") : right ? QStringLiteral("right") : QStringLiteral("left"));
    }
    return out;
}

TableShortcut tableFromMarkdownRow(const QString &text)
{
    QString normalised = text;
    // Takes one space off each side of a bar, so "| a | b |" becomes "|a|b|". The split then gives
    // "", "a", "b", "", and dropping the outer two leaves the cells "a" and "b".
    normalised.replace(QLatin1String("| "), QLatin1String("|"));
    normalised.replace(QLatin1String(" |"), QLatin1String("|"));
    QStringList cells = normalised.split(QLatin1Char('|'));
    if (cells.size() >= 2) {
        cells.removeFirst();
        cells.removeLast();
    }
    TableShortcut table;
    // One "---" anywhere makes the whole row an alignment row: its cells are read for alignment
    // only and their text is not kept.
    if (normalised.contains(QLatin1String("---"))) {
        table.colAlign = alignmentsOfCells(cells);
        // A table needs a row: one of empty cells, as the note text reads back an alignment row.
        table.rows.append(QStringList(qMax<qsizetype>(1, cells.size()), QString()));
    } else {
        table.rows.append(cells);
    }
    return table;
}

void dealWithFontStyle(CommonEditorOperations &operations, const QString &nodeId, int start, int caret,
                       int markerLength, const Attribution &attribution)
{
    const int m = markerLength;
    // An empty run such as "****" has nothing to style; only its markers are removed.
    if (caret - m > start + m) {
        operations.addSelection(nodeId, start + m, caret - m);
        operations.toggleAttributionsOnSelection(AttributionSet{attribution});
    }
    // The closing marker goes first, so that `start` still holds for the opening one. With
    // "**b**", start 0, caret 5 and m 2: 2 to 3 is styled, 3 to 5 and then 0 to 2 are deleted, and
    // the caret lands at 5 - 4 = 1, after "b".
    operations.addSelection(nodeId, caret - m, caret);
    operations.deleteSelection();
    operations.addSelection(nodeId, start, start + m);
    operations.deleteSelection();
    operations.addSelection(nodeId, caret - 2 * m, caret - 2 * m);
    operations.clearComposerAttributions();
}

KeyMapResult handleSpace(EditorKeyEventTarget &target)
{
    EditContext &context = target.editContext;
    const std::optional<DocumentSelection> selection = context.composer().selection();
    if (!selection)
        return KeyMapResult::ignored;
    const auto node = nodeAs<TextNode>(context.editor().document().getNodeById(selection->base.nodeId));
    const TextNodePosition *base = selection->base.nodePosition.asText();
    const TextNodePosition *extent = selection->extent.nodePosition.asText();
    // Needs a collapsed caret in one text node. Code blocks are left out, so Markdown characters
    // typed in code stay as they are.
    if (!node || nodeAs<CodeNode>(node) || !base || !extent || selection->base.nodeId != selection->extent.nodeId
        || base->offset != extent->offset)
        return KeyMapResult::ignored;
    const QString text = node->plainText();
    // In a node that begins with "[-]" no shortcut runs, wherever the caret is.
    if (text.startsWith(QLatin1String("[-]")))
        return KeyMapResult::ignored;
    // Keeps the offset inside the text, because the slices and selections below are computed from
    // it.
    const int caret = qBound(0, base->offset, int(text.size()));
    const QString before = text.left(caret);
    // Every text node that gets this far and is not a list item counts as a paragraph here,
    // whatever its block style.
    const bool isParagraph = !nodeAs<ListItemNode>(node);
    CommonEditorOperations &operations = context.operations();

    // \A and \z tie the patterns to the whole of the text they are given, so "a #" is no heading
    // and "a -" no bullet.
    static const QRegularExpression heading(QStringLiteral("\\A#{1,6}\\z"));
    static const QRegularExpression ordered(QStringLiteral("\\A\\d(\\.|\\x{3002})\\z"));
    static const QRegularExpression orderedNumber(QStringLiteral("\\A(\\d{1,9})(?=\\.)"));
    static const QRegularExpression bullet(QStringLiteral("\\A(-|\\*|\\+)\\z"));
    static const QRegularExpression todo(QStringLiteral("\\A-?\\s?\\[x?\\]\\z"));
    static const QRegularExpression quote(QStringLiteral("\\A(>|\\x{300b})\\z"));
    static const QRegularExpression fence(QStringLiteral("\\A(`{3,})\\z"));
    static const QRegularExpression tableRow(QStringLiteral("\\A\\|" ANY "+\\|\\z"));
    static const QRegularExpression rule(QStringLiteral("\\A-{3,}\\z"));

    // The block markers are a few characters before the caret, or a run of one character: the
    // patterns are tried only where they can match, never over a long paragraph at each space.
    const bool shortBefore = before.size() <= 6;
    // The null character for an empty text equals neither of the markers it is compared with
    // below.
    const QChar first = before.isEmpty() ? QChar() : before.front();
    // Six characters are enough for the longest of these markers, "######". Fences and rules may
    // be longer and are guarded by their first character instead. The number of "#" is the heading
    // level, and the text after the caret is passed on as what remains.
    if (shortBefore && heading.match(before).hasMatch()) {
        convertToHeading(context, int(before.size()), node, text.mid(caret));
        return KeyMapResult::handled;
    }
    // One digit only, so "3." starts a list with index 3 while "12." stays text.
    if (shortBefore && ordered.match(before).hasMatch()) {
        const QRegularExpressionMatch number = orderedNumber.match(before.trimmed());
        const int index = number.hasMatch() ? number.captured(1).toInt() : 0;
        convertListItem(ListItemType::ordered, selection, context, index, false, caret);
        return KeyMapResult::handled;
    }
    if (shortBefore && bullet.match(before).hasMatch()) {
        convertListItem(ListItemType::unordered, selection, context, 0, false, caret);
        return KeyMapResult::handled;
    }
    // Comes after the bullet test, which takes a lone "-"; "[]", "-[]" and "- [x]" get here. Only
    // "[x]" makes the item checked.
    if (shortBefore && todo.match(before).hasMatch()) {
        convertListItem(ListItemType::checkbox, selection, context, 0, before.contains(QLatin1String("[x]")), caret);
        return KeyMapResult::handled;
    }
    if (shortBefore && quote.match(before).hasMatch()) {
        convertListItem(ListItemType::blockquote, selection, context, 0, false, caret);
        return KeyMapResult::handled;
    }
    if (first == u'`' && fence.match(before).hasMatch()) {
        convertCode(selection, context, &target.editor, caret);
        return KeyMapResult::handled;
    }
    // Looks at the whole text of the node, not just the part before the caret, so the caret may
    // stand anywhere in the row. The two cheap end tests spare other text the pattern.
    if (text.startsWith(u'|') && text.endsWith(u'|') && tableRow.match(text).hasMatch()) {
        // In a list item the row is recognised and Space used up, but no table is put in. Rules
        // and images below follow the same rule.
        if (isParagraph) {
            const TableShortcut table = tableFromMarkdownRow(text);
            operations.insertTable(table.rows, table.colAlign);
        }
        return KeyMapResult::handled;
    }
    if (first == u'-' && rule.match(before).hasMatch()) {
        if (isParagraph)
            operations.insertHorizontalRule();
        return KeyMapResult::handled;
    }
    // Must come before the link test, which "![a](u)" would pass as well. For "![a](u t)" the "]("
    // is at 3: the caption is 1 character from 2, the bracket holds 9 - 3 - 3 = 3 characters from
    // 5, and firstWord leaves "u".
    if (isTypedImage(before)) {
        if (isParagraph) {
            const int open = int(before.indexOf(QLatin1String("](")));
            const QString caption = before.mid(2, open - 2);
            const QString address = firstWord(before.mid(open + 2, before.size() - open - 3));
            operations.insertImage(address, caption);
        }
        return KeyMapResult::handled;
    }
    if (endsWithTypedLink(before)) {
        // The last "[text](address)" before the caret: the text is linked, the rest removed.
        const int open = int(before.lastIndexOf(QLatin1String("](")));
        // endsWithTypedLink has made sure that a "](" with a "[" before it exists, so neither
        // backward search comes back empty.
        const int start = int(before.lastIndexOf(QLatin1Char('['), open)) + 1;
        const int addressStart = open + 2;
        const QString address = uriText(firstWord(before.mid(addressStart, caret - 1 - addressStart)));
        const QString id = node->id();
        // For "[a](u)" with the caret at 6, start is 1 and addressStart 4. The link is put on 1 to
        // 6, then 2 to 6 is deleted together with the surplus, then the "[" at 0, which leaves "a"
        // with the caret at 4 - 3 = 1.
        operations.addSelection(id, start, caret);
        operations.toggleAttributionsOnSelection(AttributionSet{LinkAttribution(address)});
        operations.addSelection(id, addressStart - 2, caret);
        operations.deleteSelection();
        operations.addSelection(id, start - 1, start);
        operations.deleteSelection();
        operations.addSelection(id, addressStart - 3, addressStart - 3);
        operations.clearComposerAttributions();
        return KeyMapResult::handled;
    }
    if (before.endsWith(QLatin1String("[[")) || before.endsWith(QStringView(u"\u3010\u3010")))
        return KeyMapResult::skip;
    if (const auto web = lastWebAddress(before)) {
        const auto [start, matched] = *web;
        const LinkAttribution linkTo(uriText(matched));
        // The address alone is linked, wherever it stands before the caret.
        const int end = start + int(matched.size());
        // Linked already, wholly or in part (a link never overlaps another: the overlap would
        // lose the text of both when the note is written).
        const QList<AttributionSpan> spans = node->text()->getAttributionSpansInRange(SpanRange{start, end - 1});
        const bool linked = std::any_of(spans.begin(), spans.end(), [](const AttributionSpan &span) {
            return span.attribution.id() == QLatin1String("link");
        });
        // The text stays as it is and the Space is typed; clearing the typing styles first keeps
        // the link from carrying on into it.
        if (linked) {
            operations.clearComposerAttributions();
            return KeyMapResult::ignored;
        }
        operations.addSelection(node->id(), start, end);
        operations.toggleAttributionsOnSelection(AttributionSet{linkTo});
        // Selecting the address moved the caret, so it is put back where the user was typing,
        // which may be well past the address.
        operations.addSelection(node->id(), caret, caret);
        operations.clearComposerAttributions();
        return KeyMapResult::handled;
    }

    // Longer markers come before the shorter ones they contain. With "~" ahead of "~~", the text
    // "~~a~~" would match at 3 as an empty underline run and lose its closing marks.
    static const InlineStyle styles[] = {
        {"**", Attributions::bold()},          {"__", Attributions::italics()}, {"~~", Attributions::strikethrough()},
        {"~", Attributions::underline()},      {"`", Attributions::code()},     {"@@", Attributions::label()},
        {"%%", Attributions::tt()},
    };
    for (const InlineStyle &style : styles) {
        const QString marker = QString::fromLatin1(style.marker);
        const int start = lastMarkedRunStart(before, marker);
        if (start >= 0) {
            dealWithFontStyle(operations, node->id(), start, caret, int(marker.size()), style.attribution);
            return KeyMapResult::handled;
        }
    }
    return KeyMapResult::ignored;
}
