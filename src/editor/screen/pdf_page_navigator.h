#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The PDF page navigator at the right edge of the page: previous page, the current page number,
// next page.
class PdfPageNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit PdfPageNavigator(QWidget *parent = nullptr);
    void setCurrentPage(int page);
    [[nodiscard]] QString pageText() const;
    [[nodiscard]] QToolButton *upButton() const { return m_up; }
    [[nodiscard]] QToolButton *downButton() const { return m_down; }

signals:
    void previousPage();
    void nextPage();

private:
    QToolButton *m_up = nullptr;
    QLabel *m_number = nullptr;
    QToolButton *m_down = nullptr;
};
