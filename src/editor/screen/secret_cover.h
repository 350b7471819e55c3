#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The lock over a secret note while encrypted sync is on: it covers the page with an obscured
// password field and a confirm button; the note's text is neither built nor shown under it.
class SecretCover : public QWidget
{
    Q_OBJECT
public:
    explicit SecretCover(QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *passwordField() const { return m_field; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    // Empties the field (a new note, a wrong password).
    void clear();

signals:
    // The field was submitted (`fromField`) or the button pressed.
    void submitted(const QString &password, bool fromField);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_field = nullptr;
    QPushButton *m_confirm = nullptr;
};
