#pragma once

#include <QToolButton>

#include <optional>

class WorkspaceContext;

// The outline-and-search button: asks the note editor to show or hide its side bar ("Show
// outline & search" or "Hide outline & search", "(Ctrl+F)"). On a tablet it also hides the note
// list while that is shown.
class RightBar : public QToolButton
{
    Q_OBJECT
public:
    explicit RightBar(WorkspaceContext &context, QWidget *parent = nullptr);

    void press();

private:
    void refresh();
    WorkspaceContext &m_context;
    // What the button shows now: it is drawn again only when one of them changes (the editor
    // changes often, a note switch among them).
    std::optional<bool> m_shown;
    QColor m_color;
    QString m_tip;
};
