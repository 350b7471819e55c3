/*
 * Holds the note page's behaviour between the editor machine, the note store and the widgets. The
 * constructor installs callbacks in the editor machine and its saver, and the destructor takes
 * them out again. attachDocument sends document changes to onChange, which refreshes the empty
 * flag and schedules a save. Other code leaves requests as flags on the editor machine;
 * restorePass and requestPass consume them, clearing each flag before acting on it. The rest
 * covers title keys, the selection panel, text styles, tip links and the password of secret notes.
 */
#include "editor/screen/s_editor_state.h"

#include <QPointer>

#include "editor/screen/later_editor_services.h"
#include "editor/screen/note_details.h"
#include "editor/keys/note_page_actions.h"
#include "editor/screen/s_editor_page_host.h"

#include "document/attribution.h"
#include "document/attribution_set.h"
#include "document/code_node.h"
#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/document_layout.h"
#include "document/edit_context.h"
#include "document/file_node.h"
#include "document/image_node.h"
#include "document/list_item_node.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"
#include "document/text_node.h"
#include "editor/page/editor_machine.h"
#include "editor/page/focus_node.h"
#include "editor/ai/ai_chat.h"
#include "editor/page/text_controller.h"
#include "editor/page/note_auto_save.h"
#include "store/app_theme.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "l10n/s.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcPage, "kavenda.editor.page", QtInfoMsg)

namespace {

// Excludes the two mobile types instead of naming the desktop ones, so a missing or unknown type
// counts as a PC.
bool isPc()
{
    const QString type = Device::info().value(QStringLiteral("type")).toString();
    return type != QLatin1String("Pad") && type != QLatin1String("Phone");
}

TextRunStyle fromRole(const TextStyle &style)
{
    TextRunStyle run;
    // An empty family leaves the run's own default in place instead of a list holding one empty
    // name.
    if (!style.family.isEmpty())
        run.families = {style.family};
    run.fontSize = style.fontSize;
    run.weight = style.weight;
    run.letterSpacing = style.letterSpacing;
    run.lineHeight = style.lineHeight;
    run.color = style.color;
    return run;
}

} // namespace

