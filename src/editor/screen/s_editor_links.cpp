// Links, note links and tags of the note page: the link dialog and what its answer does to the
// text, following a link, the note-link picker hand-off and the tag dialog.

#include "editor/screen/s_editor_state.h"

#include "document/attribution.h"
#include "document/attribution_set.h"
#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/document_layout.h"
#include "document/edit_context.h"
#include "document/mutable_document.h"
#include "document/text_node.h"
#include "editor/components/block_dialogs.h"
#include "editor/page/editor_machine.h"
#include "editor/page/focus_node.h"
#include "editor/pickers/link_dialog.h"
#include "editor/page/note_auto_save.h"
#include "l10n/s.h"
#include "store/entity.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

// Puts links, note links and tags into the open note and follows the links already in it. A dialog
// or the picker takes the keyboard, so the opening call parks the selection in the editor machine
// and turns overlay mode on; the matching submit or cancel brings that selection back and turns
// the mode off. A link submit edits one text block by offsets: remove the old text, insert the
// new, then lay the link over it. Following a link starts with a scheme check, then leads to
// another note or, after a short delay, to the URL opener. The link and tag dialogs share one open
// flag.
Q_LOGGING_CATEGORY(lcLinks, "kavenda.editor.links", QtInfoMsg)

namespace {

// Addresses are matched by this prefix and addRelation builds them with it, so both sides have to
// change together.
const QString kNoteLink = QStringLiteral("kavenda://");

// The note id of a note-link address (after its first "kavenda://", up to a "/").
QString noteIdOf(const QString &address)
{
    const qsizetype at = address.indexOf(kNoteLink);
    if (at < 0)
        return QString();
    return address.mid(at + kNoteLink.size()).section(QLatin1Char('/'), 0, 0).trimmed();
}

// Offset of a position inside a text block. A position that is not a text position counts as 0, so
// callers check separately that the block really is text.
int textOffset(const DocumentPosition &position)
{
    const TextNodePosition *text = position.nodePosition.asText();
    return text ? text->offset : 0;
}

// The text of `node` from `start` to `end` inclusive (clamped).
QString runText(const DocumentNodePtr &node, int start, int end)
{
    const auto text = nodeAs<TextNode>(node);
    if (!text)
        return QString();
    const QString plain = text->plainText();
    // `end` names the last character, hence the + 1 for the exclusive bound: "hello" with 1 and 3
    // gives "ell". An `end` that lies before `start` gives an empty string, because `to` cannot
    // fall below `from`.
    const int from = qBound(0, start, int(plain.size()));
    const int to = qBound(from, end + 1, int(plain.size()));
    return plain.mid(from, to - from);
}

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

} // namespace

// ---- The link dialog ----

void SEditorState::showLinkDialog(const QString &type, const QString &url, std::optional<int> start,
                                  std::optional<int> end)
{
    EditContext *context = m_editor.editContext();
    if (!context)
        return;
    const std::optional<DocumentSelection> selection = context->composer().selection();
    if (!selection)
        return;
    // Parked before any dialog appears, since the dialog takes the keyboard; linkSubmit and
    // restoreParkedSelectionLater put it back into the composer.
    m_editor.setLastSelection(selection);
    m_editor.switchOverLayerModel(true);
    const int kind = type == QLatin1String("note") ? 1 : 0;
    QString text;
    const MutableDocument &document = context->editor().document();
    // Explicit bounds describe an existing run and win over the selection, which may be just a
    // caret inside that run. With neither bounds nor a range the dialog starts with empty text.
    if (start && end)
        text = runText(document.getNodeById(selection->base.nodeId), *start, *end);
    else if (!selection->isCollapsed())
        text = CommonEditorOperations::textInSelection(document, *selection);
    if (m_dialogOpen)
        return;
    // linkSubmit and linkCancel clear this flag, so a hook that stands in for the dialog has to
    // end in one of them, or later calls return without opening anything.
    m_dialogOpen = true;
    if (dialogs.link) {
        dialogs.link(text, url, kind, start, end);
        return;
    }
    // The dialog can outlive the page, so its callbacks go through a guarded pointer and do
    // nothing once the page is gone.
    QPointer<SEditorState> self(this);
    LinkDialog::Options options;
    options.start = start;
    options.end = end;
    options.text = text;
    options.url = url;
    options.kind = kind;
    options.onSubmit = [self](const QString &linkText, const QString &address, int linkKind,
                              std::optional<int> from, std::optional<int> to) {
        if (self)
            self->linkSubmit(linkText, address, linkKind, from, to);
    };
    options.onCancel = [self] {
        if (self)
            self->linkCancel();
    };
    LinkDialog::ask(dialogParent(), std::move(options));
}

