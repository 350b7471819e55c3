// Attachment calls of CloudApi: the cloud address of a new attachment, the upload of one
// attachment, the pass that uploads a note's local pictures and files, and the downloads of
// attachments that are missing here. Every local path stays inside the attachment folder.
#include "cloud/cloud_api.h"

#include "cloud/cloud_log.h"
#include "l10n/s.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/path_guard.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

// A result map without a "status" reads as an empty string here and so counts as a failure.
bool attachmentIsOk(const QVariantMap &result)
{
    return result.value(QStringLiteral("status")).toString() == QLatin1String("OK");
}

const QString kFileToken = QStringLiteral("{FILE}/");

// The stored name of a "{FILE}/<name>" target, or empty when it names anything else (another
// folder, "..", a nested path).
QString storedNameOf(const QString &target)
{
    if (!target.startsWith(kFileToken))
        return QString();
    // The prefix is 7 characters long, so "{FILE}/a.png" leaves "a.png"; the check then decides
    // whether that name may be joined to the attachment folder.
    const QString name = target.mid(kFileToken.size());
    return isSafeFileName(name) ? name : QString();
}

} // namespace

// Answers an empty string unless the cloud check passes, the user id and the file host are known
// and the name is safe. User "42" and "a.png" give the file host root followed by "/42/a.png".
QString CloudApi::attachmentCloudAddress(NoteMachine &notes, const QString &fileName)
{
    const QString userId = notes.userInfo.value(QStringLiteral("id")).toString();
    if (!attachmentIsOk(verifyCloud(notes)) || userId.isEmpty() || !isSafeFileName(fileName)
        || m_addresses.fileHostRoot().isEmpty())
        return QString();
    return m_addresses.fileHostRoot() + QLatin1Char('/') + userId + QLatin1Char('/') + fileName;
}

// Takes "name||address", where the first piece is used as the file name as it stands: no "{FILE}/"
// prefix is removed. True means that the upload was started, not that it succeeded; the outcome
// shows in m_pendingUploads.
bool CloudApi::upLoadFile(NoteMachine &notes, const QString &reference, const QString &extension)
{
    if (!attachmentIsOk(verifyCloud(notes)))
        return false;
    const QStringList pieces = reference.split(QStringLiteral("||"));
    const QString name = pieces.first();
    const QString host = m_addresses.fileHostRoot() + QLatin1Char('/');
    // With a single piece, first() and last() are the same text, so the count is checked to make
    // sure that there is an address at all.
    if (!isSafeFileName(name) || pieces.size() < 2 || m_addresses.fileHostRoot().isEmpty()
        || !pieces.last().contains(host))
        return false;
    // The object key is what remains once the file host root and its slash are cut out: the root
    // followed by "/42/a.png" gives "42/a.png".
    QString key = pieces.last();
    key.remove(key.indexOf(host), host.size());
    if (key.isEmpty() || key.contains(QLatin1String("..")))
        return false;
    // Entered before the upload and removed on success, so a failed name stays listed and
    // entityFileSync() uploads it again although its reference already holds a cloud address.
    m_pendingUploads.insert(name, key);
    QPointer<NoteMachine> machine(&notes);
    uploadObject(notes, notes.localPath + QStringLiteral("/file/") + name, key, extension, {},
                 [this, name](const QVariantMap &result) {
                     if (attachmentIsOk(result))
                         m_pendingUploads.remove(name);
                     else
                         qCWarning(lcCloud).noquote() << "attachment upload failed; retried when its note opens:" << name;
                 });
    return true;
}

void CloudApi::entityFileSync(NoteMachine &notes, const QString &id)
{
    entityFileSync(notes, id, [](const QVariantMap &) {});
}