SEditorState::SEditorState(EditorMachine &editor, NoteMachine *notes, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_notes(notes)
    , m_titleFocus(std::make_unique<FocusNode>())
    , m_askFocus(std::make_unique<FocusNode>())
    , m_searchFocus(std::make_unique<FocusNode>())
    , m_relationSearchFocus(std::make_unique<FocusNode>())
    , m_askText(std::make_unique<TextController>())
    , m_hintText(S().aiTip())
{
    m_titleFocusKey = m_titleFocus->addListener([this] { onTitleFocusChange(); });
    // Created before the actions, which are given its raw pointer.
    m_pageHost = std::make_unique<SEditorPageHost>(*this);
    m_actions = std::make_unique<NotePageActions>(editor, notes, m_pageHost.get());
    // The details dialog and the search hand-off, unless the application gives its own.
    requests.showInfoDialog = [this] { note_details::showInfoDialog(m_editor, nullptr); };
    requests.goToSearch = [this](const QString &text) { (void)note_details::goToSearch(m_editor, text); };
    requests.openOutlineView = [this](bool open) { openOutlineView(open); };
    requests.openAi = [this](bool open) { openAi(open); };
    // The export dialogs belong to a later subsystem.
    requests.showExportDialog = [this] { LaterEditorServices::current().showExportDialog(*this); };
    requests.showPrintDialog = [this] { LaterEditorServices::current().showPrintDialog(*this); };
    requests.showExportFileDialog = [this] { LaterEditorServices::current().showExportFileDialog(*this); };
    requests.insertRecord = [this] { m_actions->insertRecord(); };
    // The tips' "PDF" link: a PDF file as the page background (the desktop's dialog shows PDF
    // files only).
    requests.insertPdfBackground = [this] {
        const QString type = Device::info().value(QStringLiteral("type")).toString();
        if (type == QLatin1String("Pad") || type == QLatin1String("Phone"))
            m_actions->insertFileAndShow();
        else
            m_actions->insertFileAndShowPc();
    };
    // The outline follows the saved text while the side bar is shown.
    editor.autoSave().afterTextSave = [this] {
        if (m_editor.isSearchBarShow())
            updateOutlineView();
    };
    editor.autoSave().setNoteMachine(notes);
    // A locked secret note's text is not built until its password is accepted.
    editor.setTextLayerGate([this](const Entity &) { return !isSecretLocked(); });
}

// The editor machine is only referenced and can go on after this object, while the gate, the save
// hook and the document callback all capture this. Each must be taken out here, or a later save or
// edit would call into a destroyed object.
SEditorState::~SEditorState()
{
    if (AiChatStream *stream = m_aiStream.data())
        stream->cancel();
    m_titleFocus->removeListener(m_titleFocusKey);
    m_editor.setTextLayerGate(nullptr);
    m_editor.autoSave().afterTextSave = nullptr;
    // Only this page's own note machine is withdrawn; one that was set on the saver since then
    // stays.
    if (m_editor.autoSave().noteMachine() == m_notes)
        m_editor.autoSave().setNoteMachine(nullptr);
    // The document is held weakly, so one that has already been destroyed needs no detaching.
    if (const std::shared_ptr<MutableDocument> document = m_attached.lock())
        document->setChangeCallback(nullptr);
}

// ---- Focus ----

void SEditorState::onTitleFocusChange()
{
    const bool focused = m_titleFocus->hasFocus();
    // A repeated notification with the same state stops here, so the page is rebuilt only on a
    // real change.
    if (focused == m_titleFocused)
        return;
    FocusNode *editorNode = m_editor.editorFocusNode();
    // When the stored flag no longer agrees with the editor's focus node, it is reset to false
    // before the page is rebuilt.
    if (editorNode && editorNode->hasFocus() != m_editor.isEditorFocused())
        m_editor.setIsEditorFocused(false);
    m_titleFocused = focused;
    emit rebuildNeeded();
}

// Moves the keyboard to the text and puts the caret at the end of the first block. It returns
// early when the text already has the focus, so an existing caret is not moved.
void SEditorState::editorFocus()
{
    FocusNode *node = m_editor.editorFocusNode();
    if (!node || node->hasFocus())
        return;
    node->requestFocus();
    const std::shared_ptr<MutableDocument> &document = m_editor.document();
    const std::shared_ptr<DocumentComposer> &composer = m_editor.composer();
    if (document && composer && document->nodeCount() > 0) {
        const DocumentNodePtr first = document->nodeAt(0);
        composer->setSelection(DocumentSelection::collapsed(DocumentPosition(first->id(), first->endPosition())));
    }
}

// Returns true when the key is used up here. While an input method is composing, every key is left
// alone, since Enter may then be confirming the composed text.
bool SEditorState::titleHandleKey(QKeyEvent &event, bool composing)
{
    if (event.type() != QEvent::KeyPress || composing)
        return false;
    FocusNode *node = m_editor.editorFocusNode();
    const bool editorHasFocus = node && node->hasFocus();
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!editorHasFocus) {
            if (const std::shared_ptr<MutableDocument> &document = m_editor.document()) {
                // The empty paragraph must go in before editorFocus, which selects the first
                // block: with "abc" as the only block, the caret lands in the new empty line above
                // it, not behind "abc".
                document->insertNodeAt(0, std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText()));
                onChange();
            }
            editorFocus();
        }
        return true;
    }
    // Ctrl+Tab is passed on, while Down is taken with any modifier. Both count as handled even
    // when the text already has the focus.
    if (key == Qt::Key_Down || (key == Qt::Key_Tab && !(event.modifiers() & Qt::ControlModifier))) {
        if (!editorHasFocus)
            editorFocus();
        return true;
    }
    return false;
}

void SEditorState::titleSubmitted()
{
    // On a PC this only leaves a request, and restorePass places the caret later if the composer
    // has no selection by then; elsewhere the focus moves at once.
    if (isPc())
        m_editor.setInitSelectionNeed(true);
    else
        editorFocus();
}

// ---- Changes and saving ----

void SEditorState::attachDocument()
{
    const std::shared_ptr<MutableDocument> &document = m_editor.document();
    if (!document)
        return;
    // May be called repeatedly for one document: the callback, the saver's prime and the link
    // handler are set up only when the document differs from the last attached one.
    if (document != m_attached.lock()) {
        m_attached = document;
        document->setChangeCallback([this] { onChange(); });
        m_editor.autoSave().prime();
        // The open note's mind map opens its topics' links here (its canvas is new with the note).
        QPointer<SEditorState> self(this);
        // This callback is not withdrawn in the destructor; the guarded pointer makes it do
        // nothing once the page state has gone.
        m_editor.setMindLinkTapCb([self](const QString &url) {
            if (self)
                self->linkGo(url);
        });
    }
    // Outside the check above, so it runs on every call, also for a document already attached.
    document->addListeners();
}

