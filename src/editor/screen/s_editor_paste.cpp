// The paste follow-up of the note page: 600 ms after the plain-text paste the clipboard is read
// again and may replace a diagram, turn pasted Markdown into structure or become an image block.

#include "editor/screen/s_editor_state.h"

#include "document/document_composer.h"
#include "document/edit_context.h"
#include "document/list_item_node.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/text_node.h"
#include "document_editor/document_keyboard_actions.h"
#include "editor/components/block_dialogs.h"
#include "editor/page/editor_machine.h"
#include "editor/screen/is_markdown.h"
#include "editor/keys/note_page_actions.h"
#include "l10n/s.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QBuffer>
#include <QClipboard>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUuid>

Q_LOGGING_CATEGORY(lcPaste, "kavenda.editor.paste", QtInfoMsg)

namespace {

const QLatin1String kDiagramStart("{\"components\":[{");
const QLatin1String kMindRoot("\"id\":\"111111\"");
// Pasted text from this length on is looked at for Markdown on a worker.
constexpr qsizetype kMarkdownCheckOnWorker = 64 * 1024;

// The clipboard's image as PNG bytes; empty when it holds none.
QByteArray clipboardPng()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return {};
    if (data->hasFormat(QStringLiteral("image/png"))) {
        const QByteArray png = data->data(QStringLiteral("image/png"));
        if (!png.isEmpty())
            return png;
    }
    if (!data->hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

void SEditorState::handlePaste(const std::optional<DocumentSelection> &selection)
{
    std::optional<DocumentPosition> pastedEnd;
    if (const std::shared_ptr<DocumentComposer> composer = m_editor.composer(); composer && composer->selection())
        pastedEnd = composer->selection()->extent;
    // A long paste: the page shows the blocks around the caret at once and measures the rest in
    // the background, as a long note that has just been opened.
    m_editor.windowAfterLongPaste();
    QPointer<SEditorState> self(this);
    QTimer::singleShot(delays.pasteFollowUp, this, [self, selection, pastedEnd] {
        if (self)
            self->pasteFollowUp(selection, pastedEnd);
    });
}

void SEditorState::pasteFollowUp(const std::optional<DocumentSelection> &selection,
                                 const std::optional<DocumentPosition> &pastedEnd)
{
    // 1. The text the paste read (the clipboard is read again only when it has changed since).
    const QString text = clipboardTextOfLastPaste();
    const S &texts = S::currentOrEnglish();
    const auto ask = [this, &texts](const QString &message, std::function<void()> onConfirm) {
        if (dialogs.confirm) {
            dialogs.confirm(texts.replaceConfirm(), message, std::move(onConfirm));
            return;
        }
        static BlockDialogs desktop;
        desktop.confirm(texts.replaceConfirm(), message, [onConfirm = std::move(onConfirm)](bool confirmed) {
            if (confirmed)
                onConfirm();
        });
    };
    // 2. A copied diagram replaces its layer's diagram (a text that does not parse is left alone:
    // it would only break the layer).
    if (!text.isEmpty() && text.startsWith(kDiagramStart)) {
        if (QJsonDocument::fromJson(text.toUtf8()).isNull()) {
            qCWarning(lcPaste) << "pasted diagram text is not valid JSON; nothing replaced";
            return;
        }
        QPointer<EditorMachine> editor(&m_editor);
        if (text.contains(kMindRoot)) {
            m_editor.switchMode(QStringLiteral("MIND"));
            if (text == m_editor.defaultMindData()) {
                m_editor.reSetMindMap(text);
                return;
            }
            ask(texts.replaceMindConfirm(), [editor, text] {
                if (editor)
                    editor->reSetMindMap(text);
            });
        } else {
            m_editor.switchMode(QStringLiteral("FLOW"));
            ask(texts.replaceFlowConfirm(), [editor, text] {
                if (editor)
                    editor->reSetFlowChat(text);
            });
        }
        return;
    }
    // 3. Pasted Markdown: the note's stored text is read back, so the syntax becomes structure.
    // A long text is looked at on a worker; the follow-up goes on once that is known, unless
    // another note has been opened meanwhile.
    if (!text.isEmpty()) {
        if (text.size() < kMarkdownCheckOnWorker) {
            if (isLinesMarkdown(text))
                readPastedMarkdownBack(selection, pastedEnd);
            return;
        }
        auto *check = new QFutureWatcher<bool>(this);
        connect(check, &QFutureWatcher<bool>::finished, this,
                [this, check, selection, pastedEnd, generation = m_editor.generation()] {
                    check->deleteLater();
                    if (check->result() && generation == m_editor.generation())
                        readPastedMarkdownBack(selection, pastedEnd);
                });
        check->setFuture(QtConcurrent::run([text] { return isLinesMarkdown(text); }));
        return;
    }
    // 5. No text: an image on the clipboard becomes an image block.
    (void)insertClipboardImage(clipboardPng());
}

void SEditorState::readPastedMarkdownBack(const std::optional<DocumentSelection> &selection,
                                          const std::optional<DocumentPosition> &pastedEnd)
{
    int index = 0;
    if (selection && m_editor.document()) {
        const MutableDocument &document = *m_editor.document();
        for (int i = 0; i < document.nodeCount(); ++i) {
            if (document.nodeAt(i)->id() == selection->base.nodeId) {
                index = i;
                break;
            }
        }
    }
    m_editor.setLastSelection(selection, index);
    // The pasted text must be in the stored note before it is read back.
    m_editor.flushPendingSaves();
    if (selection) {
        std::optional<DocumentPosition> end = pastedEnd;
        if (!end && m_editor.composer() && m_editor.composer()->selection())
            end = m_editor.composer()->selection()->extent;
        storePastedTextAsMarkdown(*selection, end);
    }
    m_editor.reInitContent(true);
    if (m_notes)
        emit m_notes->changed();
    autoSave();
}

void SEditorState::storePastedTextAsMarkdown(const DocumentSelection &before,
                                             const std::optional<DocumentPosition> &pastedEnd)
{
    // The note writer escapes every character the reader would take as markup, so the pasted
    // text, stored as typed, would read back as the same text. The pasted range (from where the
    // paste started to the caret it left) is therefore written into the stored note as it
    // stands: each of its parts is swapped for a marker before the note is written, and the
    // marker then for the raw text.
    const std::shared_ptr<MutableDocument> document = m_editor.document();
    Entity *note = m_editor.entity();
    if (!document || !note)
        return;
    const auto offsetOf = [](const DocumentPosition &position) {
        const TextNodePosition *text = position.nodePosition.asText();
        return text ? text->offset : 0;
    };
    // Every block of the note: a long paste leaves only the blocks around the caret in the
    // document, while the paste may have started far above them.
    const QList<DocumentNodePtr> nodes = m_editor.contentNodes();
    const auto indexOf = [&nodes](const QString &id) {
        for (int i = 0; i < nodes.size(); ++i) {
            if (nodes.at(i)->id() == id)
                return i;
        }
        return -1;
    };
    // Where the paste started: the upstream end of the selection it replaced.
    int first = indexOf(before.base.nodeId);
    int start = offsetOf(before.base);
    const int extentIndex = indexOf(before.extent.nodeId);
    if (extentIndex >= 0 && (first < 0 || extentIndex < first || (extentIndex == first && offsetOf(before.extent) < start))) {
        first = extentIndex;
        start = offsetOf(before.extent);
    }
    if (first < 0)
        return;
    // Where the paste ended: the caret it left (a block that has gone since ends the range at
    // the first block's end).
    int last = first;
    std::optional<int> end;
    if (pastedEnd) {
        const int endIndex = indexOf(pastedEnd->nodeId);
        if (endIndex >= first) {
            last = endIndex;
            end = offsetOf(*pastedEnd);
        }
    }
    QStringList raw;
    for (int i = first; i <= last; ++i) {
        const DocumentNodePtr node = nodes.at(i);
        const auto text = nodeAs<TextNode>(node);
        if (!text || !(nodeAs<ParagraphNode>(node) || nodeAs<ListItemNode>(node)))
            continue;
        const int length = text->text()->length();
        const int from = i == first ? qBound(0, start, length) : 0;
        const int to = i == last && end ? qBound(from, *end, length) : length;
        if (from == to)
            continue;
        const QString marker = QChar(0xE000) + QString::number(raw.size()) + QChar(0xE001);
        raw.append(text->plainText().mid(from, to - from));
        text->setText(text->text()->removeRegion(from, to).insertString(marker, from));
    }
    if (raw.isEmpty())
        return;
    // One pass over the note's text puts each part back in place of its marker.
    const QString marked = m_editor.getFullContent();
    QString content;
    content.reserve(marked.size());
    qsizetype from = 0;
    for (qsizetype open = marked.indexOf(QChar(0xE000)); open >= 0; open = marked.indexOf(QChar(0xE000), from)) {
        const qsizetype close = marked.indexOf(QChar(0xE001), open + 1);
        bool isNumber = false;
        const int part = close > open ? QStringView(marked).sliced(open + 1, close - open - 1).toInt(&isNumber) : -1;
        if (!isNumber || part < 0 || part >= raw.size()) {
            content.append(QStringView(marked).sliced(from, open + 1 - from));
            from = open + 1;
            continue;
        }
        content.append(QStringView(marked).sliced(from, open - from));
        content.append(raw.at(part));
        from = close + 1;
    }
    content.append(QStringView(marked).sliced(from));
    Entity::Update update;
    update.content = content;
    note->update(update);
}

bool SEditorState::insertClipboardImage(const QByteArray &png)
{
    if (png.isEmpty() || !m_notes)
        return false;
    const QString fileName = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png");
    QString reference = fileName;
    const QString address = m_notes->cloud().attachmentCloudAddress(*m_notes, fileName);
    if (!address.isEmpty())
        reference += QStringLiteral("||") + address;
    QString error;
    if (!checkDir(QStringLiteral("file")) || !saveImage(fileName, png, &error)) {
        qCWarning(lcPaste) << "clipboard image not stored:" << error;
        return false;
    }
    if (reference.contains(QStringLiteral("||")))
        (void)m_notes->cloud().upLoadFile(*m_notes, reference, QStringLiteral("png"));
    m_actions->insertImg(QStringLiteral("{FILE}/") + reference);
    return true;
}
