#pragma once

#include <QSet>
#include <QString>

class Entity;
class NoteMachine;

// Rules of the note tree that need no widget.

// The note `id` and every note below it, following the children lists (a damaged tree that
// loops is walked once).
[[nodiscard]] QSet<QString> noteSubtree(const NoteMachine &notes, const QString &id);

// Whether the row of note `targetId` takes the dragged note whose subtree (noteSubtree) is
// `draggedSubtree`: never the note itself nor a note anywhere below it, so no move can make a
// note its own ancestor.
[[nodiscard]] bool foldRowAcceptsDrop(const QSet<QString> &draggedSubtree, const QString &targetId);

// The title as the move question shows it: its first 6 characters (user-perceived, so an emoji
// is never cut in two) followed by "..." when it is longer.
[[nodiscard]] QString cutMoveTitle(const QString &title);

// The question asked when `note` is dropped on "All notes": "Change the sorting?" for a root
// note, else "Move note[title](Internal hierarchy unchanged)to the top", the part in parentheses
// only when the note has children.
[[nodiscard]] QString moveToTopQuestion(const Entity &note);

// Whether a sort rule lets a note be dropped below another (rules 0 and 1, by position).
[[nodiscard]] constexpr bool sortRuleAllowsBelow(qint64 rule)
{
    return rule <= 1;
}

// The height of the note tree in the menu pane of a window `windowHeight` high (taken as at least
// 200): less 165 on the desktop, 170 on a tablet, 200 on a phone.
[[nodiscard]] int foldListHeight(double windowHeight, bool isPhone, bool isPad);
