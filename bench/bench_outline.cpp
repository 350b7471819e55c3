// The outline of a 10,000-block note: rebuilding the heading list from the document, as the page
// does after each text save while the side bar is shown. Goal: under 2 ms (well inside the 5 ms
// a keystroke may take, and it runs once per save, not per keystroke).

#include "document/document_editor.h"
#include "document/paragraph_node.h"
#include "editor/outline/outline_entries.h"

#include <benchmark/benchmark.h>

namespace {

QList<DocumentNodePtr> longNoteNodes()
{
    QList<DocumentNodePtr> nodes;
    for (int i = 0; i < 10000; ++i) {
        auto node = std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(),
                                                    AttributedText(QStringLiteral("Block %1 with some words").arg(i)));
        if (i % 25 == 0)
            node->setBlockType(QStringLiteral("header") + QString::number(1 + (i / 25) % 6));
        nodes << node;
    }
    return nodes;
}

void BM_OutlineOfLongNote(benchmark::State &state)
{
    const QList<DocumentNodePtr> nodes = longNoteNodes();
    for (auto _ : state) {
        QList<QVariantMap> outline = buildOutline(nodes);
        benchmark::DoNotOptimize(outline);
    }
    state.counters["headings"] = double(buildOutline(nodes).size());
}
BENCHMARK(BM_OutlineOfLongNote)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