// Collects the references to upload, then works through them one at a time: the callback of each
// upload runs the next step. A failed upload is counted and does not stop the pass. If the
// NoteMachine is destroyed midway, the pass ends without calling `done`.
void CloudApi::entityFileSync(NoteMachine &notes, const QString &id, Done done)
{
    struct Pass
    {
        QPointer<NoteMachine> notes;
        QString id;
        // Whole image references as they stood when the pass began; the note's text may change
        // while uploads run.
        QStringList matches;
        qsizetype next = 0;
        int uploaded = 0;
        int failed = 0;
        // Set once a reference was rewritten, so that the note is saved a single time at the end
        // and not after each upload.
        bool changed = false;
        Done done;
    };
    const std::shared_ptr<Entity> note = notes.getEntityById(id);
    const QString userId = notes.userInfo.value(QStringLiteral("id")).toString();
    // The user id becomes the first part of the object key, so it has to pass as a safe name too.
    if (!note || !note->content || !attachmentIsOk(verifyCloud(notes)) || !isSafeFileName(userId)
        || m_addresses.fileHostRoot().isEmpty()) {
        // `done` runs from the event loop here, after this method has returned, and not at all if
        // m_context is destroyed first.
        QTimer::singleShot(0, m_context.get(), [done] { done(ok()); });
        return;
    }
    auto pass = std::make_shared<Pass>();
    pass->notes = &notes;
    pass->id = id;
    pass->done = std::move(done);
    static const QRegularExpression image(QStringLiteral("\\!\\[.*\\]\\(.*\\)"));
    // Only the references that need an upload (the steps below skip the rest synchronously, so a
    // note of many pictures must not reach them all).
    const QString host = m_addresses.fileHostRoot();
    for (auto it = image.globalMatch(*note->content); it.hasNext();) {
        const QString match = it.next().captured(0);
        const qsizetype open = match.indexOf(QLatin1String("]("));
        // Cuts out the text between "](" and the final ")". For "![a](x)" the size is 7 and `open`
        // is 3, so mid(5, 1) gives "x".
        const QString target = match.mid(open + 2, match.size() - open - 3);
        const QString name = storedNameOf(target.section(QStringLiteral("||"), 0, 0));
        if (!target.contains(QLatin1String("{FILE}")))
            continue;
        if (name.isEmpty()) {
            qCWarning(lcCloud) << "an attachment reference outside the attachment folder was not uploaded";
            continue;
        }
        // A reference that already holds the file host counts as uploaded unless its name is still
        // pending from a failed attempt. A picture without a local file has nothing to send.
        if ((target.contains(host) && !m_pendingUploads.contains(name))
            || !QFileInfo(notes.localPath + QStringLiteral("/file/") + name).isFile())
            continue;
        pass->matches << match;
    }

    // The step is shared because it has to outlive this call while an upload runs. It holds itself
    // weakly, since a strong capture would be a cycle that is never freed; the upload callback's
    // strong `self` keeps it alive between steps.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, pass, userId, weak = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weak.lock();
        if (!self || !pass->notes)
            return;
        NoteMachine &n = *pass->notes;
        // With no references collected this branch runs at once, so `done` is then called before
        // entityFileSync() returns.
        if (pass->next >= pass->matches.size()) {
            if (pass->changed) {
                if (const std::shared_ptr<Entity> note = n.getEntityById(pass->id)) {
                    note->save();
                    getDockNewApi(n, pass->id);
                }
            }
            // Dropping the function that runs now ends its captures: keep what is needed first.
            const Done finished = pass->done;
            const QVariantMap outcome = ok({{QStringLiteral("uploaded"), pass->uploaded}, {QStringLiteral("failed"), pass->failed}});
            *self = nullptr;
            return finished(outcome);
        }
        // The index moves on before the checks, so each collected reference is tried once per pass
        // and a skipped one cannot be met again by the nested call. The checks are repeated
        // because files and pending names may have changed since the list was made.
        const QString match = pass->matches.at(pass->next++);
        const qsizetype open = match.indexOf(QLatin1String("]("));
        QString target = match.mid(open + 2, match.size() - open - 3);
        const QString host = m_addresses.fileHostRoot();
        const QString name = storedNameOf(target.section(QStringLiteral("||"), 0, 0));
        if (!target.contains(QLatin1String("{FILE}")))
            return (*self)();
        if (name.isEmpty())
            return (*self)();
        // Uploaded before, unless that upload failed in this run.
        const bool retry = m_pendingUploads.contains(name);
        if (target.contains(host) && !retry)
            return (*self)();
        const QString localPath = n.localPath + QStringLiteral("/file/") + name;
        if (!QFileInfo(localPath).isFile())
            return (*self)();
        const QString key = userId + QLatin1Char('/') + name;
        const QString url = host + QLatin1Char('/') + key;
        // The text after the last dot: "a.tar.gz" gives "gz", and a name without a dot gives an
        // empty extension.
        const QString extension = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1) : QString();
        m_pendingUploads.insert(name, key);
        uploadObject(n, localPath, key, extension, {}, [this, pass, self, match, name, url, host](const QVariantMap &result) {
            if (!pass->notes)
                return;
            if (!attachmentIsOk(result)) {
                // Not marked as uploaded: the next opening of the note tries again.
                ++pass->failed;
                qCWarning(lcCloud).noquote() << "attachment upload failed; retried when its note opens:" << name;
                return (*self)();
            }
            m_pendingUploads.remove(name);
            ++pass->uploaded;
            // The note is looked up again and its present text is used, so edits made during the
            // upload are kept.
            const std::shared_ptr<Entity> note = pass->notes->getEntityById(pass->id);
            // A retried reference already carries its address, so only the file had to be sent and
            // the text stays as it is.
            if (note && note->content && !match.contains(host)) {
                QString replaced = match;
                const qsizetype close = replaced.indexOf(QLatin1Char(')'));
                // "![a]({FILE}/a.png)" becomes "![a]({FILE}/a.png||address)": the local name stays
                // first, where storedNameOf() looks for it.
                replaced.replace(close, 1, QStringLiteral("||") + url + QLatin1Char(')'));
                QString text = *note->content;
                // replace() changes all equal references at once. A later step for a duplicate
                // then no longer finds the old text and leaves the note alone, as it does when the
                // user removed the picture meanwhile.
                if (text.contains(match)) {
                    text.replace(match, replaced);
                    Entity::Update u;
                    u.content = text;
                    note->update(u);
                    pass->changed = true;
                }
            }
            (*self)();
        });
    };
    (*step)();
}

