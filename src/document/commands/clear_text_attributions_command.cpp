/*
 * Resolves the selection into one character range per text node, then clears the attributions of
 * each range in place. Listeners of a text are called only if its spans really changed.
 */
#include "document/commands/clear_text_attributions_command.h"

#include "document/commands/selected_text_ranges.h"
#include "document/document_log.h"

ClearTextAttributionsCommand::ClearTextAttributionsCommand(DocumentSelection documentSelection)
    : m_documentSelection(std::move(documentSelection))
{
}

void ClearTextAttributionsCommand::execute(MutableDocument& document, DocumentEditorTransaction&)
{
    qCInfo(lcDocument).noquote() << "Executing ClearTextAttributionsCommand";
    const QList<SelectedTextRange> ranges = selectedTextRanges(document, m_documentSelection);
    for (const SelectedTextRange& range : ranges) {
        if (range.isEmpty())
            continue;
        AttributedText& text = *range.node->text();
        // clearAttributions edits the spans in place, so a copy is needed to tell afterwards
        // whether anything changed.
        const AttributedSpans before = text.spans().copy();
        qCInfo(lcDocument).noquote() << " - clearing node" << range.node->id() << "from" << range.start << "to"
                                     << range.end;
        text.clearAttributions(SpanRange{range.start, range.end});
        if (text.spans() != before)
            text.notifyListeners();
    }
}
