#include "editor/page/note_auto_save.h"

#include "document_editor/turn_budget.h"
#include "editor/page/text_history.h"

#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "editor/page/editor_machine.h"
#include "editor/page/let_go.h"
#include "editor/page/note_page_scene.h"
#include "store/clock.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/json_util.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

#include <ctime>

Q_LOGGING_CATEGORY(lcAutoSave, "kavenda.editor.autosave", QtInfoMsg)

namespace {

// Part of maxWaitMs kept for the save, the write and a timer that fires late.
constexpr qint64 kSaveAllowanceMs = 250;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Processor time of the calling thread (ms).
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Whether `text` changes the note whose text is `content`, as Entity::update decides before it
// stamps the update time: line feeds at the end do not count.
bool contentChanges(const std::optional<QString> &content, const QString &text)
{
    if (!content)
        return true;
    QStringView a(*content);
    QStringView b(text);
    while (a.endsWith(QLatin1Char('\n')))
        a.chop(1);
    while (b.endsWith(QLatin1Char('\n')))
        b.chop(1);
    return a != b;
}

} // namespace

NoteAutoSave::NoteAutoSave(EditorMachine &editor, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { fire(false); });
    m_heightTimer.setSingleShot(true);
    connect(&m_heightTimer, &QTimer::timeout, this, &NoteAutoSave::heightCheck);
    m_primeTimer.setSingleShot(true);
    connect(&m_primeTimer, &QTimer::timeout, this, &NoteAutoSave::primeSlice);
    NoteFileWriter &writer = NoteFileWriter::shared();
    connect(&writer, &NoteFileWriter::written, this, &NoteAutoSave::written);
    connect(&writer, &NoteFileWriter::writeFailed, this, [this](const QString &id, const QString &error) {
        if (onError)
            onError(error);
        else
            qCWarning(lcAutoSave) << "note" << id << "not saved yet:" << error;
    });
}

NoteAutoSave::~NoteAutoSave()
{
    // The editor may be going too: what finishes now is on disk and no longer taken back.
    m_closing = true;
    waitForWrites();
}

void NoteAutoSave::schedule()
{
    if (!m_editor.entity())
        return;
    // The page holds only the note's first blocks: its text is not the note's and is never saved.
    if (m_editor.isReadingRest() || m_editor.isPreviewing()) {
        m_editor.refuseWhileReading();
        return;
    }
    if (!m_timer.isActive() || m_generation != m_editor.generation())
        m_generation = m_editor.generation();
    m_textPending = true;
    restartTimer();
}

void NoteAutoSave::restartTimer()
{
    if (!m_timer.isActive() || !m_pendingSince.isValid())
        m_pendingSince.start();
    // The gap after the last change, but handed to the writer early enough that the oldest
    // change is on disk within maxWaitMs: the save itself, the write and a late timer take part of
    // that time.
    const qint64 left = qMax<qint64>(0, maxWaitMs - kSaveAllowanceMs - m_pendingSince.elapsed());
    m_timer.start(int(qMin<qint64>(delayMs, left)));
}

void NoteAutoSave::scheduleTitle(const QString &title)
{
    if (!m_editor.entity())
        return;
    // A note shown ahead of its switch is not yet the open note: nothing of it is saved.
    if (m_editor.isPreviewing()) {
        m_editor.refuseWhileReading();
        return;
    }
    if (m_timer.isActive() && m_generation != m_editor.generation())
        m_textPending = false;
    m_generation = m_editor.generation();
    m_title = title;
    restartTimer();
}

void NoteAutoSave::flush()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        fire(true);
    }
    waitForWrites();
}

void NoteAutoSave::leave()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        fire(true);
    }
    if (m_textsInFlight > 0)
        waitForWrites();
}

void NoteAutoSave::waitForWrites()
{
    NoteFileWriter::shared().waitForWrites();
}

void NoteAutoSave::saveRecord()
{
    Entity *note = m_editor.entity();
    if (!note || isPending() || m_editor.isPreviewing())
        return;
    if (m_textsInFlight > 0) {
        m_recordAfterTexts = m_editor.generation();
        return;
    }
    writeNote(*note);
}

void NoteAutoSave::settle()
{
    if (m_textsInFlight > 0)
        waitForWrites();
    if (!isPending() || !m_textPending)
        return;
    // A save due for nothing but the key of the undo itself, or the empty paragraph a note ends
    // in, would only add the page's entry again.
    const auto body = [](QStringView text) {
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text;
    };
    const TextHistory &history = m_editor.history();
    const QString text = IncrementalNoteText::join(blockTexts());
    if (history.isEmpty() || body(text) != body(history.contAt(history.index())))
        flush();
}

void NoteAutoSave::primeAfresh()
{
    m_primeTimer.stop();
    m_text.clear();
    prime();
}

