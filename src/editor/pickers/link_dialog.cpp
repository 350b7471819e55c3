/*
 * Builds a modal form for one link and hands its contents back through callbacks. The constructor
 * lays out the widgets, fills them from the options and ends in setKind, which later also answers
 * clicks on the radio buttons. Confirm, or Enter in the address field, leads to submit; Cancel,
 * Escape and closing the window lead to cancel. These two and the destructor share m_done:
 * whichever comes first sets it and runs its callback, and the others then do nothing.
 */
#include "editor/pickers/link_dialog.h"
#include "editor/page/ui_support.h"

#include "editor/page/dialog_frame.h"

#include "l10n/s.h"
#include "store/app_theme.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLineEdit *field(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setFixedHeight(34);
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 0.5px solid #CCCCCC; border-radius: 4px; padding: 4px 10px; }"));
    return edit;
}

} // namespace

// m_kind is read from the m_options member, not from the moved-from parameter, so m_options must
// stay declared before it in the class. A kind other than 1 counts as a web link: 5 becomes 0.
LinkDialog::LinkDialog(Options options, QWidget *parent)
    : QDialog(parent), m_options(std::move(options)), m_kind(m_options.kind == 1 ? 1 : 0)
{
    setModal(true);
    setObjectName(QStringLiteral("linkDialog"));
    setWindowTitle(texts().selectLinkType());
    const AppTheme &theme = currentAppTheme();
    frameDialog(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 10, 6, 10);
    auto *content = new QWidget(this);
    content->setFixedWidth(280);
    content->setMinimumHeight(206);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 20, 10);
    auto *title = new QLabel(texts().selectLinkType(), content);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    m_webKind = new QRadioButton(texts().linkUrl(), content);
    m_noteKind = new QRadioButton(texts().linkNote(), content);
    auto *group = new QButtonGroup(this);
    // The button ids equal the values of m_kind, so idClicked can pass its argument straight to
    // setKind.
    group->addButton(m_webKind, 0);
    group->addButton(m_noteKind, 1);
    column->addWidget(m_webKind);
    column->addWidget(m_noteKind);

    m_hint = new QLabel(m_options.hint.isEmpty() ? texts().copyLinkFromMenu() : m_options.hint, content);
    // A QLabel detects rich text by itself; plain text shows markup in a caller's hint literally.
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    m_text = field(content);
    m_text->setPlaceholderText(texts().inputLinkText());
    m_text->setText(m_options.text);
    column->addWidget(m_text);
    m_url = field(content);
    m_url->setText(m_options.url);
    column->addWidget(m_url);
    column->addStretch();
    layout->addWidget(content);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    const auto button = [&](const QString &text, const QColor &colour) {
        auto *b = new QPushButton(text, this);
        b->setFixedSize(140, 46);
        b->setFlat(true);
        // Otherwise QDialog could make Cancel, the first button, its default and press it on an
        // Enter that neither field has handled.
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(colour.name()));
        return b;
    };
    m_cancelButton = button(texts().cancel(), theme.palette.onSurface);
    m_confirm = button(texts().confirm(), theme.palette.primary);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(24);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(divider);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &LinkDialog::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &LinkDialog::submit);
    connect(group, &QButtonGroup::idClicked, this, &LinkDialog::setKind);
    m_text->installEventFilter(this);
    m_url->installEventFilter(this);
    // Comes last because setKind touches the hint, both fields and the radio buttons, which must
    // exist by then.
    setKind(m_kind);
}

LinkDialog::~LinkDialog()
{
    // Nobody has answered yet, so this counts as a cancel. The callback may run while the parent
    // is itself being destroyed, so it must not rely on the parent being intact.
    if (!m_done) {
        m_done = true;
        if (m_options.onCancel)
            m_options.onCancel();
    }
}

LinkDialog *LinkDialog::ask(QWidget *parent, Options options)
{
    auto *dialog = new LinkDialog(std::move(options), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void LinkDialog::setKind(int kind)
{
    // Checking a button from code does not emit idClicked, so the next line does not call back
    // into setKind.
    m_kind = kind == 1 ? 1 : 0;
    (m_kind == 1 ? m_noteKind : m_webKind)->setChecked(true);
    m_hint->setVisible(m_kind == 1);
    m_text->setVisible(m_kind == 0);
    m_url->setPlaceholderText(m_kind == 1 ? texts().inputNoteLink() : texts().inputHttpUrl());
}

void LinkDialog::submit()
{
    if (m_done)
        return;
    // Set before the callback, so that a submit or cancel made from inside it returns at once.
    m_done = true;
    if (m_options.onSubmit)
        m_options.onSubmit(m_text->text(), m_url->text(), m_kind, m_options.start, m_options.end);
    accept();
}

void LinkDialog::cancel()
{
    if (m_done)
        return;
    m_done = true;
    if (m_options.onCancel)
        m_options.onCancel();
    // The base class is named because plain reject() would lead back to cancel, which returns
    // early once m_done is set, and the dialog would stay open.
    QDialog::reject();
}

void LinkDialog::reject()
{
    // Escape and the window's close button.
    cancel();
}

void LinkDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_url->setFocus();
}

bool LinkDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
        if (watched == m_text && (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)) {
            m_url->setFocus();
            return true;
        }
        if (watched == m_url) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                submit();
                return true;
            }
            // For a note link the text field is hidden, so Up is left to the address field.
            if (key == Qt::Key_Up && m_text->isVisible()) {
                m_text->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

#include "moc_link_dialog.cpp"
