/*
 * Keeps a line edit and a borrowed text controller in step and reports every change to one
 * callback. Typed text goes from the line edit to the controller, whose textChanged signal leads
 * to notify(); a text set on the controller goes the other way, into the line edit, and then to
 * notify() as well. m_syncing is set while one side is copied to the other, so that the copy is
 * not sent back. An event filter on the line edit shows key presses to the owner before the line
 * edit acts on them.
 */
#include "workspace/s_app_bar_search.h"

#include "store/search_field_controller.h"
#include "workspace/workspace_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

SAppBarSearch::SAppBarSearch(SearchFieldController *controller, const QString &hintText, bool isPad,
                             std::function<void(const QString &)> onChanged, Options options,
                             QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_onChanged(std::move(onChanged))
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("sAppBarSearch"));
    setFixedHeight(m_options.height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(m_options.isPhone ? 10 : 0, 0, 0, 0);
    row->setSpacing(0);

    auto *icon = new QLabel(this);
    icon->setFixedWidth(24);
    icon->setPixmap(workspaceIcon(WorkspaceIcon::Search, palette().color(QPalette::WindowText), 20)
                        .pixmap(20, 20));
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);

    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("searchInput"));
    m_input->setFrame(false);
    m_input->setPlaceholderText(hintText);
    QFont f = m_input->font();
    f.setPixelSize(12);
    m_input->setFont(f);
    m_input->setTextMargins(4, isPad ? 2 : 0, 4, isPad ? 2 : 0);
    m_input->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_input->installEventFilter(this);
    row->addWidget(m_input, 1);

    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setAutoRaise(true);
    m_clear->setFixedWidth(40);
    m_clear->setIcon(workspaceIcon(WorkspaceIcon::Clear, QColor(0xFF999999), 20));
    m_clear->setIconSize(QSize(20, 20));
    // Without focus of its own, a click on the button leaves the keyboard in the line edit.
    m_clear->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_clear);

    // Adopt the controller: the initial text calls nothing.
    if (m_controller) {
        // Whatever the controller held before is overwritten, by default with an empty text.
        m_controller->setText(m_options.value);
        m_input->setText(m_options.value);
        connect(m_controller, &SearchFieldController::textChanged, this, [this](const QString &text) {
            // While the user types, this runs inside the setText() call further down: the line
            // edit already has the text, and setting it again would throw the caret to the end.
            if (!m_syncing && m_input->text() != text) {
                m_syncing = true;
                m_input->setText(text);
                m_syncing = false;
            }
            notify();
        });
    }
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &text) {
        updateClear();
        if (m_syncing || !m_controller)
            return;
        m_syncing = true;
        m_controller->setText(text);
        m_syncing = false;
    });
    // A caret or selection move is a change notification too, unless it came with a new text
    // (which has notified already, with the caret where it now is).
    connect(m_input, &QLineEdit::cursorPositionChanged, this, [this](int, int position) {
        if (m_syncing || !m_controller || m_input->text() != m_controller->text())
            return;
        // Typing "a" into an empty field makes notify() store "a" and 1, so the caret signal for
        // position 1 stops here. Pressing Left then gives position 0, which differs, and onChanged
        // gets "a" once more.
        if (m_input->text() == m_notifiedText && position == m_notifiedCursor)
            return;
        notify();
    });
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        if (m_options.onSearch)
            m_options.onSearch(m_input->text());
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // With a controller the clearing starts there, and its textChanged handler empties the
        // line edit.
        if (m_controller)
            m_controller->clear();
        else
            m_input->clear();
    });
    updateClear();
    // Only a field in sight takes the keys: one made hidden (for later) leaves them where they are.
    if (m_options.autoFocus)
        QTimer::singleShot(0, m_input, [input = m_input] {
            // The zero timer fires once control is back in the event loop, when the creator has
            // had its turn to show the field. With m_input as its context, it is dropped if the
            // line edit goes first.
            if (input->isVisible())
                input->setFocus(Qt::OtherFocusReason);
        });
}

SAppBarSearch::~SAppBarSearch()
{
    release();
}

// A controller destroyed before the field has already turned the QPointer null, and a second call
// finds null too; both do nothing. Afterwards the line edit still works, but onChanged is no
// longer called.
void SAppBarSearch::release()
{
    // Stop listening first, so that clearing the controller calls nothing.
    if (m_controller) {
        disconnect(m_controller, nullptr, this, nullptr);
        m_controller->clear();
        m_controller = nullptr;
    }
}

void SAppBarSearch::setHintText(const QString &hint)
{
    m_input->setPlaceholderText(hint);
}

QString SAppBarSearch::hintText() const
{
    return m_input->placeholderText();
}

void SAppBarSearch::notify()
{
    updateClear();
    m_notifiedText = m_input->text();
    m_notifiedCursor = m_input->cursorPosition();
    if (!m_onChanged || !m_controller)
        return;
    try {
        m_onChanged(m_controller->text());
    } catch (...) {
        // A failing handler must not break the field.
    }
}

void SAppBarSearch::updateClear()
{
    m_clear->setVisible(!m_input->text().isEmpty());
}

QString SAppBarSearch::keyLabel(int key)
{
    switch (key) {
    case Qt::Key_Down:
        return QStringLiteral("Arrow Down");
    case Qt::Key_Up:
        return QStringLiteral("Arrow Up");
    case Qt::Key_Left:
        return QStringLiteral("Arrow Left");
    case Qt::Key_Right:
        return QStringLiteral("Arrow Right");
    // Both Enter keys share one label, so a handler has a single name to test for.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    default:
        return QKeySequence(key).toString();
    }
}

bool SAppBarSearch::eventFilter(QObject *watched, QEvent *event)
{
    // The text input has no use for key releases; they travel on to the views around the field
    // (the workspace shortcuts act on them).
    if (watched == m_input && event->type() == QEvent::KeyRelease) {
        // Both steps are needed: returning true keeps the event from the line edit, and ignore()
        // leaves it unaccepted, so Qt offers it to the parent widget next.
        event->ignore();
        return true;
    }
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat()) {
            if (m_options.handleKey)
                m_options.handleKey(keyLabel(key->key()), key->modifiers() & Qt::ControlModifier);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_s_app_bar_search.cpp"
