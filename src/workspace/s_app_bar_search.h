#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;
class SearchFieldController;

// The one-line search input of the workspace: a leading icon, the text, and a clear button while
// the text is not empty. It adopts a text controller it does not own: on creation it puts `value`
// into it and then listens; every change notification (a changed text, and also a moved caret)
// calls onChanged with the whole text; when the field goes away it stops listening and clears the
// controller, which then calls nothing.
class SAppBarSearch : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool autoFocus = false;
        // Called for each key press (not repeats) with the key's label ("Arrow Down", "Enter",
        // "Escape", ...) and whether Control is held. Arrow Up and Down never move the caret.
        std::function<void(const QString &label, bool ctrl)> handleKey;
        int height = 40;
        bool isPhone = false; // 10 of space at the left
        // Called with the text when Enter is pressed.
        std::function<void(const QString &text)> onSearch;
        QString value;
    };

    SAppBarSearch(SearchFieldController *controller, const QString &hintText, bool isPad,
                  std::function<void(const QString &)> onChanged, Options options,
                  QWidget *parent = nullptr);
    ~SAppBarSearch() override;

    // Stops listening to the controller and clears it, which then calls nothing (the field going
    // away does this too).
    void release();

    // The text input: the field's focus node.
    [[nodiscard]] QLineEdit *input() const { return m_input; }
    [[nodiscard]] QToolButton *clearButton() const { return m_clear; }
    void setHintText(const QString &hint);
    [[nodiscard]] QString hintText() const;

    // The label of a key as handleKey receives it.
    [[nodiscard]] static QString keyLabel(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void notify();
    void updateClear();

    QPointer<SearchFieldController> m_controller;
    std::function<void(const QString &)> m_onChanged;
    Options m_options;
    QLineEdit *m_input = nullptr;
    QToolButton *m_clear = nullptr;
    bool m_syncing = false;
    QString m_notifiedText;
    int m_notifiedCursor = -1;
};