void SEditorState::onChange()
{
    isCurEntityEmpty();
    autoSave();
}

// Schedules either the title or the text, never both. An empty string is still a given title, so
// clearing the title is saved as well; only an absent value means the text.
void SEditorState::autoSave(const std::optional<QString> &newTitle)
{
    if (newTitle)
        m_editor.autoSave().scheduleTitle(*newTitle);
    else
        m_editor.autoSave().schedule();
}

bool SEditorState::isDocumentEmpty(const MutableDocument &document)
{
    // Run at every keystroke: the first block decides most notes, so it is looked at first, and
    // the rest is looked at once, up to the first block that makes the note not empty.
    const QList<DocumentNodePtr> &nodes = document.nodes();
    if (nodes.isEmpty())
        return true;
    const DocumentNode *first = nodes.constFirst().get();
    const auto *firstText = dynamic_cast<const TextNode *>(first);
    // A first block that is not text makes the note not empty, whatever its type.
    if (!firstText)
        return false;
    // A list item in first place counts as content even without text. The same empty item further
    // down does not, because the loop below asks only for its text.
    if (!firstText->plainText().isEmpty() || dynamic_cast<const ListItemNode *>(first))
        return false;
    for (const DocumentNodePtr &node : nodes) {
        if (const auto *text = dynamic_cast<const TextNode *>(node.get())) {
            // Below the first block only tables, images and files count among the blocks without
            // text; other kinds are passed over. An empty paragraph followed by an image is
            // therefore not empty.
            if (!text->plainText().isEmpty())
                return false;
        } else if (dynamic_cast<const TableNode *>(node.get()) || dynamic_cast<const ImageNode *>(node.get())
                   || dynamic_cast<const FileNode *>(node.get())) {
            return false;
        }
    }
    return true;
}

// Despite its name this returns nothing: it stores the result on the editor machine. Without a
// document the old value stays.
void SEditorState::isCurEntityEmpty()
{
    if (const std::shared_ptr<MutableDocument> &document = m_editor.document())
        m_editor.setIsCurEntityEmpty(isDocumentEmpty(*document));
}

// ---- Selection ----

void SEditorState::onSelectionChange(bool isRightClick)
{
    const std::shared_ptr<DocumentComposer> &composer = m_editor.composer();
    DocumentLayout *layout = m_editor.documentLayout();
    if (!composer || !layout)
        return;
    const std::optional<DocumentSelection> &selection = composer->selection();
    // A range opens the selection panel, and so does a right click on a bare caret. A plain caret
    // or no selection at all falls through to hiding it.
    if (selection && (!selection->isCollapsed() || isRightClick)) {
        // Measured at the extent, the end that moves while selecting, so the panel follows the
        // pointer or caret.
        const std::optional<QRectF> rect = layout->getRectForPosition(selection->extent);
        bool inCode = false;
        if (const std::shared_ptr<MutableDocument> &document = m_editor.document()) {
            // Only the block where the selection began decides, so a range from a code block into
            // a paragraph still counts as code.
            const DocumentNodePtr base = document->getNodeById(selection->base.nodeId);
            inCode = dynamic_cast<const CodeNode *>(base.get()) != nullptr;
        }
        m_editor.showSelect(rect.value_or(QRectF()), inCode);
        if (m_editor.isShow())
            m_editor.hide();
        if (m_editor.isLinkShow())
            m_editor.hideLink();
        return;
    }
    if (m_editor.isSelectShow())
        m_editor.hideSelect();
}

// ---- Deferred passes ----

bool SEditorState::isOnNoteRoute() const
{
    // Without a route hook the page is taken to be on the root route, so the passes run.
    const QString route = currentRoute ? currentRoute() : QStringLiteral("/");
    return route == QLatin1String("/") || route == QLatin1String("/note");
}

