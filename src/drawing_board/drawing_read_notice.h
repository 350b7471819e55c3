#pragma once

#include <QLabel>

class EditorMachine;

// A lasting strip over the note page while the open note's stored drawing could not be read in
// full: it says that what could be read is shown and that the drawing is kept as stored (the board
// takes no change then). Hidden for every other note.
class DrawingReadNotice : public QLabel
{
    Q_OBJECT
public:
    explicit DrawingReadNotice(EditorMachine &editor, QWidget *parent = nullptr);

private:
    void follow();
    void place();
    bool eventFilter(QObject *watched, QEvent *event) override;

    EditorMachine &m_editor;
};
