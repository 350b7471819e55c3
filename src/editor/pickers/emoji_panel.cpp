/*
 * Places an emoji picker over the page for one mind-map topic. A pick is first written into the
 * topic and then the close callback runs; the close button goes straight to the callback. The
 * panel does not hide or delete itself, which is left to the callback, and it holds the topic by
 * reference, so the topic must outlive it.
 */
#include "editor/pickers/emoji_panel.h"

#include "editor/pickers/emoji_box.h"
#include "editor/pickers/emoji_catalog.h"
#include "editor/pickers/emoji_picker.h"
#include "editor/pickers/emoji_topic.h"

#include <QFontMetricsF>
#include <QTimer>
#include <QToolButton>

EmojiPanel::EmojiPanel(EmojiTopic &componentData, std::function<void(EmojiTopic &)> onClose, double left,
                       double top, PreferenceStore *preferences, QWidget *parent)
    : QWidget(parent), m_topic(componentData),
      m_picker(new EmojiPicker(EmojiRecents(preferences, kPickerKey), &EmojiCatalog::system))
{
    m_close = buildEmojiBox(this, m_picker, QSize(340, 238));
    setFixedSize(374, 250);
    QPoint at{int(left), int(top)};
    if (parent) {
        // Never past the edge of the page that holds it.
        at.setX(qBound(0, at.x(), qMax(0, parent->width() - width())));
        // The inner qMax keeps the upper bound from going below 0 when the page is smaller than
        // the panel; the panel then sits at 0.
        at.setY(qBound(0, at.y(), qMax(0, parent->height() - height())));
    }
    move(at);
    connect(m_picker, &EmojiPicker::picked, this, [this, onClose](const QString &emoji) {
        // Comes before the callback, so that onClose receives the topic with its new text and
        // width.
        applyPick(m_topic, emoji);
        if (onClose)
            onClose(m_topic);
    });
    connect(m_close, &QToolButton::clicked, this, [this, onClose] {
        if (onClose)
            onClose(m_topic);
    });
    // With the panel as context, the call is dropped if the panel is destroyed within that second.
    // Seeding changes just the stored list, so the picker has to be refreshed to show it.
    QTimer::singleShot(1000, this, [this] {
        m_picker->recents().seedDefaults();
        m_picker->refresh();
    });
}

void EmojiPanel::applyPick(EmojiTopic &topic, const QString &emoji)
{
    const QString text = emoji + topic.text();
    topic.setText(text);
    QFont font;
    // A pixel size must be above 0, hence the lower limit of 1.
    font.setPixelSize(std::max(1, qRound(topic.textSize())));
    font.setWeight(topic.textBold() ? QFont::Bold : QFont::Normal);
    const double measured = text.isEmpty() ? 0.0 : QFontMetricsF(font).horizontalAdvance(text);
    const double needed = measured + 26;
    // The topic takes a difference, not a width: text measuring 100 needs 126, so a topic 90 wide
    // grows by 36.
    if (needed != topic.width())
        topic.resizeWidthBy(needed - topic.width());
}

#include "moc_emoji_panel.cpp"
