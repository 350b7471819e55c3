#pragma once

#include <QString>

#include <functional>

class NoteMachine;
class QScrollBar;

// The link picker's behaviour: the highlighted row (`selectedIndex`, 0 at start and after every
// change of the search text), the keys of its search field and the list's scroll position
// (`scrollController`, the list's vertical scroll bar).
class RelationPanelState
{
public:
    static constexpr int kRowHeight = 56;
    static constexpr int kScrollMs = 200;

    RelationPanelState(NoteMachine &notes, std::function<void(const QString &id, const QString &title)> onSelect);

    int selectedIndex = 0;
    QScrollBar *scrollController = nullptr;
    // Moves the list to an offset, animated (200 ms, an ease curve); none: set at once.
    std::function<void(int offset)> animateTo;

    // The search text changed: the highlight goes back to the first row and a search starts.
    void valueChange(const QString &text);
    // A key of the search field: "Enter" chooses the highlighted row, "Arrow Down" and "Arrow Up"
    // move the highlight (never past the ends) and scroll the list. True when the key was used.
    bool titleHandleKey(const QString &label, bool isControlPressed);
    // Chooses row `index` of the results.
    void choose(int index);

private:
    void scrollTo(int offset);

    NoteMachine &m_notes;
    std::function<void(const QString &, const QString &)> m_onSelect;
};
