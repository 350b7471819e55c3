// The AI assistant of the note page: opening the panel, sending a question and writing the
// streamed answer into the note it was asked in.

#include "editor/screen/s_editor_state.h"

#include "document/attributed_text.h"
#include "document/attribution_span.h"
#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/document_exception.h"
#include "document/edit_context.h"
#include "document/list_item_node.h"
#include "document/markdown/standard_markdown.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/text_node.h"
#include "document/text_node_position.h"
#include "editor/ai/ai_chat.h"
#include "editor/page/editor_machine.h"
#include "editor/page/focus_node.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/text_controller.h"
#include "l10n/s.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTimer>

namespace {

const TextNode *asTextBlock(const DocumentNodePtr &node)
{
    return dynamic_cast<const TextNode *>(node.get());
}

QString textWithoutBreaks(const DocumentNodePtr &node)
{
    const TextNode *text = asTextBlock(node);
    if (!text)
        return QString();
    QString plain = text->plainText();
    plain.remove(QLatin1Char('\n'));
    return plain;
}

bool isParagraph(const DocumentNodePtr &node)
{
    return dynamic_cast<const ParagraphNode *>(node.get()) != nullptr;
}

// An answer's text as note text: read as the Markdown it is (fenced code with blank lines, lists,
// to-dos, tables), the label it starts with ("@@…@@" and its blanks) in front of its first
// paragraph.
QString answerNoteText(const QString &raw)
{
    static const QRegularExpression label(QStringLiteral("\\A@@[^@\\n]*@@ *"));
    StandardMarkdownOptions options;
    QStringView text(raw);
    const QRegularExpressionMatch match = label.match(raw);
    if (match.hasMatch()) {
        options.lead = match.captured();
        text = text.mid(match.capturedLength());
    }
    return standardMarkdownToNoteText(text, options);
}

// Lays `attribution` over `length` characters of the block's text from `start`: the transcript's
// labels and the reasoning header are formatting of the page, never typed markup, so every save
// writes them as their marks.
void markSpan(const DocumentNodePtr &node, int start, int length, const Attribution &attribution)
{
    const TextNode *text = asTextBlock(node);
    if (!text || start < 0 || length <= 0 || start + length > text->text()->length())
        return;
    text->text()->addAttribution(attribution, SpanRange{start, start + length - 1});
}

// An answer block's text as the transcript stores it: the answer's own Markdown as it came, with
// the label and bold spans the page laid over it written as their marks.
QString transcriptMarkdown(const TextNode &node)
{
    const AttributedText &text = *node.text();
    QMap<int, QString> marks; // offset -> marks written before the character there
    if (text.length() > 0) {
        for (const AttributionSpan &span : text.getAttributionSpansInRange(SpanRange{0, text.length() - 1})) {
            const QString &id = span.attribution.id();
            const QString mark = id == Attributions::labelId ? QStringLiteral("@@")
                : id == Attributions::boldId                 ? QStringLiteral("**")
                                                             : QString();
            if (mark.isEmpty())
                continue;
            marks[span.start] += mark;
            marks[span.end + 1].prepend(mark);
        }
    }
    QString out;
    int at = 0;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        out += text.text().mid(at, it.key() - at) + it.value();
        at = it.key();
    }
    return out + text.text().mid(at);
}

void caretAtEnd(DocumentComposer &composer, const DocumentNodePtr &node)
{
    const TextNode *text = asTextBlock(node);
    const int offset = text ? int(text->plainText().size()) : 0;
    composer.setSelection(
        DocumentSelection::collapsed(DocumentPosition(node->id(), TextNodePosition(offset, TextAffinity::downstream))));
}

} // namespace

AiChatStream *SEditorState::aiStream() const
{
    return m_aiStream.data();
}

void SEditorState::openAi(bool isOpen, bool isPad, bool isPhone)
{
    Q_UNUSED(isPad);
    Q_UNUSED(isPhone);
    const std::shared_ptr<DocumentComposer> &composer = m_editor.composer();
    const std::shared_ptr<MutableDocument> &document = m_editor.document();
    if (isOpen && composer && document && composer->selection()) {
        const DocumentSelection selection = *composer->selection();
        if (asTextBlock(document->getNodeById(selection.base.nodeId)))
            m_editor.setLastSelection(selection);
        else
            m_editor.removeLastSelection();
    }
    if (!isOpen) {
        m_editor.removeLastSelection();
        // A streaming answer keeps its block: it is never written anywhere else.
        if (!m_aiBusy)
            m_aiTarget.clear();
    }
    m_editor.setNeedOpenAi(false);
    if (!m_notes || m_notes->userInfo.value(QStringLiteral("phone")).toString().isEmpty()) {
        if (toast)
            toast(S().loginTips(), PageToastKind::warning);
        return;
    }
    m_aiOpen = isOpen;
    if (!m_aiBusy)
        m_askText->setText(QString());
    // Without a service the panel says so at once, before anything is typed.
    if (isOpen && !m_aiBusy)
        m_aiNotice = ai::ServiceSettings::read(*m_notes).isUsable() ? QString() : S().aiNotConfigured();
    emit aiStateChanged();
    m_editor.refresh();
    if (isOpen) {
        QTimer::singleShot(aiTimings.focusDelayMs, this, [this] {
            if (m_aiOpen && !m_askFocus->hasFocus())
                m_askFocus->requestFocus();
        });
    } else {
        editorFocus();
    }
}

