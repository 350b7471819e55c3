/*
 * Keeps an editing value that mirrors the selected part of the document for the input method, and
 * turns input method events and plain keys into document edits. An event is first expressed as a
 * new value; updateEditingValue() compares it with the stored one and applyDescription() carries
 * out the difference through the editor's operations. Plain insertion at a caret takes a shorter
 * way through insertAtCaret(). When value and document disagree, syncWithDocument() reloads the
 * value from the document. Edits need an attached widget, and attaching needs focus.
 */
#include "document_editor/ime_widget.h"

#include "document/commands/character_bounds.h"
#include "document/common_editor_operations.h"
#include "document/document_exception.h"
#include "document_editor/document_editor_log.h"
#include "document_editor/document_ime_serializer.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

namespace {

// `text` with [start, end) replaced by `insert`, built in one piece: the text is a whole block
// (a long code block on every keystroke), so it is copied once.
QString imeReplaced(const QString& text, int start, int end, QStringView insert)
{
    QString out;
    out.reserve(text.size() - (end - start) + insert.size());
    out.append(QStringView(text).left(start));
    out.append(insert);
    out.append(QStringView(text).mid(end));
    return out;
}

} // namespace

IMEWidget::IMEWidget(EditContextGetter editContext, OnPanUpdateNoti& panNotifier, KeyHandler handleKey,
                     QObject* parent)
    : QObject(parent), m_editContext(std::move(editContext)), m_panNotifier(panNotifier),
      m_handleKey(std::move(handleKey)), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_commitRequest([] {
          if (QInputMethod* method = QGuiApplication::inputMethod())
              method->commit();
      })
{
    m_panNotifier.addListener(m_panKey, [this] {
        if (!m_attached)
            return;
        // Attachment is checked again when the timer fires, since focus may have gone meanwhile. A
        // composition under way is left alone because a sync would discard its range.
        QTimer::singleShot(pointerResyncDelayMs, this, [this] {
            if (m_attached && !m_value.hasComposing())
                syncWithDocument();
        });
    });
    // The notifier is remembered so that the destructor can remove the listener from the same
    // object without asking the getter again.
    m_composerNotifier = &m_editContext().composer().selectionNotifier();
    m_composerNotifier->addListener(m_composerKey, [this] {
        // A selection change attaches a focused widget that is not yet attached; for one already
        // attached, attach() does nothing and the next key or event picks up the new selection.
        QTimer::singleShot(attachDelayMs, this, [this] { attach(); });
    });
}

IMEWidget::~IMEWidget()
{
    m_panNotifier.removeListener(m_panKey);
    if (m_composerNotifier)
        m_composerNotifier->removeListener(m_composerKey);
}

void IMEWidget::setFocused(bool focused, bool keepSelection)
{
    if (focused == m_focused)
        return;
    // Must be set before attach(), which refuses to run without focus.
    m_focused = focused;
    if (focused)
        attach();
    else
        detach(keepSelection);
}

void IMEWidget::attach()
{
    if (!m_focused || m_attached)
        return;
    m_attached = true;
    syncWithDocument();
}

void IMEWidget::detach(bool keepSelection)
{
    if (!m_attached)
        return;
    qCInfo(lcEditorIme) << "Detaching TextInputClient from TextInput.";
    // Cleared first, so that an input method event set off by the steps below finds the widget
    // detached; on loss of focus attach() then refuses as well and the event is dropped.
    m_attached = false;
    setComposing(std::nullopt);
    if (!keepSelection)
        m_editContext().composer().clearSelection();
    m_value = TextEditingValue::empty();
    if (QInputMethod* method = QGuiApplication::inputMethod())
        method->reset();
}

void IMEWidget::send()
{
    if (!m_attached)
        return;
    // Asks the platform to query the text, the selection and the cursor rectangle again, which
    // inputMethodQuery() answers from the current value.
    if (QInputMethod* method = QGuiApplication::inputMethod())
        method->update(Qt::ImQueryInput | Qt::ImCursorRectangle);
}

TextEditingValue IMEWidget::documentValue() const
{
    EditContext& context = m_editContext();
    const std::optional<DocumentSelection> selection = context.composer().selection();
    if (!selection)
        return TextEditingValue::empty();
    return DocumentImeSerializer(context.editor().document(), *selection).toTextEditingValue();
}

bool IMEWidget::inSyncWithDocument() const
{
    // The composing range is left out of the comparison. Callers skip this check during a
    // composition, where a resync would break it off.
    const TextEditingValue current = documentValue();
    return current.text == m_value.text && current.selectionBase == m_value.selectionBase
        && current.selectionExtent == m_value.selectionExtent;
}

