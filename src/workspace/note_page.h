#pragma once

#include <QWidget>

class NoteBody;
class WorkspaceContext;

// The page of the route "/note" on the phone layout: the app bar with a way back and the note
// body, which edits the store's current note.
class NotePage : public QWidget
{
    Q_OBJECT
public:
    explicit NotePage(WorkspaceContext &context, QWidget *parent = nullptr);

    [[nodiscard]] NoteBody *body() const { return m_body; }

private:
    NoteBody *m_body = nullptr;
};
