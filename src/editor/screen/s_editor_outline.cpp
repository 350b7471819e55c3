// The outline-and-search side bar of the note page.

#include "editor/page/editor_machine.h"
#include "editor/page/focus_node.h"
#include "editor/outline/outline_entries.h"
#include "editor/screen/s_editor_state.h"

#include "document/mutable_document.h"

#include <QPointer>
#include <QTimer>

void SEditorState::openOutlineView(bool show)
{
    if (show) {
        updateOutlineView();
        m_editor.setIsSearchBarShow(true);
        QPointer<SEditorState> self(this);
        const quint64 generation = m_editor.generation();
        // The callback runs later, so it checks again that the page still exists, the same note
        // generation is open and the bar was not closed in the meantime.
        QTimer::singleShot(m_editor.timings.searchFieldFocus, this, [self, generation] {
            if (!self || self->m_editor.generation() != generation || !self->m_editor.isSearchBarShow())
                return;
            if (FocusNode *search = self->m_editor.searchFocusNode(); search && !search->hasFocus())
                search->requestFocus();
        });
    } else {
        m_editor.setIsSearchBarShow(false);
    }
    // Cleared on both paths, because requestPass toggles the bar while this flag is set.
    m_editor.setIsNeedSearchBarShow(false);
}

void SEditorState::updateOutlineView()
{
    const std::shared_ptr<MutableDocument> &document = m_editor.document();
    QList<QVariantMap> outline = document ? buildOutline(document->nodes()) : QList<QVariantMap>();
    // An equal list ends here without a signal, so a save that changes no entry causes no refresh;
    // a missing document yields an empty list, which clears old entries.
    if (outline == m_editor.outLineViewList())
        return;
    m_editor.setOutLineViewList(outline);
    emit outlineUpdated();
}