// Returns the message to show, or an empty string when there is no objection. Addresses without
// the note prefix are not judged here; without a note store a note link only needs a non-empty id.
QString SEditorState::checkLinkAddress(const QString &url) const
{
    if (url.contains(kNoteLink)) {
        const QString id = noteIdOf(url);
        if (id.isEmpty() || (m_notes && !m_notes->getEntityById(id)))
            return S::currentOrEnglish().urlInvalid();
    }
    return QString();
}

// Replaces the old run or selection with the link text and lays the link over it. The checks all
// come before the first edit, so an empty or refused link leaves the text as it was.
void SEditorState::linkSubmit(const QString &text, const QString &url, int kind, std::optional<int> start,
                              std::optional<int> end)
{
    Q_UNUSED(kind);
    // 1.
    m_dialogOpen = false;
    EditContext *context = m_editor.editContext();
    if (!context)
        return;
    DocumentComposer &composer = context->composer();
    // The edits below work on the composer's selection, so the parked one must be back in place
    // before it is read.
    if (m_editor.lastSelection()) {
        composer.setSelection(m_editor.lastSelection());
        m_editor.removeLastSelection();
    }
    // Each return from here on runs this first; otherwise the page would stay in overlay mode
    // without keyboard focus.
    const auto finish = [this] {
        m_editor.switchOverLayerModel(false);
        if (FocusNode *node = m_editor.editorFocusNode())
            node->requestFocus();
    };
    const std::optional<DocumentSelection> selection = composer.selection();
    if (!selection) {
        finish();
        return;
    }
    // 2. A copied Markdown link in the address field gives both the text and the address.
    QString linkText = text;
    QString address = url;
    static const QRegularExpression markdownLink(QStringLiteral("\\[[^\\n]*\\]\\([^\\n]*\\)\\z"));
    if (markdownLink.match(address).hasMatch()) {
        const QStringList pieces = address.mid(1, address.size() - 2).split(QStringLiteral("]("));
        address = pieces.constLast();
        linkText = pieces.constFirst();
    }
    // 3.
    if (linkText.isEmpty())
        linkText = address;
    // Still empty means that neither text nor address was given, so there is nothing to insert.
    if (linkText.isEmpty()) {
        finish();
        return;
    }
    // A note link only to a note the store holds.
    if (const QString problem = checkLinkAddress(address); !problem.isEmpty()) {
        if (toast)
            toast(problem, PageToastKind::error);
        finish();
        return;
    }
    // 4.
    const AttributionSet link{LinkAttribution(address)};
    // 5. All edits in the extent's text block, by offsets.
    MutableDocument &document = context->editor().document();
    const DocumentNodePtr node = document.getNodeById(selection->extent.nodeId);
    const auto textNode = nodeAs<TextNode>(node);
    if (!textNode) {
        finish();
        return;
    }
    CommonEditorOperations &operations = context->operations();
    const QString nodeId = node->id();
    const int length = int(textNode->plainText().size());
    // When the selection began in another block, its base is taken as the extent's offset. The
    // range is then empty and the other block is left untouched.
    int baseOffset = selection->base.nodeId == nodeId ? textOffset(selection->base) : textOffset(selection->extent);
    int extentOffset = textOffset(selection->extent);
    int a = qMin(baseOffset, extentOffset);
    if (start && end) {
        // The run's end is inclusive, as in runText: in a block of 10 characters, 2 and 5 select
        // offsets 2 to 6 and delete four characters. The new text then goes in at 2.
        const int from = qBound(0, *start, length);
        const int to = qBound(from, *end + 1, length);
        a = from;
        operations.addSelection(nodeId, from, to);
        operations.deleteSelection();
        // The selection the dialog was opened on lay inside the run: nothing more to delete.
        baseOffset = extentOffset = a;
    }
    // End of the link text once it is inserted at `a`: with `a` at 2 and "Docs" this is 6. It
    // relies on the old text being removed before the insertion.
    const int b = a + int(linkText.size());
    // 6.
    if (m_editor.isLinkShow())
        m_editor.hideLink();
    // 7.
    const int currentLength = int(textNode->plainText().size());
    // The length is read again because deleting the run may have shortened the block. In that case
    // both offsets already equal `a`, so the range is empty and the deletion below is skipped.
    const int from = qBound(0, qMin(baseOffset, extentOffset), currentLength);
    const int to = qBound(from, qMax(baseOffset, extentOffset), currentLength);
    if (from != to) {
        operations.addSelection(nodeId, from, to);
        operations.deleteSelection();
    }
    // 8.
    operations.addSelection(nodeId, a, a);
    // Drops the styles waiting for the next typed character, so that they do not carry over into
    // the link text.
    operations.clearComposerAttributions();
    operations.insertPlainText(linkText);
    // 9.
    operations.addSelection(nodeId, a, b);
    // Attributions are cleared before the toggle so that it meets a plain span: what the inserted
    // text picked up from its neighbours goes, and the link is added.
    operations.clearAttributionsFromSelection();
    operations.toggleAttributionsOnSelection(link);
    // 10.
    operations.addSelection(nodeId, b, b);
    operations.clearComposerAttributions();
    onChange();
    // 11.
    finish();
}