// Turns a "{FILE}/name||address" reference into a local path. The path is returned even when the
// file is not there yet; in that case a download is scheduled if the address is on the file host,
// so callers must cope with a missing file.
QString CloudApi::reduceUrl(NoteMachine &notes, const QString &reference)
{
    const QStringList pieces = reference.split(QStringLiteral("||"));
    const QString name = storedNameOf(pieces.first());
    if (name.isEmpty())
        return QString();
    const QString local = notes.localPath + QStringLiteral("/file/") + name;
    if (QFileInfo::exists(local))
        return local;
    const QString url = pieces.size() >= 2 ? pieces.last() : QString();
    if (!url.isEmpty() && !m_addresses.fileHostRoot().isEmpty() && url.startsWith(m_addresses.fileHostRoot())) {
        QPointer<NoteMachine> machine(&notes);
        QTimer::singleShot(100, m_context.get(), [this, machine, url] {
            if (machine)
                downloadFileFromUrl(*machine, url, {});
        });
    }
    return local;
}

// Downloads into the attachment folder under the last part of the address path. An unsafe name is
// reported with an empty path, other failures with the path the file would have had.
void CloudApi::downloadFileFromUrl(NoteMachine &notes, const QString &url,
                                   std::function<void(bool, const QString &, const QString &)> cb)
{
    // The callback is optional and is called from a later turn of the event loop, so callers see
    // the same order for an early refusal as for a real download.
    auto report = [this, cb](bool success, const QString &path, const QString &message) {
        if (cb)
            QTimer::singleShot(0, m_context.get(), [cb, success, path, message] { cb(success, path, message); });
    };
    const QUrl address(url);
    // Only a plain file name is taken from the address: the download stays in the attachment
    // folder and never replaces another attachment.
    const QString name = address.path().section(QLatin1Char('/'), -1);
    const QString local = notes.localPath + QStringLiteral("/file/") + name;
    if (!isSafeFileName(name)) {
        report(false, QString(), S::currentOrEnglish().downloadFailedRetry());
        return;
    }
    const QVariantMap check = verifyCloud(notes);
    if (!attachmentIsOk(check)) {
        report(false, local, check.value(QStringLiteral("msg")).toString());
        return;
    }
    // The slash is part of the comparison so that an address which merely begins with the same
    // characters as the root does not match.
    if (m_addresses.fileHostRoot().isEmpty() || !url.startsWith(m_addresses.fileHostRoot() + QLatin1Char('/'))
        || !isAllowedServiceUrl(address)) {
        report(false, local, S::currentOrEnglish().downloadFailedRetry());
        return;
    }
    // An existing file counts as downloaded; its content is not compared with the cloud copy.
    if (QFileInfo::exists(local)) {
        report(true, local, QString());
        return;
    }
    notes.downloads().download(address, local, [report, local](bool success) {
        report(success, local, success ? QString() : QStringLiteral("download not completed"));
    });
}
