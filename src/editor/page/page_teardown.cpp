#include "editor/page/page_teardown.h"

#include "document_editor/turn_budget.h"
#include "editor/page/let_go.h"
#include "editor/page/note_page_scene.h"

#include <QElapsedTimer>

namespace {
// A slice frees blocks for about this long.
constexpr qint64 kTeardownSliceNs = 3'000'000;
// Blocks freed between two looks at the clock.
constexpr int kTeardownBlocksPerStep = 8;
} // namespace

PageTeardown::PageTeardown(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.callOnTimeout(this, [this] { slice(); });
}

PageTeardown::~PageTeardown()
{
    finish();
}

void PageTeardown::take(std::unique_ptr<NotePageScene> page, int delayMs)
{
    if (!page)
        return;
    page->retire();
    m_pages.push_back(std::move(page));
    // The freeing (of earlier pages too) waits until the next note has had its time to show.
    m_timer.start(qMax(0, delayMs));
}

void PageTeardown::finish()
{
    m_timer.stop();
    while (!m_pages.empty())
        m_pages.pop_front();
}

void PageTeardown::slice()
{
    QElapsedTimer clock;
    clock.start();
    const qint64 budget = TurnBudget::sliceNs(kTeardownSliceNs);
    while (!m_pages.empty() && clock.nsecsElapsed() < budget) {
        if (!m_pages.front()->releaseBlocks(kTeardownBlocksPerStep))
            m_pages.pop_front(); // the rest of the page: its title row, the text layer's frame
        settleFreedMemory();
    }
    if (!m_pages.empty())
        m_timer.start(0);
}
