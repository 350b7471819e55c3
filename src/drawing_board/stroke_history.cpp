/*
 * Keeps a whiteboard's strokes in chunks of shared pointers and passes them between a note and a
 * board without copying the strokes. Stored texts go in batches to worker threads, which turn them
 * into records; finish() packs the results in order into chunks, and adopt() takes those chunks
 * into a history. In the other direction strokeList() hands the history's chunks to a note, which
 * makes the texts again on demand. Lists and histories may hold the same chunk, so changes to a
 * chunk's entries go through ownChunk() or a use count check first.
 */
#include "drawing_board/stroke_history.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using Chunk = StrokeHistory::Chunk;
constexpr std::size_t kChunk = StrokeHistory::kChunk;

// Whether a stroke stands for an empty stored text (kept in the note, skipped by the board).
bool isBlank(const StoredStroke &stroke)
{
    return stroke.text.empty() && !stroke.record.readable && stroke.record.paintType.isEmpty();
}

// A history's strokes as a note holds them: the chunks as they were when the list was made.
class HistoryStrokeTexts final : public StrokeTextSource
{
public:
    // `count` may end inside the last chunk, which can hold more entries than the list owns; loops
    // over the strokes must stop at `count` and not at the chunk's size.
    HistoryStrokeTexts(std::vector<std::shared_ptr<const Chunk>> chunks, std::size_t count, bool hasBlank)
        : m_chunks(std::move(chunks))
        , m_count(count)
        , m_hasBlank(hasBlank)
    {
    }

    [[nodiscard]] std::size_t size() const override { return m_count; }
    void appendText(std::size_t index, std::string &out) const override
    {
        // With chunks of 256, index 300 is entry 44 of chunk 1. The index is not checked, so it
        // must be below size().
        const StoredStroke &stroke = *(*m_chunks[index / kChunk])[index % kChunk];
        if (!stroke.text.empty() || isBlank(stroke))
            out += stroke.text;
        else
            appendRecordText(out, stroke.record);
    }
    // Compares identity, not content: strokes match when they are the same objects, so two lists
    // read separately from equal texts differ.
    [[nodiscard]] bool sameStrokes(const StrokeTextSource &other) const override
    {
        const auto *list = dynamic_cast<const HistoryStrokeTexts *>(&other);
        if (!list || list->m_count != m_count)
            return false;
        for (std::size_t c = 0; c < m_chunks.size(); ++c) {
            // The same chunk on both sides settles up to 256 strokes with one pointer comparison.
            if (m_chunks[c] == list->m_chunks[c])
                continue;
            // For 300 strokes the second chunk is compared over 300 - 256 = 44 entries; what lies
            // behind them belongs to neither list.
            const std::size_t end = std::min(kChunk, m_count - c * kChunk);
            for (std::size_t i = 0; i < end; ++i) {
                if ((*m_chunks[c])[i] != (*list->m_chunks[c])[i])
                    return false;
            }
        }
        return true;
    }

    [[nodiscard]] const std::vector<std::shared_ptr<const Chunk>> &chunks() const { return m_chunks; }
    [[nodiscard]] bool hasBlank() const { return m_hasBlank; }

private:
    std::vector<std::shared_ptr<const Chunk>> m_chunks;
    std::size_t m_count;
    bool m_hasBlank;
};

// Reads the texts of a note's whiteboard as they come, on several threads: texts go out in small
// batches, and no more batches wait than the threads can take, so only a few strokes' texts are
// held at a time whatever the size of the board.
class HistoryListBuilder final : public StrokeListBuilder
{
public:
    HistoryListBuilder() = default;
    // Joins the workers before the members they use go away; destroying a thread that is still
    // joinable would end the program.
    ~HistoryListBuilder() override { stopWorkers(); }