void SEditorState::askSubmit(const QString &label)
{
    if (m_aiBusy)
        return;
    QString question = m_askText->text();
    question.remove(QLatin1Char('\n'));
    if (question.isEmpty())
        return;
    question = ai::cleanQuestion(question);
    // Nothing goes into the note until the question can be sent: without a service the panel
    // says why and the question stays in its field.
    if (!m_notes || !ai::ServiceSettings::read(*m_notes).isUsable()) {
        m_aiNotice = S().aiNotConfigured();
        emit aiStateChanged();
        if (toast)
            toast(m_aiNotice, PageToastKind::warning);
        return;
    }
    // The last answer is stored and read back before the next question goes into the page.
    aiRunPendingReRead();
    const std::shared_ptr<MutableDocument> document = m_editor.document();
    EditContext *context = m_editor.editContext();
    Entity *note = m_editor.entity();
    if (!document || !context || !note || document->nodeCount() == 0)
        return;

    // The block the question follows: the parked selection's, else the first of the empty text
    // blocks that end the note, else the last block.
    DocumentNodePtr block;
    if (const std::optional<DocumentSelection> parked = m_editor.lastSelection()) {
        block = document->getNodeById(parked->extent.nodeId);
        m_editor.removeLastSelection();
    }
    if (!block) {
        const int last = document->nodeCount() - 1;
        block = document->nodeAt(last);
        for (int i = last; i >= 0; --i) {
            const DocumentNodePtr node = document->nodeAt(i);
            if (!asTextBlock(node) || !textWithoutBreaks(node).isEmpty())
                break;
            block = node;
        }
    }
    if (!block)
        return;

    // The question line: the label in the interface's language, then the question as typed.
    CommonEditorOperations &operations = context->operations();
    const QString asker = S().aiQuestionLabel();
    const QString line = asker + QLatin1Char(' ') + question;
    if (asTextBlock(block) && textWithoutBreaks(block).isEmpty()) {
        auto *text = static_cast<TextNode *>(const_cast<DocumentNode *>(block.get()));
        AttributedText labelled(line);
        labelled.addAttribution(Attributions::label(), SpanRange{0, int(asker.size()) - 1});
        text->setText(labelled);
        m_aiTarget = block->id();
        caretAtEnd(*m_editor.composer(), block);
    } else {
        m_aiTarget = operations.insertNewline(block, line);
        if (m_aiTarget.isEmpty())
            return;
        markSpan(document->getNodeById(m_aiTarget), 0, int(asker.size()), Attributions::label());
    }
    m_aiNoteId = note->id;
    m_aiNotice.clear();
    m_aiBlocks.clear();
    m_askText->setText(S().aiTip5());
    m_aiBusy = true;
    emit aiStateChanged();
    onChange();
    m_editor.refresh();
    autoSave();
    askAiHandle(label, question);
}

