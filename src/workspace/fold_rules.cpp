/*
 * Works out where a dragged note may land, from the set of ids noteSubtree() collects, words the
 * question asked before a move to the top, and computes the tree's height.
 */
#include "workspace/fold_rules.h"

#include "l10n/s.h"
#include "store/note_machine.h"

#include <QTextBoundaryFinder>

#include <vector>

QSet<QString> noteSubtree(const NoteMachine &notes, const QString &id)
{
    // The set holds `id` itself even when the store has no such note, so a row with that id is
    // still refused.
    QSet<QString> seen{id};
    std::vector<QString> pending{id};
    while (!pending.empty()) {
        const QString current = pending.back();
        pending.pop_back();
        const std::shared_ptr<Entity> note = notes.entityVos.value(current);
        if (!note)
            continue;
        for (const QString &child : note->children) {
            if (!seen.contains(child)) {
                seen.insert(child);
                pending.push_back(child);
            }
        }
    }
    return seen;
}

bool foldRowAcceptsDrop(const QSet<QString> &draggedSubtree, const QString &targetId)
{
    return !targetId.isEmpty() && !draggedSubtree.contains(targetId);
}

QString cutMoveTitle(const QString &title)
{
    constexpr int kShown = 6;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    int count = 0;
    qsizetype end = 0;
    while (graphemes.toNextBoundary() >= 0) {
        ++count;
        // `end` marks where the sixth character stops, but only a seventh causes the cut: "abcdef"
        // stays whole, "abcdefg" becomes "abcdef...".
        if (count == kShown)
            end = graphemes.position();
        if (count > kShown)
            return title.left(end) + QStringLiteral("...");
    }
    return title;
}

QString moveToTopQuestion(const Entity &note)
{
    const S &s = S::current();
    if (note.parent.isEmpty())
        return s.changeSortQuestion();
    QString text = s.moveNote1() + QLatin1Char('[') + cutMoveTitle(note.title) + QLatin1Char(']');
    if (!note.children.isEmpty())
        text += QLatin1Char('(') + s.moveNote3() + QLatin1Char(')');
    return text + s.moveNote2();
}

int foldListHeight(double windowHeight, bool isPhone, bool isPad)
{
    // A desktop window 150 high counts as 200 and gives 35. With both flags set, the phone's value
    // is used.
    const int height = int(qMax(200.0, windowHeight));
    return height - (isPhone ? 200 : isPad ? 170 : 165);
}
