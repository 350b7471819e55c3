#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QToolButton>

#include <memory>

class EditorMachine;
class NotePageScene;
class QGraphicsProxyWidget;
class SEditorState;

// The text layer's frame on the page: the title row (emoji button and title field) above the
// block editor, and the insets of the text column. In the text mode the title row is shown; in
// the other modes an empty strip of the same height stands in its place (the screen then shows
// a title field of its own above the canvas).
//
// Its items live in the note's page scene and go with it; attach() builds them for a new scene.
class EditorBoard : public QObject
{
    Q_OBJECT
public:
    // Layout of the board on a desktop page.
    static constexpr double kTopInset = 38;      // above the title row
    static constexpr double kTitleRowHeight = 49;
    static constexpr double kTitleIndent = 54;   // 38 in the old layout
    static constexpr double kTextTopInset = 7;   // 6 in the old layout
    static constexpr double kTextLeft = 38;      // the title row margin of the desktop page
    static constexpr double kTextRightInset = 80;
    static constexpr double kEmojiWidth = 30;
    // The next note's title row is made this long after a page is built.
    static constexpr int kSpareRowDelayMs = 500;

    EditorBoard(EditorMachine &editor, SEditorState &state, QObject *parent = nullptr);
    ~EditorBoard() override;

    // Builds the title row into `scene` (a new note's scene) and places the text column.
    void attach(NotePageScene *scene, bool oldLayout);
    // Makes the title row the next page takes, when none is ready.
    void prepareRow();
    // Shows the title row (text mode) or the strip standing in for it.
    void setShowTitle(bool show);
    // Width of the board (the text width); the title field is that less 168 px, at least 138.
    void setWidth(double width);
    // The title text changed outside the field (another note, an undo).
    void syncTitle();

    [[nodiscard]] QLineEdit *titleField() const { return m_title; }
    [[nodiscard]] QToolButton *emojiButton() const { return m_emoji; }
    // Top of the text column on the page.
    [[nodiscard]] double textTop() const;

private:
    void onEmoji();
    // A new title row (a top-level widget, as the scene's proxy wants it), with its window made.
    [[nodiscard]] std::unique_ptr<QWidget> makeRow();
    // The style sheets of a title row's field and emoji button, for the theme as it stands.
    static void styleRow(QLineEdit *title, QToolButton *emoji);

    EditorMachine &m_editor;
    SEditorState &m_state;
    QPointer<NotePageScene> m_scene;
    QPointer<QGraphicsProxyWidget> m_proxy;
    QPointer<QLineEdit> m_title;
    QPointer<QToolButton> m_emoji;
    // The next note's title row, made ahead once a page is shown: making a row's window takes
    // round trips to the X server, which opening a note then does not wait for.
    std::unique_ptr<QWidget> m_spareRow;
    bool m_oldLayout = false;
    bool m_showTitle = true;
    double m_width = 880;
};
