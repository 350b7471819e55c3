#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

// A column of radio rows, one per option, in the secondary text colour. A row's mark is on when
// its text equals the text of the option at the selected index (so equal texts are marked
// together). Tapping a row calls the change handler with its index; the list itself does not move
// the mark: its owner does, with setSelected().
class RadioSelectList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;

    RadioSelectList(const QStringList &options, int selected, std::function<void(int)> onChange,
                    QWidget *parent = nullptr);

    void setSelected(int index);
    [[nodiscard]] int selected() const { return m_selected; }
    [[nodiscard]] const QStringList &options() const { return m_options; }
    // Whether the mark of row `row` is on.
    [[nodiscard]] bool isMarked(int row) const;
    // The row under `pos` (-1 when none).
    [[nodiscard]] int rowAt(const QPoint &pos) const;
    // Taps row `row`, as a pointer would.
    void tap(int row);

    [[nodiscard]] QSize sizeHint() const override;
    // The text drawn for `option` in `box`: whole on one or two lines, else cut with "…".
    [[nodiscard]] QString fittedText(const QString &option, const QRect &box) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStringList m_options;
    int m_selected;
    std::function<void(int)> m_onChange;
};
