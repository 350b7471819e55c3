/*
 * Builds the question box, model list and footer once in the constructor, then passes on what the
 * user does through the config's callbacks. Plain Enter, caught by the event filter, and a click
 * on Send both end in submit(), which hands over only the model label; the question stays in the
 * field until the page reads it with text(). The current label lives in m_selected, filled by the
 * stored label or by the user's choice.
 */
#include "editor/ai/ai_panel.h"

#include "editor/ai/ai_chat.h"
#include "editor/icons/app_icons.h"
#include "editor/page/focus_node.h"
#include "editor/page/page_dialogs.h"
#include "l10n/s.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

AiPanel::AiPanel(Config config, QWidget *parent)
    : QFrame(parent)
    , m_config(std::move(config))
    , m_labels(ai::modelLabels())
{
    setObjectName(QStringLiteral("aiPanel"));
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("aiInputBox"));
    box->setFixedHeight(100);
    box->setStyleSheet(QStringLiteral("#aiInputBox { border: 1px solid palette(mid); border-radius: 8px; }"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 6, 6, 6);
    m_field = new QPlainTextEdit(box);
    m_field->setObjectName(QStringLiteral("aiQuestion"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setPlaceholderText(m_config.hintText);
    m_field->setTabChangesFocus(true);
    // The filter sees keys before the editor does, which lets plain Enter send instead of adding a
    // line break.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);

    auto *side = new QWidget(box);
    side->setFixedWidth(150);
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout();
    m_models = new QComboBox(side);
    m_models->setObjectName(QStringLiteral("aiModel"));
    m_models->setFixedWidth(116);
    // The shown text is padded with two spaces, so the bare label is kept as item data; lookups
    // must use the data, not the text.
    for (const QString &label : std::as_const(m_labels))
        m_models->addItem(QStringLiteral("  ") + label, label);
    // activated fires only for a user's choice, so selecting the stored label in code does not
    // call labelChosen.
    connect(m_models, &QComboBox::activated, this, [this](int index) {
        m_selected = m_models->itemData(index).toString();
        if (m_config.labelChosen)
            m_config.labelChosen(m_selected);
    });
    top->addWidget(m_models);
    m_close = new QToolButton(side);
    m_close->setObjectName(QStringLiteral("aiClose"));
    m_close->setFixedSize(34, 34);
    m_close->setAutoRaise(true);
    m_close->setIcon(QIcon(tintedAppIcon(QStringLiteral("cancel-circle"), palette().color(QPalette::WindowText), 20)));
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_config.openAi)
            m_config.openAi(false, m_config.isPad, m_config.isPhone);
    });
    top->addWidget(m_close);
    sideColumn->addLayout(top);
    sideColumn->addStretch(1);
    m_send = new QPushButton(S().send(), side);
    m_send->setObjectName(QStringLiteral("aiSend"));
    m_send->setFixedSize(68, 32);
    connect(m_send, &QPushButton::clicked, this, &AiPanel::submit);
    sideColumn->addWidget(m_send, 0, Qt::AlignRight);
    row->addWidget(side);
    column->addWidget(box);

    // The translation is escaped because the label renders rich text; the href is never opened and
    // only makes linkActivated fire.
    m_report = new QLabel(QStringLiteral("<a href=\"report\">%1</a>").arg(S().aiTip3().toHtmlEscaped()), this);
    m_report->setObjectName(QStringLiteral("aiReport"));
    m_report->setFixedHeight(20);
    m_report->setTextFormat(Qt::RichText);
    connect(m_report, &QLabel::linkActivated, this, [this] { showReportDialog(); });
    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(m_report);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("aiNotice"));
    m_notice->setFixedHeight(20);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    m_notice->hide();
    footer->addWidget(m_notice, 1);
    column->addLayout(footer);
}

void AiPanel::setNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setToolTip(text);
    m_notice->setVisible(!text.isEmpty());
}

void AiPanel::setStoredLabel(const QString &label)
{
    // A label already stored or chosen wins, so a late call cannot undo the user's choice.
    if (!m_selected.isEmpty())
        return;
    // Kept even when the list lacks it: the box then stays on its current entry, and submit()
    // passes this label.
    m_selected = label;
    const int index = m_models->findData(label);
    if (index >= 0)
        m_models->setCurrentIndex(index);
}

void AiPanel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_field->setReadOnly(readOnly);
}

QString AiPanel::text() const
{
    return m_field->toPlainText();
}

void AiPanel::setText(const QString &text)
{
    // Setting equal text again would still reset the cursor and the undo history.
    if (m_field->toPlainText() != text)
        m_field->setPlainText(text);
}

void AiPanel::focusQuestion()
{
    if (!m_field->hasFocus())
        m_field->setFocus(Qt::OtherFocusReason);
}

bool AiPanel::questionHasFocus() const
{
    return m_field->hasFocus();
}

void AiPanel::place(const QRect &area)
{
    // An area 800 wide gives 774, or 796 on a pad; narrow areas stop at 200.
    const int width = qMax(200, area.width() - (m_config.isPad ? 4 : 26));
    // QRect::bottom() is top + height - 1, hence the + 1: for top 0 and height 600, y is 599 + 1 -
    // 126 = 474.
    setGeometry(area.left(), area.bottom() + 1 - kHeight, width, kHeight);
}

void AiPanel::showReportDialog()
{
    PageDialogs::current().inform(this, S().aiTip3(), S().aiTip4());
}

void AiPanel::submit()
{
    // Checked here so that it covers both Enter and Send.
    if (m_readOnly)
        return;
    // m_selected is empty until a label is stored or picked, so a default is passed.
    if (m_config.askSubmit)
        m_config.askSubmit(m_selected.isEmpty() ? QStringLiteral("DeepSeek-R1") : m_selected);
}

bool AiPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Shift+Enter falls through to the editor and breaks the line. Plain Enter is consumed
            // even when submit() declines it.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && !(key->modifiers() & Qt::ShiftModifier)) {
                submit();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Focus changes are only mirrored to the node; the event still goes on to the field.
            if (m_config.askFocusNode)
                m_config.askFocusNode->setHasFocus(event->type() == QEvent::FocusIn);
        }
    }
    return QFrame::eventFilter(watched, event);
}

#include "moc_ai_panel.cpp"
