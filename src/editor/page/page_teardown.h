#pragma once

#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

class NotePageScene;

// The pages that notes left behind, freed a few blocks at a time. A long note's page holds
// hundreds of laid-out blocks: freeing them all in the turn that leaves the note (the click on
// another note) would hold that turn up, so the page is only taken out of use then, and freed in
// short slices once the next note has had time to show.
class PageTeardown : public QObject
{
public:
    explicit PageTeardown(QObject *parent = nullptr);
    // What is left is freed at once.
    ~PageTeardown() override;

    // Takes `page` out of use now; the freeing of the waiting pages starts `delayMs` later.
    void take(std::unique_ptr<NotePageScene> page, int delayMs);
    // Frees every waiting page now.
    void finish();
    [[nodiscard]] int pageCount() const { return int(m_pages.size()); }

private:
    void slice();

    std::deque<std::unique_ptr<NotePageScene>> m_pages;
    QTimer m_timer;
};
