/*
 * Walks the chosen files or folder depth first with an explicit stack of units, which slice() pops
 * one by one from a zero-interval timer or from runToEnd(). A folder unit records what it lists as
 * a level and pushes its notes, files and sub-folders so that they run in that order. The order
 * matters: note units write their ids into the level, file units read them to find the notes whose
 * links they rewrite, and folder units read them to learn their parent. Levels are addressed by
 * index and live until finish(), which writes the notes changed along the way before the index.
 */
#include "export/batch_import.h"

#include "export/export_log.h"
#include "export/export_text.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr qint64 kImportSliceMs = 8;

// The match is case-sensitive, so "a.MD" is no note and is stored as an attachment. "\z" matches
// only at the very end, where "$" would also accept a name with a trailing line break.
bool isNoteName(const QString &name)
{
    static const QRegularExpression note(QStringLiteral("\\.(md|txt)\\z"));
    return note.match(name).hasMatch();
}

// At least one word character must follow the last dot: "notes." and "a.tar-gz" count as having no
// extension.
bool hasExtension(const QString &name)
{
    static const QRegularExpression extension(QStringLiteral("\\.\\w+\\z"));
    return extension.match(name).hasMatch();
}

// Encodes one path component: "my pic(1).png" becomes "my%20pic(1).png". A "/" would become "%2F",
// so a folder and a file name have to be encoded separately and joined afterwards.
QString uriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

} // namespace

BatchImport::BatchImport(NoteMachine &notes, QObject *parent)
    : QObject(parent)
    , m_notes(notes)
{
    // Single shot with no delay: slice() arms it again while work is left, so the event loop
    // handles input and painting between two slices.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &BatchImport::slice);
}

BatchImport::~BatchImport()
{
    // Going away in the middle of an import: what was imported so far is kept whole.
    if (m_running) {
        saveChangedNotes();
        m_notes.save();
    }
}

// The paths are pushed from last to first so that they are popped in the given order. An empty
// list still starts an import, whose first slice finds nothing to do and emits finished().
bool BatchImport::importFiles(const QStringList &paths)
{
    if (m_running)
        return false;
    m_stack.clear();
    m_levels.clear();
    // Each file is a root note: one level without a parent holds them all.
    m_levels.push_back(Level{});
    // Index -1: the entries are added as they are imported; there is no folder to name.
    for (qsizetype i = paths.size() - 1; i >= 0; --i)
        m_stack.push_back({Kind::Note, paths.at(i), 0, -1, 0});
    return start();
}

bool BatchImport::importFolder(const QString &folder)
{
    if (m_running)
        return false;
    m_stack.clear();
    m_levels.clear();
    // The root unit belongs to no level yet; entering it creates level 0.
    m_stack.push_back({Kind::Root, folder, -1, -1, 0});
    return start();
}

bool BatchImport::start()
{
    m_report = Report{};
    m_steps = 0;
    m_running = true;
    m_timer.start();
    return true;
}

// Only empties the stack. The import still counts as running until the slice that finds the stack
// empty calls finish(), so what was imported before is saved and finished() is emitted as usual.
void BatchImport::cancel()
{
    if (!m_running)
        return;
    m_report.cancelled = true;
    m_stack.clear();
}

void BatchImport::runToEnd()
{
    while (m_running)
        slice();
}

void BatchImport::slice()
{
    // runToEnd() calls this directly while the timer may still be armed; that late timeout must do
    // nothing once the import has ended.
    if (!m_running)
        return;
    QElapsedTimer clock;
    clock.start();
    // The clock is read between units only, so one large file can make a slice longer than the
    // limit.
    while (!m_stack.empty() && clock.elapsed() < kImportSliceMs) {
        // Copied, not referenced: the element is gone after pop_back(), and step() may push new
        // units and move the whole vector.
        const Unit unit = m_stack.back();
        m_stack.pop_back();
        step(unit);
        ++m_steps;
    }
    // Emitted before the stack is tested, so a slot that calls cancel() ends the import in this
    // same slice.
    emit progress(m_steps);
    if (m_stack.empty())
        finish();
    else
        m_timer.start();
}

void BatchImport::step(const Unit &unit)
{
    switch (unit.kind) {
    case Kind::Root:
    case Kind::Folder:
        enterFolder(unit);
        break;
    case Kind::Note:
        importNote(unit);
        break;
    case Kind::File:
        storeFile(unit);
        break;
    }
}

void BatchImport::skip(const QString &path, const QString &reason)
{
    qCWarning(lcExport) << "import skipped" << path << reason;
    m_report.skipped.append(path + QStringLiteral(": ") + reason);
}

