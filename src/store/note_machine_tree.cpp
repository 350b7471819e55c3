// Note tree operations of NoteMachine.

#include "store/note_machine.h"

#include "store/clock.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/note_save_queue.h"
#include "store/note_services.h"
#include "store/note_text_split_reader.h"
#include "store/path_guard.h"
#include "store/store_log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QUuid>

// Adopts note files that the index does not list: a live note joins the list of all notes (and the
// root list when it has no parent), a recycled one the recycle bin. Runs once while loading.
void NoteMachine::checkEntityFold()
{
    (void)adoptUnlistedNoteFiles();
}

NoteMachine::NoteFolderListing NoteMachine::listNoteFolder(const QString &folder)
{
    NoteFolderListing listing;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return listing;
    // Only files named "<uuid>.json" directly in the folder are note files.
    constexpr std::string_view kSuffix = ".json";
    (void)forEachFolderEntry(folder, [&listing, kSuffix](std::string_view name) {
        listing.anyEntry = true;
        if (name.size() != 36 + kSuffix.size() || name.substr(36) != kSuffix || !isUuidShaped(name.substr(0, 36)))
            return;
        listing.ids.append(name.data(), 36);
    });
    return listing;
}

int NoteMachine::adoptUnlistedNoteFiles(NoteFolderListing *listing)
{
    NoteFolderListing listedNow;
    if (!listing) {
        const std::optional<QString> entityFolder = localFile(QStringLiteral("entity"));
        if (!entityFolder)
            return 0;
        listedNow = listNoteFolder(*entityFolder);
        listing = &listedNow;
    }
    if (!listing->anyEntry)
        return 0;
    // Only the files outside the list of all notes are looked at: when the listing came with them
    // and that list is still the one they were found with, the others are not gone through again.
    QSet<QString> listed;
    std::optional<QStringList> outside;
    if (NoteFolderListing::Known *known = listing->known ? &*listing->known : nullptr;
        known && known->of.constData() == allNoteList.constData() && known->of.size() == allNoteList.size()) {
        listed = std::move(known->set);
        outside = std::move(known->outside);
    } else {
        listed = QSet<QString>(allNoteList.cbegin(), allNoteList.cend());
    }
    QSet<QString> inRoot;
    QSet<QString> recycled(recycleList.cbegin(), recycleList.cend());
    bool rootsKnown = false;
    bool changedIndex = false;
    const qsizetype noteFiles = listing->ids.size() / 36;
    const qsizetype toLook = outside ? outside->size() : noteFiles;
    for (qsizetype i = 0; i < toLook; ++i) {
        const QString id = outside ? outside->at(i) : QString::fromLatin1(listing->ids.constData() + 36 * i, 36);
        if (listed.contains(id))
            continue;
        // A note the index already keeps in the recycle bin would change nothing here; reading
        // its file would only load its content, so it is skipped.
        if (recycled.contains(id)) {
            if (const std::shared_ptr<Entity> known = entityVos.value(id); known && known->status == 1)
                continue;
        }
        NoteRead read = readNoteFile(id);
        if (!read.entity) {
            // Left as it is on disk; the user hears how many were left out.
            const QString fileName = QStringLiteral("entity/") + id + QStringLiteral(".json");
            qCWarning(lcStore).noquote() << "note file" << fileName << "left out:" << read.problem.logText();
            loadReport.leftOut.append({fileName, read.problem.logText()});
            continue;
        }
        // Only what the tree and the lists need stays in memory.
        read.entity->clearContent();
        const qint64 status = read.entity->status;
        const bool isRoot = read.entity->parent.isEmpty();
        entityVos.insert(id, std::make_shared<Entity>(std::move(*read.entity)));
        if (status == 0) {
            allNoteList.append(id);
            listed.insert(id);
            if (isRoot) {
                if (!rootsKnown) {
                    inRoot = QSet<QString>(foldList.cbegin(), foldList.cend());
                    rootsKnown = true;
                }
                if (!inRoot.contains(id)) {
                    foldList.append(id);
                    inRoot.insert(id);
                }
            }
            changedIndex = true;
            ++loadReport.adopted;
        } else if (status == 1 && !recycled.contains(id)) {
            recycleList.append(id);
            recycled.insert(id);
            changedIndex = true;
            ++loadReport.adopted;
        }
    }
    totalCount = allNoteList.size();
    if (changedIndex)
        save();
    return int(noteFiles);
}

