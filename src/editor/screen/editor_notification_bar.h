#pragma once

#include <QWidget>

// A status strip at the top right of the note screen: a small turning arc and the text
// (synchronising, or the page measuring a long paste with how far it has got).
class EditorNotificationBar : public QWidget
{
    Q_OBJECT
public:
    EditorNotificationBar(const QString &text, int width, QWidget *parent = nullptr);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_text;
    int m_angle = 0;
    int m_timer = 0;
};
