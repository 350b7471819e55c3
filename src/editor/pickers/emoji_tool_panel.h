#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class EditorMachine;
class EmojiPicker;
class QToolButton;

// The note page's floating emoji panel: shown while the editor state's emoji flag is set, at the
// caret it was opened for. A pick goes to `onPick` (the page puts the emoji into the title or the
// text), the close button to `onClose`.
class EmojiToolPanel : public QWidget
{
    Q_OBJECT
public:
    // The key the note page's picker keeps its recent list under.
    static inline const QString kPickerKey = QStringLiteral("emojiToolPanel");

    EmojiToolPanel(EditorMachine &editor, bool isPhone, std::function<void(const QString &)> onPick,
                   std::function<void()> onClose, QWidget *parent = nullptr);

    // Top-left corner: (10, 70) on a phone; else 20 right of and 150 below the caret's top, less
    // the page's vertical scroll; (0, 0) without a caret.
    [[nodiscard]] static QPointF position(bool isPhone, const std::optional<QRectF> &caret, double scrollY);
    [[nodiscard]] static QSize boxSize(bool isPhone);

    [[nodiscard]] EmojiPicker *picker() const { return m_picker; }
    [[nodiscard]] QToolButton *closeButton() const { return m_close; }
    // Follows the editor state's emoji flag and caret (shows, hides and places the panel).
    void refresh();

private:
    EditorMachine &m_editor;
    bool m_isPhone;
    EmojiPicker *m_picker;
    QToolButton *m_close;
};