// ---------------------------------------------------------------------------------------------
// Creating notes
// ---------------------------------------------------------------------------------------------

namespace {

const QString kNewNoteContent = QString(10, QLatin1Char('\n'));

// The page height a note needs for `text` (40 px a line, blank lines counting once, 100 px
// below), or 0 when its height may stay.
qint64 isHeightNeedUpdate(const Entity &note, QByteArrayView text)
{
    constexpr qint64 kLineHeight = 40;
    // The line ends left once every "\n\n" (left to right) is one, counted in place.
    qint64 breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        ++breaks;
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    const qint64 wanted = kLineHeight * (breaks + 1);
    if (note.height < Entity::kDefaultHeight && wanted < Entity::kDefaultHeight)
        return Entity::kDefaultHeight;
    if (note.height < wanted + 100)
        return wanted + 100;
    return 0;
}

// The extension of a path's file name: the text after its last "."; empty without one.
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

void saveNote(Entity &note)
{
    QString error;
    if (!note.save(&error))
        qCWarning(lcStore) << "note" << note.id << "not written:" << error;
}

// A copy of `note` for the save queue, with the text of an autosave still on its way to it.
Entity settledCopy(const Entity &note)
{
    NoteFileWriter::shared().settle(note.id);
    return note;
}

// Saves the note on the save queue's thread, after the saves queued before it.
void queueSave(const Entity &note)
{
    NoteSaveQueue::save({settledCopy(note)});
}

} // namespace

void NoteMachine::addEntity(int position, const QString &parentId, const QString &tag,
                            const QString &title)
{
    std::shared_ptr<Entity> parent;
    if (position != -1) {
        // A child needs a parent that can be read; no caller asks otherwise.
        if (parentId.isEmpty() || !isUuidShaped(parentId))
            return;
        parent = entityVos.value(parentId);
        if (!parent)
            parent = getEntityDetailById(parentId);
        if (!parent)
            return;
    }

    Entity::NewOptions options;
    options.title = title;
    options.parent = parent ? parent->id : QString();
    options.isSecret = parent ? parent->isSecret : false;
    auto note = std::make_shared<Entity>(version, options);
    if (!tag.isEmpty())
        note->tags.append(tag);

    if (!parent) {
        foldList.append(note->id);
        note->askParentId = QString::number(foldList.size());
    } else {
        parent->children.append(note->id);
        note->askParentId = QString::number(parent->children.size());
        saveNote(*parent);
        entityVos.insert(parent->id, parent);
    }

    allNoteList.append(note->id);
    saveNote(*note);
    entityVos.insert(note->id, note);

    switchEntity(note->id);
    save();

    const QString id = note->id;
    QTimer::singleShot(treeDelays.upload, this, [this, id] { cloud().getDockNewApi(*this, id); });
}

QString NoteMachine::addEntitySimple(const QString &background, const QString &title)
{
    Entity::NewOptions options;
    options.title = title;
    auto note = std::make_shared<Entity>(version, options);
    if (!background.isEmpty())
        note->bgFilePath = background;

    foldList.append(note->id);
    allNoteList.append(note->id);
    entityVos.insert(note->id, note);
    totalCount = entityVos.size();
    saveNote(*note);

    const QString id = note->id;
    QTimer::singleShot(treeDelays.upload, this, [this, id] {
        cloud().getDockNewApi(*this, id);
        save();
    });
    return id;
}

QString NoteMachine::importFile(const QString &path, const QString &parentId, bool saveParent)
{
    std::optional<QByteArray> bytes = readAbsoluteUtf8(path);
    if (!bytes)
        return QString();
    // Zero-width spaces go.
    if (bytes->contains("\xE2\x80\x8B"))
        bytes->replace("\xE2\x80\x8B", "");
    QByteArray text = importReader().noteText(std::move(*bytes));
    return importUtf8(QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0), std::move(text), parentId,
                      saveParent);
}

QString NoteMachine::importText(const QString &title, const QString &text, const QString &parentId, bool saveParent)
{
    return importUtf8(title, text.toUtf8(), parentId, saveParent);
}

