/*
 * Gathers the sizes of the page, PDF page, text board, diagrams and whiteboard strokes into one
 * TrueSquareInput and leaves the final calculation to trueSquareFor. The text board is measured on
 * the open page scene, while strokes come from the note's stored records. A diagram is taken from
 * its canvas when that can serialize it, otherwise from the text stored in the note. A text-only
 * export skips diagrams and strokes.
 */
#include "editor/page/export_square.h"

#include "editor/page/diagram_canvas.h"
#include "editor/page/diagram_defaults.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/page_geometry.h"
#include "store/entity.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest right and bottom edges reached by a note's stored stroke records (a picture counts
// with its size), truncated to integers; records that cannot be read count nothing. The page
// keeps the strokes of its whiteboard in the note.
QSizeF storedStrokeExtent(const StrokeList &paint)
{
    // Both maxima start at 0, so strokes wholly left of or above the origin never make the extent
    // negative.
    double right = 0;
    double bottom = 0;
    // A missing or non-numeric field reads as 0, which cannot raise the maximum.
    const auto number = [](const OrderedJson &record, const char *key) {
        const auto it = record.find(key);
        return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    for (size_t i = 0; i < paint.size(); ++i) {
        const OrderedJson record = parseJsonOrDiscarded(paint.text(i));
        if (!record.is_object())
            continue;
        const bool picture = record.value("paintType", std::string()) == "picture";
        // Each edge is truncated before it is compared: right edges 99.9 and 120.7 become 99 and
        // 120, giving 120.
        right = std::max(right, std::trunc(number(record, picture ? "width" : "xRight")));
        bottom = std::max(bottom, std::trunc(number(record, picture ? "height" : "yBottom")));
    }
    return {right, bottom};
}

} // namespace

QSizeF getTrueSquare(EditorMachine &editor)
{
    TrueSquareInput input;
    const NotePageScene *page = editor.editorView();
    if (page && page->textEditor())
        input.textBoard = QSizeF(page->textWidth(), page->textBottom() + 40);
    input.textOnly = editor.needExportType() == QLatin1String("TEXT");
    input.pageWidth = editor.pageWidth();
    input.pageHeight = editor.pageHeight();
    input.pdfPageHeight = editor.pdfPageHeight();
    const Entity *note = editor.entity();
    if (!input.textOnly) {
        const auto json = [](DiagramCanvas *canvas, const QString &stored) {
            std::optional<QString> live = canvas ? canvas->serialize() : std::nullopt;
            return live ? *live : stored;
        };
        const QString mind = json(editor.mindCanvas(), note ? note->mindMapContent : QString());
        // A mind map equal to the empty flowchart's JSON adds no points either.
        if (!editor.isMindDataDefault(mind) && mind != emptyFlowChartJson())
            input.diagramPoints += diagramExtentPoints(mind, false);
        const QString flow = json(editor.flowCanvas(), note ? note->flowChartContent : QString());
        if (!editor.isFlowDataDefault(flow))
            input.diagramPoints += diagramExtentPoints(flow, true);
        if (note)
            input.whiteboard = storedStrokeExtent(note->paint);
    }
    return trueSquareFor(input);
}

