#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class WorkspaceContext;

// The actions on single notes of the note list and on the recycle bin as a whole. Every change
// goes through a NoteMachine method; this class chooses the method, asks where a question is
// due and rebuilds the editor afterwards.
//
// "After the switch delay" means: the editor shows its spinner at once and the work runs from a
// one-shot timer (NoteOpener::afterDelay).
class NoteRowActions : public QObject
{
    Q_OBJECT
public:
    explicit NoteRowActions(WorkspaceContext &context, QObject *parent = nullptr);

    // The "More" menu of a row: "new", "delete", "copy", "link" for a live note; "recycle",
    // "delete" for a note in the recycle bin.
    [[nodiscard]] bool isRecycled(const QString &id) const;
    [[nodiscard]] QStringList menuValues(const QString &id) const;
    [[nodiscard]] static QString menuLabel(const QString &value, bool recycled);
    // Runs a menu value on the row of note `id` (titled `title`).
    void runMenuAction(const QString &value, const QString &id, const QString &title,
                       QWidget *anchor);

    // ---- live notes (desktop and tablet) ----
    void subNote(const QString &id);
    // Moves the note to the recycle bin; a note with children only after the user confirms.
    void deleteNote(const QString &id, QWidget *anchor);
    void copyNote(const QString &id);
    void copyLink(const QString &title, const QString &id, QWidget *anchor);
    // ---- recycled notes ----
    void restore(const QString &id);
    void deleteForever(const QString &id);

    // ---- the phone's swipe actions ----
    struct SwipeAction
    {
        QString value;  // "fav", "new", "delete", "recycle", "deleteForever"
        QString label;
        bool destructive = false;
        bool filled = false; // the favourite's heart
        int share = 1;       // of the action area
    };
    // The actions uncovered by swiping the row of note `id` to the left.
    [[nodiscard]] QList<SwipeAction> swipeActions(const QString &id) const;
    void runSwipeAction(const QString &value, const QString &id, QWidget *anchor);
    void phoneToggleFav(const QString &id);
    void phoneSubNote(const QString &id);
    void phoneDelete(const QString &id, QWidget *anchor);
    void phoneRestore(const QString &id);
    void phoneDeleteForever(const QString &id);

    // ---- the recycle-bin entry of the menu ----
    // Shows the recycle bin in the list and opens its first note. `closeDrawer` closes the
    // slide-in menu of the tablet and phone layouts.
    void openRecycleBin(const std::function<void()> &closeDrawer = {});
    // Empties the recycle bin after the user confirms, even when it looks empty.
    void emptyRecycleBin(QWidget *anchor);

private:
    WorkspaceContext &m_context;
};
