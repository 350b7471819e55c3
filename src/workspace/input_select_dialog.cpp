/*
 * Lays out a radio list, a label and a text field in one fixed-size box and reports the chosen
 * index together with the text. A pick in the list is kept in m_index, while the text stays in the
 * field until it is submitted. Enter goes to the base class's submit() and Esc to its cancel();
 * runSubmit() hands both values to the submit handler.
 */
#include "workspace/input_select_dialog.h"

#include "l10n/s.h"
#include "workspace/input_field_style.h"
#include "workspace/radio_select_list.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

InputSelectDialog::InputSelectDialog(const QString &title, const QStringList &options, int index,
                                     double contentHeight,
                                     std::function<void(int, const QString &)> onSubmit,
                                     std::function<void()> onCancel, const Texts &texts,
                                     QWidget *parent)
    : ChoiceDialog(parent, title, QMargins(6, 20, 6, 20))
    , m_index(index)
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("inputSelectDialog"));
    setCancelHandler(std::move(onCancel));
    auto *box = new QWidget(this);
    // The fraction is cut off and a negative height becomes 0: 300.7 gives 300, -5 gives 0.
    box->setFixedSize(280, qMax(0, int(contentHeight)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A pick updates both m_index, which runSubmit() reads, and the mark in the list, so the two
    // stay in step.
    m_list = new RadioSelectList(options, index,
                                 [this](int i) {
                                     m_index = i;
                                     m_list->setSelected(i);
                                 },
                                 box);
    column->addWidget(m_list);
    auto *label = new QLabel(texts.label, box);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("inputLabel"));
    label->setFixedHeight(54);
    label->setContentsMargins(20, 16, 20, 10);
    QFont lf = label->font();
    lf.setPixelSize(13);
    lf.setWeight(QFont::Normal);
    lf.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    label->setFont(lf);
    column->addWidget(label);
    auto *fieldBox = new QWidget(box);
    auto *fieldLayout = new QVBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(20, 10, 20, 10);
    m_field = new QLineEdit(texts.initial, fieldBox);
    m_field->setObjectName(QStringLiteral("inputField"));
    m_field->setPlaceholderText(texts.hint);
    styleDialogInputField(m_field);
    fieldLayout->addWidget(m_field);
    column->addWidget(fieldBox);
    column->addStretch(1);
    content()->addWidget(box);
    addButtons(S::current().confirm());
    // The filter sees the field's key presses before the field does, which is what lets Esc cancel
    // from inside it.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &ChoiceDialog::submit);
}

InputSelectDialog *InputSelectDialog::ask(QWidget *anchor, const QString &title,
                                          const QStringList &options, int index,
                                          std::function<void(int, const QString &)> onSubmit,
                                          std::function<void()> onCancel, const Texts &texts)
{
    auto *dialog = new InputSelectDialog(title, options, index, 300, std::move(onSubmit),
                                         std::move(onCancel), texts,
                                         anchor ? anchor->window() : nullptr);
    dialog->showOver(anchor);
    return dialog;
}

void InputSelectDialog::showEvent(QShowEvent *event)
{
    // The base class handles the show first, so the field has the last word on the focus.
    ChoiceDialog::showEvent(event);
    m_field->setFocus(Qt::PopupFocusReason);
}

bool InputSelectDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancel();
        // Returning true ends the key press here; neither the field nor its parents get the Esc as
        // well.
        return true;
    }
    return ChoiceDialog::eventFilter(watched, event);
}

void InputSelectDialog::runSubmit()
{
    // The handler is taken out of the member before it is called, so a second or nested submit
    // finds null and it runs at most once.
    if (auto handler = std::exchange(m_onSubmit, nullptr))
        handler(m_index, m_field->text());
}

#include "moc_input_select_dialog.cpp"
