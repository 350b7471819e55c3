// NotePageActions: construction and the key handler.

#include "editor/keys/note_page_actions.h"

#include "document/code_node.h"
#include "document/common_editor_operations.h"
#include "document/file_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/list_item_node.h"
#include "document/mutable_document.h"
#include "document/table_node.h"
#include "document/text_node.h"
#include "editor/page/editor_machine.h"
#include "editor/keys/key_chord.h"
#include "editor/keys/key_map.h"
#include "editor/page/note_page_scene.h"
#include "document_editor/block_editor.h"
#include "document_editor/ime_widget.h"
#include "store/entity.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

// One shared host stands in wherever none was given, so m_host is not null and the calls through
// it need no check.
NotePageHost &nullHost()
{
    static NotePageHost host;
    return host;
}

// The caret edge of a block without text: true after the block, false before it; none for
// other blocks.
std::optional<bool> caretEdge(const DocumentNodePtr &node)
{
    // Covers the same four block types as setCaretEdge. A new block type with caret edges has to
    // be added to both, or the arrow keys in keyHandler will not step between its edges.
    if (const auto image = nodeAs<ImageNode>(node))
        return image->isRight();
    if (const auto file = nodeAs<FileNode>(node))
        return file->isRight();
    if (const auto table = nodeAs<TableNode>(node))
        return table->isRight();
    if (const auto latex = nodeAs<LatexNode>(node))
        return latex->isRight();
    return std::nullopt;
}

void setCaretEdge(const DocumentNodePtr &node, bool isRight)
{
    if (const auto image = nodeAs<ImageNode>(node))
        image->setIsRight(isRight);
    else if (const auto file = nodeAs<FileNode>(node))
        file->setIsRight(isRight);
    else if (const auto table = nodeAs<TableNode>(node))
        table->setIsRight(isRight);
    else if (const auto latex = nodeAs<LatexNode>(node))
        latex->setIsRight(isRight);
}

// Formula blocks have caret edges too but are left out, so the Enter and Backspace cases in
// keyHandler that ask this do not apply to them.
bool isImageFileOrTable(const DocumentNodePtr &node)
{
    return nodeAs<ImageNode>(node) || nodeAs<FileNode>(node) || nodeAs<TableNode>(node);
}

} // namespace

NotePageActions::NotePageActions(EditorMachine &editor, NoteMachine *notes, NotePageHost *host, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_notes(notes)
    , m_host(host ? host : &nullHost())
{
    // With a single thread, the tasks handed to this pool run one at a time.
    m_copies.setMaxThreadCount(1);
    // The scene can appear or be replaced after construction, so it is looked up again at each
    // change; the direct call below covers a scene that is there already.
    connect(&m_editor, &EditorMachine::changed, this, [this] { watchScene(); });
    watchScene();
}

void NotePageActions::watchScene()
{
    NotePageScene *scene = m_editor.editorView();
    // This runs at every change of the editor, so an unchanged scene must be a cheap exit. When
    // there is no scene at the moment, the previous one stays watched.
    if (!scene || scene == m_watchedScene)
        return;
    // The filter is taken off the old scene, so that Tab is caught in the current one alone.
    if (m_watchedScene)
        m_watchedScene->removeEventFilter(this);
    scene->installEventFilter(this);
    m_watchedScene = scene;
}

bool NotePageActions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Tab and Shift+Tab alone are taken over; with Ctrl or Alt they follow Qt's normal path.
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // The text layer must hold the focus, so Tab pressed while another item of the scene has it is
    // left to that item.
    auto *scene = qobject_cast<NotePageScene *>(watched);
    if (!scene || !scene->textEditor() || scene->focusItem() != static_cast<QGraphicsItem *>(scene->textEditor()))
        return false;
    // Items never see Tab in keyPressEvent (the item's scene event moves the focus), so the key
    // goes to the text layer's input handling from here.
    scene->textEditor()->ime().handleKeyWrapper(*key);
    // Returning true ends the delivery here, which keeps the scene from moving the focus as well.
    key->accept();
    return true;
}

NotePageActions::~NotePageActions() = default;

void NotePageActions::setHost(NotePageHost *host) { m_host = host ? host : &nullHost(); }

KeyboardAction NotePageActions::keyboardAction()
{
    // The returned function may be called after this object is gone. The guarded pointer is then
    // null and the key simply goes on to the next handler.
    QPointer<NotePageActions> self(this);
    return [self](EditContext &context, QKeyEvent &event) {
        return self ? self->keyHandler(context, event) : ExecutionInstruction::continueExecution;
    };
}

EditContext *NotePageActions::pageContext() const { return m_editor.editContext(); }

