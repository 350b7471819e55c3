// The attachment map of the "File In Notes" table: the references in note texts, the files of the
// data folder's "file" folder and the cloud's attachment list.

#include "file_center/file_center.h"

#include "cloud/cloud_api.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/path_guard.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

// Builds and maintains the map of attachments, keyed by file name, from three places: references
// parsed out of note texts, files on disk and the cloud listing. A refresh clears the map and
// merges these in that order, so a later source overwrites size and type while the display name
// and note of a reference survive. The cloud steps finish in callbacks, which first check through
// a weak pointer that the center still exists. The remaining methods update one record, turn it
// back into note text, find its local file or delete it.
QList<NoteFileReference> fileReferencesIn(const QString &noteId, const QString &content)
{
    static const QRegularExpression withExtension(QStringLiteral("^.+\\..+$"));
    QList<NoteFileReference> found;
    const QStringList lines = content.split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]")));
    for (const QString &line : lines) {
        const qsizetype open = line.indexOf(QLatin1String("!["));
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        // A missing ")" gives -1, which is below any valid open, so this test covers that case
        // too.
        if (open < 0 || close < open)
            continue;
        const QString span = line.mid(open, close - open + 1);
        const qsizetype mid = span.indexOf(QLatin1String("]("));
        const qsizetype lastMid = span.lastIndexOf(QLatin1String("]("));
        if (mid < 2 || span.contains(QLatin1String("{Link}")))
            continue;
        // For "![cat](file/a.png||120)" mid is 5, so the path is "file/a.png||120", the alt "cat",
        // the name "a.png" and the size 120.
        const QString path = span.mid(mid + 2, span.size() - 1 - (mid + 2));
        const QString alt = span.mid(2, lastMid - 2);
        NoteFileReference ref;
        if (path.contains(QLatin1String("||"))) {
            const QStringList pieces = path.split(QStringLiteral("||"));
            ref.name = pieces.first().section(QLatin1Char('/'), -1);
            ref.isCloud = path.contains(QLatin1String("https://"));
            bool ok = false;
            // A size that is absent or not a number becomes 0 and the reference is still kept.
            const qint64 size = pieces.size() > 1 ? pieces.at(1).toLongLong(&ok) : 0;
            ref.size = ok ? size : 0;
        } else {
            ref.name = path.section(QLatin1Char('/'), -1);
        }
        // The name needs at least one character on both sides of a dot, and it must pass the file
        // name check because it later becomes a map key and part of a path.
        if (!withExtension.match(ref.name).hasMatch() || !isSafeFileName(ref.name))
            continue;
        ref.alt = alt;
        ref.note = noteId;
        found << ref;
    }
    return found;
}

QList<NoteFileReference> FileCenter::searchFileInNote()
{
    QList<NoteFileReference> found;
    const QStringList ids = m_notes.allNoteList;
    for (const QString &id : ids) {
        const std::shared_ptr<Entity> note = m_notes.getEntityDetailById(id);
        if (!note || !note->content)
            continue;
        found << fileReferencesIn(id, *note->content);
        // Texts are dropped again after the scan so that memory does not fill with every note. The
        // current note is recognised by pointer or by id and keeps its text.
        if (note != m_notes.curEntity && !(m_notes.curEntity && m_notes.curEntity->id == id)) {
            note->clearContent();
            if (const std::shared_ptr<Entity> mapped = m_notes.getEntityById(id))
                mapped->clearContent();
        }
    }
    return found;
}

QList<CloudFileEntry> FileCenter::readFromFiles() const
{
    QList<CloudFileEntry> files;
    // With an empty base path the folder below would become "/file" at the root of the file
    // system.
    if (m_notes.localPath.isEmpty())
        return files;
    const QFileInfoList infos = QDir(m_notes.localPath + QStringLiteral("/file"))
                                    .entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : infos) {
        if (info.isSymLink() || isTransferTempName(info.fileName()))
            continue;
        files << CloudFileEntry{info.fileName(), info.size(),
                                info.lastModified().toMSecsSinceEpoch()};
    }
    return files;
}

