#pragma once

#include <QGraphicsView>
#include <QPointer>

class EditorMachine;
class NotePageScene;

// The page frame of the note screen: shows the open note's page scene through the editor
// state's zoom transform; its two scroll bars are the page's vertical and horizontal scroll,
// reported to the editor state and moved by it. Ctrl + mouse wheel zooms. The view's size is the
// editor's content size.
class NotePageView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit NotePageView(EditorMachine &editor, QWidget *parent = nullptr);

    // Shows the editor's current scene (none while `hidden`, as under the secret-note lock) and
    // follows its zoom and scroll position.
    void follow(bool hidden = false);
    [[nodiscard]] NotePageScene *pageScene() const;
    // The view's size becomes the editor's content size (where no workspace sets it).
    void setReportsContentSize(bool reports) { m_reportsSize = reports; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateViewport();

    EditorMachine &m_editor;
    QPointer<NotePageScene> m_shown;
    bool m_following = false;
    bool m_reportsSize = false;
};