void BatchImport::enterFolder(const Unit &unit)
{
    Level level;
    if (unit.kind == Kind::Folder) {
        // Both references point into m_levels and are valid only until the new level is pushed
        // below, which can move the vector.
        const Level &outer = m_levels.at(size_t(unit.level));
        const FolderEntry &entry = outer.folders.at(size_t(unit.index));
        level.name = entry.name;
        // Tested before the id, so a note called "assets" does not take this folder as its
        // children's folder.
        if (entry.name == QLatin1String("assets")) {
            level.isAssets = true;
            level.upLevel = unit.level;
        } else if (entry.id.isEmpty()) {
            // The id is still empty although the notes of the outer level have run, so none of the
            // imported ones has this folder's name. The note is only created by parentOf(), so a
            // folder without notes leaves no empty note behind.
            level.needsNote = true;
            level.upLevel = unit.level;
        } else {
            level.parentId = entry.id;
        }
    } else {
        level.name = QFileInfo(unit.path).fileName();
        level.isTop = true;
    }
    // The chosen folder has depth 0, so depth 32 is still read and depth 33 is skipped. No level
    // has been pushed at this point, so nothing refers to the skipped folder.
    if (unit.depth > kMaxDepth) {
        skip(unit.path, QStringLiteral("folders nested too deeply"));
        return;
    }

    const QFileInfoList entries =
        QDir(unit.path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    // An empty listing can mean an empty folder or an unreadable one; only the second is reported.
    if (entries.isEmpty() && !QFileInfo(unit.path).isReadable()) {
        skip(unit.path, QStringLiteral("folder cannot be read"));
        return;
    }
    std::vector<QString> files;
    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        if (info.isDir()) {
            // isDir() follows links, so this has to be asked separately; a link back to an outer
            // folder would be walked again and again.
            if (info.isSymLink()) {
                skip(info.filePath(), QStringLiteral("symbolic link to a folder"));
                continue;
            }
            level.folders.push_back({info.filePath(), name, QString()});
        } else if (isNoteName(name)) {
            level.notes.push_back({info.filePath(), name.left(name.lastIndexOf(QLatin1Char('.'))), QString()});
        } else if (!hasExtension(name)) {
            skip(info.filePath(), QStringLiteral("no file extension"));
        } else {
            files.push_back(info.filePath());
        }
    }
    // The position the new level is about to get. The counts are taken here too, because the level
    // is empty once it has been moved.
    const int index = int(m_levels.size());
    const size_t folderCount = level.folders.size();
    const size_t noteCount = level.notes.size();
    m_levels.push_back(std::move(level));
    // A stack: pushed last runs first. Notes, then files, then each sub-folder in turn.
    for (size_t i = folderCount; i-- > 0;)
        m_stack.push_back({Kind::Folder, m_levels.back().folders.at(i).path, index, int(i), unit.depth + 1});
    for (size_t i = files.size(); i-- > 0;)
        m_stack.push_back({Kind::File, files.at(i), index, -1, unit.depth});
    for (size_t i = noteCount; i-- > 0;)
        m_stack.push_back({Kind::Note, m_levels.back().notes.at(i).path, index, int(i), unit.depth});
}

// Works up through folders without a note. For "x/y/z.md" with no note for x or y, the call for y
// first asks for x, which is created at the root, then creates y under x and returns the id of y,
// under which z is imported.
QString BatchImport::parentOf(int index)
{
    if (index < 0)
        return QString();
    if (!m_levels.at(size_t(index)).needsNote)
        return m_levels.at(size_t(index)).parentId;
    // The folder's note goes where the notes of the level above go.
    const QString outer = parentOf(m_levels.at(size_t(index)).upLevel);
    Level &level = m_levels.at(size_t(index));
    // Cleared before the attempt, so a failure is reported once and not tried again for each
    // further note; those notes then get no parent.
    level.needsNote = false;
    const QString id = m_notes.importText(level.name, QString(), outer, false);
    if (id.isEmpty()) {
        skip(level.name, QStringLiteral("folder note cannot be written"));
        return QString();
    }
    ++m_report.notes;
    if (!outer.isEmpty())
        m_addedChildren[outer].append(id);
    level.parentId = id;
    return id;
}

void BatchImport::importNote(const Unit &unit)
{
    const QString parentId = parentOf(unit.level);
    // The parent's child list is saved once, when the import ends.
    const QString id = m_notes.importFile(unit.path, parentId, false);
    if (id.isEmpty()) {
        skip(unit.path, QStringLiteral("not a readable UTF-8 text file"));
        return;
    }
    if (!parentId.isEmpty())
        m_addedChildren[parentId].append(id);
    ++m_report.notes;
    Level &level = m_levels.at(size_t(unit.level));
    // From importFiles() there is no prepared entry to complete, so one is added now.
    if (unit.index < 0) {
        const QString name = QFileInfo(unit.path).fileName();
        level.notes.push_back({unit.path, name.left(name.lastIndexOf(QLatin1Char('.'))), id});
        return;
    }
    NoteEntry &entry = level.notes.at(size_t(unit.index));
    entry.id = id;
    // Has to happen before the folder's own unit runs, since enterFolder() reads this id. When
    // "plan.md" and "plan.txt" are both imported, the later one, "plan.txt", gets the folder
    // "plan".
    for (FolderEntry &folder : level.folders) {
        if (folder.name == entry.stem) {
            folder.id = id;
            break;
        }
    }
}

