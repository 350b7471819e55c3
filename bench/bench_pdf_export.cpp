// The PDF export of a long note: text, lists, tables and pictures on every page.
//
// Goals:
//   - the first preview page within 300 ms of the start of rendering (BM_PdfFirstPreviewPage);
//   - the time per page flat from 20 to 200 pages, from the start of rendering to the PDF bytes
//     (BM_PdfSave, counter "ms_per_page");
//   - a second save of the same pages identical in size (counter "same_size" = 1);
//   - the peak resident size of the process is reported as "peak_MiB".
// Run: QT_QPA_PLATFORM=offscreen bench_pdf_export

#include "export/export_content_state.h"

#include "bench_child_run.h"

#include "document/attribution.h"
#include "document/image_node.h"
#include "document/list_item_node.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// Each node gets a fresh id, so the nodes of a long note stay distinct although their contents
// repeat from page to page.
QString benchId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A data folder with one picture in its "file" folder.
const QTemporaryDir &benchData()
{
    // Static, so the folder lasts until the process ends and its path stays valid for each state
    // made from it.
    static QTemporaryDir dir;
    // The initialiser runs once, on the first call; later calls return the same folder without
    // drawing again. The "file" folder is made first because QImage::save() does not create
    // directories.
    static const bool made = [] {
        QDir(dir.path()).mkpath(QStringLiteral("file"));
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(QColor(90, 140, 200));
        return picture.save(QDir(dir.path()).filePath(QStringLiteral("file/picture.png")));
    }();
    (void)made;
    return dir;
}

// Each page gets the same twelve nodes (a heading, six paragraphs, three list items, a table, a
// picture), so 20 pages hold 240 nodes and 200 hold 2,400, and the time per page can be compared
// between the two.
PdfExportInput benchPages(int count)
{
    PdfExportInput input;
    input.title = QStringLiteral("A long note");
    for (int p = 0; p < count; ++p) {
        QList<DocumentNodePtr> page;
        QVariantMap heading;
        heading.insert(ParagraphNode::blockTypeKey, blockTypeValue(QStringLiteral("header2")));
        page.append(std::make_shared<ParagraphNode>(benchId(), AttributedText(QStringLiteral("Section %1").arg(p)),
                                                    heading));
        for (int i = 0; i < 6; ++i) {
            auto text = std::make_shared<AttributedText>(
                QStringLiteral("Paragraph %1 of page %2 with some words in bold and a link to read further, "
                               "long enough to wrap over two lines of the page.")
                    .arg(i)
                    .arg(p));
            // "Paragraph " is ten characters long, so the bold starts at the paragraph's number
            // whatever the page.
            text->addAttribution(Attributions::bold(), {10, 20});
            page.append(std::make_shared<ParagraphNode>(benchId(), text));
        }
        for (int i = 0; i < 3; ++i)
            page.append(ListItemNode::unordered(benchId(), i % 2, AttributedText(QStringLiteral("List item"))));
        // Four copies of one three-cell row.
        page.append(std::make_shared<TableNode>(
            benchId(), QList<QStringList>(4, QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
            std::nullopt, std::nullopt, true));
        page.append(std::make_shared<ImageNode>(QStringLiteral("picture::800x600"), benchId(),
                                                QStringLiteral("{FILE}/picture.png")));
        input.pages.append(page);
    }
    return input;
}

// Makes a new state for each iteration, so no run finds pages rendered by an earlier one. Callers
// do this before starting their timer, which keeps font loading and the first drawing of the
// picture out of the result.
std::unique_ptr<ExportContentState> benchState()
{
    auto state = std::make_unique<ExportContentState>();
    state->loadFonts(benchData().path(), 16);
    state->headerPosition = 2;
    state->headerText = QStringLiteral("Header");
    state->footerPosition = 2;
    state->footerStartPage = 1;
    return state;
}

void BM_PdfFirstPreviewPage(benchmark::State &state)
{
    const PdfExportInput input = benchPages(int(state.range(0)));
    for (auto _ : state) {
        auto pdf = benchState();
        QElapsedTimer timer;
        timer.start();
        pdf->renderPages(input, 583, 583 / 0.7, 483);
        // Each pass ends when the queue is empty or after about 5 ms, so a finished page is
        // noticed soon after it appears.
        while (pdf->previewPages.isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Seconds are expected here: 250,000,000 ns becomes 0.25 and is printed as 250 ms.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_PdfFirstPreviewPage)->Arg(200)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PdfSave(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const PdfExportInput input = benchPages(pages);
    qint64 first = 0;
    qint64 second = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto pdf = benchState();
        QElapsedTimer timer;
        timer.start();
        pdf->renderPages(input, 583, 583 / 0.7, 483);
        while (!pdf->isRenderDone())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The first pdfBytes() call falls inside the measured time and the second outside it; the
        // second only supplies a size to compare.
        first = pdf->pdfBytes().size();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        second = pdf->pdfBytes().size();
    }
    state.counters["ms_per_page"] = seconds * 1000 / pages;
    // Two empty results would also be equal in size, hence the check that the first is above 0.
    state.counters["same_size"] = first == second && first > 0 ? 1 : 0;
    state.counters["pdf_KiB"] = double(first) / 1024;
    // The kernel keeps this high-water mark for the whole process, so it can still be read after
    // the state is gone, and it includes the input pages too.
    state.counters["peak_MiB"] = procStatusMiB("VmHWM");
}
BENCHMARK(BM_PdfSave)->Arg(20)->Arg(200)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    // Must exist before the benchmarks run, since they load fonts and pump events.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
