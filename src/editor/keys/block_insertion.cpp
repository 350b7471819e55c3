// NotePageActions: block insertion and the emoji picks.

#include "editor/keys/note_page_actions.h"

#include "document/common_editor_operations.h"
#include "document/document_editor.h"
#include "document/editor_command.h"
#include "document/file_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/mutable_document.h"
#include "document/table_node.h"
#include "document/text_node.h"
#include "editor/page/editor_machine.h"
#include "editor/page/text_controller.h"
#include "l10n/s.h"
#include "store/clock.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <atomic>

namespace {

// A text block whose text is empty once spaces and line feeds are removed.
bool isBlankTextBlock(const DocumentNodePtr &node)
{
    // A block without text is not blank, while an empty string is. A tab counts as text.
    const auto text = nodeAs<TextNode>(node);
    if (!text)
        return false;
    for (QChar c : text->plainText()) {
        if (c != u' ' && c != u'\n')
            return false;
    }
    return true;
}

QString extensionOfName(const QString &name)
{
    // The last dot decides: "a.tar.gz" gives "gz", while "README" and "name." give an empty
    // string.
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// False without a note machine, so callers may pass their pointer unchecked.
bool cloudUsable(NoteMachine *notes)
{
    return notes && notes->cloud().verifyCloud(*notes).value(QStringLiteral("status")).toString() == QLatin1String("OK");
}

} // namespace

// The limit itself, 1073741824 bytes, still uploads.
bool NotePageActions::uploadsToCloud(qint64 bytes) { return bytes <= qint64(1024) * 1024 * 1024; }

bool NotePageActions::isImageExtension(const QString &extension)
{
    static const QStringList images = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("webp"), QStringLiteral("bmp"),  QStringLiteral("gif"),
                                       QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("apng")};
    // The list is in lower case, so "JPG" is lowered before the lookup. An empty extension is no
    // image.
    return images.contains(extension.toLower());
}

QString NotePageActions::recordAltText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + S::current().record();
}

// Skips the blank paragraphs at the end of the note: for text, image, blank, blank it returns the
// image. When every block is blank the last one is returned, and null only when there is no
// document or no node.
DocumentNodePtr NotePageActions::getLastUnEmptyNode() const
{
    const std::shared_ptr<MutableDocument> &document = m_editor.document();
    if (!document || document->nodeCount() == 0)
        return nullptr;
    for (int i = document->nodeCount() - 1; i >= 0; --i) {
        const DocumentNodePtr node = document->nodeAt(i);
        if (!isBlankTextBlock(node))
            return node;
    }
    return document->nodeAt(document->nodeCount() - 1);
}

void NotePageActions::setCaretOn(EditContext &context, const DocumentNodePtr &block)
{
    context.composer().setSelection(DocumentSelection::collapsed({block->id(), BinaryNodePosition::included()}));
}

// Puts the block into the document, moves the caret onto it and reports the change. Returns false
// with the document untouched when the block should go to the caret but there is no selection, or
// its base node is no longer in the document.
bool NotePageActions::placeBlock(EditContext &context, const DocumentNodePtr &block, bool atEnd)
{
    MutableDocument &document = context.editor().document();
    DocumentNodePtr anchor;
    // Stays false for an insertion at the end, so in a note of blank blocks the last one is kept
    // and the new block follows it.
    bool replace = false;
    if (atEnd) {
        anchor = getLastUnEmptyNode();
    } else {
        const std::optional<DocumentSelection> &selection = context.composer().selection();
        if (!selection)
            return false;
        anchor = document.getNodeById(selection->base.nodeId);
        if (!anchor)
            return false;
        // A blank text block makes way; a block with text, and every block without text (image,
        // file, table, formula, rule), stays and the new block follows it.
        replace = isBlankTextBlock(anchor);
    }
    context.editor().executeCommand(EditorCommandFunction(
        [&](MutableDocument &, DocumentEditorTransaction &transaction) {
            // Only an insertion at the end of an empty document gets here without an anchor.
            if (!anchor)
                transaction.insertNodeAt(0, block);
            else if (replace)
                transaction.replaceNode(anchor, block);
            else
                transaction.insertNodeAfter(block, anchor);
        }));
    // The selection names the block by its id, so it is set after the command has put the block
    // into the document.
    setCaretOn(context, block);
    m_host->onChange();
    return true;
}