void IMEWidget::syncWithDocument()
{
    // insertAtCaret() compares this counter before and after its edit to learn whether the value
    // was reloaded in between.
    ++m_syncs;
    m_value = documentValue();
    setComposing(std::nullopt);
    send();
}

void IMEWidget::setComposing(std::optional<DocumentSelection> range)
{
    if (range == m_composing)
        return;
    m_composing = std::move(range);
    emit composingRangeChanged();
}

void IMEWidget::finishComposition()
{
    if (!m_attached || !m_value.hasComposing())
        return;
    // An input method that commits at once calls back into inputMethodEvent(), which ends the
    // composition before the next check.
    if (m_commitRequest)
        m_commitRequest();
    if (!m_value.hasComposing())
        return;
    const int length = int(m_value.text.size());
    const int start = qBound(0, m_value.composingStart, length);
    const int end = qBound(start, m_value.composingEnd, length);
    TextEditingValue next = m_value;
    // No commit came, so the composing text is taken out of the value and, through the edit, out
    // of the document: "abXYcd" composing [2, 4) becomes "abcd" with the caret at 2.
    next.text = imeReplaced(m_value.text, start, end, {});
    next.selectionBase = next.selectionExtent = start;
    next.composingStart = next.composingEnd = -1;
    updateEditingValue(next);
    // The platform must also forget its preedit text, which the value no longer holds.
    if (QInputMethod* method = QGuiApplication::inputMethod())
        method->reset();
}

bool IMEWidget::handleKeyWrapper(QKeyEvent& event, bool* dropped)
{
    // A dropped repeat also returns false, so this flag is how the caller tells a swallowed key
    // from one that nobody handled.
    if (dropped)
        *dropped = false;
    if (event.type() != QEvent::KeyPress)
        return false;
    if (event.isAutoRepeat()) {
        const qint64 now = m_clock();
        // The first repeat of a key other than the last repeated one is dropped and only starts
        // the clock.
        if (event.key() != m_lastRepeatKey) {
            m_lastRepeatKey = event.key();
            m_lastRepeatTime = now;
            if (dropped)
                *dropped = true;
            return false;
        }
        // Repeats dropped here do not move the stored time, so the interval runs from the last one
        // let through and a fast repeat rate is thinned, not blocked.
        if (now - m_lastRepeatTime < minRepeatIntervalMs) {
            if (dropped)
                *dropped = true;
            return false;
        }
        m_lastRepeatTime = now;
    }
    const bool handled = m_handleKey ? m_handleKey(event) : false;
    // Resyncs after a delay, so that a paste which reaches the document after the handler returns
    // can still be read. This happens whether or not the handler took the key.
    if ((event.modifiers() & Qt::ControlModifier) && event.key() == Qt::Key_V) {
        QTimer::singleShot(pasteResyncDelayMs, this, [this] {
            if (m_attached)
                syncWithDocument();
        });
        return handled;
    }
    // A handled key may have changed the document without going through the editing value, so the
    // value is read anew.
    if (handled && m_attached)
        syncWithDocument();
    return handled;
}

bool IMEWidget::applyUnconsumedKey(QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    const int key = event.key();
    const QString typed = event.text();
    // Keys pressed with Control or Meta are treated as commands and not as typing, even if they
    // carry text.
    const bool control = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() && !control;
    if (key != Qt::Key_Backspace && key != Qt::Key_Delete && key != Qt::Key_Return && key != Qt::Key_Enter
        && !printable)
        return false;
    if (!m_attached)
        attach();
    if (!m_attached)
        return false;
    // The selection may have moved since the last sync; an edit based on the old value would land
    // in the wrong place.
    if (!m_value.hasComposing() && !inSyncWithDocument())
        syncWithDocument();
    TextEditingValue next = m_value;
    const int length = int(m_value.text.size());
    // Both ends are clamped to the text, and the end to the start, so the range cannot be
    // reversed.
    int start = qBound(0, m_value.selectionStart(), length);
    int end = qBound(start, m_value.selectionEnd(), length);
    QString insert;
    if (key == Qt::Key_Backspace) {
        // With a selection the selected range is deleted as it stands; with a bare caret the range
        // first grows back to the start of the character before it.
        if (start == end)
            start = getCharacterStartBounds(m_value.text, start);
    } else if (key == Qt::Key_Delete) {
        if (start == end)
            end = getCharacterEndBounds(m_value.text, end);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        insert = QStringLiteral("\n");
    } else {
        insert = typed;
    }
    // Nothing to remove and nothing to insert, as when Backspace finds no character before the
    // caret: the key is reported as not applied.
    if (start == end && insert.isEmpty())
        return false;
    // The short way fits only a pure insertion with no composition, because insertAtCaret()
    // neither removes text nor looks at a composing range.
    if (start == end && !m_value.hasComposing()) {
        insertAtCaret(start, insert);
        return true;
    }
    next.text = imeReplaced(m_value.text, start, end, insert);
    // Typing "x" over [2, 5) of "abcdefg" gives "abxfg" with the caret at 3.
    next.selectionBase = next.selectionExtent = start + int(insert.size());
    next.composingStart = next.composingEnd = -1;
    updateEditingValue(next);
    return true;
}

