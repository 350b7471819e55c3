/*
 * Gives dialogs a painted round box and dims the window behind them, working through event filters
 * so that a dialog needs no subclass. frameDialog() attaches a DialogFramer, which paints on
 * Paint, cuts the corners on Resize, and creates or discards the dimming sheet on Show and Hide.
 * The sheet in turn watches both the window, to keep covering it, and the dialog, to redraw the
 * shadow where it now stands. Colours are read from the current theme at each painting.
 */
#include "editor/page/dialog_frame.h"

#include "document_editor/outer_box_shadow.h"
#include "store/app_theme.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// Shared by the shadow, the painted box and the window mask, so that the three outlines agree.
constexpr int kRadius = 10;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            // Both watched widgets send Resize; the sheet takes a new size from its window, while
            // a resized dialog needs just the repaint for its shadow.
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
        // The QPointer is null once the dialog is destroyed; until the sheet goes too, it paints
        // the dimming without a shadow.
        if (!m_dialog || !m_dialog->isVisible())
            return;
        // A dialog window's geometry is in screen coordinates, so its corner is mapped into the
        // sheet's own before drawing.
        const QRect box(mapFromGlobal(m_dialog->geometry().topLeft()), m_dialog->size());
        p.setRenderHint(QPainter::Antialiasing);
        const OuterBoxShadow shadow{QColor(0, 0, 0, 140), QPointF(0, 4), 18, 0};
        shadow.paint(&p, QRectF(box), kRadius);
    }

private:
    QPointer<QDialog> m_dialog;
};

// Paints the box under a QDialog's contents, keeps its corners round and dims its window while
// it is shown.
class DialogFramer : public QObject
{
public:
    // The dialog is the parent and so deletes the framer with itself, which is why a plain pointer
    // to it is enough.
    explicit DialogFramer(QDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dialog)
            return false;
        switch (event->type()) {
        case QEvent::Paint: {
            // Under the dialog's own painting, which draws no background of its own.
            QPainter p(m_dialog);
            paintDialogFrame(p, m_dialog->rect());
            break;
        }
        case QEvent::Resize:
            roundDialogCorners(m_dialog);
            break;
        case QEvent::Show:
            if (!m_sheet && m_dialog->parentWidget())
                m_sheet = dimWindowBehind(m_dialog, m_dialog->parentWidget()->window());
            break;
        case QEvent::Hide:
            if (m_sheet)
                m_sheet->deleteLater();
            // deleteLater() acts at a later turn of the event loop; clearing the pointer now lets
            // a Show that comes before then create a new sheet.
            m_sheet = nullptr;
            break;
        default:
            break;
        }
        // Returning false passes the event on, so the dialog still paints its contents over the
        // box.
        return false;
    }

private:
    QDialog *m_dialog;
    QPointer<QWidget> m_sheet;
};

} // namespace

QColor dialogFrameBackground()
{
    const ThemePalette &theme = currentAppTheme().palette;
    if (theme.dark)
        return QColor(0xFF303030);
    return theme.onSecondary.isValid() ? theme.onSecondary : QColor(Qt::white);
}

QColor dialogFrameLine()
{
    const ThemePalette &theme = currentAppTheme().palette;
    return theme.divider.isValid() ? theme.divider : QColor(Qt::black);
}

void paintDialogFrame(QPainter &painter, const QRect &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(dialogFrameLine(), 1));
    painter.setBrush(dialogFrameBackground());
    // The half-pixel inset keeps the 1 px line inside: in a 100 px wide box its centre runs from
    // 0.5 to 99.5, covering the first and last pixel columns.
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.restore();
}

void roundDialogCorners(QWidget *dialog)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(dialog->rect()), kRadius, kRadius);
    dialog->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

QWidget *dimWindowBehind(QDialog *dialog, QWidget *window)
{
    if (!dialog || !window || window == dialog)
        return nullptr;
    auto *sheet = new DialogDimSheet(dialog, window);
    sheet->raise();
    sheet->show();
    // finished covers a dialog that is closed but kept, destroyed one that is deleted without
    // finishing. When both arrive, the repeated deleteLater() does no harm.
    QObject::connect(dialog, &QDialog::finished, sheet, &QObject::deleteLater);
    QObject::connect(dialog, &QObject::destroyed, sheet, &QObject::deleteLater);
    return sheet;
}

void frameDialog(QDialog *dialog)
{
    if (!dialog)
        return;
    // Changing a window flag hides a widget that is already showing, so this belongs before the
    // dialog's first show.
    dialog->setWindowFlag(Qt::FramelessWindowHint);
    dialog->installEventFilter(new DialogFramer(dialog));
}