void NotePageActions::insertTable()
{
    EditContext *context = pageContext();
    if (!m_editor.editorView() || !context || !context->composer().selection())
        return;
    // Three rows of three empty cells.
    const QList<QStringList> rows(3, QStringList(3, QString()));
    placeBlock(*context, std::make_shared<TableNode>(DocumentEditor::createNodeId(), rows));
}

void NotePageActions::insertLatex()
{
    EditContext *context = pageContext();
    if (!context || !context->composer().selection())
        return;
    m_editor.setLastSelection(context->composer().selection());
    context->composer().setSelection(m_editor.lastSelection());
    m_editor.removeLastSelection();
    placeBlock(*context, std::make_shared<LatexNode>(QString(), DocumentEditor::createNodeId(), QString()));
}

void NotePageActions::insertImg(const QString &url, bool isEndInsert)
{
    EditContext *context = pageContext();
    if (!m_editor.editorView() || !context)
        return;
    // At the end of the note no caret is needed: placeBlock then finds its anchor from the last
    // blocks.
    if (!isEndInsert && !context->composer().selection())
        return;
    placeBlock(*context,
               std::make_shared<ImageNode>(QStringLiteral("placeholder::::l"), DocumentEditor::createNodeId(), url),
               isEndInsert);
}

void NotePageActions::insertFile()
{
    EditContext *context = pageContext();
    if (!context || !context->composer().selection())
        return;
    // Remembered before the picker opens; saveInsertFile sets it again, so the block goes where
    // the caret was even if the selection changed meanwhile.
    m_editor.setLastSelection(context->composer().selection());
    const std::optional<PickedFile> file = m_host->pickFile({});
    if (!file)
        return;
    const QString extension = extensionOfName(file->name);
    // Images have their own command, so the user is pointed to it and nothing is copied.
    if (isImageExtension(extension)) {
        m_host->toast(S::current().useInsertImage(), PageToastKind::warning);
        return;
    }
    saveInsertFile(file->path, file->size, file->name, extension);
}

