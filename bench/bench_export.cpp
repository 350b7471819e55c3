// Batch export and batch import on generated data folders.
//
// Each run is a child process forked from this small one, which reports its own time and peak
// resident size (VmHWM). Goals:
//   - the batch export of 1,000 and 5,000 notes (writing the files and the archive) within 2 times
//     `zip -r` of the same note files, run on the same machine in the same run (counter
//     "ratio_to_zip"); peak resident size under 200 MiB at 5,000 notes ("peak_MiB");
//   - the import of 2,000 Markdown files: file writes linear in the number of files
//     ("writes_per_file", about one note file each plus the parent's and the index once);
//   - the export and the import of one 50 MiB note: the peak over what the process held before
//     (the open note's text included for the export) within 3 times the note ("ratio_to_note").
// Run: bench_export --benchmark_filter=BM_BatchExport  (or BM_Import, BM_BigNote)
//
// Command-line form, to time the whole process from outside against zip:
//   bench_export --generate DOCS COUNT   a data folder of COUNT notes under the Documents folder DOCS
//   bench_export --export DOCS           its batch export as Markdown, saved as DOCS/export.zip
//   farm-bench --vs "sh -c 'cd DOCS/kavenda && exec zip -qr /tmp/plain.zip entity file'" \
//       -- bench_export --export DOCS

#include "export/batch_export.h"
#include "export/batch_import.h"
#include "export/export_files.h"
#include "export/export_platform.h"
#include "export/markdown_import_reader.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_child_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

NoteMachine::Services servicesFor(const QString &folder)
{
    NoteMachine::Services s;
    s.preferences = std::make_shared<PreferenceStore>(folder + QStringLiteral("/prefs.ini"));
    s.credentials = std::make_shared<MemoryCredentialStore>();
    s.autoInit = false;
    s.analysisDelayMs = 3600000;
    s.saveDelayMs = 0;
    return s;
}

QString noteText(int i)
{
    QString text = QStringLiteral("##### Note %1\n\n").arg(i);
    for (int p = 0; p < 6; ++p)
        text += QStringLiteral("Paragraph %1 of note %2 with **bold** text and a few more words so that "
                               "the note has a realistic length.\n\n")
                    .arg(p)
                    .arg(i);
    return text;
}

// `count` notes, every tenth a root and the others its children, every twentieth with a small
// picture and a link to the previous note.
bool generate(const QString &folder, int count)
{
    setDocumentsFolder(folder);
    NoteMachine m(servicesFor(folder));
    (void)m.init();
    (void)checkDir(QStringLiteral("file"));
    std::shared_ptr<Entity> root;
    QString previous;
    for (int i = 0; i < count; ++i) {
        Entity::NewOptions o;
        o.title = QStringLiteral("Note %1").arg(i);
        auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
        QString text = noteText(i);
        if (i % 20 == 0) {
            const QString picture = QStringLiteral("pic%1.png").arg(i);
            (void)writeFileBytes(QStringLiteral("file/") + picture, QByteArray(4096, char(i)));
            text += QStringLiteral("![](%1)\n\n[prev](kavenda://%2)").arg(QStringLiteral("{FILE}/") + picture, previous);
        }
        Entity::Update u;
        u.content = text;
        note->update(u);
        if (!root || i % 10 == 0) {
            root = note;
            m.foldList.append(note->id);
        } else {
            note->parent = root->id;
            root->children.append(note->id);
        }
        m.allNoteList.append(note->id);
        m.entityVos.insert(note->id, note);
        previous = note->id;
    }
    m.entityVos.forEach([](const QString &, const std::shared_ptr<Entity> &note) {
        note->save();
        note->clearContent();
    });
    m.totalCount = m.entityVos.size();
    m.save();
    return m.flushPendingSaves();
}

struct DataFolder
{
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    bool ok = false;
    explicit DataFolder(int count)
    {
        const QString path = dir->path();
        ok = inChild([&](double &) { return generate(path, count); }).ok;
    }
};

DataFolder &folderOf(int count)
{
    static std::map<int, std::unique_ptr<DataFolder>> folders;
    auto &slot = folders[count];
    if (!slot)
        slot = std::make_unique<DataFolder>(count);
    return *slot;
}

