#include "editor/page/note_content.h"

#include "document/markdown/editor_text_transforms.h"
#include "document/markdown/markdown_writer.h"

#include <QStringView>

namespace {

// Whether `count` copies of `c` follow each other in the text. Looks for the character alone (a
// fast scan), then at what follows it.
bool holdsRun(QStringView text, QChar c, qsizetype count)
{
    for (qsizetype at = text.indexOf(c); at >= 0 && at + count <= text.size(); at = text.indexOf(c, at + 1)) {
        qsizetype n = 1;
        while (n < count && text.at(at + n) == c)
            ++n;
        if (n == count)
            return true;
        at += n - 1;
    }
    return false;
}

// A doubled marker that one of the merge passes could remove.
bool mayHoldDoubledMarker(QStringView text)
{
    return holdsRun(text, u'~', 2) || holdsRun(text, u'*', 4) || holdsRun(text, u'_', 4) || holdsRun(text, u'@', 4)
        || holdsRun(text, u'%', 4);
}

// The block without its "[ind|wid]" row prefix.
QStringView withoutRowPrefix(QStringView block)
{
    if (!block.startsWith(u'['))
        return block;
    qsizetype i = 1;
    while (i < block.size() && block.at(i).isDigit())
        ++i;
    if (i == 1 || i >= block.size() || block.at(i) != u'|')
        return block;
    qsizetype j = i + 1;
    while (j < block.size() && block.at(j).isDigit())
        ++j;
    if (j == i + 1 || j >= block.size() || block.at(j) != u']')
        return block;
    return block.mid(j + 1);
}

// Blocks whose characters are stored as typed: the merge must not touch them.
bool isCodeLikeBlock(QStringView block)
{
    const QStringView body = withoutRowPrefix(block);
    return body.startsWith(u"```") || body.startsWith(u"$$") || body.startsWith(u"\\(")
        || body.startsWith(u"\\[") || body.startsWith(u"[-]") || body.startsWith(u"![");
}

// Merges in one text block, leaving inline code spans ("`" ... "`"; a backslash escapes the next
// character, as the writer escapes it) as they are.
QString mergeOutsideCodeSpans(QStringView block)
{
    QString out;
    out.reserve(block.size());
    qsizetype segment = 0;
    bool inCode = false;
    qsizetype i = 0;
    while (i < block.size()) {
        const QChar c = block.at(i);
        if (c == u'\\') {
            i += 2;
            continue;
        }
        if (c == u'`') {
            qsizetype run = i;
            while (run < block.size() && block.at(run) == u'`')
                ++run;
            if (!inCode) {
                out += mergeDoubledMarkers(block.mid(segment, i - segment).toString());
                segment = i;
            } else {
                out += block.mid(segment, run - segment);
                segment = run;
            }
            inCode = !inCode;
            i = run;
            continue;
        }
        ++i;
    }
    const QStringView rest = block.mid(segment);
    if (inCode)
        out += rest;
    else
        out += mergeDoubledMarkers(rest.toString());
    return out;
}

} // namespace

QString mergeTouchingRuns(const QString &noteText)
{
    if (!mayHoldDoubledMarker(noteText))
        return noteText;
    QString out;
    out.reserve(noteText.size());
    const QStringView text(noteText);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype blank = text.indexOf(u"\n\n", start);
        const qsizetype end = blank < 0 ? text.size() : blank;
        const QStringView block = text.mid(start, end - start);
        if (mayHoldDoubledMarker(block) && !isCodeLikeBlock(block))
            out += mergeOutsideCodeSpans(block);
        else
            out += block;
        if (blank < 0)
            break;
        out += u"\n\n";
        start = blank + 2;
    }
    return out;
}

QString noteTextOf(const QList<DocumentNodePtr> &nodes)
{
    return mergeTouchingRuns(serializeDocumentToMarkdown(nodes));
}