// Copies the file into the data folder and inserts a block that refers to it. A small file is
// copied before the block appears; a big one gets its block first and is copied on a worker. True
// then means only that the block was placed: a copy that fails later takes the block out again.
bool NotePageActions::saveInsertFile(const QString &path, qint64 size, const QString &name, const QString &extension,
                                     bool isEndInsert)
{
    EditContext *context = pageContext();
    if (!context)
        return false;
    // Without a note machine there is no place to copy to, which ends in the same error message as
    // a failed copy.
    const std::optional<NoteMachine::AttachmentCopy> copy =
        m_notes ? m_notes->prepareAttachment(path, size) : std::nullopt;
    // A big file is copied on a worker while its block shows how far the copy is; a small one
    // takes less than a frame and is copied here.
    const bool inBackground = copy && QFileInfo(path).size() >= backgroundCopyBytes;
    if (!copy || (!inBackground && !copyFileInPieces(copy->source, copy->target))) {
        // Nothing stored: nothing is inserted either.
        m_host->toast(S::current().openFileError(), PageToastKind::error);
        return false;
    }
    const QString reference = copy->reference;
    if (!isEndInsert) {
        // The remembered selection is used once and then forgotten, so a later insertion cannot
        // land at an old place. An insertion at the end leaves it alone.
        if (m_editor.lastSelection())
            context->composer().setSelection(m_editor.lastSelection());
        m_editor.removeLastSelection();
    }
    const auto block = std::make_shared<FileNode>(name, DocumentEditor::createNodeId(),
                                                  QStringLiteral("{FILE}/") + reference);
    // The callbacks below may run long after this method. Held weakly, a block the user deleted
    // meanwhile is not kept alive by them.
    std::weak_ptr<FileNode> weak = block;
    QPointer<NoteMachine> notes(m_notes);
    const int uploadDelay = delays.fileUpload;
    // The upload starts once the file is in the data folder.
    std::function<void()> upload;
    if (cloudUsable(m_notes)) {
        if (uploadsToCloud(size)) {
            block->setIsLoading(true);
            // Only prepared here, since the moment differs: a small file is already copied and
            // starts it below, a big one starts it from the finished callback. The timer belongs
            // to this object and is dropped with it.
            upload = [this, notes, reference, extension, weak, uploadDelay] {
                QTimer::singleShot(uploadDelay, this, [notes, reference, extension, weak] {
                    if (notes)
                        notes->cloud().upLoadFile(*notes, reference, extension);
                    if (const auto node = weak.lock())
                        node->setIsLoading(false);
                });
            };
        } else {
            // The file is still inserted, only without an upload.
            m_host->toast(S::current().fileTooLargeCloud(), PageToastKind::warning);
        }
    }
    if (!inBackground) {
        if (upload)
            upload();
        return placeBlock(*context, block, isEndInsert);
    }
    // Set before the worker starts, because progress is shown only on a block that is loading.
    block->setIsLoading(true);
    const bool placed = placeBlock(*context, block, isEndInsert);
    QPointer<NotePageActions> self(this);
    // Starts at 0, the progress a new block has anyway, so the first update is posted at 1 percent
    // or more.
    auto shownPercent = std::make_shared<std::atomic<int>>(0);
    // Runs on the application's thread once the copy has ended, whether or not the block and this
    // object still exist.
    auto finished = [self, weak, upload](bool ok) {
        const auto node = weak.lock();
        if (ok) {
            if (node) {
                node->setProgress(0);
                // With an upload to follow the block stays in its loading state until the upload's
                // timer clears it; otherwise loading ends here.
                node->setIsLoading(bool(upload));
            }
            // The upload function holds a plain pointer to this object, so it must not be called
            // after the object is gone.
            if (upload && self)
                upload();
            return;
        }
        if (!self)
            return;
        // The copy failed: the block that stood for it goes, as if nothing had been inserted.
        self->m_host->toast(S::current().openFileError(), PageToastKind::error);
        EditContext *context = self->pageContext();
        // During the copy the user may have deleted the block or the page may show another
        // document, so it is deleted only if the current document still has it.
        if (node && context && context->editor().document().getNodeById(node->id())) {
            context->editor().executeCommand(EditorCommandFunction(
                [&](MutableDocument &, DocumentEditorTransaction &transaction) { transaction.deleteNode(node); }));
            self->m_host->onChange();
        }
    };
    // Runs on a worker after this method has returned, so what it needs is captured by value. It
    // must not touch the block itself: each change to it is posted to the application's thread.
    m_copies.start([copy = *copy, weak, shownPercent, finished] {
        const bool ok = copyFileInPieces(copy.source, copy.target, [weak, shownPercent](qint64 done, qint64 total) {
            // 50 of 200 bytes give 25. An empty file counts as complete, which also avoids a
            // division by zero.
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            // exchange returns the percent posted before. Several pieces within the same percent
            // post nothing, so a huge file causes about a hundred updates and not one for each
            // piece.
            if (percent != shownPercent->exchange(percent)) {
                QMetaObject::invokeMethod(qApp, [weak, percent] {
                    if (const auto node = weak.lock(); node && node->isLoading())
                        node->setProgress(percent / 100.0);
                });
            }
            return true;
        });
        // Posted after the last progress update to the same receiver, so it is handled after it
        // and no late progress overwrites the final state.
        QMetaObject::invokeMethod(qApp, [finished, ok] { finished(ok); });
    });
    return placed;
}

void NotePageActions::waitForCopies()
{
    // The order matters: the workers must end first, as they post their results. Those calls are
    // then delivered at once, without waiting for the event loop, so on return the blocks show how
    // their copies ended.
    m_copies.waitForDone();
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
}

// Makes an empty recording file and returns the reference to it, or an empty string when the
// folder or the file cannot be made.
QString NotePageActions::newRecordingFile()
{
    if (!checkDir(QStringLiteral("file")))
        return QString();
    // A fresh random name keeps one recording from overwriting another.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".m4a");
    QString error;
    if (!writeFileBytes(QStringLiteral("file/") + name, QByteArrayView(), &error)) {
        qWarning("recording file not made: %s", qPrintable(error));
        return QString();
    }
    QString reference = name;
    if (m_notes) {
        const QString address = m_notes->cloud().attachmentCloudAddress(*m_notes, name);
        // With a cloud address the reference has two parts, as in "name.m4a||address"; without one
        // it is the file name alone.
        if (!address.isEmpty())
            reference += QStringLiteral("||") + address;
    }
    return reference;
}

