/*
 * Builds the details text of the open note and jumps to the first place where a search text
 * occurs. Both entry points clear their request on the editor before any early return, so a
 * request that cannot be served is not left pending. Word counting walks the text blocks one by
 * one and sums a scan of each block's plain text.
 */
#include "editor/screen/note_details.h"
#include "editor/page/ui_support.h"

#include "document/common_editor_operations.h"
#include "document/document_layout.h"
#include "document/document_position.h"
#include "document/mutable_document.h"
#include "document/text_node.h"
#include "document/text_node_position.h"
#include "editor/page/editor_machine.h"
#include "editor/page/page_dialogs.h"
#include "l10n/date_skeleton.h"
#include "l10n/s.h"
#include "store/entity.h"

#include <QApplication>

namespace note_details {

namespace {

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

QString dateTimeText(qint64 ms, const QLocale &locale)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms);
    return formatDateSkeleton(time, QStringLiteral("yMd"), locale) + QLatin1Char(' ')
           + formatDateSkeleton(time, QStringLiteral("Hms"), locale);
}

} // namespace

int countTextWords(const QString &text)
{
    // A word boundary falls only where a word character meets a non-word one, so a run of word
    // characters matches the letters-only pattern exactly when the whole run is letters.
    int count = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (!isWordChar(c)) {
            // Only the plain blank is skipped: a tab, a line break or a punctuation mark counts
            // one, and a character stored as a surrogate pair counts two.
            if (c != QLatin1Char(' '))
                ++count;
            ++i;
            continue;
        }
        qsizetype end = i;
        bool lettersOnly = true;
        while (end < n && isWordChar(text.at(end))) {
            lettersOnly = lettersOnly && isAsciiLetter(text.at(end));
            ++end;
        }
        // A run with a digit or "_" in it counts each of its characters. "ab1 cd, x" gives 3 for
        // "ab1", 1 for "cd", 1 for the comma and 1 for "x", so 6.
        count += lettersOnly ? 1 : int(end - i);
        i = end;
    }
    return count;
}

int countWords(const MutableDocument &document)
{
    int count = 0;
    for (const DocumentNodePtr &node : document.nodes()) {
        // Blocks that are not text nodes fail the cast and add nothing.
        if (const auto *text = dynamic_cast<const TextNode *>(node.get()))
            count += countTextWords(text->plainText());
    }
    return count;
}

QString detailsMessage(qint64 createTime, qint64 updateTime, int words, const QLocale &locale)
{
    return QStringLiteral("\n") + texts().detail3() + dateTimeText(createTime, locale) + QStringLiteral(" \n\n")
           + texts().detail4() + dateTimeText(updateTime, locale) + QStringLiteral(" \n\n")
           + texts().detail5() + QStringLiteral(" ") + QString::number(words) + QStringLiteral(" ")
           + texts().detail6();
}

void showInfoDialog(EditorMachine &editor, QWidget *parent)
{
    const Entity *entity = editor.entity();
    const std::shared_ptr<MutableDocument> document = editor.document();
    // Cleared ahead of the check below, so the request also ends when no note is open.
    editor.setNeedShowInfo(false);
    if (!entity || !document)
        return;
    PageDialogs::current().inform(parent ? parent : QApplication::activeWindow(), texts().detail2(),
                                  detailsMessage(entity->createTime, entity->updateTime, countWords(*document)));
}

bool goToSearch(EditorMachine &editor, const QString &text)
{
    editor.setNeedSearch(QString());
    const std::shared_ptr<MutableDocument> document = editor.document();
    if (text.isEmpty() || !document)
        return false;
    const QString needle = text.toLower();
    for (const DocumentNodePtr &node : document->nodes()) {
        const auto *block = dynamic_cast<const TextNode *>(node.get());
        if (!block)
            continue;
        // The search runs inside one block at a time, so a text that spans two blocks is not
        // found.
        const qsizetype at = block->plainText().toLower().indexOf(needle);
        if (at < 0)
            continue;
        if (const std::shared_ptr<CommonEditorOperations> &operations = editor.operations())
            operations->addSelection(block->id(), int(at), int(at + needle.size()));
        if (DocumentLayout *layout = editor.documentLayout()) {
            const std::optional<QRectF> rect
                = layout->getRectForPosition(DocumentPosition(block->id(), TextNodePosition(int(at))));
            if (rect) {
                // Leaves 300 px above the match but never scrolls past the top: a match at 1000
                // scrolls to 700, one at 120 scrolls to 0.
                const double top = std::max(0.0, rect->top() - 300);
                if (top != editor.position())
                    editor.setPositionY(top, true);
            }
        }
        // Stops at the first block with a match, even if the layout gave no rectangle to scroll
        // to.
        return true;
    }
    return false;
}

} // namespace note_details