void SEditorState::askAiHandle(const QString &label, const QString &question)
{
    const std::shared_ptr<MutableDocument> document = m_editor.document();
    EditContext *context = m_editor.editContext();
    Entity *note = m_editor.entity();
    if (!document || !context || !note || !m_notes) {
        aiStop();
        return;
    }
    if (const DocumentNodePtr questionBlock = document->getNodeById(m_aiTarget)) {
        const QString answer = context->operations().insertNewline(questionBlock, QString());
        if (!answer.isEmpty()) {
            m_aiTarget = answer;
            m_aiBlocks << answer;
        }
    }
    m_aiReasoningPending = true;
    m_aiLabelPending = true;

    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    const QString noteId = note->id;
    // The note the page shows, while it is still the one asked in.
    auto noteNow = [editor = &m_editor, noteId]() -> Entity * {
        Entity *open = editor->entity();
        return open && open->id == noteId && open->isLoaded() ? open : nullptr;
    };
    // Every event first checks that the note it was asked in is still the open one; otherwise the
    // rest of the answer is dropped.
    auto stillHere = [this, noteId] {
        const Entity *open = m_editor.entity();
        if (open && open->id == noteId && m_aiBusy && m_aiNoteId == noteId)
            return true;
        aiStop();
        return false;
    };
    AiAskHandlers handlers;
    handlers.piece = [this, stillHere](bool done, const QString &reasoning, const QString &content,
                                       const QString &sofar) {
        if (stillHere())
            askAiSteamCb(done, reasoning, content, sofar);
    };
    handlers.restarted = [this, stillHere] {
        // The request goes out again: its answer starts in a paragraph of its own.
        if (!stillHere())
            return;
        aiNewAnswerParagraph();
        m_aiReasoningPending = true;
        m_aiLabelPending = true;
        };
    handlers.failed = [this, stillHere](const QString &) {
        if (!stillHere())
            return;
        m_aiNotice = S().aiFailed();
        if (toast)
            toast(S().aiFailed(), PageToastKind::error);
        aiStop();
        emit aiStateChanged();
    };
    AiChatStream::Options options;
    options.retryDelayMs = aiTimings.retryDelayMs;
    options.maxRetries = aiTimings.maxRetries;
    m_aiStream = askAliApi(*m_notes, *m_network, *note, noteNow, question, label, handlers, this, options);
    if (!m_aiStream) {
        m_aiNotice = S().aiNotConfigured();
        if (toast)
            toast(m_aiNotice, PageToastKind::warning);
        aiStop();
        emit aiStateChanged();
    }
}

void SEditorState::askAiSteamCb(bool done, const QString &reasoning, const QString &content, const QString &sofar)
{
    if (!done) {
        if (!reasoning.isEmpty()) {
            QString piece = reasoning;
            QString header; // bold: the reasoning quote's header
            if (m_aiReasoningPending) {
                header = S().aiTip6() + QLatin1Char(':');
                m_aiReasoningPending = false;
            }
            const std::shared_ptr<MutableDocument> document = m_editor.document();
            EditContext *context = m_editor.editContext();
            if (document && context) {
                const DocumentNodePtr target = document->getNodeById(m_aiTarget);
                if (target && isParagraph(target)) {
                    caretAtEnd(*m_editor.composer(), target);
                    const TextNode *text = asTextBlock(target);
                    context->operations().convertToListItem(ListItemType::blockquote, *text->text());
                }
            }
            piece.replace(QLatin1String("\\n\\n"), QLatin1String("\n"));
            piece.replace(QLatin1String("\n\n"), QLatin1String("\n"));
            if (!header.isEmpty())
                piece = header + QStringLiteral("  ") + piece;
            const int at = aiWrite(piece);
            if (!header.isEmpty() && at >= 0)
                markSpan(m_editor.document()->getNodeById(m_aiTarget), at, int(header.size()), Attributions::bold());
        } else if (!content.isEmpty()) {
            QString piece = content;
            piece.replace(QLatin1String("\\n"), QLatin1String("\n"));
            const bool labelled = m_aiLabelPending;
            if (m_aiLabelPending) {
                const std::shared_ptr<MutableDocument> document = m_editor.document();
                const DocumentNodePtr target = document ? document->getNodeById(m_aiTarget) : DocumentNodePtr();
                if (target && !isParagraph(target))
                    aiNewAnswerParagraph();
                piece = QStringLiteral("Ai:  ") + piece;
                m_aiLabelPending = false;
            }
            const int at = aiWrite(piece);
            if (labelled && at >= 0)
                markSpan(m_editor.document()->getNodeById(m_aiTarget), at, 3, Attributions::label());
        }
        return;
    }

    // The answer is complete and stored with the conversation.
    m_askText->setText(QString());
    QString lines = sofar;
    lines.replace(QLatin1String("\\n\\n"), QLatin1String("\n"));
    const int count = int(lines.split(QLatin1Char('\n')).size());
    if (Entity *note = m_editor.entity()) {
        QPointer<NoteMachine> notes(m_notes);
        EditorMachine *editor = &m_editor;
        m_editor.updatePageY(int(count * 40 + note->height), false, [editor, notes](int height) {
            Entity *grown = editor->entity();
            if (!grown)
                return;
            QString error;
            grown->save(&error);
            if (notes)
                notes->cloud().updateExtraApi(*notes, grown->id, QStringLiteral("height"), QString::number(height));
        });
    }
    m_aiTarget.clear();
    autoSave();
    const QString noteId = m_aiNoteId;
    const QStringList blocks = m_aiBlocks;
    m_aiBlocks.clear();
    m_aiPendingReRead = [this, noteId, blocks] {
        const Entity *open = m_editor.entity();
        if (!open || open->id != noteId)
            return;
        m_editor.autoSave().flush();
        aiStoreTranscript(blocks);
        m_editor.reInitContent();
        attachDocument();
        m_editor.refresh();
    };
    const quint64 generation = ++m_aiReReadGeneration;
    QTimer::singleShot(aiTimings.reReadDelayMs, this, [this, generation] {
        if (generation == m_aiReReadGeneration)
            aiRunPendingReRead();
    });
    m_aiBusy = false;
    m_aiNoteId.clear();
    if (AiChatStream *stream = m_aiStream.data()) {
        m_aiStream = nullptr;
        stream->deleteLater();
    }
    emit aiStateChanged();
    if (m_aiOpen && !m_askFocus->hasFocus())
        m_askFocus->requestFocus();
}