// If the center is already busy, done runs at once and the map stays as it was. Otherwise done
// runs after the cloud listing has been merged, and not at all if the center is gone by then.
void FileCenter::updateFileManager(std::function<void()> done)
{
    if (m_notes.isFileCenterBusy) {
        if (done)
            done();
        return;
    }
    fileManagerMap.clear();
    setBusy(true, true);
    for (const NoteFileReference &ref : searchFileInNote()) {
        QString display = ref.name;
        const QString stem = ref.name.section(QLatin1Char('.'), 0, 0);
        // Such a name is shown by the caption before "::" instead: alt "cat::50" displays "cat".
        // An empty caption or "placeholder" leaves the file name.
        if (stem.size() == 36 && ref.name.contains(QLatin1Char('-'))) {
            const QString caption = ref.alt.section(QStringLiteral("::"), 0, 0);
            if (!caption.isEmpty() && caption != QLatin1String("placeholder"))
                display = caption;
        }
        // When several notes refer to the same file, the last one in list order supplies the
        // record.
        AttachmentRecord &r = fileManagerMap[ref.name];
        r = AttachmentRecord{display, ref.note, ref.alt, ref.size, getFileType(ref.name), ref.isCloud, false, 0};
    }
    for (const CloudFileEntry &local : readFromFiles()) {
        // Must be asked before the subscript, which creates a missing record. A known record keeps
        // its display name.
        const bool known = fileManagerMap.contains(local.name);
        AttachmentRecord &r = fileManagerMap[local.name];
        if (!known)
            r.name = local.name;
        r.isLocal = true;
        r.size = local.size;
        r.modified = local.modified;
        r.type = getFileType(local.name);
    }
    std::weak_ptr<bool> alive = m_alive;
    getAllCloudFile(false, [this, alive, done](QList<CloudFileEntry> cloud) {
        if (alive.expired())
            return;
        for (const CloudFileEntry &c : cloud) {
            if (c.name.contains(QLatin1Char('/')))
                continue;
            const bool known = fileManagerMap.contains(c.name);
            AttachmentRecord &r = fileManagerMap[c.name];
            if (!known)
                r.name = c.name;
            r.isCloud = true;
            // The cloud has the last word on size: 120 in the note, 130 on disk and 125 in the
            // cloud ends as 125.
            r.size = c.size;
            r.modified = c.modified;
            r.type = getFileType(c.name);
        }
        m_notes.save();
        setBusy(false, true);
        emit fileManagerUpdated();
        if (done)
            done();
    });
}

// A flag passed without a value leaves that field alone, and an unknown name adds no record.
// Without an upload done runs before this returns, otherwise from the upload's callback.
void FileCenter::updateFileData(const QString &name, std::optional<bool> isCloud, std::optional<bool> isLocal,
                                bool isNeedUpload, std::function<void()> done)
{
    AttachmentRecord *r = fileManagerMap.find(name);
    if (!r) {
        if (done)
            done();
        return;
    }
    if (isCloud)
        r->isCloud = *isCloud;
    if (isLocal)
        r->isLocal = *isLocal;
    if (!isNeedUpload || !m_api) {
        if (done)
            done();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_api->upLoadFileToOss(m_notes, name, [this, alive, name, done](const QVariantMap &result) {
        if (alive.expired())
            return;
        // Looked up afresh because a refresh may have cleared the map during the upload, leaving
        // the earlier pointer invalid.
        if (AttachmentRecord *record = fileManagerMap.find(name))
            record->isCloud = result.value(QStringLiteral("status")).toString() == QLatin1String("OK");
        if (done)
            done();
    });
}

QString FileCenter::getOssFilePath(const QString &name)
{
    return m_api ? m_api->attachmentCloudAddress(m_notes, name) : QString();
}

// Produces the form that fileReferencesIn reads: alt "cat" and size 120 give
// "![cat]({FILE}/a.png||120)", with "||" and the address before the bracket when there is one.
QString FileCenter::getFullFilePath(const QString &name)
{
    const AttachmentRecord r = fileManagerMap.value(name);
    QString text = QStringLiteral("![") + r.alt + QStringLiteral("]({FILE}/") + name + QStringLiteral("||")
        + QString::number(r.size);
    const QString address = getOssFilePath(name);
    if (!address.isEmpty())
        text += QStringLiteral("||") + address;
    return text + QLatin1Char(')');
}

QString FileCenter::getLocalFilePath(const QString &name) const
{
    if (m_notes.localPath.isEmpty() || !isSafeFileName(name))
        return QString();
    const QString path = m_notes.localPath + QStringLiteral("/file/") + name;
    return QFileInfo(path).isFile() ? path : QString();
}

void FileCenter::deleteAttachment(const QString &name, std::function<void(bool, QString)> done)
{
    if (!isSafeFileName(name)) {
        // Deferred to the event loop, so done does not run inside the caller's own call; with this
        // as context it is dropped if the center is destroyed first.
        QTimer::singleShot(0, this, [done, name] { done(false, name); });
        return;
    }
    const QString path = m_notes.localPath + QStringLiteral("/file/") + name;
    if (QFileInfo(path).isFile()) {
        QFile file(path);
        // A failed local removal stops here, before the cloud copy or the record is touched. A
        // file that is absent locally is no failure.
        if (!file.remove()) {
            const QString reason = file.errorString();
            QTimer::singleShot(0, this, [done, reason] { done(false, reason); });
            return;
        }
    }
    std::weak_ptr<bool> alive = m_alive;
    deleteFileInCloud(name, false, [this, alive, name, done](const QVariantMap &) {
        if (alive.expired())
            return;
        fileManagerMap.remove(name);
        done(true, QString());
    });
}