void IMEWidget::inputMethodEvent(QInputMethodEvent& event)
{
    if (!m_attached)
        attach();
    if (!m_attached)
        return;
    if (!m_value.hasComposing() && !inSyncWithDocument())
        syncWithDocument();
    TextEditingValue next = m_value;
    // What the input method replaces: the composing text, else the selection.
    int start = m_value.hasComposing() ? m_value.composingStart : qMax(0, m_value.selectionStart());
    int end = m_value.hasComposing() ? m_value.composingEnd : qMax(0, m_value.selectionEnd());
    // The replacement offset counts from the start found above: with the caret at 5 in "hello", an
    // offset of -2 and a length of 2 replace [3, 5). An explicit replacement overrides the
    // composing or selected range.
    if (event.replacementLength() > 0 || event.replacementStart() != 0) {
        start = qBound(0, start + event.replacementStart(), int(m_value.text.size()));
        end = qBound(start, start + event.replacementLength(), int(m_value.text.size()));
    }
    start = qMin(start, int(m_value.text.size()));
    end = qBound(start, end, int(m_value.text.size()));
    const QString commit = event.commitString();
    const QString preedit = event.preeditString();
    // The preedit text goes into the value, and so into the document, like committed text. The
    // composing range set below marks it so that the next event replaces it.
    next.text = imeReplaced(m_value.text, start, end, QString(commit + preedit));
    const int caret = start + int(commit.size() + preedit.size());
    next.selectionBase = next.selectionExtent = caret;
    if (preedit.isEmpty()) {
        next.composingStart = next.composingEnd = -1;
    } else {
        // With "ab" and the caret at 2, a commit of "x" and a preedit of "yz" give "abxyz",
        // composing [3, 5) and the caret at 5.
        next.composingStart = start + int(commit.size());
        next.composingEnd = caret;
    }
    updateEditingValue(next);
    event.accept();
}

void IMEWidget::insertAtCaret(int at, const QString& insert)
{
    // What diffEditingValues makes of the value with `insert` at `at` (a pure insertion, placed by
    // the caret after it), without building that value: the text is a whole block, which a
    // keystroke in a long code block would copy and compare again. Afterwards the value is the
    // document's own (its text shared, not a copy), when the document took the insertion as asked.
    using Type = ImeEditDescription::Type;
    const TextEditingValue previous = m_value;
    const int length = int(previous.text.size());
    const int caret = at + int(insert.size());
    ImeEditDescription description;
    description.hasSelection = [&] {
        const std::optional<DocumentSelection> selection = m_editContext().composer().selection();
        return selection && !selection->isCollapsed();
    }();
    description.type = at == length ? Type::EndInsert : at == 0 ? Type::FrondInsert : Type::MidInsert;
    description.start = description.end = at;
    description.text = insert;
    description.newS = caret;
    TextEditingValue incoming = previous;
    // The text of this value is still the old one, which does no harm here: applyDescription()
    // reads only the composing range from it.
    incoming.selectionBase = incoming.selectionExtent = caret;
    incoming.composingStart = incoming.composingEnd = -1;
    const quint64 syncs = m_syncs;
    qCDebug(lcEditorIme) << "edit:" << toString(description.type) << description.start << description.end;
    try {
        applyDescription(description, previous, incoming);
    } catch (const DocumentException& e) {
        qCWarning(lcEditorIme) << "input method edit failed:" << e.message();
        syncWithDocument();
    }
    if (m_syncs != syncs)
        return; // the value was taken from the document meanwhile
    TextEditingValue current = documentValue();
    const QStringView now(current.text);
    const QStringView before(previous.text);
    // The pieces are compared as views, without building the expected text: "x" inserted at 1 in
    // "ab" must leave "a", "x" and "b" in a text of length 3, with the caret at 2.
    if (current.selectionBase == caret && current.selectionExtent == caret && !current.hasComposing()
        && now.size() == length + insert.size() && now.left(at) == before.left(at)
        && now.mid(at, insert.size()) == insert && now.mid(caret) == before.mid(at)) {
        m_value = std::move(current);
        return;
    }
    // The document took it otherwise: the value says what was asked, as an edit through
    // updateEditingValue leaves it (the next key finds it out of step and takes the document's).
    incoming.text = imeReplaced(previous.text, at, at, insert);
    m_value = incoming;
}

