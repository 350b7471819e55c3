#include "workspace/choice_dialog.h"

#include "l10n/s.h"
#include "store/app_theme.h"
#include "workspace/small_btn.h"

#include "document_editor/outer_box_shadow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kRadius = 10;

QColor dialogBackground()
{
    const ThemePalette &theme = currentAppTheme().palette;
    if (theme.dark)
        return QColor(0xFF303030);
    return theme.onSecondary.isValid() ? theme.onSecondary : QColor(Qt::white);
}
} // namespace

ChoiceDialog::ChoiceDialog(QWidget *parent, const QString &title, const QMargins &contentMargins)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("choiceDialog"));
    // A tap outside closes the dialog; it must not also reach what lies below.
    setAttribute(Qt::WA_NoMouseReplay);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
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
    return currentAppTheme().palette.dark ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 138);
}

QColor ChoiceDialog::lineColor()
{
    const ThemePalette &theme = currentAppTheme().palette;
    return theme.divider.isValid() ? theme.divider : QColor(Qt::black);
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
    m_finished = true;
    auto onCancel = std::exchange(m_onCancel, nullptr);
    // Closed first, so that a handler may open the next dialog; the object goes later.
    QDialog::done(submitted ? QDialog::Accepted : QDialog::Rejected);
    if (submitted)
        runSubmit();
    else if (onCancel)
        onCancel();
}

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
    if (event->matches(QKeySequence::Cancel)) {
        cancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_submitOnEnter)
            submit();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ChoiceDialog::placeOver(QWidget *anchor)
{
    adjustSize();
    QRect area;
    if (anchor && anchor->window())
        area = anchor->window()->geometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    dimWindowWhileShown(this, anchor ? anchor->window() : nullptr);
}

void ChoiceDialog::showOver(QWidget *anchor)
{
    setAttribute(Qt::WA_DeleteOnClose);
    placeOver(anchor);
    show();
    activateWindow();
}

namespace {

// The window behind a dialog, dimmed, with the dialog's shadow drawn around where the dialog
// stands (the dialog is a window of its own: without a compositor it cannot draw outside itself).
class DialogDimSheet : public QWidget
{
public:
    DialogDimSheet(QDialog *dialog, QWidget *window)
        : QWidget(window)
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("dialogDim"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        window->installEventFilter(this);
        dialog->installEventFilter(this);
    }

    // Where the dialog's shadow falls, in the sheet's coordinates (empty while it is hidden).
    [[nodiscard]] QRect dialogRect() const
    {
        if (!m_dialog || !m_dialog->isVisible())
            return {};
        return QRect(mapFromGlobal(m_dialog->geometry().topLeft()), m_dialog->size());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            if (watched == parentWidget())
                setGeometry(parentWidget()->rect());
            update();
            break;
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            update();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, currentAppTheme().palette.dark ? 110 : 70));
        const QRect box = dialogRect();
        if (box.isEmpty())
            return;
        p.setRenderHint(QPainter::Antialiasing);
        const OuterBoxShadow shadow{QColor(0, 0, 0, 140), QPointF(0, 4), 18, 0};
        shadow.paint(&p, QRectF(box), kRadius);
    }

private:
    QPointer<QDialog> m_dialog;
};

} // namespace

void ChoiceDialog::dimWindowWhileShown(QDialog *dialog, QWidget *window)
{
    if (!dialog || !window || window == dialog)
        return;
    auto *sheet = new DialogDimSheet(dialog, window);
    sheet->raise();
    sheet->show();
    QObject::connect(dialog, &QDialog::finished, sheet, &QObject::deleteLater);
    QObject::connect(dialog, &QObject::destroyed, sheet, &QObject::deleteLater);
}

void ChoiceDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(lineColor(), 1));
    p.setBrush(dialogBackground());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void ChoiceDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The pop-up window itself has the rounded corners.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

#include "moc_choice_dialog.cpp"
