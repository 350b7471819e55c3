/*
 * Builds a NoteMachine over a temporary data folder, with a recording cloud and in-memory
 * credentials, and turns its state back into titles that tests can compare. A test may fill
 * downloads and importReader first; setUp() then pins the clock, starts the machine and retitles
 * the two example notes, and buildTree() adds the rest through add(). The ids map connects these
 * steps, since parents are looked up in it by title. tearDown() has to follow, because the clock
 * and the Documents folder are set outside the fixture and would stay changed.
 */
#pragma once

// A small note tree in a temporary data folder, shared by the tree and list tests.
//
//   R (example root) ── S (example child)
//   A ── A1 ── A1a
//     └─ A2
//   B
//
// Notes are named by title in the tests; the fixture maps titles to ids.

#include "store/clock.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Records the server calls of the tree and list operations.
class RecordingCloud final : public CloudService
{
public:
    void getDockNewApi(NoteMachine &, const QString &id) override { uploads.append(id); }
    void deleteDocApi(NoteMachine &, const QString &id, bool recycled) override
    {
        recycles.append({id, recycled});
    }
    // One entry per call, so one call with two ids stays distinct from two calls with one id.
    void deleteForeverDocApi(NoteMachine &, const QStringList &ids) override { forevers.append(ids); }
    void favDocApi(NoteMachine &, const QString &id, bool isFav) override { favs.append({id, isFav}); }
    void docTagApi(NoteMachine &, const QString &id, const QString &tag, int status) override
    {
        // Joined into one string so that a test compares a whole call at once: id x, tag work and
        // status 1 give x|work|1.
        tagCalls.append(id + QLatin1Char('|') + tag + QLatin1Char('|') + QString::number(status));
    }
    void updateExtraApi(NoteMachine &, const QString &id, const QString &field, const QString &value) override
    {
        extras.append(id + QLatin1Char('|') + field + QLatin1Char('|') + value);
    }
    bool upLoadFile(NoteMachine &, const QString &reference, const QString &extension) override
    {
        fileUploads.append(reference + QLatin1Char('|') + extension);
        // The request is recorded, but the machine gets false back, so no upload counts as done.
        return false;
    }

    QStringList uploads;
    QList<QPair<QString, bool>> recycles;
    QList<QStringList> forevers;
    QList<QPair<QString, bool>> favs;
    QStringList tagCalls;
    QStringList extras;
    QStringList fileUploads;
};

class NoteTreeFixture
{
public:
    static constexpr qint64 kStart = 1760000000000;

    // Declared before the machine: members are destroyed in reverse order, so the folder outlives
    // the machine that works in it.
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<RecordingCloud> cloud;
    std::shared_ptr<MemoryCredentialStore> credentials;
    std::shared_ptr<PreferenceStore> prefs;
    // Downloads of the machine (none: nothing is downloaded); set before setUp().
    std::shared_ptr<DownloadQueue> downloads;
    // How imported files become note text (none: the store's default); set before setUp().
    std::shared_ptr<ImportedTextReader> importReader;
    std::unique_ptr<NoteMachine> m;
    QHash<QString, QString> ids; // title → id
    // Neither this nor ids is reset by setUp(), so a fixture set up twice goes on counting.
    qint64 now = kStart;

    // Sets up the folder and the machine; false when something failed.
    bool setUp()
    {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return false;
        // Set before the machine exists, so that init() works in the temporary folder and not in
        // the real one.
        setDocumentsFolder(dir->path());
        Clock::setNow(now);
        cloud = std::make_shared<RecordingCloud>();
        credentials = std::make_shared<MemoryCredentialStore>();
        prefs = std::make_shared<PreferenceStore>(dir->path() + QStringLiteral("/prefs.ini"));
        m = makeMachine();
        if (!m->init())
            return false;
        ids.insert(QStringLiteral("R"), QStringLiteral("11111111-1111-1111-1111-111111111111"));
        ids.insert(QStringLiteral("S"), QStringLiteral("22222222-2222-2222-2222-222222222222"));
        // The short titles are what make treeText() print R(S). A missing example note makes the
        // whole setup fail.
        for (const QString &title : {QStringLiteral("R"), QStringLiteral("S")}) {
            std::shared_ptr<Entity> e = m->getEntityDetailById(ids[title]);
            if (!e)
                return false;
            Entity::Update u;
            u.title = title;
            e->update(u);
            if (!e->save())
                return false;
        }
        return true;
    }