QString NoteMachine::importUtf8(const QString &title, QByteArray text, const QString &parentId, bool saveParent)
{
    std::shared_ptr<Entity> parent;
    if (!parentId.isEmpty()) {
        if (!isUuidShaped(parentId))
            return QString();
        parent = getEntityDetailById(parentId);
        if (!parent)
            return QString();
    }

    Entity::NewOptions options;
    options.title = title;
    options.parent = parent ? parent->id : QString();
    auto note = std::make_shared<Entity>(version, options);
    text.append(kNewNoteContent.toLatin1());
    Entity::Update u;
    if (const qint64 height = isHeightNeedUpdate(*note, text))
        u.height = height;
    QString error;
    bool written = false;
    if (text.size() <= kImportKeptLoaded) {
        u.content = QString::fromUtf8(text);
        text = QByteArray();
        note->update(u);
        written = note->save(&error);
    } else {
        // Its summary from its start (a sequence cut there only touches characters past it).
        u.summary = Entity::summaryOf(QString::fromUtf8(QByteArrayView(text).first(qMin<qsizetype>(4096, text.size()))));
        note->update(u);
        written = note->saveWithContent(std::move(text), &error);
    }
    if (!written) {
        qCWarning(lcStore) << "imported note not written:" << error;
        return QString();
    }
    if (!allNoteList.contains(note->id))
        allNoteList.append(note->id);
    entityVos.insert(note->id, note);
    totalCount = entityVos.size();

    if (!parent) {
        if (!foldList.contains(note->id))
            foldList.append(note->id);
    } else {
        parent->children.append(note->id);
        parent->updateTime = Clock::now();
        if (saveParent)
            saveNote(*parent);
    }
    return note->id;
}

std::optional<QString> NoteMachine::openFileDirect(const QString &path)
{
    if (!isFileExit(path))
        return std::nullopt;
    // Compared exactly: "PDF" or "MD" are not taken.
    const QString extension = extensionOf(path);

    if (extension == QLatin1String("md") || extension == QLatin1String("txt")) {
        const QString id = importFile(path);
        if (id.isEmpty())
            return std::nullopt;
        curEntityId = id;
        return id;
    }

    if (extension == QLatin1String("pdf")) {
        const QString reference = saveWithoutUploadFile(path);
        if (reference.isEmpty())
            return std::nullopt;
        const QString id = addEntitySimple(QStringLiteral("{FILE}/") + reference,
                                           QFileInfo(path).fileName());
        curEntityId = id;
        QTimer::singleShot(treeDelays.upload, this, [this, reference] {
            cloud().upLoadFile(*this, reference, QStringLiteral("pdf"));
        });
        return id;
    }
    return std::nullopt;
}

QString NoteMachine::saveWithoutUploadFile(const QString &path, std::optional<qint64> fileSize)
{
    const std::optional<AttachmentCopy> copy = prepareAttachment(path, fileSize);
    if (!copy)
        return QString();
    if (!copyFileInPieces(copy->source, copy->target)) {
        qCWarning(lcStore) << "attachment not copied:" << copy->source << "to" << copy->target;
        return QString();
    }
    return copy->reference;
}

std::optional<NoteMachine::AttachmentCopy> NoteMachine::prepareAttachment(const QString &path,
                                                                        std::optional<qint64> fileSize)
{
    if (!isFileExit(path) || !checkDir(QStringLiteral("file")))
        return std::nullopt;
    // The stored name is ours: a fresh UUID with the source's extension, kept only when it is a
    // plain name segment.
    QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString extension = extensionOf(path);
    if (!extension.isEmpty() && isSafeFileName(extension))
        name += QLatin1Char('.') + extension;
    const std::optional<QString> target = localFile(QStringLiteral("file/") + name);
    if (!target || QFileInfo::exists(*target)) {
        qCWarning(lcStore) << "attachment name refused:" << name;
        return std::nullopt;
    }
    QString reference = name;
    if (fileSize)
        reference += QStringLiteral("||") + QString::number(*fileSize);
    const QString address = cloud().attachmentCloudAddress(*this, name);
    if (!address.isEmpty())
        reference += QStringLiteral("||") + address;
    return AttachmentCopy{path, *target, reference};
}