// Puts back focus and caret, then starts at most one waiting action. The caret sources are tried
// in order: a requested title focus, the kept selection or the start of the text, then a selection
// from the history. The argument tells whether the text had the focus before the pass.
void SEditorState::restorePass(bool wasEditorFocused)
{
    if (!isOnNoteRoute() || !m_editor.entity())
        return;
    const std::shared_ptr<DocumentComposer> composer = m_editor.composer();
    if (m_editor.isTitleFocusNeeded()) {
        if (!m_titleFocus->hasFocus() && isPc())
            m_titleFocus->requestFocus();
        m_editor.setTitleFocusNeeded(false);
        // Dropped together with the title request, so that a later pass does not pull the caret
        // from the title into the text.
        m_editor.setInitSelectionNeed(false);
    } else if (composer && !composer->selection() && m_editor.isInitSelectionNeed()) {
        m_editor.setInitSelectionNeed(false);
        const std::optional<DocumentSelection> last = m_editor.lastSelection();
        const std::optional<int> index = m_editor.lastSelectionIndex();
        const std::shared_ptr<MutableDocument> &document = m_editor.document();
        if (last) {
            // Without an index the selection is restored as it was, but only if both of its blocks
            // still exist. With an index, as readPastedMarkdownBack leaves it, the block is found
            // by place and its old id is not needed.
            if (!index) {
                if (document && document->getNodeById(last->base.nodeId) && document->getNodeById(last->extent.nodeId))
                    composer->setSelection(*last);
            } else if (document && *index >= 0 && *index < document->nodeCount()) {
                // The caret goes back into the block at the kept index, clamped to its text.
                if (const auto *text = dynamic_cast<const TextNode *>(document->nodeAt(*index).get())) {
                    int offset = 0;
                    // A kept offset of 12 in a block that now has 5 characters becomes 5; a kept
                    // position that is not a text position gives 0.
                    if (const TextNodePosition *kept = last->extent.nodePosition.asText())
                        offset = qMin(kept->offset, int(text->plainText().size()));
                    composer->setSelection(DocumentSelection::collapsed(
                        DocumentPosition(text->id(), TextNodePosition(offset, TextAffinity::downstream))));
                }
            }
            // Removed even when nothing could be restored, so a stale selection is not tried
            // again.
            m_editor.removeLastSelection();
        } else if (isPc() && m_editor.editContext()) {
            m_editor.editContext()->operations().selectStart();
        }
    } else if (composer && m_editor.historySelection()) {
        composer->setSelection(*m_editor.historySelection());
        m_editor.removeHistorySelection();
    }

    // Recording, a tool and the AI panel exclude each other within a pass; a flag that loses out
    // stays set for a later one.
    if (m_editor.isNeedRecord()) {
        m_editor.setNeedRecord(false);
        if (requests.insertRecord)
            requests.insertRecord();
    } else if (!m_editor.handleToolType().isEmpty()) {
        // Copied before the stored value is cleared, as handleTool still needs it.
        const QString tool = m_editor.handleToolType();
        m_editor.setHandleToolType(QString());
        handleTool(tool);
    } else if (m_editor.isNeedOpenAi()) {
        m_editor.setNeedOpenAi(false);
        if (requests.openAi)
            requests.openAi(true);
    }

    // If the text had the focus but still has no caret after all of the above, the focused flag
    // would be untrue and is taken back.
    if (composer && !composer->selection() && wasEditorFocused)
        m_editor.setIsEditorFocused(false);
}

// Serves the waiting requests for dialogs and side bar. Unlike the actions in restorePass they are
// independent, so one pass can serve several. A request whose hook is unset is dropped, except the
// side bar's, which falls back to setting the flag directly.
void SEditorState::requestPass()
{
    if (!isOnNoteRoute() || !m_editor.entity())
        return;
    if (m_editor.isNeedSearchBarShow()) {
        m_editor.setIsNeedSearchBarShow(false);
        // The request means a toggle: an open bar is closed and a closed one opened.
        const bool open = !m_editor.isSearchBarShow();
        if (requests.openOutlineView)
            requests.openOutlineView(open);
        else
            m_editor.setIsSearchBarShow(open);
    }
    if (m_editor.isNeedShowInfo()) {
        m_editor.setNeedShowInfo(false);
        if (requests.showInfoDialog)
            requests.showInfoDialog();
    }
    if (!m_editor.needSearch().isEmpty()) {
        const QString text = m_editor.needSearch();
        m_editor.setNeedSearch(QString());
        if (requests.goToSearch)
            requests.goToSearch(text);
    }
    if (m_editor.isNeedExport()) {
        m_editor.setNeedExport(false);
        if (requests.showExportDialog)
            requests.showExportDialog();
    }
    if (m_editor.isNeedExportFile()) {
        m_editor.setNeedExportFile(false);
        // Printing shares the file export flag and is told apart by the type alone; every other
        // type goes to the export dialog.
        if (m_editor.needExportType() == QLatin1String("PRINT")) {
            if (requests.showPrintDialog)
                requests.showPrintDialog();
        } else if (requests.showExportFileDialog) {
            requests.showExportFileDialog();
        }
    }
}

