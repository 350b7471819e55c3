#include "workspace/toast.h"

#include <QPainter>

Toast::Toast(QWidget *window, const QString &text, ToastKind kind)
    : QLabel(text, window)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("toast"));
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(34, 10, 16, 10);
    setMaximumWidth(qMax(200, window->width() - 80));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QObject::deleteLater);
}

Toast *Toast::show(QWidget *anchor, const QString &text, ToastKind kind, int ms, bool atBottom)
{
    QWidget *window = anchor ? anchor->window() : nullptr;
    if (!window || text.isEmpty())
        return nullptr;
    // One toast at a time: a new one replaces the one on screen.
    for (Toast *old : window->findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto *toast = new Toast(window, text, kind);
    toast->adjustSize();
    const int x = (window->width() - toast->width()) / 2;
    const int y = atBottom ? window->height() - toast->height() - 60 : 60;
    toast->move(x, y);
    toast->raise();
    toast->QWidget::show();
    toast->m_timer.start(ms);
    return toast;
}

Toast *Toast::showWaiting(QWidget *anchor, const QString &text, int ms)
{
    Toast *toast = show(anchor, text, ToastKind::Success, ms, false);
    if (toast) {
        toast->m_waiting = true;
        toast->setContentsMargins(16, 10, 16, 10);
        toast->adjustSize();
        toast->move((toast->parentWidget()->width() - toast->width()) / 2, toast->y());
    }
    return toast;
}

void Toast::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 200));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        const QColor dot = m_kind == ToastKind::Success ? QColor(0xFF4CAF50)
            : m_kind == ToastKind::Error                ? QColor(0xFFF44336)
                                                        : QColor(0xFFFF9800);
        p.setBrush(dot);
        if (!m_waiting)
            p.drawEllipse(QPointF(18, height() / 2.0), 6, 6);
    }
    QLabel::paintEvent(event);
}

#include "moc_toast.cpp"