    // Also usable for a second machine over the same folder, cloud and preferences. The caller
    // must run init(), as autoInit is off.
    std::unique_ptr<NoteMachine> makeMachine()
    {
        NoteMachine::Services s;
        s.preferences = prefs;
        s.credentials = credentials;
        s.cloud = cloud;
        s.downloads = downloads;
        s.importReader = importReader;
        s.autoInit = false;
        s.analysisDelayMs = 0;
        s.saveDelayMs = 0;
        s.staleRowDelayMs = 0;
        auto machine = std::make_unique<NoteMachine>(s);
        machine->treeDelays.upload = 0;
        machine->treeDelays.renumber = 0;
        return machine;
    }

    void tearDown()
    {
        // The machine goes first, so whatever its destructor does still runs with the test's clock
        // and folder.
        m.reset();
        Clock::reset();
        setDocumentsFolder(QString());
    }

    // Moves the clock on, so that every change gets its own time.
    void tick() { Clock::setNow(++now); }

    // The parent is a title that must already be in ids. The new id is read from curEntityId, and
    // a repeated title replaces the earlier id.
    QString add(const QString &title, const QString &parent = QString())
    {
        tick();
        if (parent.isEmpty())
            m->addEntity(-1, QString(), QString(), title);
        else
            m->addEntity(0, ids.value(parent), QString(), title);
        ids.insert(title, m->curEntityId);
        return m->curEntityId;
    }

    // Parents come before their children. After a first setUp(), A is made at kStart + 1 and B at
    // kStart + 5.
    void buildTree()
    {
        add(QStringLiteral("A"));
        add(QStringLiteral("A1"), QStringLiteral("A"));
        add(QStringLiteral("A1a"), QStringLiteral("A1"));
        add(QStringLiteral("A2"), QStringLiteral("A"));
        add(QStringLiteral("B"));
    }

    QString id(const QString &title) const { return ids.value(title); }
    std::shared_ptr<Entity> note(const QString &title) const { return m->entityVos.value(id(title)); }

    QString titleOf(const QString &noteId) const
    {
        const std::shared_ptr<Entity> e = m->entityVos.value(noteId);
        return e ? e->title : QStringLiteral("?") + noteId;
    }

    // The tree as text: "R(S) A(A1(A1a) A2) B", from the root list and the children lists.
    QString treeText(const NoteMachine &machine, const QStringList &list, int depth = 0) const
    {
        QStringList parts;
        for (const QString &noteId : list) {
            const std::shared_ptr<Entity> e = machine.entityVos.value(noteId);
            // An id without a note prints as ? instead of being skipped, so a dangling entry shows
            // up in the comparison.
            if (!e) {
                parts.append(QStringLiteral("?"));
                continue;
            }
            QString part = e->title;
            // The depth limit ends the recursion if the children lists ever form a loop.
            if (!e->children.isEmpty() && depth < 32)
                part += QLatin1Char('(') + treeText(machine, e->children, depth + 1) + QLatin1Char(')');
            parts.append(part);
        }
        return parts.join(QLatin1Char(' '));
    }
    QString treeText() const { return treeText(*m, m->foldList); }

    QStringList titles(const QStringList &noteIds) const
    {
        QStringList out;
        for (const QString &noteId : noteIds)
            out.append(titleOf(noteId));
        return out;
    }

    // Reads the titles kept in the rows, not those of the notes, so an outdated row is noticed.
    QStringList rowTitles() const
    {
        QStringList out;
        for (const NoteListRow &row : m->searchList)
            out.append(row.title);
        return out;
    }
};
