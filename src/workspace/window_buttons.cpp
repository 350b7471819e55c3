/*
 * Lays out a drag strip and three caption buttons that act on whichever top-level window holds
 * them. The click handlers ask for window() at that moment, and refresh() redraws the glyphs from
 * the theme and the window's maximised state. event() puts an event filter on the window when the
 * widget is shown, and eventFilter() then catches state changes made elsewhere, such as by the
 * window manager.
 */
#include "workspace/window_buttons.h"

#include "store/app_theme_notifier.h"
#include "store/app_theme.h"
#include "workspace/caption_drag_area.h"
#include "workspace/workspace_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
QToolButton *captionButton(const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(34, 30);
    b->setIconSize(QSize(16, 16));
    // A click on a caption button leaves the keyboard focus where it was, for instance in a text
    // being edited.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

WindowButtons::WindowButtons(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("windowButtons"));
    // Three buttons of 34 take 102, which leaves 36 for the drag strip, the only item with a
    // stretch factor.
    setFixedWidth(138);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *drag = new CaptionDragArea(this);
    drag->setObjectName(QStringLiteral("captionDragStrip"));
    row->addWidget(drag, 1);
    m_minimise = captionButton(QStringLiteral("minimiseButton"), this);
    m_maximise = captionButton(QStringLiteral("maximiseButton"), this);
    m_close = captionButton(QStringLiteral("closeButton"), this);
    row->addWidget(m_minimise, 0, Qt::AlignTop);
    row->addWidget(m_maximise, 0, Qt::AlignTop);
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_minimise, &QToolButton::clicked, this, [this] {
        QWidget *top = window();
        top->isMinimized() ? top->showNormal() : top->showMinimized();
    });
    connect(m_maximise, &QToolButton::clicked, this, [this] {
        QWidget *top = window();
        top->isMaximized() ? top->showNormal() : top->showMaximized();
        refresh();
    });
    connect(m_close, &QToolButton::clicked, this, [this] { window()->close(); });
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, &WindowButtons::refresh);
    refresh();
}

void WindowButtons::refresh()
{
    const QColor glyph = currentAppTheme().palette.dark ? QColor(Qt::white) : QColor(0xFF333333);
    const bool maximised = window() && window()->isMaximized();
    m_minimise->setIcon(workspaceIcon(WorkspaceIcon::Minimise, glyph, 16));
    m_maximise->setIcon(workspaceIcon(maximised ? WorkspaceIcon::RestoreWindow : WorkspaceIcon::Maximise,
                                      glyph, 16));
    m_close->setIcon(workspaceIcon(WorkspaceIcon::Close, glyph, 16));
}

// The constructor is too early to watch the window, since the widget may not yet sit in its final
// one; Show comes after that.
bool WindowButtons::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::PaletteChange) {
        // The maximise button follows the window's state, whoever changes it.
        if (m_watched != window()) {
            // After a move to another window the old one must lose the filter, or its state
            // changes would keep arriving here.
            if (m_watched)
                m_watched->removeEventFilter(this);
            m_watched = window();
            m_watched->installEventFilter(this);
        }
        refresh();
    }
    return QWidget::event(event);
}

bool WindowButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::WindowStateChange)
        refresh();
    // The base class returns false, so the window still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

#include "moc_window_buttons.cpp"
