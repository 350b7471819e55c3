#pragma once

#include <QObject>

#include <optional>

// The view state of one note tree, never stored: whether the root notes are listed under "All
// notes" (`allOpen`) and the tag rows under "Tags" (`tagOpen`), both open when the menu pane
// makes it, and whether a note is being dragged (the tree redraws when a drag starts and ends).
class FoldMachine : public QObject
{
    Q_OBJECT
public:
    explicit FoldMachine(QObject *parent = nullptr);

    [[nodiscard]] bool allOpen() const { return m_allOpen; }
    [[nodiscard]] bool tagOpen() const { return m_tagOpen; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }

    // Without `flag` they invert the flag, with it they set it; both notify.
    void onToggleOpen(std::optional<bool> flag = std::nullopt);
    void onToggleTagOpen(std::optional<bool> flag = std::nullopt);
    void setDragging(bool dragging);

signals:
    void changed();

private:
    bool m_allOpen = true;
    bool m_tagOpen = true;
    bool m_dragging = false;
};
