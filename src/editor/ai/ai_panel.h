#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>

class FocusNode;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The AI assistant's panel at the bottom of the note page: the question field, the model
// drop-down, the close button, Send, and the link that explains how to report generated content.
// It only reports: `openAi(false, isPad, isPhone)` from the close button and `askSubmit(label)`
// from Send and Enter; the page does the rest.
class AiPanel : public QFrame
{
    Q_OBJECT
public:
    struct Config
    {
        FocusNode *askFocusNode = nullptr;
        std::function<void(bool isOpen, bool isPad, bool isPhone)> openAi;
        std::function<void(const QString &label)> askSubmit;
        // The chosen label changed (NoteMachine.setAiType).
        std::function<void(const QString &label)> labelChosen;
        bool isPad = false;
        bool isPhone = false;
        QString hintText;
    };
    AiPanel(Config config, QWidget *parent = nullptr);

    static constexpr int kHeight = 126;

    // The panel starts from the stored label (once, at its first showing).
    void setStoredLabel(const QString &label);
    [[nodiscard]] QString selectedLabel() const { return m_selected; }
    [[nodiscard]] const QStringList &labels() const { return m_labels; }
    // Read-only while a question is answered.
    void setReadOnly(bool readOnly);
    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }
    // A line under the box saying what keeps the assistant from answering; "" hides it.
    void setNotice(const QString &text);
    [[nodiscard]] QLabel *noticeLabel() const { return m_notice; }
    // The question field's text.
    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    void focusQuestion();
    [[nodiscard]] bool questionHasFocus() const;
    // Places the panel over the bottom-left of `area` (the page's visible width).
    void place(const QRect &area);

    [[nodiscard]] QPlainTextEdit *questionField() const { return m_field; }
    [[nodiscard]] QComboBox *modelBox() const { return m_models; }
    [[nodiscard]] QPushButton *sendButton() const { return m_send; }
    [[nodiscard]] QToolButton *closeButton() const { return m_close; }
    [[nodiscard]] QLabel *reportLink() const { return m_report; }
    // Shows the report explanation (the link's action).
    void showReportDialog();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void submit();

    Config m_config;
    QStringList m_labels;
    QString m_selected;
    bool m_readOnly = false;
    QPlainTextEdit *m_field = nullptr;
    QComboBox *m_models = nullptr;
    QToolButton *m_close = nullptr;
    QPushButton *m_send = nullptr;
    QLabel *m_report = nullptr;
    QLabel *m_notice = nullptr;
};
