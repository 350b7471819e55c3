#pragma once

#include "workspace/choice_dialog.h"

#include <QStringList>

class QLineEdit;
class RadioSelectList;

// The choice-plus-text dialog: a radio list, a label and a one-line input field in a box 280 by
// 300 px, Cancel and Confirm. The field starts with the initial text and takes the focus. Enter
// in the field confirms, Esc in it cancels; Confirm submits the current index and the field's
// text as typed.
class InputSelectDialog : public ChoiceDialog
{
    Q_OBJECT
public:
    struct Texts
    {
        QString label;
        QString hint;
        QString initial;
    };

    InputSelectDialog(const QString &title, const QStringList &options, int index,
                      double contentHeight, std::function<void(int, const QString &)> onSubmit,
                      std::function<void()> onCancel, const Texts &texts, QWidget *parent = nullptr);

    static InputSelectDialog *ask(QWidget *anchor, const QString &title, const QStringList &options,
                                  int index, std::function<void(int, const QString &)> onSubmit,
                                  std::function<void()> onCancel, const Texts &texts);

    [[nodiscard]] int currentIndex() const { return m_index; }
    [[nodiscard]] RadioSelectList *list() const { return m_list; }
    [[nodiscard]] QLineEdit *field() const { return m_field; }

protected:
    void runSubmit() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_index;
    std::function<void(int, const QString &)> m_onSubmit;
    RadioSelectList *m_list = nullptr;
    QLineEdit *m_field = nullptr;
};
