#pragma once

#include <QFrame>
#include <QList>
#include <QVariantMap>

class EditorMachine;
class QLabel;
class QListWidget;
class QListWidgetItem;

// The outline in the note page's side bar: a header ("Outline") and one row per heading of the
// open note, indented and sized by level; "No headline found" when there is none. A click puts
// the caret at the start of that heading and scrolls the page to 300 px above it.
//
// It shows EditorMachine::outLineViewList and follows the editor's notifications; the rows are
// made again only when the list differs from the one shown, so a rebuild of the page costs a
// list comparison.
class OutlineViewNote : public QFrame
{
    Q_OBJECT
public:
    OutlineViewNote(EditorMachine &editor, bool isPad, bool largeIcon, QWidget *parent = nullptr);

    // Shows the editor's current outline (when it differs from the one shown).
    void sync();
    [[nodiscard]] QListWidget *list() const { return m_list; }
    [[nodiscard]] QLabel *emptyTip() const { return m_empty; }

    // Puts the caret at offset 0 of block `id` and sets the page position to 300 px above it
    // (never below 0). False when the block is not in the document.
    static bool selectTitle(EditorMachine &editor, const QString &id);
    // The page position a heading whose caret rectangle starts at `caretTop` scrolls to.
    [[nodiscard]] static double scrollTargetFor(double caretTop);

private:
    void rowClicked(QListWidgetItem *item);

    EditorMachine &m_editor;
    bool m_isPad;
    QLabel *m_empty = nullptr;
    QListWidget *m_list = nullptr;
    QList<QVariantMap> m_shown;
    bool m_synced = false;
};
