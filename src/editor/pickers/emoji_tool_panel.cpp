/*
 * Shows an emoji picker beside the editor's caret and keeps it in step with the editor. Each
 * change signal runs refresh(), which reads the editor's state and then hides the panel or sizes,
 * places and shows it. Picks and the close button go to the callbacks alone; the panel disappears
 * when the editor reports that emoji are no longer shown. The editor is held by reference and must
 * outlive the panel.
 */
#include "editor/pickers/emoji_tool_panel.h"

#include "editor/page/editor_machine.h"
#include "editor/pickers/emoji_box.h"
#include "editor/pickers/emoji_catalog.h"
#include "editor/pickers/emoji_picker.h"

#include <QTimer>
#include <QToolButton>

EmojiToolPanel::EmojiToolPanel(EditorMachine &editor, bool isPhone, std::function<void(const QString &)> onPick,
                               std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_isPhone(isPhone),
      m_picker(new EmojiPicker(EmojiRecents(editor.preferences(), kPickerKey), &EmojiCatalog::system))
{
    const QSize box = boxSize(isPhone);
    // Leaves the picker 340 px of a 374 px box, or 306 px of the phone's 340. The 12 are the box's
    // top and bottom insets, giving a height of 238.
    m_close = buildEmojiBox(this, m_picker, QSize(box.width() - 34, 250 - 12));
    connect(m_picker, &EmojiPicker::picked, this, [onPick](const QString &emoji) {
        if (onPick)
            onPick(emoji);
    });
    connect(m_close, &QToolButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    // A first opening ever seeds the recent list a second later.
    QTimer::singleShot(1000, this, [this] {
        m_picker->recents().seedDefaults();
        m_picker->refresh();
    });
    connect(&editor, &EditorMachine::changed, this, &EmojiToolPanel::refresh);
    // Sets the starting state, as the editor may not signal a change for some time.
    refresh();
}

QSize EmojiToolPanel::boxSize(bool isPhone)
{
    return {isPhone ? 340 : 374, 250};
}

// The caret is in document coordinates, so the scroll offset is subtracted: a caret at (100, 400)
// scrolled by 200 gives (120, 350).
QPointF EmojiToolPanel::position(bool isPhone, const std::optional<QRectF> &caret, double scrollY)
{
    if (isPhone)
        return {10, 70};
    if (!caret)
        return {0, 0};
    return {caret->left() + 20, caret->top() + 150 - scrollY};
}

void EmojiToolPanel::refresh()
{
    if (!m_editor.isEmojiShow()) {
        if (isVisible())
            hide();
        setFixedSize(0, 0);
        return;
    }
    const QSize box = boxSize(m_isPhone);
    setFixedSize(box);
    QPoint at = position(m_isPhone, m_editor.emojiAnchor(), m_editor.position()).toPoint();
    if (const QWidget *area = parentWidget()) {
        // Inside the page: above the caret when there is no room below it, never past an edge.
        if (at.y() + box.height() > area->height()) {
            // With the caret at 600, no scrolling and a page 800 high, y would be 750 and the box
            // would end at 1000; it moves to 600 - 250 - 10 = 340.
            if (const std::optional<QRectF> caret = m_editor.emojiAnchor(); caret && !m_isPhone)
                at.setY(int(caret->top() - m_editor.position()) - box.height() - 10);
        }
        at.setX(qBound(0, at.x(), qMax(0, area->width() - box.width())));
        // Clamped after the move above the caret, which can give a negative y when the caret is
        // near the top.
        at.setY(qBound(0, at.y(), qMax(0, area->height() - box.height())));
    }
    move(at);
    // The tab is reset just on opening; doing it on each editor change would throw the user back
    // to the recent tab while browsing.
    if (!isVisible()) {
        m_picker->setCurrentTab(0);
        show();
        raise();
    }
}

#include "moc_emoji_tool_panel.cpp"