void SEditorState::linkCancel()
{
    m_dialogOpen = false;
    m_editor.switchOverLayerModel(false);
    restoreParkedSelectionLater();
}

// Shared end of both cancel paths. It waits before touching selection and focus, and if the parked
// selection was used up in the meantime the caret stays where it is.
void SEditorState::restoreParkedSelectionLater()
{
    QPointer<EditorMachine> editor(&m_editor);
    QTimer::singleShot(delays.restoreAfterCancel, this, [editor] {
        if (!editor)
            return;
        if (editor->lastSelection() && editor->composer()) {
            editor->composer()->setSelection(editor->lastSelection());
            editor->removeLastSelection();
        }
        // The node may still think it has the keyboard that the dialog took.
        if (FocusNode *node = editor->editorFocusNode())
            node->requestFocus();
    });
}

// ---- Following a link ----

bool SEditorState::isOpenableAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    // For a note link an id is enough here; whether the store holds that note is checked by
    // linkGo.
    if (trimmed.contains(kNoteLink))
        return !noteIdOf(trimmed).isEmpty();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// True means the address was accepted and handed on, not that it has opened: the note switch and
// the browser launch may still be waiting on a timer.
bool SEditorState::linkGo(const QString &address)
{
    const QString trimmed = address.trimmed();
    const auto refuse = [this] {
        if (toast)
            toast(S::currentOrEnglish().urlInvalid(), PageToastKind::error);
        return false;
    };
    if (!isOpenableAddress(trimmed)) {
        // Only web pages, mail and note links are opened from a note; other schemes could run
        // programs or reach local files.
        qCWarning(lcLinks) << "refused to open a link that is not a web, mail or note link";
        return refuse();
    }
    if (trimmed.contains(kNoteLink)) {
        const QString id = noteIdOf(trimmed);
        // The note may have gone since the link was made, so the id is looked up before anything
        // is switched.
        if (m_notes && !m_notes->getEntityById(id))
            return refuse();
        if (openNote) {
            openNote(id);
            return true;
        }
        if (!m_notes)
            return false;
        // Without the workspace: the editor's own switch sequence.
        m_editor.setIsInit();
        QPointer<NoteMachine> notes(m_notes);
        QPointer<EditorMachine> editor(&m_editor);
        QTimer::singleShot(delays.noteSwitch, this, [notes, editor, id] {
            if (!notes || !editor)
                return;
            notes->switchEntityOnly(id);
            editor->reInit(notes->getEntityById(id));
            editor->reInitDone();
        });
        return true;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    QPointer<SEditorState> self(this);
    QTimer::singleShot(delays.webLink, this, [self, url] {
        // The result is dropped because linkGo has already returned; launchUrl logs a failure
        // itself.
        if (self)
            (void)self->launchUrl(url);
    });
    return true;
}

bool SEditorState::launchUrl(const QUrl &url)
{
    // The hook, when set, replaces the desktop opener and receives the address percent-encoded as
    // a string.
    const bool launched = openUrl ? openUrl(url.toString(QUrl::FullyEncoded)) : QDesktopServices::openUrl(url);
    if (!launched)
        qCWarning(lcLinks).noquote() << QStringLiteral("Could not launch ") + url.toString();
    return launched;
}

// ---- Note links ----

void SEditorState::handleRelationSpace()
{
    EditContext *context = m_editor.editContext();
    if (!context)
        return;
    const std::optional<DocumentSelection> selection = context->composer().selection();
    if (!selection)
        return;
    const QString search = selection->isCollapsed()
        ? QString()
        : CommonEditorOperations::textInSelection(context->editor().document(), *selection);
    DocumentLayout *layout = m_editor.documentLayout();
    const std::optional<QRectF> anchor = layout ? layout->getRectForPosition(selection->extent) : std::nullopt;
    // The picker's search field takes the keyboard, so the selection is parked here for
    // addRelation to restore.
    m_editor.setLastSelection(selection);
    m_editor.switchOverLayerModel(true);
    m_editor.showRelation(anchor.value_or(QRectF()), search);
    QPointer<SEditorState> self(this);
    QTimer::singleShot(delays.relationFocus, this, [self] {
        if (self && !self->relationSearchNode().hasFocus())
            self->relationSearchNode().requestFocus();
    });
}

void SEditorState::addRelation(const QString &id, const QString &title)
{
    // 1.
    const QString searchText = m_editor.relationText();
    m_editor.hideRelation();
    const AttributionSet link{LinkAttribution(kNoteLink + id)};
    EditContext *context = m_editor.editContext();
    if (context) {
        DocumentComposer &composer = context->composer();
        // 2.
        if (m_editor.lastSelection())
            composer.setSelection(m_editor.lastSelection());
        m_editor.removeLastSelection();
        const std::optional<DocumentSelection> selection = composer.selection();
        MutableDocument &document = context->editor().document();
        const DocumentNodePtr node = selection ? document.getNodeById(selection->extent.nodeId) : nullptr;
        const auto textNode = nodeAs<TextNode>(node);
        // A note without a title is linked by the text the picker shows for it.
        const QString linkText = title.isEmpty() ? S::currentOrEnglish().untitled() : title;
        if (selection && textNode) {
            CommonEditorOperations &operations = context->operations();
            const QString nodeId = node->id();
            const int baseOffset =
                selection->base.nodeId == nodeId ? textOffset(selection->base) : textOffset(selection->extent);
            const int off = qMin(baseOffset, textOffset(selection->extent));
            int a = off;
            // Two cases. With a caret, or an empty search text, the link goes in at `off` and an
            // opening "[[" or "【【" right before it is swallowed: in "see [[" with the caret at 6,
            // `a` becomes 4. Otherwise the selected text was the search and is deleted.
            if (selection->isCollapsed() || searchText.isEmpty()) {
                const QString plain = textNode->plainText();
                // Guards the two-character look-back near the start of the block.
                if (off - 2 >= 0) {
                    const QString pair = plain.mid(off - 2, 2);
                    if (pair == QLatin1String("[[") || pair == QStringLiteral("【【"))
                        a = off - 2;
                }
            } else {
                operations.deleteSelection();
            }
            if (a != off) {
                operations.addSelection(nodeId, a, off);
                operations.deleteSelection();
            }
            operations.addSelection(nodeId, a, a);
            operations.clearComposerAttributions();
            operations.insertPlainText(linkText);
            // Same sequence as in linkSubmit: with `a` at 4 and the title "Plan", the link covers
            // offsets 4 to 8 and the caret lands at 8.
            const int b = a + int(linkText.size());
            operations.addSelection(nodeId, a, b);
            operations.clearAttributionsFromSelection();
            operations.toggleAttributionsOnSelection(link);
            operations.addSelection(nodeId, b, b);
            operations.clearComposerAttributions();
            onChange();
        }
    }
    // 3.
    m_editor.switchOverLayerModel(false);
    if (FocusNode *focus = m_editor.editorFocusNode(); focus && !focus->hasFocus())
        focus->requestFocus();
}

// ---- Tags ----

void SEditorState::showTagDialog()
{
    EditContext *context = m_editor.editContext();
    const std::optional<DocumentSelection> selection =
        context ? context->composer().selection() : std::optional<DocumentSelection>();
    if (!selection)
        return;
    // Tagging does not change the text; the selection is parked only so that it can return after
    // the dialog.
    m_editor.setLastSelection(selection);
    m_editor.switchOverLayerModel(true);
    if (m_dialogOpen)
        return;
    m_dialogOpen = true;
    if (!dialogs.tag) {
        // No tag dialog in this application: the command ends as cancelled.
        tagCancel();
        return;
    }
    QPointer<SEditorState> self(this);
    dialogs.tag(
        [self](const QString &tag) {
            if (self)
                self->tagSubmit(tag);
        },
        [self] {
            if (self)
                self->tagCancel();
        });
}

// An empty tag changes no data and just closes the dialog: selection, overlay mode and focus are
// still restored.
void SEditorState::tagSubmit(const QString &tag)
{
    m_dialogOpen = false;
    if (!tag.isEmpty()) {
        // A tag the note already has is not appended, written or sent again, though the store's
        // own tag list is still given it below.
        if (Entity *note = m_editor.entity(); note && !note->tags.contains(tag)) {
            QStringList tags = note->tags;
            tags.append(tag);
            Entity::Update update;
            update.tags = tags;
            // The entity is updated before it is handed to the writer, so that the write includes
            // the new tag.
            note->update(update);
            // Written on the note writer, after the saves handed over before it; a failed write is
            // kept and tried again there.
            NoteFileWriter::shared().write(*note);
            if (m_notes)
                m_notes->cloud().docTagApi(*m_notes, note->id, tag, 1);
        }
        if (m_notes) {
            m_notes->addTag(tag);
            m_notes->save();
        }
    }
    // Restored at once here, whereas tagCancel goes through the delayed restore.
    if (m_editor.lastSelection() && m_editor.composer())
        m_editor.composer()->setSelection(m_editor.lastSelection());
    m_editor.removeLastSelection();
    m_editor.switchOverLayerModel(false);
    if (FocusNode *focus = m_editor.editorFocusNode(); focus && !focus->hasFocus())
        focus->requestFocus();
    emit rebuildNeeded();
}

// Also called by showTagDialog when no dialog is set, so it must work without one ever having been
// shown.
void SEditorState::tagCancel()
{
    m_dialogOpen = false;
    m_editor.switchOverLayerModel(false);
    restoreParkedSelectionLater();
}