// Does not go through placeBlock, because the place differs: a blank text block at the caret is
// replaced, but in any other case, also without a selection, the recording goes to the top of the
// note.
void NotePageActions::insertRecord()
{
    EditContext *context = pageContext();
    if (!context)
        return;
    MutableDocument &document = context->editor().document();
    const std::optional<DocumentSelection> &selection = context->composer().selection();
    const DocumentNodePtr caretBlock = selection ? document.getNodeById(selection->base.nodeId) : nullptr;
    const bool replace = caretBlock && isBlankTextBlock(caretBlock);
    // Without a sound input nothing could be recorded: no block, no empty file.
    if (!m_host->hasAudioInput()) {
        m_host->toast(S::current().noRecordingDevice(), PageToastKind::error);
        return;
    }
    // The file is made before the block, so a failure leaves the note unchanged.
    const QString reference = newRecordingFile();
    if (reference.isEmpty()) {
        m_host->toast(S::current().openFileError(), PageToastKind::error);
        return;
    }
    // The day is taken from the program's clock in local time.
    const QDate today = QDateTime::fromMSecsSinceEpoch(Clock::now()).date();
    const auto block = std::make_shared<FileNode>(recordAltText(today), DocumentEditor::createNodeId(),
                                                  QStringLiteral("{FILE}/") + reference, true);
    context->editor().executeCommand(EditorCommandFunction(
        [&](MutableDocument &, DocumentEditorTransaction &transaction) {
            if (replace)
                transaction.replaceNode(caretBlock, block);
            else
                transaction.insertNodeAt(0, block);
        }));
    setCaretOn(*context, block);
    m_host->onChange();
}

// Returns the stored image's reference at once, while the upload waits for its timer. An empty
// string means that nothing was stored: there is no note machine, or the save failed.
QString NotePageActions::saveNewImage(const QString &path)
{
    if (!m_notes)
        return QString();
    // Cuts at both kinds of separator, so Windows paths work too. Taking the name first keeps a
    // dot in a folder from counting: "my.dir/photo" has no extension.
    const QString last = path.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    const QString extension = extensionOfName(last);
    const QString reference = m_notes->saveWithoutUploadFile(path);
    if (reference.isEmpty())
        return QString();
    QPointer<NoteMachine> notes(m_notes);
    QTimer::singleShot(delays.fileUpload, this, [notes, reference, extension] {
        if (notes)
            notes->cloud().upLoadFile(*notes, reference, extension);
    });
    return reference;
}

// Makes a stored PDF the note's background: the entity is updated and saved, the change is passed
// to the cloud, and the editor is built again to show it.
void NotePageActions::setPdfBackground(const QString &reference)
{
    Entity *note = m_editor.entity();
    if (!note)
        return;
    Entity::Update update;
    update.bgFilePath = QStringLiteral("{FILE}/") + reference;
    note->update(update);
    QString error;
    // A failed save is logged and the steps below still run, so the background appears for the
    // open note.
    if (!note->save(&error))
        qWarning("note not saved: %s", qPrintable(error));
    if (m_notes)
        m_notes->cloud().updateExtraApi(*m_notes, note->id, QStringLiteral("bgFilePath"), *update.bgFilePath);
    // The editor is built again for the note (the store keeps it alive meanwhile).
    const std::shared_ptr<Entity> current = m_notes ? m_notes->curEntity : nullptr;
    // The delayed rebuild needs a shared pointer to the note. When the store's current note is
    // another one there is none to hand over, and the editor is only refreshed.
    if (!current || current.get() != note) {
        m_editor.refresh();
        return;
    }
    m_editor.setIsInit();
    QPointer<EditorMachine> editor(&m_editor);
    // The callback owns the note through current, so it survives the delay; the editor is only
    // watched and may be gone by then.
    QTimer::singleShot(delays.restoreSelection, this, [editor, current] {
        if (!editor)
            return;
        editor->reInit(current);
        editor->reInitDone();
    });
}

void NotePageActions::insertFileAndShowPc()
{
    // The picker is limited to PDF files, so the name is not checked again here.
    const std::optional<PickedFile> file = m_host->pickFile({QStringLiteral("pdf")});
    if (!file || !m_notes)
        return;
    const QString reference = m_notes->saveWithoutUploadFile(file->path, file->size);
    if (reference.isEmpty()) {
        m_host->toast(S::current().openFileError(), PageToastKind::error);
        return;
    }
    // The background is set before the cloud is asked, so the PDF shows even when it is too large
    // or the cloud cannot be used.
    setPdfBackground(reference);
    if (cloudUsable(m_notes)) {
        if (uploadsToCloud(file->size)) {
            QPointer<NoteMachine> notes(m_notes);
            QTimer::singleShot(delays.restoreSelection, this, [notes, reference] {
                if (notes)
                    notes->cloud().upLoadFile(*notes, reference, QStringLiteral("pdf"));
            });
        } else {
            m_host->toast(S::current().fileTooLargeCloud(), PageToastKind::warning);
        }
    }
}

