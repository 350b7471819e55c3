#include "editor/backing_store_settle.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

struct PaintedPart
{
    QPointer<const QWidget> window;
    QRect rect; // window coordinates
};

PaintedPart &paintedPart()
{
    static PaintedPart part;
    return part;
}

bool backingStoreSettles(const QWidget &window)
{
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!x11 || window.testAttribute(Qt::WA_TranslucentBackground))
        return false;
    // A backing store with an alpha channel clears what a paint opens; such a window is left alone.
    const QWindow *handle = window.windowHandle();
    return handle && !handle->format().hasAlpha() && handle->isExposed();
}

} // namespace

void notePagePainted(const QWidget &widget, const QRect &rect)
{
    const QWidget *window = widget.window();
    const QRect inWindow = QRect(widget.mapTo(window, rect.topLeft()), rect.size()) & window->rect();
    if (inWindow.isEmpty())
        return;
    PaintedPart &part = paintedPart();
    part.window = window;
    part.rect = inWindow;
}

void beginWindowRepaint(const QWidget &window)
{
    PaintedPart &part = paintedPart();
    if (part.window == &window)
        part.rect = QRect();
}

void settleBackingStore(QWidget &window)
{
    PaintedPart &part = paintedPart();
    if (part.window != &window || part.rect.isEmpty())
        return;
    const QRect rect = std::exchange(part.rect, QRect());
    if (!backingStoreSettles(window))
        return;
    QBackingStore *store = window.backingStore();
    if (!store || store->size().isEmpty())
        return;
    // The rect was painted and flushed by the repaint that just ended: opening it again draws
    // nothing and marks nothing new, and its wait for the server covers the whole image.
    store->beginPaint(QRegion(rect));
    store->endPaint();
}
