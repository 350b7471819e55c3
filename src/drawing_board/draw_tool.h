#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class DrawingController;
class EditorMachine;
class QAbstractButton;
class QLabel;
class QSlider;

// The whiteboard's tool bar: Pen, Brush, Highlighter, Select and move, Shapes, Colour, Thickness,
// Eraser and Eraser once (in the bottom-bar form: Pen, Brush, Highlighter, Select and move,
// Colour, Eraser, Eraser once, Thickness, Shapes). Each tool button writes its preset into the
// board's configuration and asks the editor to rebuild; Shapes and Thickness open the two pop-ups
// (ShapeTool, LinePicker) through the editor's flags. The current tool's icon is drawn in the
// theme's primary colour.
class DrawTool : public QFrame
{
    Q_OBJECT
public:
    struct Form
    {
        bool bottomBar = false;
        bool inAppBar = false;
        bool narrow = false;
        bool portrait = false;
    };

    // The tools act on the open note's drawing board (none: the buttons do nothing).
    DrawTool(EditorMachine &editor, Form form, QWidget *parent = nullptr);

    // The colour dialog: the picked colour, or none when cancelled (ColorDialog::pick).
    std::function<std::optional<QColor>(const QColor &initial, QWidget *parent)> pickColor;

    // Bar width W and button width w of a form.
    [[nodiscard]] static int barWidth(const Form &form, int screenWidth);
    [[nodiscard]] static int buttonWidth(const Form &form);

    // The button actions (what a click does).
    void pen();
    void brush();
    void highlighter();
    void selectAndMove();
    void eraser();
    void eraserOnce();
    void chooseColor();

private:
    void rebuild();
    void refresh();
    QAbstractButton *addButton(const QString &name, const QString &asset, int iconSize, const QString &tip,
                               bool current, std::function<void()> action);

    EditorMachine &m_editor;
    Form m_form;
    QWidget *m_row = nullptr;
    // The tool and pen flag as at the last build (the colour button's bar and isPen follow it).
    bool m_isPenAtBuild = false;
    // What the row shows, as at its last build.
    QString m_shownAtBuild;
};

// The pop-up row of the five shape tools, shown while the editor's shape pop-up flag is set. A
// shape keeps the current colour and gets thickness 4; choosing one closes the pop-up.
class ShapeTool : public QFrame
{
    Q_OBJECT
public:
    ShapeTool(EditorMachine &editor, bool bottomBar, QWidget *parent = nullptr);

    void choose(int index);
    void follow();

private:
    EditorMachine &m_editor;
    bool m_bottomBar;
};

// The pop-up thickness slider (1 to 50), shown while the editor's thickness pop-up flag is set. It
// opens at the last value dragged; the release sets the thickness to the whole part of the value
// (for the pens also their thickness and the "draw_thickness" setting) and closes the pop-up.
class LinePicker : public QFrame
{
    Q_OBJECT
public:
    LinePicker(EditorMachine &editor, bool bottomBar, QWidget *parent = nullptr);

    [[nodiscard]] QSlider *slider() const { return m_slider; }
    // The end of a drag at `value`.
    void release(double value);
    void follow();

private:
    EditorMachine &m_editor;
    bool m_bottomBar;
    QSlider *m_slider = nullptr;
    QLabel *m_value = nullptr;
};