std::shared_ptr<Entity> NoteMachine::copyEntity(const QString &id)
{
    const std::shared_ptr<Entity> source = getEntityDetailById(id);
    if (!source)
        return nullptr;

    // The copy joins the source's sibling list; when that parent cannot be read the copy becomes
    // a root note instead of a note that no list shows.
    std::shared_ptr<Entity> parent;
    if (!source->parent.isEmpty()) {
        parent = entityVos.value(source->parent);
        if (!parent)
            parent = getEntityDetailById(source->parent);
    }

    Entity::NewOptions options;
    options.title = source->title + QStringLiteral("-copy");
    options.parent = parent ? parent->id : QString();
    options.isSecret = source->isSecret;
    auto copy = std::make_shared<Entity>(version, options);
    Entity::Update u;
    u.content = source->content.value_or(QString());
    u.paint = source->paint;
    u.height = source->height;
    u.width = source->width;
    u.flowChartContent = source->flowChartContent;
    u.mindMapContent = source->mindMapContent;
    u.bgFilePath = source->bgFilePath;
    u.tags = source->tags;
    copy->update(u);

    if (!parent) {
        foldList.append(copy->id);
    } else {
        parent->children.append(copy->id);
        parent->updateTime = Clock::now();
        saveNote(*parent);
    }

    allNoteList.append(copy->id);
    entityVos.insert(copy->id, copy);
    totalCount = entityVos.size();
    saveNote(*copy);
    save();

    const QString copyId = copy->id;
    QTimer::singleShot(treeDelays.upload, this, [this, copyId] { cloud().getDockNewApi(*this, copyId); });

    curEntityId = copy->id;
    curEntity = copy;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Moving and renumbering
// ---------------------------------------------------------------------------------------------

bool NoteMachine::isInSubtreeOf(const QString &rootId, const QString &id) const
{
    // Walks from `id` up its chain of parents; a damaged chain that loops ends the walk.
    QSet<QString> seen;
    QString current = id;
    while (!current.isEmpty() && !seen.contains(current)) {
        if (current == rootId)
            return true;
        seen.insert(current);
        const std::shared_ptr<Entity> note = entityVos.value(current);
        if (!note)
            return false;
        current = note->parent;
    }
    return false;
}

// How it works: every note the move will write is looked up first, so a move whose target, or
// the target's parent, cannot be read is refused before the note leaves its old place. Only then
// is the note detached (root list or old parent's children), its parent cleared, and attached at
// the new place, whose sibling list is renumbered a second later.
bool NoteMachine::moveEntity(const QString &id, const QString &toId, bool isChild)
{
    if (!isUuidShaped(id))
        return false;
    std::shared_ptr<Entity> note = entityVos.value(id);
    if (!note)
        note = getEntityDetailById(id);
    if (!note)
        return false;

    std::shared_ptr<Entity> to;
    if (!toId.isEmpty()) {
        if (!isUuidShaped(toId))
            return false;
        to = entityVos.value(toId);
        if (!to)
            to = getEntityDetailById(toId);
        if (!to || isInSubtreeOf(id, toId))
            return false;
    }

    // Onto its own parent: first among its siblings.
    if (to && note->parent == to->id) {
        to->children.removeAll(id);
        to->children.prepend(id);
        to->updateTime = Clock::now();
        queueSave(*to);
        save();
        emit changed();
        updateIndex(to->id);
        return true;
    }

    // Below a note that is not a root note: that note's parent must be readable.
    std::shared_ptr<Entity> targetParent;
    if (to && !isChild && !to->parent.isEmpty()) {
        if (!isUuidShaped(to->parent))
            return false;
        targetParent = getEntityDetailById(to->parent);
        if (!targetParent)
            return false;
        // Reading the parent may have replaced `to` in the note map; keep working on the live one.
        if (std::shared_ptr<Entity> live = entityVos.value(to->id))
            to = live;
    }

    // Detach.
    if (note->parent.isEmpty()) {
        foldList.removeAll(id);
    } else if (std::shared_ptr<Entity> oldParent = getEntityDetailById(note->parent)) {
        oldParent->children.removeAll(id);
        oldParent->updateTime = Clock::now();
        queueSave(*oldParent);
        if (targetParent && targetParent->id == oldParent->id)
            targetParent = oldParent;
        if (to && to->id == oldParent->id)
            to = oldParent;
    }
    // Reading the old parent may have replaced the note or the target; keep the live ones.
    if (std::shared_ptr<Entity> live = entityVos.value(id))
        note = live;
    if (to) {
        if (std::shared_ptr<Entity> live = entityVos.value(to->id))
            to = live;
    }
    Entity::Update detach;
    detach.parent = QString();
    note->update(detach);

    // Attach.
    if (!to) {
        if (!foldList.contains(id))
            foldList.prepend(id);
        updateIndex(QString());
    } else if (isChild) {
        if (!to->children.contains(id))
            to->children.append(id);
        to->updateTime = Clock::now();
        queueSave(*to);
        updateIndex(to->id);
        Entity::Update attach;
        attach.parent = to->id;
        note->update(attach);
    } else if (!targetParent) {
        const qsizetype at = foldList.indexOf(to->id);
        foldList.insert(at < 0 ? 0 : at + 1, id);
        updateIndex(QString());
    } else {
        const qsizetype at = targetParent->children.indexOf(to->id);
        targetParent->children.insert(at < 0 ? 0 : at + 1, id);
        targetParent->updateTime = Clock::now();
        Entity::Update attach;
        attach.parent = targetParent->id;
        note->update(attach);
        queueSave(*targetParent);
        updateIndex(targetParent->id);
    }

    queueSave(*note);
    cloud().updateExtraApi(*this, id, QStringLiteral("parent"), note->parent);
    save();
    emit changed();
    return true;
}

// How it works: the list is taken as it stands when the delay ends, and renumbered a slice of a
// few milliseconds at a time from the event loop, so that a root list of thousands of notes does
// not hold the window. Each slice hands its notes to the save queue in list order, so the files
// are written in the same order as by one pass. A newer renumbering of the same list replaces one
// under way (it looks at the whole list again); flushPendingSaves() finishes any at once.
void NoteMachine::updateIndex(const QString &ownerId)
{
    QTimer::singleShot(treeDelays.renumber, this, [this, ownerId] {
        auto run = std::make_shared<RenumberRun>();
        run->ownerId = ownerId;
        if (ownerId.isEmpty()) {
            run->list = foldList;
        } else if (const std::shared_ptr<Entity> owner = entityVos.value(ownerId)) {
            run->list = owner->children;
        } else {
            return;
        }
        m_renumberRuns.insert(ownerId, run);
        if (renumberSlice(*run, qMax(1, treeDelays.renumberSliceUs) * qint64(1000)))
            scheduleRenumberSlice(run);
        else
            m_renumberRuns.remove(ownerId);
    });
}

void NoteMachine::scheduleRenumberSlice(const std::shared_ptr<RenumberRun> &run)
{
    QTimer::singleShot(0, this, [this, weak = std::weak_ptr<RenumberRun>(run)] {
        const std::shared_ptr<RenumberRun> live = weak.lock();
        // Replaced by a newer renumbering of the same list, or finished by a flush.
        if (!live || m_renumberRuns.value(live->ownerId) != live)
            return;
        if (renumberSlice(*live, qMax(1, treeDelays.renumberSliceUs) * qint64(1000)))
            scheduleRenumberSlice(live);
        else
            m_renumberRuns.remove(live->ownerId);
    });
}

bool NoteMachine::renumberSlice(RenumberRun &run, qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    // A list changed between two slices is renumbered again from its start, as it stands now.
    if (run.ownerId.isEmpty()) {
        if (run.list != foldList) {
            run.list = foldList;
            run.next = 0;
        }
    } else if (const std::shared_ptr<Entity> owner = entityVos.value(run.ownerId)) {
        if (run.list != owner->children) {
            run.list = owner->children;
            run.next = 0;
        }
    } else {
        return false;
    }
    // The renumbered notes are written on the save queue's thread, in list order.
    QList<Entity> renumbered;
    const QStringList &list = run.list;
    while (run.next < list.size()) {
        const qsizetype i = run.next++;
        const std::shared_ptr<Entity> note = entityVos.value(list.at(i));
        const QString position = QString::number(i);
        if (!note || note->askParentId == position)
            continue;
        NoteFileWriter::shared().settle(note->id);
        Entity::Update u;
        u.askParentId = position;
        note->update(u);
        renumbered.append(*note);
        cloud().updateExtraApi(*this, note->id, QStringLiteral("askParentId"), position);
        // Handed over in small batches, so that the slice's time covers the handing over too.
        if (renumbered.size() >= 64) {
            NoteSaveQueue::save(std::move(renumbered));
            renumbered = QList<Entity>();
        }
        if (budgetNs > 0 && clock.nsecsElapsed() >= budgetNs)
            break;
    }
    NoteSaveQueue::save(std::move(renumbered));
    return run.next < list.size();
}

void NoteMachine::finishRenumbering()
{
    const auto runs = std::exchange(m_renumberRuns, {});
    for (const std::shared_ptr<RenumberRun> &run : runs)
        (void)renumberSlice(*run, 0);
}

// ---------------------------------------------------------------------------------------------
// Recycle bin
// ---------------------------------------------------------------------------------------------

void NoteMachine::deleteEntity(const QString &id, bool deleteChildren)
{
    recycle(id, deleteChildren, false);
}

void NoteMachine::deleteSubtreeInTurns(const QString &id)
{
    recycle(id, true, true);
}

void NoteMachine::recycle(const QString &id, bool deleteChildren, bool rowsInTurn)
{
    RecycleBatch batch;
    if (!recycleInMemory(id, deleteChildren, batch))
        return;

    // The lists lose the whole subtree in one pass each; the recycle bin gets it at its start,
    // the note taken last first (as one note at a time would have put them).
    const auto gone = [&batch](const QString &listed) { return batch.recycled.contains(listed); };
    const qsizetype listedBefore = allNoteList.size();
    foldList.removeIf(gone);
    allNoteList.removeIf(gone);
    favList.removeIf(gone);
    const QSet<QString> inBin(recycleList.cbegin(), recycleList.cend());
    QStringList bin;
    bin.reserve(batch.visited.size() + recycleList.size());
    for (auto it = batch.visited.crbegin(); it != batch.visited.crend(); ++it) {
        if (!inBin.contains(*it))
            bin.append(*it);
    }
    bin.append(recycleList);
    recycleList = std::move(bin);

    // Each note is written once, after every change to it is made, and the index once for the
    // whole subtree, after the notes. Copying a note for the save queue costs a few microseconds:
    // a few notes are handed over at once, a subtree of thousands in slices on later turns of the
    // event loop, none of them in this one (see saveRecycledSlice()).
    const bool running = !m_recycledSaves.isEmpty();
    m_recycledSaves.append(batch.touched);
    if (!running && batch.touched.size() <= kRecycledSavedAtOnce)
        finishRecycledSaves();
    else if (!running)
        scheduleRecycledSaves();
    for (const QString &tag : std::as_const(batch.tags))
        removeTag(tag);

    // The rows shown lose the subtree's; they are made again only when they were not those of
    // all notes. Going over thousands of rows takes a turn of the event loop of its own when the
    // current note stays (it is not chosen from them); a list made again meanwhile is left as it
    // is made.
    const bool currentGoes = batch.recycled.contains(curEntityId);
    if (rowsInTurn && !currentGoes) {
        auto drop = std::make_shared<RowDrop>();
        drop->gone = std::move(batch.recycled);
        drop->listedBefore = listedBefore;
        drop->of = searchList.constData();
        drop->ofSize = searchList.size();
        inTurnOfItsOwn([this, drop] { dropListRowsInTurns(drop); });
    } else if (!dropListRows(batch.recycled, listedBefore)) {
        updateSearchList(allNoteList);
    }

    if (currentGoes) {
        curEntityId = searchList.isEmpty() ? QString() : searchList.first().id;
        curEntity = getEntityDetailById(curEntityId);
    }

    save();
    for (const QString &recycledId : std::as_const(batch.order))
        cloud().deleteDocApi(*this, recycledId, true);
}

bool NoteMachine::saveRecycledSlice(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    QList<Entity> copies;
    while (m_recycledSavesNext < m_recycledSaves.size()) {
        // The note as it is now; one deleted for good meanwhile keeps no file.
        const QString &id = m_recycledSaves.at(m_recycledSavesNext++)->id;
        if (const std::shared_ptr<Entity> note = entityVos.value(id))
            copies.append(settledCopy(*note));
        if (budgetNs > 0 && (m_recycledSavesNext & 15) == 0 && clock.nsecsElapsed() >= budgetNs)
            break;
    }
    NoteSaveQueue::save(std::move(copies));
    return m_recycledSavesNext < m_recycledSaves.size();
}

void NoteMachine::scheduleRecycledSaves()
{
    queueSlice([this] {
        if (m_recycledSaves.isEmpty())
            return; // finished by a flush or a read
        if (saveRecycledSlice(qMax(1, treeDelays.recycleSliceUs) * qint64(1000)))
            scheduleRecycledSaves();
        else
            finishRecycledSaves();
    });
}

void NoteMachine::finishRecycledSaves()
{
    if (m_recycledSaves.isEmpty())
        return;
    (void)saveRecycledSlice(0);
    m_recycledSaves.clear();
    m_recycledSavesNext = 0;
}

bool NoteMachine::recycleInMemory(const QString &id, bool deleteChildren, RecycleBatch &batch)
{
    // A damaged tree that loops is walked once.
    if (batch.recycled.contains(id))
        return false;
    std::shared_ptr<Entity> note = entityVos.value(id);
    if (!note)
        note = getEntityDetailById(id);
    if (!note)
        return false;
    const auto touch = [&batch](const std::shared_ptr<Entity> &changed) {
        if (!batch.touchedSet.contains(changed.get())) {
            batch.touchedSet.insert(changed.get());
            batch.touched.append(changed);
        }
    };
    const QStringList tags = note->tags;
    const QStringList children = note->children;

    if (!note->parent.isEmpty()) {
        if (const std::shared_ptr<Entity> parent = entityVos.value(note->parent)) {
            Entity::Update u;
            u.children = parent->children;
            u.children->removeAll(id);
            parent->update(u);
            touch(parent);
        }
    }
    // The lists are changed once for the whole batch (deleteEntity()).
    batch.visited.append(id);
    batch.recycled.insert(id);

    for (const QString &tag : tags) {
        if (!batch.tags.contains(tag))
            batch.tags.append(tag);
    }

    // The note keeps its tags in the recycle bin (they no longer count for the tag list, which
    // counts live notes only), so that restoring it gives them back.
    Entity::Update u;
    u.parent = QString();
    u.children = QStringList();
    u.status = 1;
    note->update(u);
    touch(note);

    if (deleteChildren) {
        for (const QString &child : children) {
            if (entityVos.contains(child))
                recycleInMemory(child, true, batch);
        }
    }
    // Descendants first, as the server has always been told.
    batch.order.append(id);
    return true;
}

void NoteMachine::deleteChildrenEntity(const QStringList &ids)
{
    for (const QString &id : ids) {
        if (entityVos.contains(id))
            deleteEntity(id, true);
    }
}

void NoteMachine::recycleEntity(const QString &id)
{
    const std::shared_ptr<Entity> note = entityVos.value(id);
    if (!note)
        return;
    for (const QString &tag : note->tags) {
        if (!tagList.contains(tag))
            tagList.append(tag);
    }
    if (!foldList.contains(id))
        foldList.append(id);
    if (!allNoteList.contains(id))
        allNoteList.append(id);
    recycleList.removeAll(id);

    Entity::Update u;
    u.status = 0;
    note->update(u);
    saveNote(*note);
    save();

    setCurFoldType(QStringLiteral("ALL"));
    updateSearchList(allNoteList);
    emit changed();
    cloud().deleteDocApi(*this, id, false);
}

// Takes a note removed for good out of every list that could still name it, so that no list,
// children list or current-note field is left pointing at it.
void NoteMachine::purgeFromLists(const QString &id)
{
    recycleList.removeAll(id);
    favList.removeAll(id);
    allNoteList.removeAll(id);
    foldList.removeAll(id);
    entityVos.forEach([this, &id](const QString &key, const std::shared_ptr<Entity> &note) {
        if (!note || key != note->id || !note->children.contains(id))
            return;
        Entity::Update u;
        u.children = note->children;
        u.children->removeAll(id);
        note->update(u);
        saveNote(*note);
    });
    searchList.removeIf([&id](const NoteListRow &row) { return row.id == id; });
    if (curEntityId == id || (curEntity && curEntity->id == id)) {
        curEntityId.clear();
        curEntity.reset();
    }
}

void NoteMachine::deleteEntityForever(const QString &id, bool needApi, bool needRefresh)
{
    const std::shared_ptr<Entity> note = entityVos.value(id);
    entityVos.remove(id);
    purgeFromLists(id);
    totalCount = entityVos.size();
    if (note)
        note->remove();

    if (needRefresh) {
        if (!deletedList.contains(id))
            deletedList.append(id);
        updateSearchList(recycleList);
        save();
        emit changed();
    }
    if (needApi)
        cloud().deleteForeverDocApi(*this, {id});
}

void NoteMachine::clearRecycle()
{
    QStringList collected;
    const QStringList recycled = recycleList;
    for (const QString &id : recycled) {
        collected.append(id);
        if (const std::shared_ptr<Entity> note = entityVos.value(id)) {
            entityVos.remove(id);
            purgeFromLists(id);
            totalCount = entityVos.size();
            deletedList.append(id);
            note->remove();
        }
    }
    cloud().deleteForeverDocApi(*this, collected);
    recycleList.clear();
    updateSearchList(allNoteList);
    save();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// The current note
// ---------------------------------------------------------------------------------------------

std::shared_ptr<Entity> NoteMachine::readCurrentNote(const QString &id, bool isSwitch)
{
    m_lastReadFailure.reset();
    std::shared_ptr<Entity> note = id.isEmpty() ? nullptr : getEntityDetailById(id, isSwitch);
    // A note whose file is there but cannot be read is named, so that the user is told instead
    // of being left waiting; nothing is ever written to its file.
    unreadableNoteId = !note && m_lastReadFailure ? id : QString();
    unreadableReason = unreadableNoteId.isEmpty() ? NoteReadProblem() : *m_lastReadFailure;
    return note;
}

void NoteMachine::switchTo(const QString &requested, bool showAllNotes)
{
    isFileCenter = false;

    // Unload the previous note and put it back under its own id, unless it has left the map.
    if (curEntity) {
        // A big text's memory serves the next big note read.
        if (curEntity->content)
            keepTextForNextRead(*curEntity->content);
        curEntity->clearContent();
        if (entityVos.contains(curEntity->id))
            entityVos.insert(curEntity->id, curEntity);
    }

    const QString id = requested.isEmpty() ? allNoteList.value(0) : requested;
    curEntityId = id;
    curEntity = readCurrentNote(id, true);

    if (curEntity
        && cloud().verifyCloud(*this).value(QStringLiteral("status")).toString() == QLatin1String("OK"))
        cloud().entityFileSync(*this, curEntity->id);

    if (showAllNotes) {
        setCurFoldType(QStringLiteral("ALL"));
        updateSearchList(allNoteList);
        curTag.clear();
    }

    totalCount = entityVos.size();
    save(QString(), false);
}

void NoteMachine::switchEntity(const QString &id)
{
    switchTo(id, true);
}

void NoteMachine::switchEntityOnly(const QString &id)
{
    switchTo(id, false);
}

QList<QVariantMap> NoteMachine::getEntityPath() const
{
    if (!curEntity)
        return {};
    return getPath({}, *curEntity);
}

QList<QVariantMap> NoteMachine::getPath(QList<QVariantMap> list, const Entity &note) const
{
    QSet<QString> seen{note.id};
    QString parentId = note.parent;
    while (!parentId.isEmpty() && !seen.contains(parentId)) {
        const std::shared_ptr<Entity> parent = entityVos.value(parentId);
        if (!parent)
            break;
        seen.insert(parentId);
        list.prepend({{QStringLiteral("title"), parent->title}, {QStringLiteral("id"), parent->id}});
        parentId = parent->parent;
    }
    return list;
}

void NoteMachine::onToggleFold(const QString &id)
{
    const std::shared_ptr<Entity> note = entityVos.value(id);
    if (!note)
        return;
    note->isExpanded = !note->isExpanded;
    emit changed();
}