    void add(std::string text) override { addText({{}, {}, std::move(text), 0}); }
    // Decoded on the worker that reads the stroke.
    void addEscaped(std::string escaped, int times) override { addText({{}, {}, std::move(escaped), times}); }
    // `escaped` must point into memory that `owner` keeps alive; the owner travels with the batch
    // until a thread has read it.
    void addEscaped(std::shared_ptr<const void> owner, std::string_view escaped, int times) override
    {
        addText({std::move(owner), escaped, {}, times});
    }

    [[nodiscard]] StrokeList finish() override
    {
        if (!m_batch.empty()) {
            if (m_workers.empty() && m_results.empty()) {
                // A small board: read here.
                m_results.emplace_back(readBatch(m_batch));
                m_batch.clear();
            } else {
                submit();
            }
        }
        // Returns only when the queue is drained and the threads are joined, so m_results is
        // complete and can be read below without the lock.
        stopWorkers();
        std::vector<std::shared_ptr<const Chunk>> chunks;
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(kChunk);
        std::size_t count = 0;
        bool hasBlank = false;
        for (std::vector<StoredStrokePtr> &batch : m_results) {
            for (StoredStrokePtr &stroke : batch) {
                hasBlank = hasBlank || isBlank(*stroke);
                chunk->push_back(std::move(stroke));
                ++count;
                // A full chunk is stored at once and an empty one started. With exactly 256
                // strokes the second stays empty and is left out, so the chunk count is the stroke
                // count divided by kChunk, rounded up, as adopt() and sameStrokes() rely on.
                if (chunk->size() == kChunk) {
                    chunks.push_back(std::move(chunk));
                    chunk = std::make_shared<Chunk>();
                    chunk->reserve(kChunk);
                }
            }
        }
        if (!chunk->empty())
            chunks.push_back(std::move(chunk));
        m_results.clear();
        if (count == 0)
            return {};
        return StrokeList(std::make_shared<HistoryStrokeTexts>(std::move(chunks), count, hasBlank));
    }

private:
    static constexpr std::size_t kBatchTexts = 64;
    static constexpr std::size_t kBatchBytes = 512 * 1024;

    // A text, escaped `times` times over (0: as stored): in memory `owner` keeps, or its own.
    struct Text
    {
        std::shared_ptr<const void> owner;
        std::string_view view;
        std::string own;
        int times = 0;
        // The view of `own` is made at each call and not stored, because moving a Text can move
        // the bytes of a short string and leave a stored view dangling.
        [[nodiscard]] std::string_view bytes() const { return owner ? view : std::string_view(own); }
    };

    // The batch being filled is not guarded by the mutex, so texts must be added from one thread
    // at a time. Whichever limit is reached first sends the batch off; the text that reaches the
    // byte limit still goes with it.
    void addText(Text text)
    {
        m_batchBytes += text.bytes().size();
        m_batch.push_back(std::move(text));
        if (m_batch.size() >= kBatchTexts || m_batchBytes >= kBatchBytes)
            submit();
    }

    std::vector<StoredStrokePtr> readBatch(const std::vector<Text> &texts)
    {
        std::vector<StoredStrokePtr> strokes;
        strokes.reserve(texts.size());
        // One buffer serves the whole batch, so decoding need not allocate anew for each text.
        std::string decoded;
        for (const Text &text : texts) {
            if (text.times == 0) {
                strokes.push_back(storedStrokeOf(text.bytes()));
            } else if (decodeStoredStrokeText(text.bytes(), text.times, decoded)) {
                strokes.push_back(storedStrokeOf(decoded));
            } else {
                m_decodeFailed = true;
            }
        }
        return strokes;
    }

    // Hands the current batch to the workers and blocks while the queue is full, which is what
    // bounds the texts held in memory.
    void submit()
    {
        if (m_workers.empty())
            startWorkers();
        std::unique_lock lock(m_mutex);
        // Waits while as many batches wait as there are threads to take them.
        m_space.wait(lock, [this] { return m_queue.size() < m_workers.size(); });
        // The batch's number is the slot added for it on the next line. Workers finish in any
        // order, but each writes to its own slot, so drawing order is kept.
        m_queue.push_back({m_results.size(), std::move(m_batch)});
        m_results.emplace_back();
        m_batch = {};
        m_batchBytes = 0;
        lock.unlock();
        m_work.notify_one();
    }

