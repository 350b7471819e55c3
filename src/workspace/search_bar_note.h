#pragma once

#include "workspace/note_text_search.h"
#include "workspace/search_hits_item.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class EditorMachine;
class FocusNode;
class QAbstractButton;
class QLabel;
class SAppBarSearch;
class SearchFieldController;

// The in-note search bar at the top of the note screen's side bar: finds every occurrence of a
// text in the open note's text blocks, selects them one after the other with wrap-around, shows
// how many it found, and replaces the selected text.
//
// It works on the editor objects of `editor` as they are when it acts (the text layer is rebuilt
// for every note). The matches are drawn over the text layer by a SearchHitsItem and never
// written into the document. `onChange` is the editor's change callback (the autosave after an
// edit); `focusNode`, when given, is the search field's focus node and must outlive the bar.
class SearchBarNote : public QWidget
{
    Q_OBJECT
public:
    SearchBarNote(EditorMachine &editor, bool isPad, std::function<void()> onChange, FocusNode *focusNode,
                  QWidget *parent = nullptr);
    ~SearchBarNote() override;

    // Fills the note screen's side-bar slot "searchBar" with the bar.
    static void installInSideBar();

    // Searches for `text` (the search field's change handler). Unless `force`d, a text equal to the
    // last one searched for does nothing.
    void search(const QString &text, bool force = false);
    // Selects match `index` in the editor and scrolls it into view.
    void select(int index);
    void next();
    void previous();
    // Enter in the search field: next, then the field gets the focus back.
    void nextAndRefocus();
    // Replaces an expanded selection with the replacement text, then searches again.
    void replace();

    [[nodiscard]] const QList<NoteTextMatch> &matches() const { return m_matches; }
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    [[nodiscard]] QString replaceText() const { return m_replaceText; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] SAppBarSearch *searchField() const { return m_searchField; }
    [[nodiscard]] SAppBarSearch *replaceField() const { return m_replaceField; }
    // The decoration over the text layer (none before a search or without a text layer).
    [[nodiscard]] SearchHitsItem *hits() const { return m_hits; }

    // The two deferred steps (ms): refocus after Enter, search after Replace.
    int refocusDelayMs = 100;
    int researchDelayMs = 100;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateCount();
    void updateHits();
    void editorChanged();

    EditorMachine &m_editor;
    bool m_isPad;
    std::function<void()> m_onChange;
    FocusNode *m_focusNode;
    SearchFieldController *m_searchController;
    SearchFieldController *m_replaceController;
    SAppBarSearch *m_searchField = nullptr;
    SAppBarSearch *m_replaceField = nullptr;
    QLabel *m_count = nullptr;
    QAbstractButton *m_replaceButton = nullptr;
    QPointer<SearchHitsItem> m_hits;
    QString m_searchText;
    QString m_replaceText;
    int m_index = 0;
    QList<NoteTextMatch> m_matches;
    const void *m_document = nullptr;
};
