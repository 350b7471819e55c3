#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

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
//
// Keys typed while the page gives way to the spinner (a new note, another note opening) are held,
// unless another text field of the window has the keyboard, and handed to the page once it shows
// again and has given the focus to the title or the text: none is lost or lands elsewhere. So
// are keys typed into the first page while it is made behind the spinner; a window closing
// meanwhile (the program told to end) hands them to the page before its saves are written.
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

    // How long keys are held at most before they go to whatever has the focus (ms).
    static inline int maxKeyHoldMs = 3000;
    // Run on the worker before a big note is read whole (after its start): tests hold the whole
    // read back there to look at the note while it shows only its start.
    static inline std::function<void()> beforeWholeRead;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // Holds what is typed (only what is typed into the page with `pageOnly`).
    void holdKeys(bool pageOnly = false);
    void releaseKeysWhenFocused();
    void releaseKeys();
    [[nodiscard]] bool isPageReady() const;
    // Makes the page of `note` behind the spinner, a piece per turn, and then shows it.
    void buildPageInSteps(const std::shared_ptr<Entity> &note);
    // Makes what is left of that page at once and shows it.
    void finishPageNow();
    // Reads the rest of a big note whose page shows its first `startCount` blocks.
    void readRest(const std::shared_ptr<Entity> &note, double width, qsizetype startCount, const QString &startText);

    EditorMachine &m_editor;
    NoteMachine &m_notes;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_spinnerText = nullptr;
    SEditor *m_screen = nullptr;
    bool m_holding = false;
    bool m_pageKeysOnly = false;
    std::vector<std::unique_ptr<QKeyEvent>> m_heldKeys;
    QElapsedTimer m_heldSince;
    QTimer m_release;
    // The note whose blocks are being read on a worker, and the one they were read for.
    std::weak_ptr<Entity> m_readingAhead;
    std::weak_ptr<Entity> m_readAhead;
    // The note whose page is built on the next turn.
    std::weak_ptr<Entity> m_pageBuildDue;
    // A page built behind the spinner whose layer is still to be told (as it shows).
    bool m_layerNoticeDue = false;
    // The page is being made behind the spinner (buildPageInSteps).
    bool m_pageSteps = false;
};