    void startWorkers()
    {
        // hardware_concurrency() may return 0 when the number is unknown, which gives one thread;
        // 16 gives 8.
        const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
        for (std::size_t t = 0; t < threads; ++t) {
            m_workers.emplace_back([this] {
                for (;;) {
                    Job job;
                    {
                        std::unique_lock lock(m_mutex);
                        m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                        // The queue is tested and not m_stopping, so batches still waiting at a
                        // stop are read before the threads leave.
                        if (m_queue.empty())
                            return;
                        job = std::move(m_queue.front());
                        m_queue.pop_front();
                    }
                    m_space.notify_one();
                    // Read without the lock, so that the threads work in parallel.
                    std::vector<StoredStrokePtr> strokes = readBatch(job.texts);
                    // Frees the texts, and the owners they hold, before the thread waits for
                    // another batch.
                    job.texts = {};
                    std::lock_guard lock(m_mutex);
                    m_results[job.index] = std::move(strokes);
                }
            });
        }
    }

    void stopWorkers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_work.notify_all();
        for (std::thread &worker : m_workers)
            worker.join();
        m_workers.clear();
        // Cleared once all threads are gone, so that a later submit() can start new ones.
        m_stopping = false;
    }

    struct Job
    {
        std::size_t index = 0;
        std::vector<Text> texts;
    };

    std::vector<Text> m_batch;
    std::size_t m_batchBytes = 0;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_space;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    // The strokes of each batch submitted, in order (filled by the workers).
    std::deque<std::vector<StoredStrokePtr>> m_results;
};

} // namespace

StoredStrokePtr storedStrokeOf(std::string_view text)
{
    auto stroke = std::make_shared<StoredStroke>();
    if (text.empty()) {
        // An unreadable record without a paint type and without text is the mark isBlank() looks
        // for.
        stroke->record.readable = false;
        stroke->record.paintType.clear();
        return stroke;
    }
    bool givesTextBack = false;
    stroke->record = readStrokeRecord(text, givesTextBack);
    // The text is kept only when the record cannot give it back; appendText() relies on this and
    // makes the text from the record when none is stored.
    if (!givesTextBack)
        stroke->text.assign(text);
    return stroke;
}

StoredStrokePtr storedStrokeOf(StrokeRecord record)
{
    auto stroke = std::make_shared<StoredStroke>();
    stroke->record = std::move(record);
    return stroke;
}

StrokeHistory::Iterator StrokeHistory::begin() const
{
    Iterator it;
    it.m_history = this;
    it.m_index = 0;
    return it;
}

StrokeHistory::Iterator StrokeHistory::end() const
{
    Iterator it;
    it.m_history = this;
    // The end is a fixed index: strokes pushed after this call lie beyond an iterator taken before
    // it.
    it.m_index = m_size;
    return it;
}

bool StrokeHistory::sharesStrokes(const StrokeHistory &other, std::size_t count) const
{
    if (count > m_size || count > other.m_size)
        return false;
    for (std::size_t c = 0; c * kChunk < count; ++c) {
        if (m_chunks[c] == other.m_chunks[c])
            continue; // a chunk is copied before any of its strokes changes
        const std::size_t end = std::min(kChunk, count - c * kChunk);
        for (std::size_t k = 0; k < end; ++k) {
            if ((*m_chunks[c])[k] != (*other.m_chunks[c])[k])
                return false;
        }
    }
    return true;
}

StrokeHistory::Chunk &StrokeHistory::ownChunk(std::size_t chunk)
{
    std::shared_ptr<Chunk> &held = m_chunks[chunk];
    // Copied histories share chunks too, not just lists. The copy duplicates the pointers and not
    // the strokes, so unchanged strokes remain the same objects for sharesStrokes().
    if (held.use_count() > 1)
        held = std::make_shared<Chunk>(*held);
    return *held;
}