void NoteAutoSave::prime()
{
    if (!m_editor.entity())
        return;
    if (m_textGeneration != m_editor.loadGeneration()) {
        m_text.clear();
        m_textGeneration = m_editor.loadGeneration();
    }
    QList<DocumentNodePtr> nodes = m_editor.contentNodes();
    // A big note's start, shown while the rest is read, cannot be saved yet: its blocks wait
    // until it is on the screen.
    const bool later = m_editor.isReadingRest();
    if (nodes.size() <= kPrimeAtOnce && !later) {
        m_primeTimer.stop();
        m_text.prime(nodes);
        return;
    }
    // A long note's blocks are written in slices of a few milliseconds (a save meanwhile takes
    // the blocks itself and ends the priming).
    letGoOnWorker(std::exchange(m_priming, std::move(nodes)));
    m_primed = 0;
    m_primeGeneration = m_editor.loadGeneration();
    m_primeTimer.start(later ? kPrimeAfterStartMs : 0);
}

void NoteAutoSave::primeSlice()
{
    if (m_primeGeneration != m_editor.loadGeneration() || m_textGeneration != m_primeGeneration
        || !m_editor.entity()) {
        // Perhaps the last hold on a note that left the editor.
        letGoOnWorker(std::exchange(m_priming, {}));
        return;
    }
    QElapsedTimer slice;
    slice.start();
    const qint64 length = TurnBudget::sliceNs(kPrimeSliceNs);
    while (m_primed < m_priming.size() && slice.nsecsElapsed() < length)
        m_primed = m_text.primePart(m_priming, m_primed, 64);
    if (m_primed < m_priming.size()) {
        m_primeTimer.start(0);
        return;
    }
    // Blocks added or removed meanwhile are the next save's to find, as after any change.
    m_priming.clear();
}

QList<QString> NoteAutoSave::blockTexts()
{
    if (m_textGeneration != m_editor.loadGeneration()) {
        m_text.clear();
        m_textGeneration = m_editor.loadGeneration();
    }
    return m_text.blockTexts(m_editor.contentNodes());
}

NoteAutoSave::Timing NoteAutoSave::lastTiming() const
{
    Timing timing = m_timing;
    timing.write = NoteFileWriter::shared().lastWriteMs();
    return timing;
}

void NoteAutoSave::fire(bool flushing)
{
    const bool textRequested = m_textPending;
    const std::optional<QString> title = m_title;
    m_textPending = false;
    m_title.reset();
    m_pendingSince.invalidate();

    Entity *note = m_editor.entity();
    // A save made for a note that is no longer open is dropped: its text is gone with its editor.
    if (!note || m_generation != m_editor.generation()) {
        qCDebug(lcAutoSave) << "dropped a save made for a note that is no longer open";
        return;
    }

    QElapsedTimer total;
    total.start();
    const double cpuStart = threadCpuMs();
    bool changed = false;
    bool text = textRequested;
    if (title) {
        Entity::Update update;
        update.title = *title;
        note->update(update);
        if (m_notes)
            m_notes->updateSearchListWithoutChange();
        changed = true;
    }
    if (text && m_editor.isReadingRest())
        text = false;
    if (!text && !changed)
        return;
    if (text) {
        // The nodes are taken as they stand (a long note's window written back, unmeasured): the
        // window's heights are measured when it moves, not on every save.
        QElapsedTimer step;
        step.start();
        // Another note, or another load of it: the kept blocks name other nodes.
        if (m_textGeneration != m_editor.loadGeneration()) {
            m_text.clear();
            m_textGeneration = m_editor.loadGeneration();
        }
        QList<QString> pieces = m_text.piecesOf(m_editor.contentNodes(), flushing);
        m_timing.serialise = msSince(step);
        m_timing.blocksWritten = m_text.lastWritten();

        // A note must end in its empty lines: add the paragraph now, the next save stores it.
        const std::shared_ptr<MutableDocument> &document = m_editor.document();
        const bool windowAtEnd = !m_editor.isBatched() || m_editor.windowEnd() >= m_editor.allNodes().size();
        if (!flushing && document && document->nodeCount() > 0 && windowAtEnd
            && !IncrementalNoteText::endsWith(pieces, u"\n\n\n\n")) {
            document->insertNodeAfter(std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText()),
                                      document->nodeAt(document->nodeCount() - 1));
            schedule();
        }

        TextSave save;
        save.note = note;
        save.generation = m_editor.generation();
        save.load = m_editor.loadGeneration();
        save.before = note->content.value_or(QString());
        save.flushing = flushing;
        const std::shared_ptr<DocumentComposer> &composer = m_editor.composer();
        if (composer && composer->selection())
            save.posi = m_editor.positionText();
        if (!flushing) {
            m_heightGeneration = m_editor.generation();
            m_heightTimer.start(heightCheckMs);
        }
        step.restart();
        writeText(*note, std::move(pieces), std::move(save));
        m_timing.record = msSince(step);
    } else {
        QElapsedTimer record;
        record.start();
        writeNote(*note);
        m_timing.record = msSince(record);
        if (m_notes) {
            m_notes->updateSearchListAfterChange(note->id);
            m_notes->save();
        }
    }
    m_timing.uiTotal = msSince(total);
    m_timing.uiCpu = threadCpuMs() - cpuStart;
    ++m_saveCount;
    emit saved(note->id);
}