// ---- Text layer ----

TextRunStyle SEditorState::styleFor(const AppTheme &theme, const AttributionSet &attributions)
{
    // Attributions are applied in the order of the set, starting from the body style. header1 to
    // header5 and code replace the whole style, while the others change single fields. Bold met
    // before header1 is thus lost to the heading's own weight, but met after it sets 700.
    const ThemePalette &palette = theme.palette;
    TextRunStyle style = fromRole(theme.text[TextRole::BodyMedium]);
    for (const Attribution &attribution : attributions) {
        const QString &id = attribution.id();
        if (id == QLatin1String("header1")) {
            style = fromRole(theme.text[TextRole::HeadlineSmall]);
        } else if (id == QLatin1String("header2")) {
            style = fromRole(theme.text[TextRole::TitleLarge]);
        } else if (id == QLatin1String("header3")) {
            style = fromRole(theme.text[TextRole::TitleMedium]);
        } else if (id == QLatin1String("header4")) {
            style = fromRole(theme.text[TextRole::TitleSmall]);
        } else if (id == QLatin1String("header5")) {
            style = fromRole(theme.text[TextRole::BodyLarge]);
        } else if (id == QLatin1String("header6")) {
            // Has no text role of its own: family and size stay as they were, and only weight,
            // line height and colour change.
            style.weight = 700;
            style.lineHeight = 1.4;
            style.color = palette.surface;
        } else if (id == Attributions::blockquoteId) {
            style.lineHeight = 1.4;
            style.color = palette.onSurface;
        } else if (id == Attributions::boldId) {
            style.weight = 700;
        } else if (id == Attributions::italicsId) {
            style.italic = true;
        } else if (id == Attributions::strikethroughId) {
            style.lineThrough = true;
        } else if (id == Attributions::underlineId) {
            style.underline = true;
            style.color = palette.surface;
        } else if (id == Attributions::labelId) {
            style.color = Qt::red;
        } else if (id == Attributions::ttId) {
            style.color = QColor(0xFFFF9800);
        } else if (id == Attributions::codeId) {
            style = fromRole(theme.text[TextRole::BodySmall]);
            style.color = palette.onSurface;
            style.letterSpacing = 1.0;
            // A translucent tint, so the page shows through: alpha 77 of 255 is about 30 % white
            // on dark themes, 26 about 10 % black on light ones.
            style.background = palette.dark ? QColor(255, 255, 255, 77) : QColor(0, 0, 0, 26);
        } else if (attribution.isLink()) {
            style.color = QColor(0xFF448AFF);
            style.underline = true;
            style.decorationColor = QColor(0xFF448AFF);
        }
    }
    return style;
}

TextRunStyle SEditorState::defaultStyleBuilder(const AttributionSet &attributions) const
{
    return styleFor(currentAppTheme(), attributions);
}

SelectionStyle SEditorState::selectionStyle() const
{
    const ThemePalette &palette = currentAppTheme().palette;
    const QColor selection = palette.dark ? QColor(56, 102, 154, 181) : QColor(172, 206, 247);
    // A theme without a valid surface colour falls back to black.
    return SelectionStyle(palette.surface.isValid() ? palette.surface : QColor(Qt::black), selection);
}

// ---- Links, tags, tips, secret notes ----

void SEditorState::removeTag(const QString &tag)
{
    Entity *note = m_editor.entity();
    // The open note is updated first and then written, so the file gets the shortened list. A note
    // without the tag is neither written nor reported to the cloud.
    if (note && note->tags.contains(tag)) {
        QStringList tags = note->tags;
        tags.removeAll(tag);
        Entity::Update update;
        update.tags = tags;
        note->update(update);
        // Written on the note writer, after the saves handed over before it.
        NoteFileWriter::shared().write(*note);
        if (m_notes)
            m_notes->cloud().docTagApi(*m_notes, note->id, tag, 2);
    }
    // Done whether or not the open note carried the tag, since the note machine keeps tags of its
    // own.
    if (m_notes) {
        m_notes->removeTag(tag);
        m_notes->save();
    }
    emit rebuildNeeded();
}

