#pragma once

#include <QDialog>

#include <functional>

class QVBoxLayout;
class SmallBtn;

// The frame the small dialogs share, and their rule that exactly one of the two handlers the
// opener passes in runs, once.
//
// The frame: a box with corners of radius 10 on the dialog background, the title centred at the
// top in 18 px type, the content with its margins, and at the bottom two SmallBtn of 140 px each
// without a gap (the cancel button on the left, with a divider on its right; the submit button in
// the accent colour on the right), or a single button.
//
// How it closes: a button, Enter (submit) or Esc (cancel) sets the closed-by-button flag before
// its handler runs; a tap outside the dialog (it is a pop-up: the tap closes it), close() or
// destroying it calls the cancel handler unless the flag is set. Nothing else of the dialog
// survives its closing.
class ChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    ~ChoiceDialog() override;

    // The submit path: flag, submit handler, close. Nothing once closed.
    void submit();
    // The cancel path: flag, cancel handler, close. Nothing once closed.
    void cancel();
    [[nodiscard]] bool isClosedByButton() const { return m_closedByButton; }

    [[nodiscard]] SmallBtn *cancelButton() const { return m_cancelButton; }
    [[nodiscard]] SmallBtn *submitButton() const { return m_submitButton; }

    // Shows the dialog centred over the window of `anchor` (the screen without one); it deletes
    // itself once closed.
    void showOver(QWidget *anchor);
    // Sizes the dialog and puts it centred over the window of `anchor`, that window dimmed,
    // without showing it (for exec()).
    void placeOver(QWidget *anchor);
    // Whether Enter submits (true at first). Off for questions whose submit button loses
    // something: Enter then does nothing.
    void setSubmitOnEnter(bool on) { m_submitOnEnter = on; }

    // The accent colour, the secondary text colour and the line colour of the frame.
    [[nodiscard]] static QColor accentColor();
    [[nodiscard]] static QColor secondaryTextColor();
    [[nodiscard]] static QColor lineColor();
    // Every dialog over the window looks the same: framed, with a shadow, and the window behind
    // it dimmed until the dialog closes (the shadow is drawn on the dimmed window).
    static void dimWindowWhileShown(QDialog *dialog, QWidget *window);

    void accept() override;
    void reject() override;

protected:
    // `margins` of the content: left, top, right, bottom.
    ChoiceDialog(QWidget *parent, const QString &title, const QMargins &contentMargins);

    [[nodiscard]] QVBoxLayout *content() const { return m_content; }
    // The two buttons: Cancel (or `cancelText`) and the submit text, each `buttonWidth` wide.
    void addButtons(const QString &submitText, const QString &cancelText = QString(), int buttonWidth = 140);
    // One button of the whole width that only closes.
    void addCloseButton(const QString &text);
    // What the submit path hands to the opener.
    virtual void runSubmit() = 0;
    void setCancelHandler(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }

    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finishWith(bool submitted);

    QVBoxLayout *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    SmallBtn *m_cancelButton = nullptr;
    SmallBtn *m_submitButton = nullptr;
    std::function<void()> m_onCancel;
    bool m_closedByButton = false;
    bool m_finished = false;
    bool m_submitOnEnter = true;
};