void IMEWidget::updateEditingValue(const TextEditingValue& value)
{
    const bool hasSelection = [&] {
        const std::optional<DocumentSelection> selection = m_editContext().composer().selection();
        return selection && !selection->isCollapsed();
    }();
    const TextEditingValue previous = m_value;
    const ImeEditDescription description = diffEditingValues(previous, value, hasSelection);
    // Stored before the edit is applied, so that a resync during the edit has the last word;
    // storing it afterwards would overwrite the document's value.
    m_value = value;
    qCDebug(lcEditorIme) << "edit:" << toString(description.type) << description.start << description.end;
    try {
        applyDescription(description, previous, value);
    } catch (const DocumentException& e) {
        qCWarning(lcEditorIme) << "input method edit failed:" << e.message();
        // The edit may have been carried out in part, so the value is taken from whatever the
        // document now holds.
        syncWithDocument();
    }
}

void IMEWidget::applyDescription(const ImeEditDescription& description, const TextEditingValue& previous,
                                 const TextEditingValue& incoming)
{
    using Type = ImeEditDescription::Type;
    EditContext& context = m_editContext();
    CommonEditorOperations& operations = context.operations();
    // The text is the same, as when "ka" is committed just as it was composed; all that can change
    // is that the composition ends.
    if (description.type == Type::Null) {
        if (!incoming.hasComposing())
            setComposing(std::nullopt);
        return;
    }
    const std::optional<DocumentSelection> selection = context.composer().selection();
    if (!selection) {
        syncWithDocument();
        return;
    }
    const DocumentImeSerializer serializer(context.editor().document(), *selection);
    // The offsets of the edit count in the previous text, so they can be mapped to document
    // positions only while the document still yields that text.
    if (serializer.toTextEditingValue().text != previous.text) {
        // The value no longer describes the document: start again from the document.
        qCInfo(lcEditorIme) << "editing value out of step with the document; re-synchronising";
        syncWithDocument();
        return;
    }
    if (serializer.textNodes().isEmpty()) {
        // A block without text is selected ("*"): typing inserts nothing, deleting removes the block.
        if (description.type == Type::Delete)
            operations.deleteUpstream();
        syncWithDocument();
        return;
    }
    // Both positions are found before anything is changed, because the serializer describes the
    // document as it was before the edit.
    const std::optional<DocumentPosition> start = serializer.imeToDocumentPosition(description.start);
    const std::optional<DocumentPosition> end = serializer.imeToDocumentPosition(description.end);
    if (!start || !end) {
        syncWithDocument();
        return;
    }
    if (description.end > description.start) {
        // Deleting through the selection leaves the caret for the insertion below, so a
        // replacement is a deletion followed by typing.
        operations.selectRegion(*start, *end);
        operations.deleteSelection();
    } else {
        // The place found by the comparison decides where the text goes, not the selection the
        // document had.
        context.composer().setSelection(DocumentSelection::collapsed(*start));
    }
    if (!description.text.isEmpty())
        operations.insertCharacter(description.text);

    // The composing text ends at the caret after the edit.
    const std::optional<DocumentSelection> after = context.composer().selection();
    if (incoming.hasComposing() && after && after->extent.nodePosition.asText()) {
        const int caret = after->extent.nodePosition.asText()->offset;
        const int length = incoming.composingEnd - incoming.composingStart;
        // Only the length of the incoming range is used, since its offsets count in the serialized
        // text and these in one node. With the caret at 5 and a length of 2 the range is 3 to 5;
        // the clamp keeps it inside the caret's node.
        setComposing(DocumentSelection({after->extent.nodeId, TextNodePosition(qMax(0, caret - length))},
                                       after->extent));
    } else {
        setComposing(std::nullopt);
    }
}

QVariant IMEWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The answers describe the stored value, preedit text included, so positions and surrounding
    // text belong together.
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return m_cursorRect ? m_cursorRect() : QRectF();
    case Qt::ImSurroundingText:
        return m_value.text;
    case Qt::ImCursorPosition:
        // A value without a selection has a negative offset, which is reported as 0.
        return qMax(0, m_value.selectionExtent);
    case Qt::ImAnchorPosition:
        return qMax(0, m_value.selectionBase);
    case Qt::ImCurrentSelection:
        return m_value.text.mid(qMax(0, m_value.selectionStart()),
                                qMax(0, m_value.selectionEnd() - m_value.selectionStart()));
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QVariant();
    }
}

#include "moc_ime_widget.cpp"
