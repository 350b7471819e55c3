#include "editor/note_auto_save.h"

#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "editor/editor_machine.h"
#include "editor/note_page_scene.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/json_util.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QLoggingCategory>
#include <QMetaObject>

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

// The note's text ends in the empty lines the editor keeps below the last block.
bool endsWithTrailingLines(const QString &content)
{
    return content.endsWith(QStringLiteral("\n\n\n\n"));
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
    waitForWrites();
}

void NoteAutoSave::schedule()
{
    if (!m_editor.entity())
        return;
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

void NoteAutoSave::waitForWrites()
{
    NoteFileWriter::shared().waitForWrites();
}

void NoteAutoSave::prime()
{
    if (!m_editor.entity() || m_editor.isReRender())
        return;
    if (m_textGeneration != m_editor.loadGeneration()) {
        m_text.clear();
        m_textGeneration = m_editor.loadGeneration();
    }
    m_text.prime(m_editor.contentNodes());
}

NoteAutoSave::Timing NoteAutoSave::lastTiming() const
{
    Timing timing = m_timing;
    timing.write = NoteFileWriter::shared().lastWriteMs();
    return timing;
}

void NoteAutoSave::fire(bool flushing)
{
    const bool text = m_textPending;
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
    if (title) {
        Entity::Update update;
        update.title = *title;
        note->update(update);
        if (m_notes)
            m_notes->updateSearchListWithoutChange();
        changed = true;
    }
    // While a long note is still being loaded its text stays pending and is saved when the load
    // ends; a flush meanwhile (another note opened, the window closed) saves the whole note.
    if (text && m_editor.isReRender() && !flushing) {
        m_textPending = true;
        m_pendingSince.start();
        m_timer.start(delayMs);
    } else if (text) {
        m_editor.updateDocumentNodesSecond();
        QElapsedTimer step;
        step.start();
        // Another note, or another load of it: the kept blocks name other nodes.
        if (m_textGeneration != m_editor.loadGeneration()) {
            m_text.clear();
            m_textGeneration = m_editor.loadGeneration();
        }
        const QString content = m_text.textOf(m_editor.contentNodes(), flushing);
        m_timing.serialise = msSince(step);
        m_timing.blocksWritten = m_text.lastWritten();
        step.restart();

        // A note must end in its empty lines: add the paragraph now, the next save stores it.
        const std::shared_ptr<MutableDocument> &document = m_editor.document();
        const bool windowAtEnd = !m_editor.isBatched() || m_editor.windowEnd() >= m_editor.allNodes().size();
        if (!flushing && document && document->nodeCount() > 0 && windowAtEnd && !endsWithTrailingLines(content)) {
            document->insertNodeAfter(std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText()),
                                      document->nodeAt(document->nodeCount() - 1));
            schedule();
        }

        Entity::Update update;
        update.content = content;
        QElapsedTimer part;
        part.start();
        note->update(update);
        m_timing.update = msSince(part);
        if (!flushing) {
            m_heightGeneration = m_editor.generation();
            m_heightTimer.start(heightCheckMs);
        }
        if (m_notes)
            m_notes->updateSearchListWithoutChange();
        const std::shared_ptr<DocumentComposer> &composer = m_editor.composer();
        if (composer && composer->selection()) {
            const QString posi = m_editor.positionText();
            if (flushing) {
                m_editor.historyAdd(content, posi);
            } else {
                // The undo entry is made in a slice of its own, right after this one, so that the
                // UI thread takes input in between; it belongs to this note and this load.
                const quint64 generation = m_editor.generation();
                const quint64 load = m_editor.loadGeneration();
                QTimer::singleShot(0, this, [this, content, posi, generation, load] {
                    if (m_editor.generation() != generation || m_editor.loadGeneration() != load)
                        return;
                    QElapsedTimer slice;
                    slice.start();
                    m_editor.historyAdd(content, posi);
                    m_timing.history = msSince(slice);
                });
            }
        }
        if (afterTextSave && !flushing)
            afterTextSave();
        m_timing.merge = msSince(step);
        changed = true;
    }
    if (!changed)
        return;
    QElapsedTimer record;
    record.start();
    writeNote(*note);
    m_timing.record = msSince(record);
    if (m_notes) {
        m_notes->updateSearchListAfterChange(note->id);
        m_notes->save();
    }
    m_timing.uiTotal = msSince(total);
    m_timing.uiCpu = threadCpuMs() - cpuStart;
    ++m_saveCount;
    emit saved(note->id);
}

void NoteAutoSave::writeNote(Entity &note)
{
    if (!Entity::fileNameFor(note.id)) {
        const QString error = QStringLiteral("Refused note id: %1").arg(note.id);
        if (onError)
            onError(error);
        else
            qCWarning(lcAutoSave) << error;
        return;
    }
    // The record is copied here (its texts are shared, not copied); turning it into bytes and
    // writing them happen on the writer.
    if (note.width == 0)
        note.width = Entity::kDefaultWidth; // as writing the record does
    NoteFileWriter::shared().write(note);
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
        waitForWrites();
        QString error;
        if (!open->save(&error))
            qCWarning(lcAutoSave) << "note" << id << "not saved:" << error;
        if (notes)
            notes->cloud().updateExtraApi(*notes, id, QStringLiteral("height"), QString::number(grown));
    });
}