void NotePageActions::insertFileAndShow()
{
    const std::optional<PickedFile> file = m_host->pickFile({});
    if (!file || !m_notes)
        return;
    // This picker offers files of every kind, so the ending is checked after the choice and before
    // anything is stored.
    if (!file->path.endsWith(QLatin1String(".pdf")) && !file->path.endsWith(QLatin1String(".PDF"))) {
        m_host->toast(S::current().pdfTip(), PageToastKind::error);
        return;
    }
    const QString reference = m_notes->saveWithoutUploadFile(file->path);
    if (reference.isEmpty()) {
        m_host->toast(S::current().openFileError(), PageToastKind::error);
        return;
    }
    setPdfBackground(reference);
    QPointer<NoteMachine> notes(m_notes);
    QTimer::singleShot(delays.restoreSelection, this, [notes, reference] {
        if (notes)
            notes->cloud().upLoadFile(*notes, reference, QStringLiteral("pdf"));
    });
}

// Opens the panel at the caret, or closes it when it is already open. Without a selection there is
// no place for an emoji and nothing happens.
void NotePageActions::showEmojiPanel()
{
    EditContext *context = pageContext();
    const std::optional<DocumentSelection> selection =
        context ? context->composer().selection() : std::optional<DocumentSelection>();
    if (!selection)
        return;
    const QRectF rect = caretRect(*selection).value_or(QRectF());
    // Kept for selectCallBack, which falls back to it when the composer has lost its selection by
    // the time an emoji is picked.
    m_editor.setLastSelection(selection);
    if (m_editor.isEmojiShow()) {
        m_editor.hideEmoji();
    } else {
        // Sends the pick to the note's body; while this is true, selectCallBack changes the title
        // instead.
        m_isTitleEmoji = false;
        m_editor.showEmoji(rect);
    }
}

void NotePageActions::selectCallBack(const QString &emoji)
{
    if (m_isTitleEmoji) {
        // The emoji goes in front of the title. Without a title controller the new title is the
        // emoji alone.
        const QString title = emoji + (m_editor.titleController() ? m_editor.titleController()->text() : QString());
        if (m_editor.titleController())
            m_editor.titleController()->setText(title);
        m_host->saveTitle(title);
    } else if (EditContext *context = pageContext()) {
        DocumentComposer &composer = context->composer();
        // A selection that still exists wins over the remembered one.
        if (!composer.selection() && m_editor.lastSelection())
            composer.setSelection(m_editor.lastSelection());
        const std::optional<DocumentSelection> selection = composer.selection();
        if (selection) {
            MutableDocument &document = context->editor().document();
            const TextNodePosition *base = selection->base.nodePosition.asText();
            const TextNodePosition *extent = selection->extent.nodePosition.asText();
            // Both ends must lie in text; otherwise the branch for blocks without text is tried.
            if (base && extent) {
                // The smaller offset is where the emoji lands, whichever way the selection was
                // drawn. Across two blocks the offsets cannot be compared, so -1 leaves the caret
                // where the insertion put it.
                const int start = selection->base.nodeId == selection->extent.nodeId
                                      ? qMin(base->offset, extent->offset)
                                      : -1;
                context->operations().insertCharacter(emoji, true);
                // The caret stands right after the emoji, past both halves of a surrogate pair.
                const std::optional<DocumentSelection> now = composer.selection();
                if (now && start >= 0) {
                    // A selection from 5 back to 2 starts at 2; an emoji of two UTF-16 units puts
                    // the caret at 4.
                    const int caret = start + int(emoji.size());
                    context->operations().addSelection(now->extent.nodeId, caret, caret);
                }
            } else if (const DocumentNodePtr block = document.getNodeById(selection->base.nodeId)) {
                // On a block without text the emoji starts a paragraph after it.
                const QString id = context->operations().insertNewline(block, emoji);
                // An empty id means there is no new paragraph to put the caret in.
                if (!id.isEmpty())
                    context->operations().addSelection(id, int(emoji.size()), int(emoji.size()));
            }
            m_host->onChange();
        }
    }
    // The panel closes after each pick, even when there was no selection and nothing was inserted.
    m_editor.hideEmoji();
    if (m_notes)
        emit m_notes->changed();
}

void NotePageActions::closeCallBack() { m_editor.hideEmoji(); }
