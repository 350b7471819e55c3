#pragma once

#include <QWidget>

#include <memory>

class Entity;
class EditorMachine;
class NoteMachine;
class QLabel;
class QStackedLayout;
class SEditor;

// The editor host: a spinner (with the store's error text, or "  Loading...") while the editor
// re-initialises or no note with loaded content is current; otherwise the note screen of the
// current note, whose editor it builds when none exists yet (a big note's blocks are read on a
// worker first, the spinner showing meanwhile).
class DEditor : public QWidget
{
    Q_OBJECT
public:
    DEditor(EditorMachine &editor, NoteMachine &notes, QWidget *parent = nullptr);

    [[nodiscard]] SEditor &screen() const { return *m_screen; }
    [[nodiscard]] bool isShowingSpinner() const;
    [[nodiscard]] QString spinnerText() const;
    // The title the screen shows.
    [[nodiscard]] QString shownTitle() const;

private:
    void refresh();

    EditorMachine &m_editor;
    NoteMachine &m_notes;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_spinnerText = nullptr;
    SEditor *m_screen = nullptr;
    // The note whose blocks are being read on a worker, and the one they were read for.
    std::weak_ptr<Entity> m_readingAhead;
    std::weak_ptr<Entity> m_readAhead;
};
