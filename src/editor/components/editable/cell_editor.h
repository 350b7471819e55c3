#pragma once

#include <QPlainTextEdit>

// The editor of one table cell: a multi-line field of at most 100 lines, its text aligned like the
// cell and its first line centred in the 36-pixel cell. It keeps its caret and any input-method
// pre-edit when the table gives it the cell's text again (setCellText changes nothing when the
// text is the same, and waits while a composition runs).
class CellEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int maxLines = 100;

    explicit CellEditor(QWidget* parent = nullptr);

    // Shows the cell's value: replaced only when it differs from the editor's text and no
    // composition is running; the caret keeps its offset (clamped to the new text).
    void setCellText(const QString& text);
    void setCellAlignment(Qt::Alignment alignment);
    void setCellFont(const QFont& font, const QColor& color, const QColor& background);
    // A composition (pre-edit) is running.
    [[nodiscard]] bool isComposing() const;
    [[nodiscard]] QString preeditText() const;

    // As small as the cell it sits in.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    QSize sizeHint() const override { return QSize(80, 34); }

signals:
    void focusChanged(bool focused, Qt::FocusReason reason);
    // The committed text changed (never for pre-edit alone).
    void cellTextChanged(const QString& text);
    // Tab (forward) or Shift+Tab: the table moves the editing to the next or previous cell.
    void tabPressed(bool forward);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centreFirstLine();

    QString m_reported;
    QString m_preedit;
};
