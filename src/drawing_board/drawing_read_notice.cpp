#include "drawing_board/drawing_read_notice.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/entity.h"

#include <QEvent>

#include <algorithm>

namespace {
constexpr int kMaxWidth = 560;
// Above the canvas tool bar at the bottom of the page, clear of the title and the first lines.
constexpr int kBottom = 72;
} // namespace

DrawingReadNotice::DrawingReadNotice(EditorMachine &editor, QWidget *parent)
    : QLabel(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("drawingUnreadableNotice"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setMargin(8);
    // Orange, as every warning of the application.
    setStyleSheet(QStringLiteral("QLabel#drawingUnreadableNotice { background: #FFF3E0; color: #8A4B00;"
                                 " border: 1px solid #FFB74D; border-radius: 6px; }"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&editor, &EditorMachine::changed, this, &DrawingReadNotice::follow);
    if (parent)
        parent->installEventFilter(this);
    hide();
    follow();
}

void DrawingReadNotice::follow()
{
    const Entity *note = m_editor.entity();
    const bool damaged = note && note->isLoaded() && note->paint.isDamaged();
    if (!damaged) {
        hide();
        return;
    }
    const QString text = S::currentOrEnglish().drawingUnreadable();
    if (this->text() != text)
        setText(text);
    show();
    place();
    raise();
}

void DrawingReadNotice::place()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    const int width = std::min(kMaxWidth, std::max(200, parent->width() - 32));
    setFixedWidth(width);
    adjustSize();
    move((parent->width() - width) / 2, std::max(0, parent->height() - height() - kBottom));
}

bool DrawingReadNotice::eventFilter(QObject *watched, QEvent *event)
{
    // Placed whenever the page is (also while the page itself is not shown yet).
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && !isHidden())
        place();
    return false;
}

#include "moc_drawing_read_notice.cpp"
