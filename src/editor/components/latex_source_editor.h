#pragma once

#include <QFrame>
#include <QPlainTextEdit>

class QPushButton;

// The text field of a formula's source: at most four lines, no frame. Enter and Arrow Down are
// swallowed, and so is Tab unless Ctrl is held, while no input-method composition is running;
// every other key (and every key during a composition) is handled as usual. Reports its focus.
class LatexSourceEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit LatexSourceEdit(QWidget* parent = nullptr);

    [[nodiscard]] bool isComposing() const { return m_composing; }
    // Whether the filter swallows the key (press) event.
    [[nodiscard]] bool swallows(const QKeyEvent& event) const;

signals:
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_composing = false;
};

// The formula source editor shown in a selected formula block while it is edited: the source field
// in a rounded box (secondary colour, grey border) with the example hint, and the Confirm button.
class LatexSourceEditor : public QFrame
{
    Q_OBJECT
public:
    explicit LatexSourceEditor(const QColor& background, QWidget* parent = nullptr);

    LatexSourceEdit* edit() const { return m_edit; }
    QPushButton* confirmButton() const { return m_confirm; }
    // The example hint: "Please enter TeX formula, e.g. <example 1> or\n<example 2> ".
    [[nodiscard]] static QString hintText();
    [[nodiscard]] static const QStringList& examples();

signals:
    // Confirm was pressed.
    void confirmed(const QString& source);

private:
    LatexSourceEdit* m_edit;
    QPushButton* m_confirm;
};