// Carries out the action behind a link in the page's tips; an unknown name does nothing.
void SEditorState::tipLink(const QString &link)
{
    if (link == QLatin1String("panel")) {
        const std::shared_ptr<MutableDocument> &document = m_editor.document();
        DocumentLayout *layout = m_editor.documentLayout();
        // The panel opens at the end of the last block. It is left alone when already shown, and
        // without a layout it gets an empty rectangle.
        if (document && document->nodeCount() > 0 && !m_editor.isShow()) {
            const DocumentNodePtr last = document->nodeAt(document->nodeCount() - 1);
            const std::optional<QRectF> rect
                = layout ? layout->getRectForPosition(DocumentPosition(last->id(), last->endPosition())) : std::nullopt;
            m_editor.show(rect.value_or(QRectF()));
        }
    } else if (link == QLatin1String("child")) {
        if (requests.createChildNote) {
            requests.createChildNote();
        } else if (m_notes && m_editor.entity()) {
            // The id is copied now, because another note may be the open one when the timer fires.
            const QString parent = m_editor.entity()->id;
            m_editor.setIsInit();
            NoteMachine *notes = m_notes;
            EditorMachine *editor = &m_editor;
            // With this as context the call is dropped if the page state goes first, so the two
            // raw pointers need to live only as long as it does. curEntity is read after addEntity
            // has run, not before the wait.
            QTimer::singleShot(100, this, [notes, editor, parent] {
                notes->addEntity(0, parent);
                editor->reInit(notes->curEntity.get());
                editor->reInitDone();
            });
        }
    } else if (link == QLatin1String("whiteboard") || link == QLatin1String("mindMap") || link == QLatin1String("flows")) {
        const QString mode = link == QLatin1String("whiteboard") ? QStringLiteral("PAINT")
            : link == QLatin1String("mindMap")                  ? QStringLiteral("MIND")
                                                                : QStringLiteral("FLOW");
        m_editor.switchMode(mode);
        if (m_notes)
            m_notes->hidePanesForCanvas();
    } else if (link == QLatin1String("ai")) {
        if (requests.openAi)
            requests.openAi(true);
    } else if (link == QLatin1String("record")) {
        if (requests.insertRecord)
            requests.insertRecord();
    } else if (link == QLatin1String("pdf")) {
        if (requests.insertPdfBackground)
            requests.insertPdfBackground();
    }
}

// Locked only if all of these hold: the note is secret, the editor is in its secret state, a note
// machine exists and encryption is enabled. A missing setting reads as false, so the note is then
// open.
bool SEditorState::isSecretLocked() const
{
    const Entity *note = m_editor.entity();
    if (!note || !note->isSecret || !m_editor.isSecreting() || !m_notes)
        return false;
    const QVariant enabled = m_notes->userInfo.value(QStringLiteral("cloudSyncEncryptEnabled"));
    return enabled.toBool() || enabled.toString() == QLatin1String("true");
}

bool SEditorState::verifyMd5key(const QString &password) const
{
    if (!m_notes || m_notes->md5key.isEmpty())
        return false;
    const QByteArray digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex();
    // The computed hex digits are lower case, so a stored key in upper case must be lowered to
    // match.
    const QByteArray stored = m_notes->md5key.toLatin1().toLower();
    // Equal lengths are also what keeps the index into the stored key within range below.
    if (digest.size() != stored.size())
        return false;
    // Compared without an early exit.
    unsigned char diff = 0;
    // Each pair of bytes is XORed and the result kept by OR: equal bytes add 0, while 'a' against
    // 'b' adds 3, which no later byte can clear.
    for (qsizetype i = 0; i < digest.size(); ++i)
        diff |= static_cast<unsigned char>(digest.at(i) ^ stored.at(i));
    return diff == 0;
}

void SEditorState::submitPassword(const QString &password, bool fromField)
{
    // Only input from the password field is told that no password exists; any other caller without
    // a stored key gets the wrong-password message, since verifyMd5key then returns false.
    if (fromField && (!m_notes || m_notes->md5key.isEmpty())) {
        if (toast)
            toast(S().passwordNotExist(), PageToastKind::error);
        return;
    }
    if (!verifyMd5key(password)) {
        if (toast)
            toast(S().passwordErrorRetry(), PageToastKind::error);
        return;
    }
    // Must come before the rebuild: the gate set in the constructor asks isSecretLocked, which
    // reads this state.
    m_editor.switchSecreting();
    // The text is built now that the lock has gone.
    m_editor.reInitEditor(true);
    // Follows the rebuild so that the callbacks go to the document the editor holds now.
    attachDocument();
    emit rebuildNeeded();
}

#include "moc_s_editor_state.cpp"
