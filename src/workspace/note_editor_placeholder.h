#pragma once

#include <QWidget>

class QLabel;
class QStackedLayout;
class WorkspaceContext;

// The editor host until the note editor is built: a spinner captioned with the store's error
// text (or "  Loading...") while the editor re-initialises or no note with loaded content is
// current; otherwise the title of the note the editor holds and "not available".
class NoteEditorPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit NoteEditorPlaceholder(WorkspaceContext &context, QWidget *parent = nullptr);

    [[nodiscard]] bool isShowingSpinner() const;
    [[nodiscard]] QString shownTitle() const;
    [[nodiscard]] QString spinnerText() const;

private:
    void refresh();

    WorkspaceContext &m_context;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_spinnerText = nullptr;
    class NotAvailableView *m_note = nullptr;
};