int SEditorState::aiWrite(const QString &piece)
{
    const std::shared_ptr<MutableDocument> document = m_editor.document();
    EditContext *context = m_editor.editContext();
    if (!document || !context || piece.isEmpty())
        return -1;
    DocumentNodePtr target = document->getNodeById(m_aiTarget);
    if (!target || !asTextBlock(target)) {
        // The answer's block went away (deleted while the answer streamed): the rest goes into a
        // new paragraph at the end of the note.
        const DocumentNodePtr last = document->nodeAt(document->nodeCount() - 1);
        if (!last)
            return -1;
        m_aiTarget = context->operations().insertNewline(last, QString());
        m_aiBlocks << m_aiTarget;
        target = document->getNodeById(m_aiTarget);
        if (!target)
            return -1;
    }
    try {
        const int at = int(asTextBlock(target)->plainText().size());
        caretAtEnd(*m_editor.composer(), target);
        if (context->operations().insertCharacter(piece, true))
            return at;
    } catch (const DocumentException &) {
        // A piece that cannot be inserted is skipped; the stream goes on.
    }
    return -1;
}

void SEditorState::aiNewAnswerParagraph()
{
    const std::shared_ptr<MutableDocument> document = m_editor.document();
    EditContext *context = m_editor.editContext();
    if (!document || !context)
        return;
    DocumentNodePtr after = document->getNodeById(m_aiTarget);
    if (!after && document->nodeCount() > 0)
        after = document->nodeAt(document->nodeCount() - 1);
    if (!after)
        return;
    const QString id = context->operations().insertNewline(after, QString());
    if (!id.isEmpty()) {
        m_aiTarget = id;
        m_aiBlocks << id;
    }
}

void SEditorState::aiRunPendingReRead()
{
    if (!m_aiPendingReRead)
        return;
    const std::function<void()> reRead = std::move(m_aiPendingReRead);
    m_aiPendingReRead = nullptr;
    reRead();
}

void SEditorState::aiStoreTranscript(const QStringList &ids)
{
    // The note writer escapes every character the reader would take as markup; an answer's code
    // fences, lists and headings are markup, so the answer's blocks go into the stored note as
    // they came (with their labels and the bold header as marks): each is swapped for a marker
    // while the note is written, and the marker then for that text. The answer's paragraphs are
    // read as the Markdown they are, so that a code block stays one block whatever it holds. The
    // question line is the user's own text and is written as any text is.
    const std::shared_ptr<MutableDocument> document = m_editor.document();
    Entity *note = m_editor.entity();
    if (!document || !note)
        return;
    QStringList raw;
    for (const QString &id : ids) {
        const DocumentNodePtr node = document->getNodeById(id);
        auto *text = const_cast<TextNode *>(asTextBlock(node));
        if (!text || !(isParagraph(node) || dynamic_cast<const ListItemNode *>(node.get())) || text->plainText().isEmpty())
            continue;
        const QString marker = QChar(0xE000) + QString::number(raw.size()) + QChar(0xE001);
        raw.append(isParagraph(node) ? answerNoteText(transcriptMarkdown(*text)) : transcriptMarkdown(*text));
        text->setText(AttributedText(marker));
    }
    if (raw.isEmpty())
        return;
    QString content = m_editor.getFullContent();
    for (int i = 0; i < raw.size(); ++i)
        content.replace(QChar(0xE000) + QString::number(i) + QChar(0xE001), raw.at(i));
    Entity::Update update;
    update.content = content;
    note->update(update);
    QString error;
    note->save(&error);
}

void SEditorState::aiStop()
{
    if (AiChatStream *stream = m_aiStream.data()) {
        m_aiStream = nullptr;
        stream->cancel();
        stream->deleteLater();
    }
    const bool wasBusy = m_aiBusy;
    m_aiBusy = false;
    m_aiTarget.clear();
    m_aiNoteId.clear();
    m_aiBlocks.clear();
    if (wasBusy) {
        m_askText->setText(QString());
        emit aiStateChanged();
    }
}