void BM_BatchExport(benchmark::State &state)
{
    const int count = int(state.range(0));
    DataFolder &data = folderOf(count);
    if (!data.ok) {
        state.SkipWithError("data folder not generated");
        return;
    }
    const QString documents = data.dir->path();
    ChildRun run;
    ChildRun zip;
    for (auto _ : state) {
        run = inChild([&](double &notes) {
            setDocumentsFolder(documents);
            NoteMachine m(servicesFor(documents));
            if (!m.init())
                return false;
            BatchExport job(m, QStringLiteral("md"), QStringLiteral("Untitled"));
            QString error = QStringLiteral("unfinished");
            QObject::connect(&job, &BatchExport::finished, [&](const QString &e) { error = e; });
            job.runToEnd();
            notes = job.total();
            return error.isEmpty() && QFileInfo(job.work().archivePath()).size() > 0;
        });
        zip = inChild([&](double &) {
            const QString data = documents + QStringLiteral("/kavenda");
            QProcess p;
            p.setWorkingDirectory(data);
            p.start(QStringLiteral("zip"), {QStringLiteral("-qr"), documents + QStringLiteral("/plain.zip"),
                                            QStringLiteral("entity"), QStringLiteral("file")});
            const bool ok = p.waitForFinished(600000) && p.exitCode() == 0;
            QFile::remove(documents + QStringLiteral("/plain.zip"));
            return ok;
        });
        if (!run.ok || !zip.ok) {
            state.SkipWithError("export or zip failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["notes"] = run.count;
    state.counters["export_s"] = run.seconds;
    state.counters["zip_r_s"] = zip.seconds;
    state.counters["ratio_to_zip"] = zip.seconds > 0 ? run.seconds / zip.seconds : 0;
    state.counters["peak_MiB"] = run.peakMiB;
}
BENCHMARK(BM_BatchExport)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State &state)
{
    const int files = int(state.range(0));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in"));
    // 2,000 files: a tenth of them at the top level, each with a folder holding its nine children.
    for (int i = 0; i < files; ++i) {
        const int top = i / 10;
        const QString path = i % 10 == 0 ? QStringLiteral("%1/Top %2.md").arg(source).arg(top)
                                         : QStringLiteral("%1/Top %2/Child %3.md").arg(source).arg(top).arg(i);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(noteText(i).toUtf8()) <= 0) {
            state.SkipWithError("source not written");
            return;
        }
    }
    ChildRun run;
    for (auto _ : state) {
        run = inChild([&](double &writes) {
            QTemporaryDir docs;
            setDocumentsFolder(docs.path());
            NoteMachine m(servicesFor(docs.path()));
            if (!m.init() || !m.flushPendingSaves())
                return false;
            auto counted = std::make_shared<std::atomic<int>>(0);
            setFileWriteGate([counted](const QString &) -> std::optional<QString> {
                ++*counted;
                return std::nullopt;
            });
            BatchImport import(m);
            import.importFolder(source);
            import.runToEnd();
            (void)m.flushPendingSaves();
            writes = *counted;
            return import.report().notes == files;
        });
        if (!run.ok) {
            state.SkipWithError("import failed");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["files"] = files;
    state.counters["writes"] = run.count;
    state.counters["writes_per_file"] = run.count / files;
    state.counters["peak_MiB"] = run.peakMiB;
}
BENCHMARK(BM_Import)->Arg(2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A note of about `mib` MiB of Markdown (UTF-8): headings, paragraphs with styles and links, tight
// lists, to-dos, code with blank lines and tables, over and over.
QString bigNoteText(int mib)
{
    const QString chunk = QStringLiteral(
        "## Section\n\nA paragraph with **bold**, __italics__ and a [link](https://example.com/page) "
        "that runs on for a while so that the text is like prose, with some more words in it.\n\n"
        "* one\n\n* two\n\n  * nested\n\n- [] to do\n\n- [x] done\n\n"
        "```cpp\nint main()\n{\n \n    return 0;\n}```\n\n"
        "| A | B |\n\n| :---- | ----: |\n\n| 1 | 2 |\n\n> a quote\n\n");
    const qsizetype target = qsizetype(mib) * 1024 * 1024;
    QString text;
    text.reserve(target + chunk.size());
    while (text.size() < target)
        text += chunk;
    return text;
}

// The extra peak of one big note's export (its archive written) or import (the note written),
// over what the process held before, against the note's size. Goal: within 3 times the note.
void BM_BigNote(benchmark::State &state)
{
    const bool exporting = state.range(0) == 0;
    const int mib = int(state.range(1));
    QTemporaryDir dir;
    const QString docs = dir.path();
    const QString source = dir.filePath(QStringLiteral("big.md"));
    const ChildRun made = inChild([&](double &) {
        setDocumentsFolder(docs);
        NoteMachine m(servicesFor(docs));
        if (!m.init())
            return false;
        const QString text = bigNoteText(mib);
        if (!exporting) {
            QFile f(source);
            return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
        }
        Entity::NewOptions o;
        o.title = QStringLiteral("Big");
        auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
        Entity::Update u;
        u.content = text;
        note->update(u);
        m.foldList.append(note->id);
        m.allNoteList.append(note->id);
        m.entityVos.insert(note->id, note);
        m.save();
        return note->save() && m.flushPendingSaves();
    });
    if (!made.ok) {
        state.SkipWithError("note not made");
        return;
    }
    ChildRun run;
    double before = 0;
    for (auto _ : state) {
        run = inChild([&](double &resident) {
            setDocumentsFolder(docs);
            NoteMachine::Services services = servicesFor(docs);
            services.importReader = std::make_shared<MarkdownImportReader>();
            NoteMachine m(services);
            if (!m.init())
                return false;
            if (exporting) {
                // The note is open: its text is in memory before the export starts.
                std::shared_ptr<Entity> note;
                for (const QString &id : m.foldList) {
                    const std::shared_ptr<Entity> root = m.getEntityDetailById(id);
                    if (root && root->title == QLatin1String("Big"))
                        note = root;
                }
                if (!note || !note->content)
                    return false;
                // The peak from here on.
                if (FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
                    std::fputs("5", refs);
                    std::fclose(refs);
                }
                resident = procStatusMiB("VmRSS");
                const NoteArchive archive = writeNoteArchive(*note, QString(), QStringLiteral("md"));
                return archive.work != nullptr;
            }
            resident = procStatusMiB("VmRSS");
            const QString id = m.importFile(source);
            return !id.isEmpty() && m.flushPendingSaves();
        });
        if (!run.ok) {
            state.SkipWithError("run failed");
            return;
        }
        before = run.count;
        state.SetIterationTime(run.seconds);
    }
    state.counters["note_MiB"] = mib;
    state.counters["peak_MiB"] = run.peakMiB;
    state.counters["extra_MiB"] = run.peakMiB - before;
    state.counters["ratio_to_note"] = (run.peakMiB - before) / mib;
}
BENCHMARK(BM_BigNote)->Args({0, 50})->Args({1, 50})->ArgNames({"import", "MiB"})->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The save dialog answered with one path.
class SavePath final : public ExportPlatform
{
public:
    explicit SavePath(QString path)
        : m_path(std::move(path))
    {
    }
    QString chooseSavePath(QWidget *, const QString &, const QString &, const QString &) override { return m_path; }

private:
    QString m_path;
};

// The command-line form: 0 on success, 1 on a failure, -1 when the arguments ask for none.
int commandLine(const QStringList &args)
{
    if (args.size() == 4 && args.at(1) == QLatin1String("--generate")) {
        bool ok = false;
        const int count = args.at(3).toInt(&ok);
        return ok && count > 0 && QDir().mkpath(args.at(2)) && generate(args.at(2), count) ? 0 : 1;
    }
    if (args.size() == 3 && args.at(1) == QLatin1String("--export")) {
        const QString documents = args.at(2);
        setDocumentsFolder(documents);
        NoteMachine m(servicesFor(documents));
        if (!m.init())
            return 1;
        BatchExport job(m, QStringLiteral("md"), QStringLiteral("Untitled"));
        QString error = QStringLiteral("unfinished");
        QObject::connect(&job, &BatchExport::finished, [&](const QString &e) { error = e; });
        job.runToEnd();
        if (!error.isEmpty())
            return 1;
        SavePath platform(documents + QStringLiteral("/export.zip"));
        return exportFileOnPc(platform, nullptr, job.work().archivePath(), QStringLiteral("export.zip"),
                              QStringLiteral("zip"))
                       .startsWith(QLatin1String("Error: "))
                   ? 1
                   : 0;
    }
    return -1;
}

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const int result = commandLine(app.arguments()); result >= 0)
        return result;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
