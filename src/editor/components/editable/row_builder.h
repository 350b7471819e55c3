#pragma once

#include "editor/components/editable/editable_style.h"

#include <QGraphicsItem>
#include <QObject>
#include <QPointer>
#include <QStaticText>

#include <functional>

class CellEditor;
#include <QGraphicsProxyWidget>

// One cell of the table grid: 36 pixels high, as wide as its column, filled with the header or
// the cell background and framed with a 0.25-pixel border. It shows its text with an inner margin
// of 8, placed by the column's alignment. A click turns it into a cell editor (a CellEditor in a
// proxy widget, made then and removed when the editor loses the focus) that takes the focus
// 300 ms later; every change of the editor's text is reported at once.
class RowBuilder : public QGraphicsItem
{
public:
    static constexpr double rowHeight = 36;
    static constexpr double textMargin = 8;
    static inline int focusDelayMs = 300;

    struct Callbacks
    {
        // value, row, column
        std::function<void(const QString&, int, int)> onChange;
        std::function<void()> onClickCb;
        std::function<void(bool)> onFocusChangeCb;
        // Tab (forward) or Shift+Tab in the cell editor: row, column, forward.
        std::function<void(int, int, bool)> onTab;
    };

    RowBuilder(int row, int column, QGraphicsItem* parent = nullptr);
    ~RowBuilder() override;

    // Rebuilds the cell with its current inputs. While it is edited, the editor keeps its caret
    // and pre-edit (its text is replaced only when the value really differs).
    void setCell(const QString& value, const QString& align, double width, bool hasHeader,
                 const EditableStyle& style);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // A tap, as a click does: editing starts, onClickCb runs, the editor takes the focus later.
    void tap();
    // Starts editing with the editor focused at once, its caret at the end (Tab into the cell).
    void editNow();
    // Ends editing (the editor is removed).
    void stopEditing();

    int row() const { return m_row; }
    int column() const { return m_column; }
    const QString& value() const { return m_value; }
    bool isHeader() const { return m_hasHeader && m_row == 0; }
    bool isEditing() const { return m_editing; }
    bool editorHasFocus() const { return m_editorFocused; }
    CellEditor* editor() const;
    QGraphicsProxyWidget* editorProxy() const { return m_proxy; }
    // The alignment the text is placed with ("left" for anything unknown).
    Qt::Alignment textAlignment() const;
    QFont textFont() const;
    QColor background() const;

    QRectF boundingRect() const override { return QRectF(0, 0, m_width, rowHeight); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void startEditing();
    void applyToEditor();
    void onEditorFocus(bool focused, Qt::FocusReason reason);

    int m_row;
    int m_column;
    QString m_value;
    QString m_align = QStringLiteral("left");
    // The text laid out once for painting (a table of thousands of cells repaints the ones in view
    // without shaping their text again); made again when the text, font or width changes.
    QStaticText m_shownText;
    bool m_shownTextValid = false;
    double m_width = 40;
    bool m_hasHeader = false;
    EditableStyle m_style;
    Callbacks m_callbacks;
    bool m_editing = false;
    bool m_editorFocused = false;
    QObject m_receiver;
    QPointer<QGraphicsProxyWidget> m_proxy;
};
