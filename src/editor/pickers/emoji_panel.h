#pragma once

#include <QWidget>

#include <functional>

class EmojiPicker;
class EmojiTopic;
class PreferenceStore;
class QToolButton;

// The emoji panel of a mind-map topic, over the canvas at (`left`, `top`): a pick puts the emoji in
// front of the topic's text, fits the topic's width to it and closes the panel; the close button
// closes it unchanged. `onClose` is called with the topic either way.
class EmojiPanel : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kPickerKey = QStringLiteral("emojiPanel");

    EmojiPanel(EmojiTopic &componentData, std::function<void(EmojiTopic &)> onClose, double left, double top,
               PreferenceStore *preferences, QWidget *parent = nullptr);

    // The pick on its own: the emoji before the text, then the width set to the new text's width
    // (left to right, unbounded, in the topic's size and weight) + 26 when it differs.
    static void applyPick(EmojiTopic &topic, const QString &emoji);

    [[nodiscard]] EmojiPicker *picker() const { return m_picker; }
    [[nodiscard]] QToolButton *closeButton() const { return m_close; }

private:
    EmojiTopic &m_topic;
    EmojiPicker *m_picker;
    QToolButton *m_close;
};
