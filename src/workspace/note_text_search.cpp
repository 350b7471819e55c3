/*
 * Collects the places where a text occurs in a document's text nodes, and steps through such a
 * list by index and count alone, wrapping at both ends.
 */
#include "workspace/note_text_search.h"

#include "document/mutable_document.h"
#include "document/text_node.h"

namespace {

// The text in lower case with its offsets kept: the few letters whose lower case is longer (or
// shorter) are lowered one code unit at a time instead.
QString lowerKeepingOffsets(const QString &text)
{
    QString lower = text.toLower();
    if (lower.size() == text.size())
        return lower;
    lower = text;
    for (QChar &c : lower)
        c = c.toLower();
    return lower;
}

} // namespace

QList<NoteTextMatch> findNoteTextMatches(const MutableDocument &document, const QString &text)
{
    QList<NoteTextMatch> matches;
    if (text.isEmpty())
        return matches;
    const QString query = lowerKeepingOffsets(text);
    const qsizetype length = query.size();
    for (const DocumentNodePtr &node : document.nodes()) {
        const auto *textNode = dynamic_cast<const TextNode *>(node.get());
        if (!textNode || !textNode->text())
            continue;
        const QString lower = lowerKeepingOffsets(textNode->plainText());
        qsizetype from = 0;
        // Searching "aa" in "aaaa" moves `from` from 0 to 2 to 4 and yields [0, 2) and [2, 4). A
        // block shorter than the query makes the bound negative, so it is skipped.
        while (from <= lower.size() - length) {
            const qsizetype at = lower.indexOf(query, from);
            if (at < 0)
                break;
            matches.append({node->id(), int(at), int(at + length)});
            from = at + length;
        }
    }
    return matches;
}

int nextMatchIndex(int index, int count)
{
    if (count <= 0)
        return -1;
    // With 3 matches, 1 gives 2, 2 wraps to 0, and -1 (nothing selected) gives 0.
    return index >= count - 1 ? 0 : qMax(0, index + 1);
}

int previousMatchIndex(int index, int count)
{
    if (count <= 0)
        return -1;
    // With 3 matches, 0 wraps to 2, and so does an index past the end such as 7.
    return index <= 0 || index >= count ? count - 1 : index - 1;
}
