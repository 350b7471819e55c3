#pragma once

#include <QColor>
#include <QDialog>

#include <optional>

class ColorSwatchPicker;
class QPushButton;

// The frame both colour dialogs share: the picker in a box 280 wide, and below it "Cancel" and
// "Confirm" side by side. Closes with the current colour on "Confirm", with none otherwise
// (cancel, Escape, a click outside).
class SwatchDialog : public QDialog
{
    Q_OBJECT
public:
    [[nodiscard]] std::optional<QColor> currentColor() const { return m_current; }
    // The colour chosen when the dialog was closed by "Confirm"; none otherwise.
    [[nodiscard]] std::optional<QColor> result() const { return m_result; }

    [[nodiscard]] ColorSwatchPicker *picker() const { return m_picker; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }

protected:
    SwatchDialog(ColorSwatchPicker *picker, std::optional<QColor> current, QWidget *parent);
    void setCurrentColor(const QColor &color) { m_current = color; }

private:
    ColorSwatchPicker *m_picker;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    std::optional<QColor> m_current;
    std::optional<QColor> m_result;
};
