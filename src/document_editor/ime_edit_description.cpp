/*
 * Works out the single edit that turns one editing value's text into another's. The equal start
 * and end of the two texts are set aside, and what remains between them is the removed range and
 * the inserted text. The edit's type follows from which of those two is empty.
 */
#include "document_editor/ime_edit_description.h"

QString toString(ImeEditDescription::Type type)
{
    switch (type) {
    case ImeEditDescription::Type::Null: return QStringLiteral("Null");
    case ImeEditDescription::Type::EndInsert: return QStringLiteral("EndInsert");
    case ImeEditDescription::Type::FrondInsert: return QStringLiteral("FrondInsert");
    case ImeEditDescription::Type::MidInsert: return QStringLiteral("MidInsert");
    case ImeEditDescription::Type::Replace: return QStringLiteral("Replace");
    case ImeEditDescription::Type::Delete: return QStringLiteral("Delete");
    case ImeEditDescription::Type::UnKnow: return QStringLiteral("UnKnow");
    }
    return QString();
}

ImeEditDescription diffEditingValues(const TextEditingValue& previous, const TextEditingValue& incoming,
                                     bool hasSelection)
{
    using Type = ImeEditDescription::Type;
    const QString& o = previous.text;
    const QString& n = incoming.text;
    ImeEditDescription description;
    description.hasSelection = hasSelection;
    // Equal texts give the Null type even if the caret or composing range differs.
    if (o == n)
        return description;

    const int oLength = int(o.size());
    const int nLength = int(n.size());
    const int shorter = qMin(oLength, nLength);
    int prefix = 0;
    while (prefix < shorter && o.at(prefix) == n.at(prefix))
        ++prefix;
    int suffix = 0;
    // The suffix may not reach into the prefix. For "aa" to "aaa" the prefix takes 2, so no suffix
    // is counted and one "a" is inserted at 2.
    while (suffix < shorter - prefix && o.at(oLength - 1 - suffix) == n.at(nLength - 1 - suffix))
        ++suffix;
    int start = prefix;
    int removedEnd = oLength - suffix;
    int insertedEnd = nLength - suffix;

    // A pure insertion of repeated characters can sit anywhere in the repeated run: the incoming
    // caret says where.
    if (removedEnd == start && incoming.selectionExtent >= 0) {
        // For "aa" to "aaa" with the incoming caret at 1, the insertion moves from 2 to 0. The
        // move is made only if the text on both sides of the new place still matches.
        const int inserted = insertedEnd - start;
        const int caretStart = incoming.selectionExtent - inserted;
        if (caretStart >= 0 && caretStart != start && caretStart + inserted <= nLength && caretStart <= oLength
            && o.left(caretStart) == n.left(caretStart)
            && o.mid(caretStart) == n.mid(caretStart + inserted)) {
            start = caretStart;
            removedEnd = caretStart;
            insertedEnd = caretStart + inserted;
        }
    }

    // For "cat" to "cut" this gives the range [1, 2) and the text "u"; for "abc" to "ac" it gives
    // [1, 2) and no text.
    description.start = start;
    description.end = removedEnd;
    description.text = n.mid(start, insertedEnd - start);
    const int caret = incoming.hasComposing() ? incoming.composingEnd : incoming.selectionEnd();
    if (removedEnd == start) {
        // The end is tested first, so typing into an empty text is an EndInsert.
        description.type = start == oLength ? Type::EndInsert : start == 0 ? Type::FrondInsert : Type::MidInsert;
        description.newS = incoming.selectionEnd();
    } else if (insertedEnd == start) {
        description.type = Type::Delete;
        description.newS = incoming.selectionEnd();
    } else {
        description.type = Type::Replace;
        description.newS = caret;
    }
    return description;
}
