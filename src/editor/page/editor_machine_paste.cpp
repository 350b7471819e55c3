// EditorMachine: a paste that leaves more blocks on the page than a long note's window holds.

#include "editor/page/editor_machine.h"

#include "document/document_composer.h"
#include "document/document_layout.h"
#include "document/mutable_document.h"
#include "document_editor/default_document_layout.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_page_scene.h"

#include <QEvent>
#include <QScopeGuard>

#include <utility>

bool EditorMachine::holdPageForLongPaste(int addedBlocks)
{
    DefaultDocumentLayout *page = m_editorView ? m_editorView->textLayout() : nullptr;
    if (!page || !m_document || m_document->nodeCount() + qint64(addedBlocks) <= kWindowSize)
        return false;
    page->holdStructure(true);
    m_heldPage = page;
    return true;
}

bool EditorMachine::windowAfterLongPaste()
{
    // A page that showing the window replaced stays held until it is deleted: let go, it would
    // still make the views of every pasted block first.
    const auto letGo = [this] {
        if (m_heldPage && m_editorView && m_editorView->textLayout() == m_heldPage)
            m_heldPage->holdStructure(false);
        m_heldPage.clear();
    };
    const auto letGoOnReturn = qScopeGuard(letGo);
    if (!m_document || !m_composer || !m_editorView || m_document->nodeCount() <= kWindowSize)
        return false;
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return false;
    const int inWindow = m_document->getNodeIndex(m_document->getNodeById(selection->extent.nodeId));
    if (inWindow < 0)
        return false;
    // The note goes on as a long note: every block in allNodes, the ones not measured yet at the
    // height they have (a new block has none and takes its estimate).
    const bool wasLong = m_isBatched;
    const int changedFrom = m_isBatched ? m_window.start : 0;
    if (m_isBatched) {
        writeBackWindow();
    } else {
        m_allNodes = *m_renderedNodes;
        m_isBatched = true;
        m_measured = 0;
        m_measureWidth = 0;
        m_measureChunk = 32;
        m_estimatesCalibrated = false;
    }
    m_measured = qMin(m_measured, changedFrom);
    chainPositions(changedFrom);
    const int caretIndex = changedFrom + inWindow;

    // The window that the view on the caret (at its bottom) asks for.
    const double origin = m_editorView->textOrigin().y();
    const double viewHeight = m_contentHeight / m_scale;
    const DocumentNode &caretNode = *m_allNodes.at(caretIndex);
    const double y = qMax(0.0, origin + caretNode.position() + caretNode.height() - viewHeight);
    std::optional<NodeWindow> window = windowForScroll(m_allNodes, y, 0, 0);
    if (!window || caretIndex < window->start || caretIndex >= window->end) {
        const int start = qMax(0, caretIndex - kWindowSize / 2);
        window = NodeWindow{start, qMin(int(m_allNodes.size()), start + kWindowSize)};
    }
    showWindow(bandAligned(m_allNodes, *window));
    letGo();
    culPaintSize();

    // The caret's line at the view's bottom: only the window's blocks above it are laid out.
    if (const DocumentLayout *layout = documentLayout()) {
        if (const std::optional<QRectF> caret = layout->getRectForPosition(selection->extent)) {
            const double bottom = origin + m_textTop + caret->bottom() + DefaultDocumentLayout::minSlotHeight;
            setPositionY(qMax(0.0, bottom - viewHeight) * m_scale, true);
        }
    }
    // The pasted blocks are new to the autosave anyway; the few blocks of a note that was short
    // are written again with them (in slices) rather than trusted from before the paste.
    if (!wasLong)
        m_autoSave->primeAfresh();
    m_measuringPaste = true;
    initDocumentNodes();
    return true;
}

void EditorMachine::pasteWhenMade(QFuture<void> made, std::function<void()> apply)
{
    finishPasteBeingMade();
    m_pasteBeingMade = std::make_unique<PasteBeingMade>();
    m_pasteBeingMade->made = made;
    m_pasteBeingMade->apply = std::move(apply);
    const quint64 ticket = ++m_pasteTicket;
    made.then(this, [this, ticket] {
        if (ticket == m_pasteTicket)
            finishPasteBeingMade();
    });
}

void EditorMachine::afterPasteMade(std::function<void()> then)
{
    if (m_pasteBeingMade)
        m_pasteBeingMade->then.push_back(std::move(then));
    else
        then();
}

void EditorMachine::finishPasteBeingMade()
{
    if (!m_pasteBeingMade)
        return;
    const std::unique_ptr<PasteBeingMade> paste = std::move(m_pasteBeingMade);
    paste->made.waitForFinished();
    paste->apply();
    for (const std::function<void()> &then : paste->then)
        then();
}

bool EditorMachine::eventFilter(QObject *watched, QEvent *event)
{
    // Before the page hands the event on: the paste may give the page a new text layer, which
    // then takes the event.
    if (m_pasteBeingMade && m_editorView && watched == m_editorView.get()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::GraphicsSceneMousePress:
        case QEvent::GraphicsSceneMouseDoubleClick:
            finishPasteBeingMade();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
