#pragma once

#include <QDialog>

class QLineEdit;

// A one-line input dialog: a title, the field with a hint and a length limit, and the buttons
// "Cancel" and "Confirm" (Confirm is the default button: Enter confirms).
class TextInputDialog : public QDialog
{
    Q_OBJECT
public:
    TextInputDialog(const QString& title, const QString& hint, int maxLength, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    [[nodiscard]] QLineEdit* field() const { return m_field; }

private:
    QLineEdit* m_field;
};
