#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The link dialog: the kind of link (a web address or a note link), the link text (web links
// only; it keeps its text while hidden and is still submitted) and the address. Confirm, or Enter
// in the address field, submits; Cancel or Escape cancels. Exactly one of the two callbacks runs,
// once, for each opening: a dialog that goes away without a button (its window closed, a click
// outside) reports cancel when it is destroyed.
class LinkDialog : public QDialog
{
    Q_OBJECT
public:
    struct Options
    {
        // First and last character (inclusive) of an existing link run the dialog edits.
        std::optional<int> start;
        std::optional<int> end;
        QString text;
        // The explanation shown for note links (none: "copy the link from the note's menu").
        QString hint;
        QString url;
        // 0 web link, 1 note link.
        int kind = 0;
        std::function<void(const QString &text, const QString &url, int kind, std::optional<int> start,
                           std::optional<int> end)>
            onSubmit;
        std::function<void()> onCancel;
    };

    LinkDialog(Options options, QWidget *parent = nullptr);
    ~LinkDialog() override;

    // Opens the dialog over `parent`'s window without blocking; it deletes itself when closed.
    static LinkDialog *ask(QWidget *parent, Options options);

    [[nodiscard]] int kind() const { return m_kind; }
    void setKind(int kind);
    [[nodiscard]] QLineEdit *textField() const { return m_text; }
    [[nodiscard]] QLineEdit *urlField() const { return m_url; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancelButton; }
    [[nodiscard]] QRadioButton *kindButton(int kind) const { return kind == 1 ? m_noteKind : m_webKind; }

    void submit();
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    Options m_options;
    int m_kind = 0;
    bool m_done = false;
    QRadioButton *m_webKind = nullptr;
    QRadioButton *m_noteKind = nullptr;
    QLabel *m_hint = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_url = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_confirm = nullptr;
};