void StrokeHistory::push_back(StoredStrokePtr stroke)
{
    if (m_size % kChunk == 0) {
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(kChunk);
        m_chunks.push_back(std::move(chunk));
    }
    Chunk &chunk = ownChunk(m_chunks.size() - 1);
    // Cuts off entries a truncate() left behind. After truncating 500 strokes to 300 while a list
    // holds the chunk, it still has 244 entries; here it is cut to 44, and the new stroke becomes
    // entry 44.
    chunk.resize(m_size % kChunk);
    chunk.push_back(std::move(stroke));
    ++m_size;
}

// `index` must be below size(); nothing checks it.
void StrokeHistory::replace(std::size_t index, StoredStrokePtr stroke)
{
    ownChunk(index / kChunk)[index % kChunk] = std::move(stroke);
}

void StrokeHistory::truncate(std::size_t count)
{
    if (count >= m_size)
        return;
    // Rounds up: 300 strokes need 2 chunks, 256 need 1 and 0 need none.
    m_chunks.resize((count + kChunk - 1) / kChunk);
    m_size = count;
    // The last chunk keeps its entries beyond the size while a list holds it: push_back() cuts
    // them off in its own copy.
    if (!m_chunks.empty() && m_chunks.back().use_count() == 1)
        m_chunks.back()->resize(count - (m_chunks.size() - 1) * kChunk);
}

void StrokeHistory::clear()
{
    m_chunks.clear();
    m_size = 0;
}

StrokeList StrokeHistory::strokeList(std::size_t count) const
{
    count = std::min(count, m_size);
    if (count == 0)
        return {};
    std::vector<std::shared_ptr<const Chunk>> chunks(m_chunks.begin(),
                                                     m_chunks.begin() + std::ptrdiff_t((count + kChunk - 1) / kChunk));
    // Passing false for blanks lets adopt() take this list's chunks as they are. Holding them
    // raises their use count, so a later change to the history works on a copy and the list stays
    // as it was.
    return StrokeList(std::make_shared<HistoryStrokeTexts>(std::move(chunks), count, false));
}

bool StrokeHistory::adopt(const StrokeList &list)
{
    if (list.empty()) {
        // An empty list that still has a source is refused with the history untouched; one without
        // a source empties the history.
        if (list.source())
            return false;
        clear();
        return true;
    }
    const auto *texts = dynamic_cast<const HistoryStrokeTexts *>(list.source().get());
    if (!texts)
        return false;
    // The list holds its own references, so its chunks survive this even when it was made from
    // this history.
    clear();
    if (texts->hasBlank()) {
        // Empty texts stay in the note but are no strokes of the board.
        for (std::size_t i = 0; i < texts->size(); ++i) {
            const StoredStrokePtr &stroke = (*texts->chunks()[i / kChunk])[i % kChunk];
            if (!isBlank(*stroke))
                push_back(stroke);
        }
        return true;
    }
    // The chunks are shared as they are; the history copies one before it changes it.
    for (const std::shared_ptr<const Chunk> &chunk : texts->chunks())
        m_chunks.push_back(std::const_pointer_cast<Chunk>(chunk));
    // The last chunk may hold entries beyond this size; the next push_back() removes them from its
    // own copy.
    m_size = texts->size();
    return true;
}

bool StrokeHistory::operator==(const StrokeHistory &other) const
{
    if (m_size != other.m_size)
        return false;
    for (std::size_t i = 0; i < m_size; ++i) {
        // The same stroke object on both sides skips the record comparison. Only records are
        // compared, so a difference in the kept texts does not count.
        if (&stroke(i) != &other.stroke(i) && (*this)[i] != other[i])
            return false;
    }
    return true;
}

void installStrokeListBuilder()
{
    // Each call of the factory makes a fresh builder with its own queue and threads. Its lists are
    // of the type adopt() recognises.
    setStrokeListBuilder([] { return std::make_unique<HistoryListBuilder>(); });
}