bool NoteAutoSave::acceptsNote(const Entity &note)
{
    if (Entity::fileNameFor(note.id))
        return true;
    const QString error = QStringLiteral("Refused note id: %1").arg(note.id);
    if (onError)
        onError(error);
    else
        qCWarning(lcAutoSave) << error;
    return false;
}

void NoteAutoSave::writeNote(Entity &note)
{
    if (!acceptsNote(note))
        return;
    // The record is copied here (its texts are shared, not copied); turning it into bytes and
    // writing them happen on the writer.
    if (note.width == 0)
        note.width = Entity::kDefaultWidth; // as writing the record does
    NoteFileWriter::shared().write(note);
}

void NoteAutoSave::writeText(Entity &note, QList<QString> pieces, TextSave save)
{
    if (!acceptsNote(note))
        return;
    if (note.width == 0)
        note.width = Entity::kDefaultWidth;
    const qint64 now = Clock::now();
    // On the writer: the blocks joined and the copy stamped as Entity::update does.
    // The undo entry's chunks are found on the writer too; written there, read here after it.
    auto chunks = std::make_shared<TextHistory::Chunks>();
    auto finish = [pieces = std::move(pieces), now, chunks](Entity &copy) {
        Entity::Update update;
        update.content = IncrementalNoteText::join(pieces);
        update.updateTime = contentChanges(copy.content, *update.content) ? now : copy.updateTime;
        copy.update(update);
        if (copy.content)
            *chunks = TextHistory::chunksOf(*copy.content);
    };
    QPointer<NoteAutoSave> guard(this);
    auto done = [guard, save = std::move(save), chunks](const Entity &copy) {
        if (!guard)
            return;
        --guard->m_textsInFlight;
        guard->applyText(save, copy, *chunks);
        if (guard->m_textsInFlight == 0 && guard->m_recordAfterTexts) {
            const quint64 generation = *std::exchange(guard->m_recordAfterTexts, std::nullopt);
            Entity *open = guard->m_editor.entity();
            if (open && guard->m_editor.generation() == generation)
                guard->writeNote(*open);
        }
    };
    ++m_textsInFlight;
    NoteFileWriter::shared().write(note, std::move(finish), std::move(done));
}

void NoteAutoSave::applyText(const TextSave &save, const Entity &copy, const TextHistory::Chunks &chunks)
{
    if (m_closing)
        return;
    QElapsedTimer slice;
    slice.start();
    Entity *note = m_editor.entity();
    // The note left the editor without its saves being waited for: its text is on disk.
    if (note != save.note || m_editor.generation() != save.generation || !copy.content) {
        qCDebug(lcAutoSave) << "a finished save found its note closed";
        return;
    }
    // Something else gave the note a newer text meanwhile (an undo): that one stays.
    const QString live = note->content.value_or(QString());
    const auto same = [](const QString &a, const QString &b) {
        return a.constData() == b.constData() && a.size() == b.size();
    };
    if (same(live, save.before) || same(live, m_applied)) {
        note->content = copy.content;
        note->summary = copy.summary;
        note->updateTime = qMax(note->updateTime, copy.updateTime);
        m_applied = *copy.content;
        if (m_notes)
            m_notes->updateSearchListWithoutChange();
        QElapsedTimer history;
        history.start();
        if (save.posi && m_editor.loadGeneration() == save.load)
            m_editor.historyAdd(*copy.content, *save.posi, chunks);
        m_timing.history = msSince(history);
        if (afterTextSave && !save.flushing)
            afterTextSave();
    } else {
        qCDebug(lcAutoSave) << "a finished save found a newer text in its note";
    }
    if (m_notes) {
        m_notes->updateSearchListAfterChange(note->id);
        m_notes->save();
    }
    m_timing.apply = msSince(slice);
}

void NoteAutoSave::heightCheck()
{
    if (m_heightGeneration != m_editor.generation())
        return;
    NotePageScene *page = m_editor.editorView();
    Entity *note = m_editor.entity();
    if (!page || !note || !page->textEditor())
        return;
    const int height = int(page->textBottom());
    NoteMachine *notes = m_notes;
    const QString id = note->id;
    m_editor.updatePageY(height, false, [this, notes, id](int grown) {
        Entity *open = m_editor.entity();
        if (!open || open->id != id)
            return;
        saveRecord();
        if (notes)
            notes->cloud().updateExtraApi(*notes, id, QStringLiteral("height"), QString::number(grown));
    });
}

#include "moc_note_auto_save.cpp"