void BatchImport::storeFile(const Unit &unit)
{
    const Level &level = m_levels.at(size_t(unit.level));
    const QString name = QFileInfo(unit.path).fileName();
    const QString reference = m_notes.saveWithoutUploadFile(unit.path);
    if (reference.isEmpty()) {
        skip(unit.path, QStringLiteral("file cannot be read"));
        return;
    }
    ++m_report.files;
    // Linked by its name from the notes beside it, by "folder/name" from the notes above.
    const QString plain = level.isTop ? name : level.name + QLatin1Char('/') + name;
    // Notes may spell a link either way: for "my pic.png" in "assets" the plain form is "assets/my
    // pic.png" and the encoded one "assets/my%20pic.png".
    const QString encoded =
        level.isTop ? uriComponent(name) : uriComponent(level.name) + QLatin1Char('/') + uriComponent(name);
    const QString target = QStringLiteral("{FILE}/") + reference;
    // A folder that belongs to a note has no linking level (-1). Its files are then linked from
    // that one note, so "trip/map.png" is rewritten in the note made from "trip.md".
    const int linkingLevel = level.isTop ? unit.level : level.upLevel;
    if (linkingLevel >= 0) {
        for (const NoteEntry &entry : m_levels.at(size_t(linkingLevel)).notes) {
            // A note that could not be imported keeps an empty id and is passed over.
            if (!entry.id.isEmpty())
                rewriteLinks(entry.id, plain, encoded, target);
        }
    } else if (!level.parentId.isEmpty()) {
        rewriteLinks(level.parentId, plain, encoded, target);
    }
    const QString extension = name.section(QLatin1Char('.'), -1);
    (void)m_notes.cloud().upLoadFile(m_notes, reference, extension);
}

void BatchImport::rewriteLinks(const QString &noteId, const QString &plain, const QString &encoded,
                               const QString &target)
{
    const std::shared_ptr<Entity> note = m_notes.getEntityDetailById(noteId);
    if (!note || !note->content)
        return;
    const std::optional<QString> text = rewriteImportedLinks(*note->content, plain, encoded, target);
    // No value means there is nothing to change, so the note is neither updated nor marked for
    // saving.
    if (!text)
        return;
    Entity::Update update;
    update.content = *text;
    note->update(update);
    // Saved once at the end, however many of its links are rewritten.
    m_rewritten.insert(noteId);
}

void BatchImport::saveChangedNotes()
{
    // Parents first take the children imported under them. A parent read again from its file
    // meanwhile (its text was let go) would lack them: the list is made whole here.
    for (auto it = m_addedChildren.cbegin(); it != m_addedChildren.cend(); ++it) {
        const std::shared_ptr<Entity> parent = m_notes.getEntityDetailById(it.key());
        if (!parent) {
            qCWarning(lcExport) << "parent of imported notes not found:" << it.key();
            continue;
        }
        const QSet<QString> added(it.value().cbegin(), it.value().cend());
        QStringList children = parent->children;
        // Children already listed are taken out first, so none appears twice and the import order
        // holds: [x, b] with a and b imported becomes [x, a, b].
        children.removeIf([&](const QString &child) { return added.contains(child); });
        children += it.value();
        parent->children = children;
        // Shares the set with the rewritten notes, so a parent that also had links changed is
        // written once.
        m_rewritten.insert(it.key());
    }
    m_addedChildren.clear();
    for (const QString &id : std::as_const(m_rewritten)) {
        const std::shared_ptr<Entity> note = m_notes.entityVos.value(id);
        QString error;
        // A failed write is logged and the remaining notes are still written.
        if (note && !note->save(&error))
            qCWarning(lcExport) << "imported note not written:" << error;
    }
    m_rewritten.clear();
}

void BatchImport::finish()
{
    // Cleared before any signal goes out, so a slot on finished() can start the next import at
    // once; slice() touches nothing after this call.
    m_running = false;
    m_levels.clear();
    saveChangedNotes();
    m_notes.totalCount = m_notes.entityVos.size();
    m_notes.save();
    // The note list shows the new notes, as it does after any note is created.
    if (m_report.notes > 0)
        m_notes.updateSearchList(m_notes.allNoteList);
    emit m_notes.changed();
    qCInfo(lcExport) << "import done:" << m_report.notes << "notes," << m_report.files << "files,"
                     << m_report.skipped.size() << "skipped";
    emit finished();
}

#include "moc_batch_import.cpp"
