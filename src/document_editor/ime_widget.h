#pragma once

#include "document/edit_context.h"
#include "document_editor/ime_edit_description.h"
#include "document_editor/on_pan_update_noti.h"
#include "document_editor/text_editing_value.h"

#include <QKeyEvent>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <functional>

class QInputMethodEvent;

// The editor's text-input client. It describes the document around the selection to the input
// method as one plain-text editing value (DocumentImeSerializer), takes the changed values the
// input method reports (commits, pre-edit text, and ordinary keys that no keyboard action
// consumed), works out what changed (diffEditingValues) and replays that through the editing
// operations. Pre-edit text stands in the document while it is composed; its range is reported
// so the view can underline it.
//
// Attached while the editor has focus. The value is rebuilt from the document when attaching,
// after a key an action consumed, 100 ms after Control+V, 300 ms after a pointer selection, and
// whenever an edit finds the value no longer matching the document (it then re-synchronises
// instead of diverging).
class IMEWidget : public QObject {
    Q_OBJECT

public:
    using KeyHandler = std::function<bool(QKeyEvent& event)>;
    using EditContextGetter = std::function<EditContext&()>;

    static constexpr int attachDelayMs = 100;
    static constexpr int pointerResyncDelayMs = 300;
    static constexpr int pasteResyncDelayMs = 100;
    static constexpr int minRepeatIntervalMs = 61;

    IMEWidget(EditContextGetter editContext, OnPanUpdateNoti& panNotifier, KeyHandler handleKey,
              QObject* parent = nullptr);
    ~IMEWidget() override;

    // Focus of the editor: attach on gain, detach (clearing the selection) on loss. With
    // `keepSelection` a loss detaches but leaves the document selection alone (the focus moved
    // into an editor inside a block, which works on that selection).
    void setFocused(bool focused, bool keepSelection = false);
    bool hasFocus() const { return m_focused; }
    bool isAttachedToIme() const { return m_attached; }

    // The key filter before the keyboard actions: key-up events pass untouched; the first repeat
    // of a key and repeats within 60 ms of the last accepted one are dropped. Returns whether the
    // key was consumed. A key not consumed is applied to the editing value as the input method
    // would (characters typed, Backspace and Delete delete). `dropped`, when given, tells whether
    // the event was a repeat the filter dropped.
    bool handleKeyWrapper(QKeyEvent& event, bool* dropped = nullptr);
    // Applies a key no action consumed to the editing value as the input method would: typed
    // text, Backspace, Delete and Enter (a line break). False when the key changes nothing.
    bool applyUnconsumedKey(QKeyEvent& event);
    // The input method's commit and pre-edit text.
    void inputMethodEvent(QInputMethodEvent& event);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;

    // The value the input method reports; the heart of the client.
    void updateEditingValue(const TextEditingValue& value);
    const TextEditingValue& currentTextEditingValue() const { return m_value; }
    // Rebuilds the value from the document and the composer's selection and sends it.
    void syncWithDocument();
    // The composing text's range in the document, or none.
    const std::optional<DocumentSelection>& composingRange() const { return m_composing; }
    // Ends a composition before the selection moves away from it (a click elsewhere): the input
    // method is asked to commit what it holds, which lands where the pre-edit text stands; when
    // it commits nothing, the pre-edit letters leave the text. Nothing happens without one.
    void finishComposition();
    // How the input method is asked to commit (tests stand in for a platform input method that
    // answers with its commit event at once).
    void setCommitRequest(std::function<void()> request) { m_commitRequest = std::move(request); }

    // Wall-clock milliseconds for the key-repeat filter (tests set a fake clock).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // The caret rectangle for the input method's candidate window, in the editor's coordinates.
    void setCursorRectangleProvider(std::function<QRectF()> provider) { m_cursorRect = std::move(provider); }

signals:
    void composingRangeChanged();

private:
    void attach();
    void detach(bool keepSelection = false);
    void send();
    void applyDescription(const ImeEditDescription& description, const TextEditingValue& previous,
                          const TextEditingValue& incoming);
    // The value the document shows now.
    TextEditingValue documentValue() const;
    bool inSyncWithDocument() const;
    void setComposing(std::optional<DocumentSelection> range);
    // Typed text put in at the caret (no composition, nothing selected).
    void insertAtCaret(int at, const QString& insert);

    EditContextGetter m_editContext;
    OnPanUpdateNoti& m_panNotifier;
    KeyHandler m_handleKey;
    bool m_focused = false;
    bool m_attached = false;
    TextEditingValue m_value = TextEditingValue::empty();
    std::optional<DocumentSelection> m_composing;
    int m_lastRepeatKey = 0;
    qint64 m_lastRepeatTime = 0;
    std::function<qint64()> m_clock;
    std::function<QRectF()> m_cursorRect;
    std::function<void()> m_commitRequest;
    ChangeNotifier::ListenerKey m_panKey = ChangeNotifier::newListenerKey();
    ChangeNotifier::ListenerKey m_composerKey = ChangeNotifier::newListenerKey();
    ChangeNotifier* m_composerNotifier = nullptr;
    quint64 m_syncs = 0; // how often the value was taken from the document
};
