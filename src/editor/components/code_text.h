#pragma once

#include "document/document_layout.h"
#include "document/text_node_position.h"
#include "document_editor/component_key.h"
#include "editor/components/code_runs.h"

#include <QFont>
#include <QGraphicsItem>
#include <QPixmap>
#include <QTextCharFormat>

#include <memory>
#include <optional>
#include <vector>

class BlinkingCaret;
class QTextLayout;

// The text of a highlighted code block with its caret and selection, and the node's
// `DocumentComponent` (it binds itself to the component key it carries).
//
// Lines never wrap. Each line has its own QTextLayout, kept until that line's text or runs
// change, so a keystroke in a long block lays out one line again instead of the whole text, and
// painting draws only the lines in the exposed rectangle. Every line is `lineHeight` high. A tab
// is one character drawn four spaces wide. Coordinates are the item's own, origin at the top-left
// of the first line. Lines near the shown part keep a picture of themselves at the device scale,
// so a repaint copies pictures instead of drawing text.
class CodeText : public QGraphicsItem, public DocumentComponent
{
public:
    CodeText(ComponentKeyPtr key, QGraphicsItem* parent = nullptr);
    ~CodeText() override;

    // The code font and the height of every line; lays every line out again when they change.
    void setFont(const QFont& font, double lineHeight);
    // The text and its runs (`formats` has one entry per style index of the runs). Lines whose
    // text and runs are unchanged keep their layout.
    void setContent(const QString& text, const std::vector<CodeRun>& runs,
                    const std::vector<QTextCharFormat>& formats);
    // None: no selection and no caret.
    void setSelection(const std::optional<TextNodeSelection>& selection, const QColor& selectionColor);
    void setCaretStyle(bool show, const QColor& color);
    // The width of an empty or narrow text.
    void setMinimumWidth(double width);
    // Underlines the input method's composing text (offsets in this text; -1: none).
    void setComposingRange(int start, int end);

    const QString& text() const { return m_text; }
    QSizeF size() const;
    int lineCount() const { return int(m_lines.size()); }
    double lineHeight() const { return m_lineHeight; }
    // The caret's rectangle, or none without a caret.
    std::optional<QRectF> caretRect() const;
    BlinkingCaret* caret() const { return m_caret; }
    // How many lines the last setContent or setFont laid out again.
    int lastRelaidLines() const { return m_relaid; }
    // The line holding the offset.
    int lineIndexOf(int offset) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // DocumentComponent
    NodePosition getBeginningPosition() const override;
    NodePosition getEndPosition() const override;
    std::optional<NodePosition> movePositionRight(const NodePosition& position,
                                                  const MovementModifiers& modifiers) const override;
    std::optional<NodePosition> movePositionLeft(const NodePosition& position,
                                                 const MovementModifiers& modifiers) const override;
    std::optional<NodePosition> movePositionUp(const NodePosition& position) const override;
    std::optional<NodePosition> movePositionDown(const NodePosition& position) const override;
    std::optional<NodePosition> getPositionAtOffset(const QPointF& localOffset) const override;
    // Throw DocumentException for a position that is not a text position.
    std::optional<QPointF> getOffsetForPosition(const NodePosition& position) const override;
    std::optional<QRectF> getRectForPosition(const NodePosition& position) const override;
    NodePosition getBeginningPositionNearX(double x) const override;
    NodePosition getEndPositionNearX(double x) const override;
    std::optional<NodePosition> getPositionAtStartOfLine(const NodePosition& position) const override;
    std::optional<NodePosition> getPositionAtEndOfLine(const NodePosition& position) const override;
    std::optional<NodePosition> getPositionOneLineUp(const NodePosition& position) const override;
    std::optional<NodePosition> getPositionOneLineDown(const NodePosition& position) const override;
    std::optional<NodeSelection> getWordSelectionAt(const NodePosition& position) const override;
    QString getContiguousTextAt(const NodePosition& position) const override;
    std::optional<Qt::CursorShape> getDesiredCursorAtOffset(const QPointF& localOffset) const override;

private:
    struct Line
    {
        int start = 0;
        int length = 0;
        std::vector<CodeRun> runs; // offsets local to the line
        std::unique_ptr<QTextLayout> layout;
        double width = 0;
        // The line drawn once at the device scale it was last painted at; pictureScale 0: not
        // drawn yet or out of date (the pixels are kept to draw into, see drawLine).
        QPixmap picture;
        double pictureScale = 0;
    };

    static QRectF boundsFor(const QSizeF& size);
    void layoutLine(Line& line, const std::vector<QTextCharFormat>& formats);
    void drawLine(QPainter* painter, Line& line, double top, double deviceScale);
    void recomputeWidth();
    void updateCaret();
    double xOf(int offset) const;
    int offsetOnLine(int lineIndex, double x) const;
    double tabSpacing() const;
    const TextNodePosition& requireText(const NodePosition& position) const;
    QList<QRectF> selectionBoxes(int firstLine, int lastLine) const;

    ComponentKeyPtr m_key;
    QString m_text;
    std::vector<Line> m_lines;
    std::vector<CodeRun> m_runs; // as last set, over m_text
    std::vector<QTextCharFormat> m_formats;
    QFont m_font;
    double m_lineHeight = 28.8;
    double m_baseline = 20;
    double m_width = 0;
    double m_minimumWidth = 0;
    std::optional<TextNodeSelection> m_selection;
    QColor m_selectionColor;
    bool m_showCaret = false;
    QColor m_caretColor = Qt::black;
    BlinkingCaret* m_caret = nullptr;
    int m_composingStart = -1;
    int m_composingEnd = -1;
    int m_relaid = 0;
};
