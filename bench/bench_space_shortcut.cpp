// Space at the end of a 32,000-character paragraph full of links ("[a](b)"): the time of the
// Space shortcuts' checks (the key handler, before any text is typed). Goal: under 5 ms, linear
// in the paragraph's length ("ui_ms" next to "goal_ms"; "ratio_to_goal" at or below 1 meets it).

#include "bench_support_editor.h"

#include "document/document_composer.h"
#include "document/document_selection.h"
#include "document/mutable_document.h"
#include "document/text_node.h"
#include "document/text_node_position.h"
#include "editor/page/editor_machine.h"
#include "editor/keys/space_shortcuts.h"
#include "editor/page/text_layer_look.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// A paragraph of `length` characters: sentences with links, ending in plain words.
QString linkParagraph(int length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("see [link %1](page-%1.html) and more words ").arg(i);
    text.truncate(length);
    return text;
}

// Opens a note holding `content` in `editor` with the bench's look and waits until it is measured.
void openMeasured(EditorMachine &editor, const QString &content)
{
    TextLayerLook look;
    look.styles = benchStyle;
    editor.setTextLayerLook(look);
    auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), Entity::NewOptions{});
    note->content = content;
    editor.setIsInit();
    editor.reInit(note);
    editor.reInitDone();
    while (!editor.isFullyMeasured())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_SpaceInLongParagraph(benchmark::State &state)
{
    benchApplication();
    QTemporaryDir dir;
    setDocumentsFolder(dir.path());
    (void)checkDir(QStringLiteral("entity"));
    EditorMachine editor;
    const int length = int(state.range(0));
    openMeasured(editor, linkParagraph(length) + QString(10, QLatin1Char('\n')));
    // The text as typed: the Markdown reader would have turned the links into linked text.
    const DocumentNodePtr node = editor.document()->nodeAt(0);
    const auto text = nodeAs<TextNode>(node);
    if (!text)
        return state.SkipWithError("the paragraph was not loaded");
    text->setText(AttributedText(linkParagraph(length)));
    editor.composer()->setSelection(DocumentSelection::collapsed({node->id(), TextNodePosition(length)}));
    double worst = 0;
    for (auto _ : state) {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        EditorKeyEventTarget target{*editor.editContext(), editor, space};
        QElapsedTimer timer;
        timer.start();
        const KeyMapResult result = handleSpace(target);
        worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
        if (result != KeyMapResult::ignored)
            state.SkipWithError("Space changed the paragraph");
    }
    state.counters["ui_ms"] = worst;
    state.counters["goal_ms"] = 5;
    state.counters["ratio_to_goal"] = worst / 5;
    setDocumentsFolder(QString());
}
BENCHMARK(BM_SpaceInLongParagraph)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Space in the middle of a 29,500-character paragraph of plain words: the Space shortcuts' checks
// alone (part of the key's path to the repaint, whose goal is 8 ms at p99). They look at the few
// characters a shortcut can start with, not through the paragraph ("ui_us" per key, median).
void BM_SpaceInPlainParagraph(benchmark::State &state)
{
    benchApplication();
    QTemporaryDir dir;
    setDocumentsFolder(dir.path());
    (void)checkDir(QStringLiteral("entity"));
    EditorMachine editor;
    QString paragraph;
    for (int i = 0; paragraph.size() < 29500; ++i)
        paragraph += QStringLiteral("lorem ipsum dolor sit amet%1 consectetur adipiscing elit ").arg(i % 7 ? "" : ".");
    paragraph.truncate(29500);
    openMeasured(editor, paragraph + QStringLiteral("\n\nLast paragraph."));
    const DocumentNodePtr node = editor.document()->nodeAt(0);
    if (!nodeAs<TextNode>(node) || nodeAs<TextNode>(node)->plainText() != paragraph)
        return state.SkipWithError("the paragraph was not loaded");
    const int caret = int(paragraph.indexOf(QLatin1Char(' '), 15000)) + 1;
    editor.composer()->setSelection(DocumentSelection::collapsed({node->id(), TextNodePosition(caret)}));
    std::vector<double> samples;
    for (auto _ : state) {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        EditorKeyEventTarget target{*editor.editContext(), editor, space};
        QElapsedTimer timer;
        timer.start();
        const KeyMapResult result = handleSpace(target);
        samples.push_back(double(timer.nsecsElapsed()) / 1e3);
        if (result != KeyMapResult::ignored)
            state.SkipWithError("Space changed the paragraph");
    }
    std::sort(samples.begin(), samples.end());
    state.counters["ui_us"] = samples[samples.size() / 2];
    setDocumentsFolder(QString());
}
BENCHMARK(BM_SpaceInPlainParagraph)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
