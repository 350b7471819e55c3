#pragma once

// The 10,000-note benchmark folder bench_note_lists and bench_workspace use ($KAVENDA_BENCH_DIR,
// default /tmp/kavenda-bench-notes): notes of 10 KB to 1 MB and their index, generated the same
// way when it is not there yet.

#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cmath>

namespace BenchNotes {

constexpr int kNotes = 10000;
constexpr int kFormatVersion = 1; // as bench_note_lists

inline QString benchRoot()
{
    const QByteArray env = qgetenv("KAVENDA_BENCH_DIR");
    return env.isEmpty() ? QStringLiteral("/tmp/kavenda-bench-notes") : QString::fromLocal8Bit(env);
}

inline QString noteId(int i)
{
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 16, QLatin1Char('0'));
}

inline QString textPool()
{
    static const QStringList words{
        "alpha", "garden", "meeting", "river", "notes", "plan", "**bold**", "`code`", "数据", "笔记",
        "整理", "project", "tomorrow", "list", "- item", "# Heading", "travel", "budget", "review", "idea"};
    QRandomGenerator rng(42);
    QString pool;
    pool.reserve(1 << 21);
    while (pool.size() < (1 << 20) + 4096) {
        for (int w = 0; w < 12; ++w) {
            pool += words.at(int(rng.bounded(words.size())));
            pool += QLatin1Char(' ');
        }
        pool += QStringLiteral("\n\n");
    }
    return pool;
}

// The folder of bench_note_lists: 10,000 notes of 10 KB to 1 MB and their index, in `root`
// (default: benchRoot()).
inline bool ensureNotes(const QString &root = benchRoot())
{
    setDocumentsFolder(root);
    const QString stamp = root + QStringLiteral("/generated-v") + QString::number(kFormatVersion);
    // The stamp counts only while the notes are still there (a run that moved the folder away, or
    // a cleaned /tmp, can leave it alone).
    if (QFile::exists(stamp)
        && QDir(getLocalPath() + QStringLiteral("/entity")).entryList(QDir::Files).size() >= kNotes)
        return true;
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    (void)checkDir(QStringLiteral("entity"));
    NoteMachine::Services services;
    services.autoInit = false;
    services.credentials = std::make_shared<MemoryCredentialStore>();
    services.preferences = std::make_shared<PreferenceStore>(root + QStringLiteral("/prefs.ini"));
    NoteMachine machine(services);
    const QString pool = textPool();
    QRandomGenerator rng(7);
    qint64 total = 0;
    for (int i = 0; i < kNotes; ++i) {
        const double u = rng.generateDouble();
        const qint64 bytes = qint64(10 * 1024 * std::exp(std::log(100.0) * std::pow(u, 12)));
        const qint64 chars = bytes * 9 / 10;
        const qint64 start = rng.bounded(int(pool.size() - chars - 1));
        QString content = pool.mid(start, chars);
        if (i % 100 == 37)
            content.insert(content.size() - 10, QStringLiteral(" quokkaneedle "));
        Entity::NewOptions o;
        o.id = noteId(i);
        o.title = QStringLiteral("Note %1").arg(i);
        auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
        Entity::Update up;
        up.content = content;
        note->update(up);
        if (!note->save())
            return false;
        total += bytes;
        note->clearContent();
        machine.entityVos.insert(note->id, note);
        machine.allNoteList.append(note->id);
        machine.foldList.append(note->id);
    }
    machine.totalCount = machine.entityVos.size();
    machine.save();
    if (!machine.flushPendingSaves())
        return false;
    QFile f(stamp);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QByteArray::number(total));
    return true;
}


} // namespace BenchNotes
