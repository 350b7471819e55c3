#pragma once

#include <QWidget>

class QStackedLayout;
class WorkspaceContext;

// The body of the phone's note page: a spinner while the store is loading, then the note editor
// host. While it exists the change timer of the open note runs.
class NoteBody : public QWidget
{
    Q_OBJECT
public:
    explicit NoteBody(WorkspaceContext &context, QWidget *parent = nullptr);
    ~NoteBody() override;

    [[nodiscard]] bool isShowingEditor() const;

private:
    void refresh();

    WorkspaceContext &m_context;
    QStackedLayout *m_stack = nullptr;
    bool m_started = false;
};