std::optional<QRectF> NotePageActions::caretRect(const DocumentSelection &selection) const
{
    DocumentLayout *layout = m_editor.documentLayout();
    if (!layout)
        return std::nullopt;
    // A layout that cannot place the position answers with an exception. That becomes an empty
    // result, and the key handler then opens its pop-up with an empty rectangle.
    try {
        return layout->getRectForPosition(selection.base);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Moves the list by one step of 40 and keeps the editor's stored offset and the host's view equal.
// From 0 the offset runs up to 1000 and back without going below 0. The entries named here do not
// scroll the list when they are left in that direction.
void NotePageActions::scrollInsertPanel(bool down)
{
    const QString highlighted = m_editor.insertHighlight();
    const double offset = m_editor.insertListOffset();
    if (down) {
        if (highlighted != QLatin1String("image") && highlighted != QLatin1String("todo") && offset < 1000) {
            m_editor.setInsertListOffset(offset + 40);
            m_host->scrollInsertList(offset + 40, true);
        }
    } else if (highlighted != QLatin1String("clearTxt") && highlighted != QLatin1String("strikeThrough")
               && offset >= 40) {
        m_editor.setInsertListOffset(offset - 40);
        m_host->scrollInsertList(offset - 40, true);
    }
}

// Takes a "#tag#" that ends at the caret out of the text and files it as a tag. With "buy #milk#"
// and the caret at 10, the opening "#" is found at 4, the tag is "milk", characters 4 to 10 are
// deleted and the caret stays at 4. A true result makes the caller swallow the Space; false means
// that nothing was changed.
bool NotePageActions::applyTagRule(EditContext &context, const DocumentSelection &selection)
{
    const auto node = nodeAs<TextNode>(context.editor().document().getNodeById(selection.base.nodeId));
    const TextNodePosition *base = selection.base.nodePosition.asText();
    if (!node || !base)
        return false;
    static const QRegularExpression tagPattern(QStringLiteral("#([^#]+)#\\z"));
    // A tag ends in "#" right before the caret and starts at the "#" before that: only that
    // stretch is matched (the text before the caret may be a long code block, which a Space would
    // otherwise copy and scan whole).
    const QString& text = node->plainText();
    const QStringView before = QStringView(text).left(qBound(0, base->offset, int(text.size())));
    if (!before.endsWith(QLatin1Char('#')))
        return false;
    const qsizetype opening = before.lastIndexOf(QLatin1Char('#'), before.size() - 2);
    if (opening < 0)
        return false;
    // The match starts at the opening "#", but its offsets still count from the start of the
    // block, so they can be used for the selection. Two "#" with nothing between them do not
    // match.
    const QRegularExpressionMatch match = tagPattern.match(before, opening);
    if (!match.hasMatch())
        return false;
    // Tag and offset are read out before the deletion below changes the block.
    const QString tag = match.captured(1);
    const int start = int(match.capturedStart(0));
    const TextNodePosition *extent = selection.extent.nodePosition.asText();
    // Text selected after the caret in the same block is deleted together with the tag. If the
    // selection ends in another block, the deletion stops at the caret.
    const int end = extent && selection.extent.nodeId == node->id() ? extent->offset : base->offset;
    CommonEditorOperations &operations = context.operations();
    operations.addSelection(node->id(), start, end);
    operations.deleteSelection();
    operations.addSelection(node->id(), start, start);

    if (Entity *note = m_editor.entity()) {
        QStringList tags = note->tags;
        // A tag that the note has already is neither added nor written again. The marker is still
        // gone from the text, and the tag is still passed to the note list below.
        if (!tags.contains(tag)) {
            tags.append(tag);
            Entity::Update update;
            update.tags = tags;
            note->update(update);
            // Written on the note writer, after the saves handed over before it.
            NoteFileWriter::shared().write(*note);
            if (m_notes)
                m_notes->cloud().docTagApi(*m_notes, note->id, tag, 1);
        }
    }
    if (m_notes) {
        m_notes->addTag(tag);
        m_notes->save();
    }
    return true;
}

// Works through the cases in a fixed order. A case that finishes the key returns; the others fall
// through to the key map at the end, some after rewriting the chord. An open insert panel comes
// first, so that Enter and the arrows go to it and not to the text.
ExecutionInstruction NotePageActions::keyHandler(EditContext &editContext, QKeyEvent &keyEvent)
{
    // 1. Keys before the page has built its text layer do nothing.
    if (!m_editor.editorView())
        return ExecutionInstruction::blocked;
    // 2.
    QString chord = getHandleKey(keyEvent);
    EditorKeyEventTarget target{editContext, m_editor, keyEvent};
    // A copy, since steps below change or clear the composer's selection while this value is still
    // needed, at the latest when a paste has been made.
    const std::optional<DocumentSelection> selection = editContext.composer().selection();
    if (keyEvent.key() == Qt::Key_Control)
        m_editor.setCtrlPress(true);

    // 3.
    if (chord == QLatin1String("RETURN"))
        return ExecutionInstruction::blocked;
    // 4.
    if (chord == QLatin1String("Ctrl + Y"))
        m_host->openAi(!m_host->isAiOpen());

    // Keys that the panel does not use fall through to step 7, so they still reach the text while
    // it is open.
    if (m_editor.isShow()) {
        // 5. The insert panel takes its keys.
        if (chord == QLatin1String("ENTER")) {
            handleTool(m_editor.insertHighlight(), &keyEvent, &editContext);
            return ExecutionInstruction::blocked;
        }
        if (chord == QLatin1String("Ctrl + /") || chord == QLatin1String("ESC")) {
            m_editor.hide();
            // The timer fires after this call has returned, when the edit context may be gone. So
            // the editor and the composer are held weakly and looked up again, and the stored
            // selection is put back if both still exist.
            QPointer<EditorMachine> editor(&m_editor);
            std::weak_ptr<DocumentComposer> composer = editContext.composerPtr();
            QTimer::singleShot(delays.restoreSelection, this, [editor, composer] {
                const auto live = composer.lock();
                if (!editor)
                    return;
                if (live && editor->lastSelection())
                    live->setSelection(editor->lastSelection());
                editor->removeLastSelection();
            });
            return ExecutionInstruction::blocked;
        }
        if (chord == QLatin1String("UP") || chord == QLatin1String("DOWN")) {
            const bool down = chord == QLatin1String("DOWN");
            // Called before switchItem because it decides by the entry that is highlighted now,
            // the one being left.
            scrollInsertPanel(down);
            m_editor.switchItem(down ? 1 : -1);
            return ExecutionInstruction::blocked;
        }
    } else {
        // 6. Pop-ups and dialogs opened from the keyboard.
        if ((chord == QLatin1String("Ctrl + /") || chord == QLatin1String("Ctrl + J")) && selection) {
            const QRectF rect = caretRect(*selection).value_or(QRectF());
            // Kept so that closing the insert panel can put the caret back where it was.
            m_editor.setLastSelection(selection);
            if (chord == QLatin1String("Ctrl + /")) {
                m_editor.show(rect);
                QPointer<EditorMachine> editor(&m_editor);
                // The stored offset and the visible list go back to the top together, after a
                // delay. The timer is bound to this object, so it does not fire once the object is
                // destroyed.
                QTimer::singleShot(delays.insertListReset, this, [this, editor] {
                    if (!editor)
                        return;
                    editor->setInsertListOffset(0);
                    m_host->scrollInsertList(0, true);
                });
            } else if (m_editor.isEmojiShow()) {
                m_editor.hideEmoji();
            } else {
                m_isTitleEmoji = false;
                m_editor.showEmoji(rect);
            }
        } else if (chord == QLatin1String("Ctrl + L") && selection) {
            // None of the branches here returns: after opening something, the chord still passes
            // through the steps below.
            m_host->showLinkDialog();
        } else if (chord == QLatin1String("Ctrl + K")) {
            m_host->handleRelationSpace();
        } else if (chord == QLatin1String("Ctrl + G")) {
            m_host->showTagDialog();
        }
    }

    // 7.
    if (!selection)
        return ExecutionInstruction::blocked;
    // 8. Keys of a table cell editor or a formula editor are theirs.
    MutableDocument &document = editContext.editor().document();
    const DocumentNodePtr node = document.getNodeById(selection->base.nodeId);
    if ((nodeAs<TableNode>(node) && m_editor.isTableInputFocus())
        || (nodeAs<LatexNode>(node) && m_editor.isLatexInputFocus()))
        return ExecutionInstruction::continueExecution;

    // Has a value for image, file, table and formula blocks alone, so testing `edge` in the steps
    // below also rules out text blocks.
    const std::optional<bool> edge = caretEdge(node);
    if (chord == QLatin1String("Ctrl + End") || chord == QLatin1String("Ctrl + Home")) {
        // The note's real end or start, also where a long note's window does not reach.
        m_editor.moveCaretToNoteEdge(chord == QLatin1String("Ctrl + End"));
        return ExecutionInstruction::blocked;
    }
    if (chord == QLatin1String("Ctrl + M")) {
        // 9. Insert chords (none of them is in the key map).
        insertImg();
    } else if (chord == QLatin1String("Ctrl + N")) {
        insertFile();
    } else if (chord == QLatin1String("Ctrl + Shift + A")) {
        insertRecord();
    } else if (chord == QLatin1String("ALT + T")) {
        insertLatex();
    } else if (chord == QLatin1String("Ctrl + Shift + T")) {
        insertTable();
    } else if ((chord == QLatin1String("LEFT") || chord == QLatin1String("RIGHT")) && edge) {
        // 10. The caret moves to the block's other edge first.
        if (chord == QLatin1String("LEFT") && *edge) {
            setCaretEdge(node, false);
            return ExecutionInstruction::blocked;
        }
        if (chord == QLatin1String("RIGHT") && !*edge) {
            setCaretEdge(node, true);
            return ExecutionInstruction::blocked;
        }
    } else if (chord == QLatin1String("ENTER")) {
        // 11.
        if (isImageFileOrTable(node) && edge && !*edge) {
            // The new line takes the block's own index, so it goes in above the block. This path
            // returns before the key map, so the change must be reported here.
            editContext.operations().insertNewlineAtFirst(qMax(0, document.getNodeIndex(node)));
            m_host->onChange();
            return ExecutionInstruction::blocked;
        }
        if (nodeAs<CodeNode>(node))
            chord = QStringLiteral("Shift + ENTER");
    } else if (chord == QLatin1String("Tab") || chord == QLatin1String("Shift + Tab")) {
        // 12.
        if (nodeAs<CodeNode>(node))
            chord.prepend(QStringLiteral("Inner + "));
    } else if (chord == QLatin1String("KEY + BACK")) {
        // 13.
        if (edge && !*edge) {
            editContext.operations().moveCaretUp();
            return ExecutionInstruction::blocked;
        }
        if (node && document.getNodeIndex(node) == 0) {
            const auto text = nodeAs<TextNode>(node);
            if (text && text->plainText().isEmpty()) {
                // An empty first list item is just marked here and goes on to the key map. Any
                // other empty first text block hands the caret to the title.
                if (nodeAs<ListItemNode>(node)) {
                    m_editor.setIsCurEntityEmpty(true);
                } else {
                    // The last remaining block is kept, so that the note does not end up without
                    // one.
                    if (document.nodeCount() > 1)
                        editContext.operations().deleteNode(node->id());
                    m_editor.setTitleFocusNeeded(true);
                    m_editor.refresh();
                    return ExecutionInstruction::blocked;
                }
            } else if (isImageFileOrTable(node) && document.nodeCount() == 1) {
                editContext.operations().deleteSelection();
                editContext.operations().insertNewlineAtFirst(0);
                m_host->onChange();
                return ExecutionInstruction::blocked;
            }
        }
    } else if (chord == QLatin1String("UP")) {
        if (node && document.getNodeIndex(node) == 0) {
            // There is no block above the first one, so the caret leaves the text for the title
            // and the selection is cleared.
            m_editor.setTitleFocusNeeded(true);
            editContext.composer().clearSelection();
            m_editor.refresh();
            return ExecutionInstruction::blocked;
        }
    } else if (chord == QLatin1String("KEY + SPACE")) {
        if (applyTagRule(editContext, *selection))
            return ExecutionInstruction::blocked;
    }

    // 14. The key map.
    const QHash<QString, KeyMapHandler> &map = keyMapHookVos();
    // The lookup uses the chord as rewritten above and needs an exact match of the string. A chord
    // without an entry, such as an ordinary letter, goes on to the text input.
    const auto entry = map.constFind(chord);
    if (entry == map.constEnd())
        return ExecutionInstruction::continueExecution;
    switch ((*entry)(target)) {
    case KeyMapResult::handled:
        m_host->onChange();
        return ExecutionInstruction::blocked;
    case KeyMapResult::skip:
        if (chord == QLatin1String("Ctrl + V")) {
            // The pasted text is saved (and becomes an undo step) like typed text.
            QPointer<NotePageActions> self(this);
            // The paste is not finished when its handler returns, so the change is reported from a
            // callback. The callback carries the selection from before the paste and does nothing
            // if this object is gone by then.
            m_editor.afterPasteMade([self, selection] {
                if (!self)
                    return;
                self->m_host->onChange();
                self->m_host->handlePaste(selection);
            });
        } else if (chord == QLatin1String("KEY + SPACE")) {
            m_host->handleRelationSpace();
        } else {
            // Other keys report the change at once and close the selection and link pop-ups, whose
            // place may no longer fit the text.
            m_host->onChange();
            if (m_editor.isSelectShow())
                m_editor.hideSelect();
            if (m_editor.isLinkShow())
                m_editor.hideLink();
            m_editor.refresh();
        }
        return ExecutionInstruction::blocked;
    case KeyMapResult::ignored:
        break;
    }
    return ExecutionInstruction::continueExecution;
}

#include "moc_note_page_actions.cpp"
