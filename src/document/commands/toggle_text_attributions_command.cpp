/*
 * Switches styles over a selection. The selection is first broken into one inclusive character
 * range per text node, then the attributions are toggled in each range on its own, so one run can
 * remove a style in one node and add it in the next.
 */
#include "document/commands/toggle_text_attributions_command.h"

#include "document/commands/selected_text_ranges.h"
#include "document/document_log.h"

ToggleTextAttributionsCommand::ToggleTextAttributionsCommand(DocumentSelection documentSelection,
                                                             AttributionSet attributions)
    : m_documentSelection(std::move(documentSelection)), m_attributions(std::move(attributions))
{
}

void ToggleTextAttributionsCommand::execute(MutableDocument& document, DocumentEditorTransaction&)
{
    qCInfo(lcDocument).noquote() << "Executing ToggleTextAttributionsCommand";
    const QList<SelectedTextRange> ranges = selectedTextRanges(document, m_documentSelection);
    qCInfo(lcDocument).noquote()
        << " - node range: " + document.getRangeBetween(m_documentSelection.base, m_documentSelection.extent).toString();
    for (const SelectedTextRange& range : ranges) {
        // An empty text, or a node touched only at its edge, has no character to toggle.
        if (range.isEmpty())
            continue;
        AttributedText& text = *range.node->text();
        for (const Attribution& attribution : m_attributions) {
            qCInfo(lcDocument).noquote() << " - toggling" << attribution.toString() << "in node" << range.node->id()
                                         << "from" << range.start << "to" << range.end;
            // The end is inclusive: offsets 2 and 5 in one node toggle characters 2 to 4.
            text.spans().toggleAttribution(attribution, range.start, range.end);
            text.notifyListeners();
        }
    }
}
