#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class FoldMachine;
class QWidget;
class WorkspaceContext;

// What the rows of the note tree do: the "Favorites", "Tags" and "All notes" rows, the note rows
// (open, expand, new sub-note, the "More" menu), the tag rows (filter, new tagged note, delete the
// tag) and the drops of a dragged note. Every change goes through a NoteMachine method; this class
// chooses it, asks where a question is due, and rebuilds the editor. The same tree serves the
// desktop and the tablet and phone drawers: on a tablet the handlers that open or create a note
// close the drawer, on a phone they show the note page "/note".
class FoldActions : public QObject
{
    Q_OBJECT
public:
    FoldActions(WorkspaceContext &context, FoldMachine &fold, QObject *parent = nullptr);

    // Closes the slide-in drawer that holds the tree (tablet and phone).
    std::function<void()> closeDrawer;
    // Makes the tree follow note `id` (a child of `parentId`, "" for a root note) taken to the
    // recycle bin with its subtree, without going over all of its rows; set by the tree.
    std::function<void(const QString &id, const QString &parentId)> followSubtreeDelete;

    // ---- the three header rows ----
    void switchFav();
    void tagsArrow();
    void tagsTap();
    void allArrow();
    void allTap();
    // "New note/folder": a new root note, made current.
    void newNote();
    // "Sort": the sort-mode dialog; Confirm stores the rule and re-sorts the root list.
    void chooseSortRule(QWidget *anchor);
    // Opens the note of the first row of the note list, keeping the list filter; nothing when the
    // list is empty.
    void autoSwitch();

    // ---- note rows ----
    // Opens the note (which also shows all notes and clears the tag filter).
    void openNote(const QString &id);
    // The row's arrow: a collapsed note is first checked against the server (a newer version is
    // fetched with its children), then its expanded flag is inverted.
    void toggleFold(const QString &id);
    // "New subnote" on a row at `depth`: a new last child, made current.
    void subNote(const QString &id, int depth);
    // The "More" menu: "delete", "secret" (only while the profile has encrypted sync on), "copy",
    // "link", and the disabled hint "drag".
    [[nodiscard]] QStringList menuValues(const QString &id) const;
    [[nodiscard]] QString menuLabel(const QString &value, const QString &id) const;
    void runMenu(const QString &value, const QString &id, QWidget *anchor);
    // Password access of a note and its subtree.
    void toggleSecret(const QString &id, QWidget *anchor);

    // ---- tag rows ----
    // Shows the notes that carry the tag (letter case ignored) and opens the first of them.
    void tagTap(const QString &tag);
    // "+": a new root note carrying the tag.
    void tagAdd(const QString &tag);
    // "Delete tag", after the user confirms: the tag leaves every note and the tag list.
    void tagDelete(const QString &tag, QWidget *anchor);

    // ---- drops of a dragged note ----
    // On "All notes": after the user confirms, the note becomes the first root note.
    void dropOnAllNotes(const QString &id, QWidget *anchor);
    // On the row of `targetId`: a child dropped on its parent becomes its first child (after a
    // question); otherwise the user chooses below the target or as its last child. A target the
    // note cannot go to (itself, a note below it) is refused silently.
    void dropOnNote(const QString &id, const QString &targetId, QWidget *anchor);

private:
    // After a note was created or opened from the tree: the note page on a phone, the drawer
    // closes on a tablet.
    void afterCreate();
    // Runs `work` once no search is running.
    void whenSearchDone(std::function<void()> work);

    WorkspaceContext &m_context;
    FoldMachine &m_fold;
};
