/*
 * Implements the closing protocol and the frame shared by the small dialogs. Buttons and keys go
 * through submit() or cancel(), which set the closed-by-button flag, while other closes arrive at
 * reject() without it. Both routes meet in finishWith(), where m_finished blocks a second run
 * before any handler is called. A dialog destroyed while still open reports the cancel from its
 * destructor. Subclasses fill content(), add the buttons and supply runSubmit().
 */
#include "workspace/choice_dialog.h"

#include "l10n/s.h"
#include "store/app_theme.h"
#include "workspace/small_btn.h"

#include "editor/page/dialog_frame.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

ChoiceDialog::ChoiceDialog(QWidget *parent, const QString &title, const QMargins &contentMargins)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("choiceDialog"));
    // A tap outside closes the dialog; it must not also reach what lies below.
    setAttribute(Qt::WA_NoMouseReplay);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The dialog keeps to the layout's size hint, so it grows or shrinks with its content and
    // cannot be resized by hand.
    m_column->setSizeConstraint(QLayout::SetFixedSize);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setContentsMargins(10, 20, 10, 0);
    QFont f = heading->font();
    f.setPixelSize(18);
    heading->setFont(f);
    m_column->addWidget(heading);
    m_content = new QVBoxLayout();
    m_content->setContentsMargins(contentMargins);
    m_content->setSpacing(0);
    m_column->addLayout(m_content);
}

ChoiceDialog::~ChoiceDialog()
{
    // Gone without a button: the opener hears "cancel", once.
    if (!m_finished) {
        m_finished = true;
        // The subclass part is already destroyed here, so the handler must not reach back into the
        // dialog.
        if (auto handler = std::exchange(m_onCancel, nullptr))
            handler();
    }
}

QColor ChoiceDialog::accentColor()
{
    const ThemePalette &theme = currentAppTheme().palette;
    return theme.primary.isValid() ? theme.primary : QColor(0xFF0984F9);
}

QColor ChoiceDialog::secondaryTextColor()
{
    // The alpha values give about 70% white (179 of 255) on a dark theme and about 54% black (138
    // of 255) on a light one.
    return currentAppTheme().palette.dark ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 138);
}

QColor ChoiceDialog::lineColor()
{
    return dialogFrameLine();
}

void ChoiceDialog::addButtons(const QString &submitText, const QString &cancelText, int buttonWidth)
{
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    SmallBtn::Style cancelStyle;
    cancelStyle.rightDivider = true;
    cancelStyle.textColor = secondaryTextColor();
    cancelStyle.lineColor = lineColor();
    m_cancelButton = new SmallBtn(buttonWidth, 46, cancelText.isEmpty() ? S::current().cancel() : cancelText,
                                  cancelStyle, this);
    m_cancelButton->setObjectName(QStringLiteral("dialogCancel"));
    SmallBtn::Style submitStyle;
    submitStyle.textColor = accentColor();
    submitStyle.lineColor = lineColor();
    m_submitButton = new SmallBtn(buttonWidth, 46, submitText, submitStyle, this);
    m_submitButton->setObjectName(QStringLiteral("dialogSubmit"));
    row->addWidget(m_cancelButton);
    row->addWidget(m_submitButton);
    m_column->addLayout(row);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &ChoiceDialog::cancel);
    connect(m_submitButton, &QAbstractButton::clicked, this, &ChoiceDialog::submit);
}

// The single button is stored as m_submitButton and takes the submit path, so runSubmit() is
// called here too; cancelButton() stays null.
void ChoiceDialog::addCloseButton(const QString &text)
{
    SmallBtn::Style style;
    style.textColor = accentColor();
    style.lineColor = lineColor();
    m_submitButton = new SmallBtn(290, 46, text, style, this);
    m_submitButton->setObjectName(QStringLiteral("dialogClose"));
    m_column->addWidget(m_submitButton);
    connect(m_submitButton, &QAbstractButton::clicked, this, &ChoiceDialog::submit);
}

void ChoiceDialog::submit()
{
    if (m_finished)
        return;
    m_closedByButton = true;
    finishWith(true);
}

void ChoiceDialog::cancel()
{
    if (m_finished)
        return;
    m_closedByButton = true;
    finishWith(false);
}

void ChoiceDialog::finishWith(bool submitted)
{
    // Set before done(), whose signals may lead back into submit(), cancel() or reject().
    m_finished = true;
    // Taking the handler out means a submitted dialog has no cancel handler left for its
    // destructor, and the local copy outlives the dialog if the handler destroys it.
    auto onCancel = std::exchange(m_onCancel, nullptr);
    // Closed first, so that a handler may open the next dialog; the object goes later.
    QDialog::done(submitted ? QDialog::Accepted : QDialog::Rejected);
    if (submitted)
        runSubmit();
    else if (onCancel)
        onCancel();
}

// Calls to QDialog's own accept() join the submit path, so they cannot bypass runSubmit().
void ChoiceDialog::accept()
{
    submit();
}

void ChoiceDialog::reject()
{
    // Esc, and every other close (a tap outside, close()): the cancel path. After a button it
    // only hides what is left.
    if (m_finished) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    finishWith(false);
}

void ChoiceDialog::keyPressEvent(QKeyEvent *event)
{
    // Handled before QDialog sees the key: its own Esc handling calls reject(), which would leave
    // m_closedByButton false.
    if (event->matches(QKeySequence::Cancel)) {
        cancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_submitOnEnter)
            submit();
        // Enter is swallowed even when it does not submit, because QDialog would pass it on to a
        // default push button.
        return;
    }
    QDialog::keyPressEvent(event);
}

void ChoiceDialog::placeOver(QWidget *anchor)
{
    // The final size is needed first, since centring uses width() and height().
    adjustSize();
    QRect area;
    if (anchor && anchor->window())
        area = anchor->window()->geometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // For a window at (0, 0) of 1000 x 700 the centre is (499, 349), so a 280 x 200 dialog goes to
    // (359, 249). Without a valid area the position is left alone.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    dimWindowWhileShown(this, anchor ? anchor->window() : nullptr);
}

void ChoiceDialog::showOver(QWidget *anchor)
{
    // Callers must not use the dialog after it closes, nor create it on the stack. placeOver()
    // alone leaves this attribute unset, so with exec() the caller keeps ownership.
    setAttribute(Qt::WA_DeleteOnClose);
    placeOver(anchor);
    show();
    activateWindow();
}

void ChoiceDialog::dimWindowWhileShown(QDialog *dialog, QWidget *window)
{
    dimWindowBehind(dialog, window);
}

void ChoiceDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintDialogFrame(p, rect());
}

void ChoiceDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The pop-up window itself has the rounded corners.
    roundDialogCorners(this);
}

#include "moc_choice_dialog.cpp"
