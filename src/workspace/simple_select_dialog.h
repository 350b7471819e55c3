#pragma once

#include "workspace/choice_dialog.h"

#include <QStringList>

class RadioSelectList;

// The single-choice dialog: a radio list (at most 340 px high, scrolling beyond) in a box 280 px
// wide and `contentHeight` high, an optional extra view below it, Cancel and Confirm. Tapping an
// option makes it the current index and nothing else; Confirm submits the current index (the
// opening index when no option was tapped).
class SimpleSelectDialog : public ChoiceDialog
{
    Q_OBJECT
public:
    SimpleSelectDialog(const QString &title, const QStringList &options, int index,
                       double contentHeight, std::function<void(int)> onSubmit,
                       std::function<void()> onCancel, QWidget *extra = nullptr,
                       QWidget *parent = nullptr);

    // Opens the dialog over the window of `anchor`; it deletes itself once closed.
    static SimpleSelectDialog *ask(QWidget *anchor, const QString &title, const QStringList &options,
                                   int index, double contentHeight,
                                   std::function<void(int)> onSubmit,
                                   std::function<void()> onCancel, QWidget *extra = nullptr);

    [[nodiscard]] int currentIndex() const { return m_index; }
    [[nodiscard]] RadioSelectList *list() const { return m_list; }

protected:
    void runSubmit() override;

private:
    void changed(int index);

    int m_index;
    std::function<void(int)> m_onSubmit;
    RadioSelectList *m_list = nullptr;
};
