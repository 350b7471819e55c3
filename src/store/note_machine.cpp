#include "store/note_machine.h"
#include "store/note_file_writer.h"

#include "store/clock.h"
#include "store/credential_store.h"
#include <QPointer>
#include "store/data_folder.h"
#include "store/diagram_read_ahead.h"
#include "store/file_functions.h"
#include "store/large_pages.h"
#include "store/note_save_queue.h"
#include "store/note_services.h"
#include "store/path_guard.h"
#include "store/note_text_split_reader.h"
#include "store/preference_store.h"
#include "store/store_log.h"
#include "store/stored_index.h"
#include "store/stored_json.h"
#include "store/stored_note_reader.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

namespace {

const QString kDbFile = QStringLiteral("db.json");
const QString kAccountIndexSuffix = QStringLiteral("db.json");
const QString kTokenCredential = QStringLiteral("user_token");
const QString kUserPrefix = QStringLiteral("user_");
// Note files larger than this have their text decoded straight from the file.

} // namespace

// The bytes of the index file, read through a mapping of the file where the system allows one:
// a large index is parsed where it lies in the file cache instead of being copied into memory
// of its own first. The file is replaced by renaming a new one over it, never written in place,
// so what is mapped stays as it was read.
class IndexBytes
{
public:
    [[nodiscard]] static std::optional<IndexBytes> open(const QString &path)
    {
        NoteSaveQueue::waitFor(path);
        return openNow(path);
    }
    // The same without waiting for saves still queued for the file (any thread).
    [[nodiscard]] static std::optional<IndexBytes> openNow(const QString &path)
    {
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        IndexBytes bytes;
        bytes.m_file = std::make_unique<QFile>(path);
        if (!bytes.m_file->open(QIODevice::ReadOnly))
            return std::nullopt;
        const qint64 size = bytes.m_file->size();
        if (size > 0) {
            if (uchar *mapped = bytes.m_file->map(0, size)) {
                bytes.m_view = std::string_view(reinterpret_cast<const char *>(mapped), size_t(size));
                return bytes;
            }
        }
        bytes.m_copy = bytes.m_file->readAll();
        if (bytes.m_file->error() != QFileDevice::NoError)
            return std::nullopt;
        bytes.m_file.reset();
        bytes.m_view = std::string_view(bytes.m_copy.constData(), size_t(bytes.m_copy.size()));
        return bytes;
    }
    [[nodiscard]] std::string_view view() const { return m_view; }

private:
    std::unique_ptr<QFile> m_file; // open while mapped; closing it unmaps
    QByteArray m_copy;
    std::string_view m_view;
};

// What a read of the index file found (see readStoredIndex()), with the note map made of its
// entries and the rows of the list of all notes made of that map.
struct NoteMachine::ParsedIndex : StoredIndex
{
    EntityMap notes;
    // Made when the index lists all notes: the rows of `rowsOf`, newest first, and its ids without
    // a note of their own. They hold while the map keeps its generation and the list its data.
    std::optional<ListRows> rows;
    QStringList rowsOf;
};

// The index file as read: it could not be opened, it was empty, it could not be understood (why),
// or what it holds.
struct NoteMachine::IndexRead
{
    enum class Outcome { Unreadable, Empty, Damaged, Read } outcome = Outcome::Unreadable;
    QString why;
    std::optional<ParsedIndex> parsed;
};

NoteMachine::IndexRead NoteMachine::readIndexFile(std::optional<IndexBytes> bytes,
                                                  const std::function<void(const std::optional<QStringList> &)> &onRead)
{
    IndexRead read;
    if (!bytes)
        return read;
    if (bytes->view().empty()) {
        read.outcome = IndexRead::Outcome::Empty;
        return read;
    }
    std::optional<StoredIndex> stored = readStoredIndex(bytes->view(), &read.why);
    bytes.reset();
    if (!stored) {
        read.outcome = IndexRead::Outcome::Damaged;
        return read;
    }
    if (onRead)
        onRead(stored->allNoteList);
    read.outcome = IndexRead::Outcome::Read;
    ParsedIndex &parsed = read.parsed.emplace();
    static_cast<StoredIndex &>(parsed) = std::move(*stored);
    stored.reset();
    // A note is found by its id and by its key where the two differ.
    parsed.notes.reserve(qsizetype(parsed.entries.size()));
    for (StoredIndex::Entry &e : parsed.entries) {
        parsed.notes.insert(e.id, e.note);
        if (e.key != e.id)
            parsed.notes.insert(e.key, std::move(e.note));
    }
    parsed.entries.clear();
    if (parsed.allNoteList) {
        parsed.rowsOf = *parsed.allNoteList;
        parsed.rows = listRowsOf(parsed.rowsOf, parsed.notes);
    }
    return read;
}

struct NoteMachine::FolderPreload
{
    QString folder;
    qint64 startedMs = 0;
    // Set on the other thread: the folder's stamp, taken before the listing, and the listing.
    FileStamp stamp;
    NoteFolderListing listing;
    // The index file of the profile as it was then, read (on a thread of its own) while the window
    // is built. Its stamp is taken before it is opened.
    QString indexPath;
    FileStamp indexStamp;
    std::optional<IndexRead> index;
    // The index's current note, read after the index on the same thread (a big note takes a
    // while), with its file's stamp taken before.
    QString currentId;
    FileStamp currentStamp;
    std::optional<Entity> current;
    // Set once `index` is there, just before the thread asks the store that took this over (when one
    // has) for the start of init().
    std::atomic<bool> indexRead{false};
    std::mutex storeMutex;
    NoteMachine *store = nullptr;
    std::future<void> indexDone;
    std::future<void> done;

    ~FolderPreload()
    {
        if (indexDone.valid())
            indexDone.wait();
        if (done.valid())
            done.wait();
    }
};

std::unique_ptr<NoteMachine::FolderPreload> &NoteMachine::readingAhead()
{
    static std::unique_ptr<FolderPreload> preload;
    return preload;
}

void NoteMachine::startReadingAhead(const PreferenceStore &preferences)
{
    if (!readingAhead())
        readingAhead() = startFolderPreload(preferences);
}

std::unique_ptr<NoteMachine::FolderPreload> NoteMachine::startFolderPreload(const PreferenceStore &preferences)
{
    const std::optional<QString> folder = localFile(QStringLiteral("entity"));
    if (getLocalPath().isEmpty() || !folder)
        return nullptr;
    auto preload = std::make_unique<FolderPreload>();
    preload->folder = *folder;
    preload->startedMs = QDateTime::currentMSecsSinceEpoch();
    // The index file init() reads unless the profile names another account by then.
    const QString phone = preferences.getString(kUserPrefix + QStringLiteral("phone")).value_or(QString());
    preload->indexPath =
        getLocalPath() + QLatin1Char('/') + (phone.isEmpty() ? kDbFile : accountIndexFileName(phone));
    FolderPreload *p = preload.get();
    // The index's list of all notes goes to the listing's thread as soon as it is read (none when
    // the index has none or cannot be read), for the files outside it to be found there.
    std::promise<std::optional<QStringList>> allNotesRead;
    std::shared_future<std::optional<QStringList>> allNotes = allNotesRead.get_future().share();
    p->indexDone = std::async(std::launch::async, [p, told = std::move(allNotesRead)]() mutable {
        bool sent = false;
        const auto tell = [&](const std::optional<QStringList> &list) {
            if (!std::exchange(sent, true))
                told.set_value(list);
        };
        p->indexStamp = fileStampOf(p->indexPath);
        if (p->indexStamp.exists && !p->indexStamp.isLink)
            p->index = readIndexFile(IndexBytes::openNow(p->indexPath), tell);
        tell(std::nullopt);
        if (p->index && p->index->parsed && p->index->parsed->curEntity && isUuidShaped(*p->index->parsed->curEntity)) {
            p->currentId = *p->index->parsed->curEntity;
            p->currentStamp = fileStampOf(p->folder + QLatin1Char('/') + p->currentId + QStringLiteral(".json"));
            if (p->currentStamp.exists && !p->currentStamp.isLink)
                p->current = readNoteFile(p->currentId, true).entity;
        }
        std::lock_guard lock(p->storeMutex);
        p->indexRead.store(true, std::memory_order_release);
        // A machine destroyed meanwhile drops the call: it waits for this thread first. One that
        // takes this over later finds it read.
        if (NoteMachine *store = p->store)
            QMetaObject::invokeMethod(store, [store] { store->initOnceIndexRead(); }, Qt::QueuedConnection);
    });
    p->done = std::async(std::launch::async, [p, allNotes] {
        p->stamp = fileStampOf(p->folder);
        p->listing = listNoteFolder(p->folder);
        if (!p->listing.anyEntry)
            return;
        const std::optional<QStringList> all = allNotes.get();
        if (!all)
            return;
        NoteFolderListing::Known &known = p->listing.known.emplace();
        known.of = *all;
        known.set = QSet<QString>(all->cbegin(), all->cend());
        const qsizetype files = p->listing.ids.size() / 36;
        for (qsizetype i = 0; i < files; ++i) {
            QString id = QString::fromLatin1(p->listing.ids.constData() + 36 * i, 36);
            if (!known.set.contains(id))
                known.outside.append(std::move(id));
        }
    });
    return preload;
}

void NoteMachine::initOnceIndexRead()
{
    if (!m_autoInitPending)
        return;
    // The window goes on being built and drawn while the index is read; its thread calls again.
    if (m_folderPreload && !m_folderPreload->indexRead.load(std::memory_order_acquire))
        return;
    m_autoInitPending = false;
    (void)init();
}

std::optional<NoteMachine::IndexRead> NoteMachine::takeIndexPreload(const QString &indexPath)
{
    FolderPreload *p = m_folderPreload.get();
    if (!p || p->indexPath != indexPath)
        return std::nullopt;
    p->indexDone.wait();
    std::optional<IndexRead> index = std::exchange(p->index, std::nullopt);
    // What was saved for the file is written first; the read holds when the file is still the one
    // read (a save renames a new file over it) and its last change lay far enough back.
    NoteSaveQueue::waitFor(indexPath);
    if (!index || fileStampOf(indexPath) != p->indexStamp || !p->indexStamp.settledBefore(p->startedMs))
        return std::nullopt;
    return index;
}

std::optional<Entity> NoteMachine::takeCurrentNotePreload(const QString &id)
{
    FolderPreload *p = m_folderPreload.get();
    if (!p || p->currentId != id || !p->current)
        return std::nullopt;
    std::optional<Entity> note = std::exchange(p->current, std::nullopt);
    const QString path = p->folder + QLatin1Char('/') + id + QStringLiteral(".json");
    if (note->id != id || fileStampOf(path) != p->currentStamp || !p->currentStamp.settledBefore(p->startedMs)
        || NoteFileWriter::shared().unsavedCopy(id))
        return std::nullopt;
    return note;
}

std::optional<NoteMachine::NoteFolderListing> NoteMachine::takeFolderPreload(const QString &entityFolder)
{
    const std::unique_ptr<FolderPreload> p = std::move(m_folderPreload);
    if (!p)
        return std::nullopt;
    p->done.wait();
    // The listing holds when it is of the same folder and nothing was added or removed since:
    // the folder's stamp is the same, and its last change lay far enough back for the stamp to
    // show any later one. A link's stamp tells nothing of the folder it leads to.
    if (p->folder != entityFolder || p->stamp.isLink || fileStampOf(entityFolder) != p->stamp
        || !p->stamp.settledBefore(p->startedMs))
        return std::nullopt;
    return std::move(p->listing);
}

NoteMachine::NoteMachine(QObject *parent)
    : NoteMachine(Services(), parent)
{
}

NoteMachine::NoteMachine(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.preferences)
        m_services.preferences = std::make_shared<PreferenceStore>();
    if (!m_services.credentials)
        m_services.credentials = std::make_shared<MemoryCredentialStore>();
    m_credentials = std::make_unique<CredentialCache>(m_services.credentials);
    m_credentials->refused = [this] { emit credentialsRefused(); };
    if (!m_services.cloud)
        m_services.cloud = std::make_shared<CloudService>();
    if (!m_services.downloads)
        m_services.downloads = std::make_shared<NoDownloadQueue>();
    if (!m_services.texts)
        m_services.texts = std::make_shared<StoreTexts>();
    if (!m_services.importReader)
        m_services.importReader = std::make_shared<ImportedTextReader>();

    foldTypes = {{QStringLiteral("ALL"), QStringLiteral("ALL")},
                 {QStringLiteral("TAG"), QStringLiteral("TAG")},
                 {QStringLiteral("FAVOURITE"), QStringLiteral("FAVOURITE")},
                 {QStringLiteral("RECYCLE"), QStringLiteral("RECYCLE")}};
    exampleIds = {QStringLiteral("11111111-1111-1111-1111-111111111111"),
                  QStringLiteral("22222222-2222-2222-2222-222222222222")};
    exampleTitles = {texts().exampleTitle(), texts().exampleSub()};
    exampleContents = {texts().exampleNode(), QStringLiteral("\n\n\n\n")};
    userInfo = {{QStringLiteral("phone"), QString()}};
    secretTip = texts().secretTip1();
    // Service addresses are settings; there is no built-in one.
    siteUrl = preferences().getString(QStringLiteral("site_url")).value_or(QString());
    fileHostUrl = preferences().getString(QStringLiteral("file_host_url")).value_or(QString());

    m_contentIndexTimer.setSingleShot(true);
    connect(&m_contentIndexTimer, &QTimer::timeout, this, [this] { updateContentIndex(); });
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { writePendingSaves(); });
    m_indexWriter.setMaxThreadCount(1);
    m_indexWriter.setExpiryTimeout(-1);
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_stepTimer, &QTimer::timeout, this, [this] { runStep(); });

    // Warm up the locale data used by date formatting once the first frame is up.
    m_dateFormatTimer.setSingleShot(true);
    m_dateFormatTimer.setInterval(100);
    connect(&m_dateFormatTimer, &QTimer::timeout, this, [] {
        for (const char *name : {"en_US", "zh_CN", "zh_TW"})
            (void)QLocale(QLatin1String(name)).dateFormat(QLocale::ShortFormat);
    });
    m_dateFormatTimer.start();

    if (m_services.autoInit) {
        // What was started ahead of the store is taken over (init() checks that it read the files
        // it would read, as they are); else it is started here.
        m_folderPreload = std::exchange(readingAhead(), nullptr);
        if (!m_folderPreload)
            m_folderPreload = startFolderPreload(preferences());
        if (m_folderPreload) {
            std::lock_guard lock(m_folderPreload->storeMutex);
            m_folderPreload->store = this;
        }
        m_autoInitPending = true;
        QTimer::singleShot(0, this, [this] { initOnceIndexRead(); });
    }

    cloud().initHttp(*this);
}

NoteMachine::~NoteMachine()
{
    flushPendingSaves();
}

// ---------------------------------------------------------------------------------------------
// Loading
//
// init() reads the profile, picks the index file, makes the folders, takes the sync key from the
// credential store and reads the index field by field. A readable index replaces the lists it
// names; listed notes without an entry are read from their note files. An index that is not
// JSON, not an object or a symbolic link is renamed aside and the tree is rebuilt from the note
// files, which stay untouched. Then note files missing from the index are adopted; only a data
// folder without any note file gets the two example notes. The list rows are built, the current
// note is loaded and listeners are told; the usage report follows a second later. What went
// wrong is kept in loadReport for start-up to tell the user.
// ---------------------------------------------------------------------------------------------

bool NoteMachine::LoadReport::wasRebuilt() const
{
    switch (indexProblem) {
    case IndexProblem::Damaged:
    case IndexProblem::SymbolicLink:
        return true;
    case IndexProblem::Missing:
    case IndexProblem::Empty:
        // A new data folder is no news; notes found without their index are.
        return adopted > 0 || !leftOut.isEmpty();
    case IndexProblem::None:
        break;
    }
    return false;
}

bool NoteMachine::init()
{
    // What was saved but is not on disk yet goes first, into the folder it was saved for: the
    // load below must read it (signing in saves the notes under the account's index and loads that
    // index at once).
    (void)flushPendingSaves();
    localPath = getLocalPath();
    if (localPath.isEmpty()) {
        qCWarning(lcStore) << "no data folder: the note store stays empty";
        return false;
    }
    m_initRunning = true;
    readUserFromLocal();
    const QString indexFile = indexFileName();
    // The index file name is made here (percent-encoded for accounts), so it is one plain name.
    const QString indexPath = localPath + QLatin1Char('/') + indexFile;
    (void)checkDir(QStringLiteral("entity"));
    (void)checkDir(QStringLiteral("file"));
    (void)QDir().mkpath(fileCenterFolderOf(localPath));

    loadCredentials(indexFile);
    loadReport = LoadReport();
    loadReport.indexFile = indexFile;

    using IndexProblem = LoadReport::IndexProblem;
    bool damaged = false;
    // The rows of the list of all notes made with the index, of the list `ids`, with the note map
    // at `generation`.
    struct ReadyRows
    {
        ListRows rows;
        QStringList ids;
        quint64 generation = 0;
    };
    std::optional<ReadyRows> readyRows;
    const QFileInfo indexInfo(indexPath);
    if (indexInfo.isSymLink()) {
        // Neither read nor written through: a write would replace whatever the link names.
        damaged = true;
        loadReport.indexProblem = IndexProblem::SymbolicLink;
        loadReport.indexError = QStringLiteral("a symbolic link to %1").arg(indexInfo.symLinkTarget());
    } else if (!indexInfo.exists()) {
        loadReport.indexProblem = IndexProblem::Missing;
        isFirstLaunch = true;
    } else {
        std::optional<IndexRead> read = takeIndexPreload(indexPath);
        if (!read)
            read = readIndexFile(IndexBytes::open(indexPath));
        switch (read->outcome) {
        case IndexRead::Outcome::Unreadable:
            damaged = true;
            loadReport.indexProblem = IndexProblem::Damaged;
            loadReport.indexError = QStringLiteral("cannot be read");
            break;
        case IndexRead::Outcome::Empty:
            loadReport.indexProblem = IndexProblem::Empty;
            isFirstLaunch = true;
            break;
        case IndexRead::Outcome::Damaged:
            damaged = true;
            loadReport.indexProblem = IndexProblem::Damaged;
            loadReport.indexError = read->why;
            break;
        case IndexRead::Outcome::Read: {
            ParsedIndex parsed = std::move(*read->parsed);
            read.reset();
            for (const QString &skipped : std::as_const(parsed.skipped))
                qCWarning(lcStore) << "index file" << indexFile << ":" << qPrintable(skipped);
            loadReport.skippedFields = parsed.skipped;
            const QStringList wrongTyped = parsed.wrongTyped;
            // The rows were made with the map as read: a note added since (a listed note read from
            // its file) makes them stale.
            quint64 rowsMadeAt = parsed.notes.generation();
            const std::shared_ptr<Entity> listedCurrent =
                parsed.curEntity ? parsed.notes.value(*parsed.curEntity) : nullptr;
            applyIndex(parsed, indexFile);
            // Reading the current note in full put a new note under its id, the only change
            // applyIndex() makes to the map: the rows still hold when the one of that note would
            // show the same.
            if (listedCurrent && curEntity && curEntity->id == listedCurrent->id
                && curEntity->title == listedCurrent->title && curEntity->summary == listedCurrent->summary
                && curEntity->isSecret == listedCurrent->isSecret && curEntity->updateTime == listedCurrent->updateTime)
                rowsMadeAt = entityVos.generation();
            if (parsed.rows)
                readyRows = ReadyRows{std::move(*parsed.rows), std::move(parsed.rowsOf), rowsMadeAt};
            if (!wrongTyped.isEmpty()) {
                // The next save writes the defaults over what could not be read: keep the file as
                // it was first.
                loadReport.setAsidePath = copyAsideDamagedIndex(indexPath);
                loadReport.indexError = QStringLiteral("wrong type of ") + wrongTyped.join(QStringLiteral(", "));
            }
            if (wrongTyped.contains(QStringLiteral("foldList"))) {
                loadReport.indexProblem = IndexProblem::Damaged;
                rebuildRootList();
            }
            break;
        }
        }
    }

    if (damaged) {
        qCWarning(lcStore) << "index file" << indexFile << "is damaged:" << loadReport.indexError;
        // Keep the damaged file for inspection and rebuild the tree from the note files alone.
        loadReport.setAsidePath = setAsideDamagedIndex(indexPath);
        clearAll();
        if (m_credentialsLoaded)
            md5key = credentials().read(syncKeyCredentialName(indexFile)).value_or(QString());
    }
    std::optional<NoteFolderListing> listed =
        takeFolderPreload(localFile(QStringLiteral("entity")).value_or(QString()));
    const int noteFiles = adoptUnlistedNoteFiles(listed ? &*listed : nullptr);
    if (allNoteList.isEmpty() && noteFiles == 0)
        createExampleNotes();

    // The rows made with the index hold when neither the notes nor their list changed since.
    if (readyRows && readyRows->generation == entityVos.generation()
        && readyRows->ids.constData() == allNoteList.constData() && readyRows->ids.size() == allNoteList.size()) {
        setSearchList(std::move(readyRows->rows));
        m_rowsOfAllNotes = true;
    } else {
        updateSearchList(allNoteList);
    }
    if (curEntityId.isEmpty() && !allNoteList.isEmpty())
        curEntityId = allNoteList.first();
    curEntity = readCurrentNote(curEntityId, false);
    if (loadReport.wasRebuilt())
        qCWarning(lcStore) << "note tree rebuilt from" << noteFiles << "note files;"
                           << loadReport.leftOut.size() << "left out";
    m_initRunning = false;
    emit changed();
    emit loaded();
    if (m_credentialsLoaded)
        emit credentialsLoaded();
    QTimer::singleShot(m_services.analysisDelayMs, this, [this] { cloud().analysis(*this); });
    if (m_services.contentIndexDelayMs >= 0)
        m_contentIndexTimer.start(m_services.contentIndexDelayMs);
    return true;
}

void NoteMachine::applyIndex(ParsedIndex &parsed, const QString &indexFile)
{
    entityVos = std::move(parsed.notes);
    totalCount = entityVos.size();
    if (parsed.foldList)
        foldList = *parsed.foldList;
    if (parsed.recycleList)
        recycleList = *parsed.recycleList;
    if (parsed.favList)
        favList = *parsed.favList;
    if (parsed.allNoteList)
        allNoteList = *parsed.allNoteList;
    if (parsed.deletedList)
        deletedList = *parsed.deletedList;
    if (parsed.tagList)
        tagList = *parsed.tagList;
    if (parsed.curEntity) {
        curEntityId = *parsed.curEntity;
        // Read on the preload thread with the index, unless its file changed since.
        if (std::optional<Entity> read = takeCurrentNotePreload(curEntityId))
            adoptReadNote(std::move(*read));
        curEntity = getEntityDetailById(curEntityId);
    }
    if (parsed.md5key && !parsed.md5key->isEmpty()) {
        // An earlier version kept the sync key in the index: move it to the credential store and
        // rewrite the index without it.
        md5key = *parsed.md5key;
        QPointer<NoteMachine> self(this);
        credentials().store(syncKeyCredentialName(indexFile), md5key, [self, indexFile](bool stored) {
            if (!self)
                return;
            if (stored && self->indexFileName() == indexFile)
                self->save(QString(), false);
            else if (!stored)
                qCWarning(lcStore) << "the sync key of" << indexFile
                                   << "could not be moved to the credential store";
        });
    }
    if (parsed.aiType && !parsed.aiType->isEmpty())
        aiType = *parsed.aiType;
    if (parsed.codeLanguage)
        codeLanguage = *parsed.codeLanguage;
    if (parsed.isFirstLaunch)
        isFirstLaunch = *parsed.isFirstLaunch;
    if (parsed.isFileAsked)
        isFileAsked = *parsed.isFileAsked;
    if (parsed.sortRule)
        sortRule = *parsed.sortRule;
    if (parsed.lastUpdateTime)
        lastUpdateTime = *parsed.lastUpdateTime;
    if (parsed.bar)
        bar = *parsed.bar;
    if (parsed.showMenu)
        showMenu = *parsed.showMenu;
    if (parsed.showFather)
        showFather = *parsed.showFather;
    if (parsed.toolMenu)
        toolMenu = *parsed.toolMenu;

    // Listed notes whose entry is missing (an index without entries, or an entry that could not
    // be read) come from their note files, so that no listed note drops out of the tree.
    loadListedNotesWithoutEntry();
}

void NoteMachine::loadListedNotesWithoutEntry()
{
    bool found = false;
    for (const QStringList *list : {&allNoteList, &recycleList}) {
        for (const QString &id : *list) {
            if (entityVos.contains(id))
                continue;
            NoteRead read = readNoteFile(id);
            if (!read.entity)
                continue;
            read.entity->clearContent();
            entityVos.insert(id, std::make_shared<Entity>(std::move(*read.entity)));
            found = true;
        }
    }
    if (found) {
        totalCount = entityVos.size();
        save();
    }
}

void NoteMachine::createExampleNotes()
{
    localPath = getLocalPath();
    Entity::NewOptions rootOptions;
    rootOptions.id = exampleIds.value(0);
    rootOptions.title = exampleTitles.value(0);
    auto root = std::make_shared<Entity>(version, rootOptions);

    for (int i = 1; i < exampleIds.size(); ++i) {
        Entity::NewOptions o;
        o.id = exampleIds[i];
        o.title = exampleTitles.value(i);
        o.parent = root->id;
        auto child = std::make_shared<Entity>(version, o);
        Entity::Update u;
        u.content = exampleContents.value(i);
        u.height = 2000;
        child->update(u);
        allNoteList.append(child->id);
        root->children.prepend(child->id);
        entityVos.insert(child->id, child);
        QString error;
        if (!child->save(&error))
            qCWarning(lcStore) << "example note not written:" << error;
    }

    Entity::Update u;
    u.content = exampleContents.value(0);
    u.height = 2000;
    root->update(u);
    root->isExpanded = true;
    foldList.append(root->id);
    allNoteList.append(root->id);
    entityVos.insert(root->id, root);
    curTag.clear();
    curEntityId = root->id;
    QString error;
    if (!root->save(&error))
        qCWarning(lcStore) << "example note not written:" << error;
    totalCount = entityVos.size();
    save();
}

QString NoteMachine::copyAsideDamagedIndex(const QString &indexPath)
{
    const QString stem = indexPath + QStringLiteral(".damaged-") + QString::number(Clock::now());
    QString to = stem;
    for (int n = 1; QFileInfo::exists(to) || QFileInfo(to).isSymLink(); ++n)
        to = stem + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(indexPath, to)) {
        qCWarning(lcStore) << "damaged index could not be kept as" << QFileInfo(to).fileName();
        return QString();
    }
    qCWarning(lcStore) << "index with damaged fields kept as" << QFileInfo(to).fileName();
    return to;
}

void NoteMachine::rebuildRootList()
{
    // The roots are the live notes without a live parent.
    const QSet<QString> live(allNoteList.cbegin(), allNoteList.cend());
    foldList.clear();
    for (const QString &id : std::as_const(allNoteList)) {
        const std::shared_ptr<Entity> note = entityVos.value(id);
        if (note && note->status == 0 && (note->parent.isEmpty() || !live.contains(note->parent)))
            foldList.append(id);
    }
    sortFolderList(foldList);
    qCWarning(lcStore) << "root list rebuilt from the notes' parents:" << foldList.size() << "roots";
    save();
}

QString NoteMachine::setAsideDamagedIndex(const QString &indexPath)
{
    const QString stem = indexPath + QStringLiteral(".damaged-") + QString::number(Clock::now());
    QString to = stem;
    for (int n = 1; QFileInfo::exists(to) || QFileInfo(to).isSymLink(); ++n)
        to = stem + QLatin1Char('-') + QString::number(n);
    QString error;
    if (!renameNoFollow(indexPath, to, &error)) {
        qCWarning(lcStore) << "damaged index could not be set aside:" << error;
        return QString();
    }
    qCWarning(lcStore) << "damaged index set aside as" << QFileInfo(to).fileName();
    return to;
}

std::shared_ptr<Entity> NoteMachine::getEntityById(const QString &id) const
{
    return entityVos.value(id);
}

std::shared_ptr<Entity> NoteMachine::getEntityDetailById(const QString &id, bool isSwitch)
{
    if (id.isEmpty())
        return nullptr;
    if (std::shared_ptr<Entity> known = entityVos.value(id); known && known->isLoaded()) {
        if (isSwitch)
            known->isExpanded = true;
        return known;
    }
    // Text that could not be written yet is newer than the file on disk.
    if (const std::shared_ptr<const Entity> unsaved = NoteFileWriter::shared().unsavedCopy(id)) {
        auto note = std::make_shared<Entity>(*unsaved);
        const std::shared_ptr<Entity> known = entityVos.value(id);
        note->isExpanded = isSwitch || (known && known->isExpanded);
        entityVos.insert(id, note);
        return note;
    }
    // A copy on its way to the file is newer than the file.
    finishRecycledSaves();
    NoteFileWriter::shared().waitForNote(id);
    NoteRead read = readNoteFile(id);
    if (read.missing && read.problem.kind == NoteReadProblem::Kind::NotUtf8) {
        // There, but not text: as damaged as a torn file, and said the same way.
        qCWarning(lcStore).noquote() << "note file" << Entity::fileNameFor(id).value_or(id)
                                     << "not read:" << read.problem.logText();
        m_lastReadFailure = read.problem;
        return nullptr;
    }
    if (read.missing) {
        errorTxt = texts().openFileError();
        if (std::shared_ptr<Entity> listed = entityVos.value(id);
            listed && (listed->status == 0 || listed->status == 1))
            errorTxt += QStringLiteral(" entityVos has this entity");
        return nullptr;
    }
    if (!read.entity) {
        qCWarning(lcStore).noquote() << "note file" << Entity::fileNameFor(id).value_or(id)
                                     << "not read:" << read.problem.logText();
        m_lastReadFailure = read.problem;
        return nullptr;
    }
    auto note = std::make_shared<Entity>(std::move(*read.entity));
    // Reading the whole note again keeps its row in the tree open: a move reads the parents it
    // changes, and the folder the user just dropped into must not fold up under them.
    const std::shared_ptr<Entity> known = entityVos.value(id);
    if (isSwitch || (known && known->isExpanded))
        note->isExpanded = true;
    entityVos.insert(id, note);
    return note;
}

std::optional<QByteArray> NoteMachine::rawNoteBytes(const QString &id, qint64 maxBytes, qint64 *size) const
{
    const std::optional<QString> name = Entity::fileNameFor(id);
    const std::optional<QString> path = name ? localFile(*name) : std::nullopt;
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (size)
        *size = file.size();
    return file.read(std::max<qint64>(0, maxBytes));
}

std::optional<Entity> NoteMachine::readNoteForOpening(const QString &id)
{
    return readNoteFile(id, true).entity;
}

void NoteMachine::adoptReadNote(Entity note)
{
    adoptReadNote(std::make_shared<Entity>(std::move(note)));
}

bool NoteMachine::adoptReadNote(const std::shared_ptr<Entity> &read)
{
    if (!read)
        return false;
    const QString id = read->id;
    const std::shared_ptr<Entity> known = entityVos.value(id);
    if (id.isEmpty() || (known && known->isLoaded()))
        return known == read;
    // Read while notes taken to the recycle bin were still on their way to their files: the
    // read may predate them, so the note is read again when it is opened.
    if (!m_recycledSaves.isEmpty())
        return false;
    // Read while a copy of it was on its way to its file, or kept after a failed write: the read
    // may be older than that copy. So is a read whose time of change differs from the index's.
    NoteFileWriter &writer = NoteFileWriter::shared();
    if (writer.isWriting(id) || writer.unsavedCopy(id) || (known && known->updateTime != read->updateTime))
        return false;
    if (known && known->isExpanded)
        read->isExpanded = true;
    entityVos.insert(id, read);
    return true;
}

namespace {

// What the store's JSON reader said of a note file it refused, as a read problem.
NoteReadProblem jsonReadProblem(const QString &why)
{
    if (why.startsWith(QLatin1String("nested deeper")))
        return {NoteReadProblem::Kind::NestedTooDeep, why}; // the log keeps the reader's own words
    static const QRegularExpression atByte(QStringLiteral("^not JSON at byte ([0-9]+)"));
    const QRegularExpressionMatch match = atByte.match(why);
    return {NoteReadProblem::Kind::NotJson, match.hasMatch() ? match.captured(1) : QString()};
}

// A diagram text being read ahead on a thread of its own, from its UTF-8 taken out of the note's
// object.
struct DiagramReadStart
{
    DiagramField field;
    std::shared_ptr<const std::string> bytes;
    std::future<std::shared_ptr<DiagramTextRead>> read;
};

// Takes the big diagram texts out of a note file's object (leaving them empty there) and starts
// reading them ahead (diagram_read_ahead.h).
std::vector<DiagramReadStart> startDiagramReads(OrderedJson &obj)
{
    std::vector<DiagramReadStart> reads;
    const DiagramTextReader &reader = diagramTextReader();
    if (!reader)
        return reads;
    for (const auto &fieldKey : {std::pair{DiagramField::mindMap, "mindMapContent"},
                                 std::pair{DiagramField::flowChart, "flowChartContent"}}) {
        const DiagramField field = fieldKey.first;
        const char *const key = fieldKey.second;
        const auto it = obj.find(key);
        if (it == obj.end() || !it->is_string())
            continue;
        std::string &text = it->get_ref<std::string &>();
        if (text.size() < kDiagramReadAheadBytes)
            continue;
        auto bytes = std::make_shared<const std::string>(std::exchange(text, std::string()));
        auto read = std::async(std::launch::async, [&reader, field, bytes] { return reader(field, *bytes); });
        reads.push_back({field, std::move(bytes), std::move(read)});
    }
    return reads;
}

// The text of valid UTF-8 `bytes` as QString::fromUtf8() makes it (a leading byte-order mark
// dropped), in memory asked for in large pages (a big diagram's text fills megabytes).
QString textOfUtf8(const std::string &bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized); // never more units than bytes
    askForLargePages(text.data(), std::size_t(text.size()) * sizeof(QChar));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(text.data(), QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    const qsizetype units = end - text.constData();
    text.truncate(units);
    // Text of many multi-byte characters leaves much of the room unused: given back.
    if (text.capacity() - units > units / 4)
        text.squeeze();
    return text;
}

} // namespace

NoteMachine::NoteRead NoteMachine::readNoteFile(const QString &id, bool forOpening)
{
    NoteRead result;
    const std::optional<QString> name = Entity::fileNameFor(id);
    const std::optional<QString> path = name ? localFile(*name) : std::nullopt;
    bool unreadable = true;
    QString why;
    // A big note's text is decoded straight from the file into the note (held once, not three
    // times); anything that reader is not sure of is read the general way.
    std::optional<QString> splitContent;
    std::optional<StrokeList> splitPaint;
    std::optional<OrderedJson> obj;
    // A note file of the usual size is read at once, without a look at its size first.
    bool large = false;
    if (path)
        obj = readStoredJsonFileUpTo(*path, kSplitNoteFileBytes, &large, &why, &unreadable);
    if (large) {
        if (std::optional<SplitNoteJson> split = readNoteJsonSplit(*path)) {
            obj = std::move(split->rest);
            splitContent = std::move(split->content);
            splitPaint = std::move(split->paint);
            unreadable = false;
        }
    }
    if (large && !obj)
        obj = readStoredJsonFile(*path, &why, &unreadable);
    using Kind = NoteReadProblem::Kind;
    if (unreadable) {
        result.missing = true;
        result.problem.kind = Kind::CannotBeRead;
        return result;
    }
    if (!obj) {
        // A file that is not UTF-8 cannot be read as text at all, as for a missing file.
        result.missing = !tryReadFile(*name).has_value();
        result.problem = result.missing ? NoteReadProblem{Kind::NotUtf8, QString()} : jsonReadProblem(why);
        return result;
    }
    if (!obj->is_object()) {
        result.problem.kind = Kind::NotObject;
        return result;
    }
    const JsonNoteFields fields(*obj);
    const StoredNoteReader<JsonNoteFields> stored(fields);
    const QString fileId = stored.id();
    const std::optional<qint64> status = stored.status();
    if (fileId.isEmpty() || !status || (*status != 0 && *status != 1)) {
        result.problem.kind = Kind::NoIdOrStatus;
        return result;
    }
    // A note file speaks only for the note its name gives: one holding another note's id would
    // otherwise be filed under that note, and the next save would write it over that note's file.
    if (fileId != id) {
        result.problem = {Kind::OtherId, fileId};
        return result;
    }
    // A big diagram is read into its editor's records while the note is made of the same bytes.
    std::vector<DiagramReadStart> diagramReads;
    if (forOpening)
        diagramReads = startDiagramReads(*obj);
    QString badField;
    result.entity = Entity::fromMap(stored.version(), *obj, fileId, *status, &why, &badField);
    for (DiagramReadStart &read : diagramReads) {
        const bool mind = read.field == DiagramField::mindMap;
        if (result.entity)
            (mind ? result.entity->mindMapContent : result.entity->flowChartContent) = textOfUtf8(*read.bytes);
        std::shared_ptr<DiagramTextRead> done = read.read.get();
        if (!result.entity || !done)
            continue;
        const QString &text = mind ? result.entity->mindMapContent : result.entity->flowChartContent;
        (mind ? result.entity->mindMapReadAhead : result.entity->flowChartReadAhead) =
            std::make_shared<DiagramReadAhead>(text, std::move(done));
    }
    if (!result.entity) {
        result.problem = {Kind::WrongFieldType, badField};
        return result;
    }
    if (splitContent)
        result.entity->content = std::move(*splitContent);
    if (splitPaint) {
        result.entity->paint = std::move(*splitPaint);
    } else if (result.entity->paint.isDamaged()) {
        // A drawing that cannot be read is written back exactly as the file holds it.
        if (std::optional<std::string> stored = topLevelMemberText(*path, QByteArrayLiteral("paint")))
            result.entity->paint = StrokeList::damaged(std::move(*stored), StrokeList(result.entity->paint.source()));
    }
    if (result.entity->paint.isDamaged())
        qCWarning(lcStore) << "note file" << *name << ": its drawing cannot be read; it is kept as stored";
    return result;
}

// ---------------------------------------------------------------------------------------------
// The index file
// ---------------------------------------------------------------------------------------------

QString NoteMachine::accountIndexFileName(const QString &account)
{
    // Percent-encode everything but letters, digits and a few harmless marks, so that no account
    // text can name a folder, a device or another file.
    const QByteArray encoded = QUrl::toPercentEncoding(account, "@+-_", ".~");
    return QString::fromLatin1(encoded) + QLatin1Char('-') + kAccountIndexSuffix;
}

QString NoteMachine::syncKeyCredentialName(const QString &indexFile)
{
    return QStringLiteral("md5key/") + indexFile;
}

QString NoteMachine::previousSyncKeyCredentialName(const QString &indexFile)
{
    return QStringLiteral("md5key-previous/") + indexFile;
}

QString NoteMachine::indexFileName() const
{
    const QString phone = userInfo.value(QStringLiteral("phone")).toString();
    return phone.isEmpty() ? kDbFile : accountIndexFileName(phone);
}

OrderedJson NoteMachine::toJson() const
{
    return indexJson(*indexSnapshot());
}

std::shared_ptr<const NoteMachine::IndexSnapshot> NoteMachine::indexSnapshot() const
{
    auto snapshot = std::make_shared<IndexSnapshot>();
    snapshot->head = indexHead();
    snapshot->lists = indexLists();
    snapshot->notes.reserve(size_t(entityVos.size()));
    entityVos.forEach([&snapshot](const QString &key, const std::shared_ptr<Entity> &note) {
        if (note)
            snapshot->notes.emplace_back(key, note->indexFields());
    });
    return snapshot;
}

OrderedJson NoteMachine::indexHead() const
{
    OrderedJson o = OrderedJson::object();
    o["version"] = toStd(version);
    o["aiType"] = toStd(aiType);
    o["codeLanguage"] = toStd(codeLanguage);
    o["isFirstLaunch"] = isFirstLaunch;
    o["isFileAsked"] = isFileAsked;
    o["language"] = toStd(language);
    o["sortRule"] = sortRule;
    o["totalCount"] = totalCount;
    o["curEntity"] = toStd(curEntityId);
    o["lastUpdateTime"] = lastUpdateTime;
    // The lists take their place here and their text on the writing thread (indexJson()).
    for (const char *key : {"foldList", "recycleList", "favList", "allNoteList", "deletedList", "tagList"})
        o[key] = OrderedJson::array();
    o["bar"] = bar;
    o["showMenu"] = showMenu;
    o["toolMenu"] = toolMenu;
    o["showFather"] = showFather;
    return o;
}

std::array<QStringList, 6> NoteMachine::indexLists() const
{
    return {foldList, recycleList, favList, allNoteList, deletedList, tagList};
}

OrderedJson NoteMachine::indexJson(const IndexSnapshot &snapshot)
{
    OrderedJson o = snapshot.head;
    const char *const listKeys[] = {"foldList", "recycleList", "favList", "allNoteList", "deletedList", "tagList"};
    for (size_t i = 0; i < snapshot.lists.size(); ++i)
        o[listKeys[i]] = jsonList(snapshot.lists[i]);
    // The note map's keys are unique, so entries are appended without the ordered map's linear
    // duplicate check (which would make saving a large index quadratic).
    OrderedJson vos = OrderedJson::object();
    auto &entries = static_cast<OrderedJson::object_t::Container &>(vos.get_ref<OrderedJson::object_t &>());
    entries.reserve(snapshot.notes.size());
    for (const auto &[key, fields] : snapshot.notes)
        entries.emplace_back(toStd(key), Entity::subJsonOf(fields));
    o["entityVos"] = std::move(vos);
    return o;
}

QByteArray NoteMachine::indexText(const IndexSnapshot &snapshot)
{
    return QByteArray::fromStdString(compactBytes(indexJson(snapshot)));
}

void NoteMachine::save(const QString &path, bool shouldUpdate)
{
    if (shouldUpdate)
        lastUpdateTime = Clock::now();
    ++m_saveCalls;
    const QString target = path.isEmpty() ? indexFileName() : path;
    // A large index is copied in slices of a few milliseconds from the event loop (a later save
    // takes the place of one still being copied); a small one at once.
    if (target == indexFileName() && entityVos.size() > kIndexCopiedAtOnce) {
        const std::shared_ptr<int> running = m_slicedSaves;
        ++*running;
        saveInSlices(kIndexCopySliceMs, [running](bool) { --*running; });
        return;
    }
    queueIndexSave(target, indexSnapshot());
}

// A pending write of the same file is replaced.
void NoteMachine::queueIndexSave(const QString &target, std::shared_ptr<const IndexSnapshot> snapshot)
{
    for (auto &pending : m_pendingSaves) {
        if (pending.first == target) {
            pending.second = std::move(snapshot);
            m_saveTimer.start(m_services.saveDelayMs);
            return;
        }
    }
    m_pendingSaves.append({target, std::move(snapshot)});
    m_saveTimer.start(m_services.saveDelayMs);
}

void NoteMachine::saveInSlices(int sliceMs, std::function<void(bool queued)> done)
{
    struct Sliced
    {
        std::shared_ptr<IndexSnapshot> snapshot = std::make_shared<IndexSnapshot>();
        QStringList keys; // the note map's ids when it started
        qsizetype next = 0;
        quint64 savesAtStart = 0;
        QString target;
        std::function<void(bool)> done;
        // Answered once; dropped unanswered (the store went away first): not queued.
        ~Sliced()
        {
            if (done)
                std::exchange(done, nullptr)(false);
        }
    };
    auto run = std::make_shared<Sliced>();
    run->done = std::move(done);
    run->keys = entityVos.keys();
    run->savesAtStart = m_saveCalls;
    run->target = indexFileName();
    // Room for the notes that come in meanwhile, so that the last slice does not move them all.
    run->snapshot->notes.reserve(size_t(run->keys.size()) + 256);
    auto slice = std::make_shared<std::function<void()>>();
    // The function holds itself weakly: the queued call keeps it, and clearing it at the end
    // breaks nothing it still uses (what it needs is held on this frame first).
    *slice = [this, run, sliceMs, weak = std::weak_ptr<std::function<void()>>(slice)] {
        const std::shared_ptr<std::function<void()>> self = weak.lock();
        const std::shared_ptr<Sliced> state = run;
        if (m_saveCalls != state->savesAtStart || state->target != indexFileName()) {
            *self = nullptr;
            return std::exchange(state->done, nullptr)(false);
        }
        QElapsedTimer clock;
        clock.start();
        while (run->next < run->keys.size()) {
            const QString &id = run->keys.at(run->next++);
            if (const std::shared_ptr<Entity> note = entityVos.value(id))
                run->snapshot->notes.emplace_back(id, note->indexFields());
            if ((run->next & 63) == 0 && clock.elapsed() >= sliceMs) {
                queueSlice([self] { (*self)(); });
                return;
            }
        }
        // Notes that came in meanwhile (ids are appended to the map's order) or left it: the
        // entries follow the map as it is now.
        const QStringList &now = entityVos.keys();
        const qsizetype had = run->keys.size();
        const bool grown = now.size() >= had && std::equal(run->keys.cbegin(), run->keys.cend(), now.cbegin());
        if (grown) {
            for (qsizetype i = had; i < now.size(); ++i) {
                if (const std::shared_ptr<Entity> note = entityVos.value(now.at(i)))
                    run->snapshot->notes.emplace_back(now.at(i), note->indexFields());
            }
        } else {
            std::vector<std::pair<QString, Entity::IndexFields>> taken = std::move(run->snapshot->notes);
            QHash<QString, qsizetype> at;
            at.reserve(qsizetype(taken.size()));
            for (qsizetype i = 0; i < qsizetype(taken.size()); ++i)
                at.insert(taken[size_t(i)].first, i);
            run->snapshot->notes.clear();
            run->snapshot->notes.reserve(size_t(now.size()));
            for (const QString &id : now) {
                const std::shared_ptr<Entity> note = entityVos.value(id);
                if (!note)
                    continue;
                const auto found = at.constFind(id);
                if (found != at.constEnd())
                    run->snapshot->notes.push_back(std::move(taken[size_t(*found)]));
                else
                    run->snapshot->notes.emplace_back(id, note->indexFields());
            }
        }
        run->snapshot->head = indexHead();
        run->snapshot->lists = indexLists();
        queueIndexSave(run->target, run->snapshot);
        *self = nullptr;
        std::exchange(state->done, nullptr)(true);
    };
    queueSlice([slice] { (*slice)(); });
}

void NoteMachine::inTurnOfItsOwn(std::function<void()> step)
{
    m_viewSteps.push_back(std::move(step));
    if (!m_stepTimer.isActive())
        m_stepTimer.start(kStepGapMs);
}

void NoteMachine::queueSlice(std::function<void()> step)
{
    m_sliceSteps.push_back(std::move(step));
    if (!m_stepTimer.isActive())
        m_stepTimer.start(kStepGapMs);
}

// How it works: a timer a little longer than nothing starts each step, so the events the turn
// before left behind (its painting above all, which Qt posts) are handled in a turn between the
// two steps rather than in the same one.
void NoteMachine::runStep()
{
    std::deque<std::function<void()>> &steps = m_viewSteps.empty() ? m_sliceSteps : m_viewSteps;
    if (steps.empty())
        return;
    const std::function<void()> step = std::move(steps.front());
    steps.pop_front();
    step();
    if ((!m_viewSteps.empty() || !m_sliceSteps.empty()) && !m_stepTimer.isActive())
        m_stepTimer.start(kStepGapMs);
}

bool NoteMachine::writeIndexText(const QString &path, const QByteArray &text)
{
    QString error;
    if (!writeFileBytes(path, text, &error)) {
        qCWarning(lcStore) << "index file" << path << "not written:" << error;
        // Kept and written again until it lands; the window tells the user meanwhile.
        NoteFileWriter::shared().reportFailure(path, error, text);
        return false;
    }
    NoteFileWriter::shared().reportWritten(path);
    return true;
}

namespace {
constexpr int kNoteQueuePollMs = 20;
}

void NoteMachine::writePendingSaves()
{
    // Note files queued before the index go to disk first, and one background write runs at a
    // time; the index follows without waiting on this thread for either.
    const bool writing =
        m_indexWrite.valid() && m_indexWrite.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    if (writing || !m_recycledSaves.isEmpty() || !NoteSaveQueue::isIdle()) {
        m_saveTimer.start(kNoteQueuePollMs);
        return;
    }
    if (m_indexWrite.valid())
        takeIndexWrite();
    if (m_pendingSaves.isEmpty())
        return;
    auto jobs = std::move(m_pendingSaves);
    m_pendingSaves.clear();
    auto promise = std::make_shared<std::promise<std::vector<IndexWrite>>>();
    m_indexWrite = promise->get_future();
    m_indexWriter.start([jobs = std::move(jobs), promise] {
        try {
            std::vector<IndexWrite> results;
            for (const auto &[path, snapshot] : jobs) {
                IndexWrite result;
                result.path = path;
                result.text = indexText(*snapshot);
                result.ok = writeFileBytes(path, result.text, &result.error);
                results.push_back(std::move(result));
            }
            promise->set_value(std::move(results));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    // Polled until it is done, to report how it went on this thread.
    m_saveTimer.start(kNoteQueuePollMs);
}

bool NoteMachine::takeIndexWrite()
{
    if (!m_indexWrite.valid())
        return true;
    bool ok = true;
    for (const IndexWrite &result : m_indexWrite.get()) {
        if (!result.ok) {
            qCWarning(lcStore) << "index file" << result.path << "not written:" << result.error;
            // Kept and written again until it lands; the window tells the user meanwhile.
            NoteFileWriter::shared().reportFailure(result.path, result.error, result.text);
            ok = false;
        } else {
            NoteFileWriter::shared().reportWritten(result.path);
        }
    }
    return ok;
}

bool NoteMachine::flushPendingSaves()
{
    // An index still being copied in slices is copied at once (its slices then find a later save).
    if (*m_slicedSaves > 0) {
        ++m_saveCalls;
        queueIndexSave(indexFileName(), indexSnapshot());
    }
    m_saveTimer.stop();
    finishRecycledSaves();
    finishRenumbering();
    bool ok = takeIndexWrite();
    ok = NoteSaveQueue::waitForAll() && ok;
    // Take the queue first: a write never re-enters, but keep the loop safe against new saves.
    while (!m_pendingSaves.isEmpty()) {
        const auto [path, snapshot] = m_pendingSaves.takeFirst();
        ok = writeIndexText(path, indexText(*snapshot)) && ok;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Clean-up and small setters
// ---------------------------------------------------------------------------------------------

void NoteMachine::cleanAllData()
{
    if (userInfo.value(QStringLiteral("phone")).toString().isEmpty())
        return;
    const QString accountFile = indexFileName();
    for (const QStringList *list : {&allNoteList, &recycleList}) {
        for (const QString &id : *list) {
            if (std::shared_ptr<Entity> note = entityVos.value(id))
                note->remove();
        }
    }
    clearAll();
    clearFiles();
    save(accountFile);
    credentials().remove(syncKeyCredentialName(accountFile));
    credentials().remove(previousSyncKeyCredentialName(accountFile));
    userInfo.insert(QStringLiteral("phone"), QString());
    setUserInfo(userInfo);
    QTimer::singleShot(0, this, [this] { init(); });
}

void NoteMachine::clearAll()
{
    favList.clear();
    foldList.clear();
    searchList.clear();
    m_rowsOfAllNotes = false;
    recycleList.clear();
    deletedList.clear();
    allNoteList.clear();
    tagList.clear();
    entityVos.clear();
    totalCount = 0;
    curEntityId.clear();
    curEntity.reset();
    md5key.clear();
}

bool NoteMachine::clearFiles()
{
    return deleteDirectoryAndFile(localPath + QStringLiteral("/file"));
}

void NoteMachine::refresh()
{
    emit changed();
}

void NoteMachine::setLocalPath(const QString &path)
{
    if (path == localPath)
        return;
    localPath = path;
    emit localPathChanged(localPath);
}

void NoteMachine::setIsFirstLaunch()
{
    isFirstLaunch = false;
    save();
}

void NoteMachine::setCodeLanguage(const QString &languageName)
{
    if (languageName == codeLanguage)
        return;
    codeLanguage = languageName;
    save();
}

void NoteMachine::setAiType(const QString &label)
{
    if (label == aiType)
        return;
    aiType = label;
    save();
}

void NoteMachine::setErrorTxt()
{
    errorTxt.clear();
}

void NoteMachine::setMainPage(const QString &page)
{
    if (page != mainPage)
        mainPage = page;
}

// ---------------------------------------------------------------------------------------------
// Profile and credentials
// ---------------------------------------------------------------------------------------------

void NoteMachine::getUserFromLocal()
{
    readUserFromLocal();
    emit changed();
}

void NoteMachine::readUserFromLocal()
{
    QVariantMap info;
    info.insert(QStringLiteral("phone"), QString());
    PreferenceStore &prefs = preferences();
    for (const QString &key : prefs.keys()) {
        if (!key.startsWith(kUserPrefix) || key == kTokenCredential)
            continue;
        info.insert(key.mid(kUserPrefix.size()), prefs.getString(key).value_or(QString()));
    }
    // A token left in the preference store by an earlier version moves to the credential store.
    // When the credential store cannot take it, it stays where it was (not lost) and is used.
    if (const std::optional<QString> legacy = prefs.getString(kTokenCredential)) {
        if (legacy->isEmpty()) {
            prefs.remove(kTokenCredential);
            prefs.sync();
        } else {
            std::shared_ptr<PreferenceStore> kept = m_services.preferences;
            credentials().store(kTokenCredential, *legacy, [kept](bool stored) {
                if (stored) {
                    kept->remove(kTokenCredential);
                    kept->sync();
                }
            });
        }
    }
    info.insert(QStringLiteral("token"), QString());
    userInfo = info;
    QPointer<NoteMachine> self(this);
    credentials().load({kTokenCredential}, [self] {
        // While the secrets of the index file load, their answer brings the token too, and tells
        // once for all of them.
        if (!self || (!self->m_credentialsLoaded && self->m_credentialLoads > 0))
            return;
        const QString token = self->credentials().read(kTokenCredential).value_or(QString());
        // An answer that brings the token already held (none, mostly) changes nothing shown.
        const bool changed = token != self->userInfo.value(QStringLiteral("token")).toString();
        self->userInfo.insert(QStringLiteral("token"), token);
        if (changed && !self->m_initRunning)
            emit self->changed();
    });
}

void NoteMachine::loadCredentials(const QString &indexFile)
{
    const quint64 load = ++m_credentialLoads;
    m_credentialsLoaded = false;
    // Another index file's key is never used for this one's notes, not even while this one's loads.
    md5key.clear();
    QStringList keys{kTokenCredential, syncKeyCredentialName(indexFile), previousSyncKeyCredentialName(indexFile)};
    keys += m_services.preloadedCredentials;
    QPointer<NoteMachine> self(this);
    credentials().load(keys, [self, load, indexFile] {
        if (!self || load != self->m_credentialLoads)
            return; // a later load reads its own
        const QString md5key = self->credentials().read(syncKeyCredentialName(indexFile)).value_or(QString());
        const QString token = self->credentials().read(kTokenCredential).value_or(QString());
        // The views are told again only when what they show can differ: the whole tree and
        // list are refreshed on every notification. What waits for the answer itself (the
        // sign-in state, the start-up sign-in) listens to credentialsLoaded().
        const bool changed = md5key != self->md5key || token != self->userInfo.value(QStringLiteral("token")).toString();
        self->md5key = md5key;
        self->userInfo.insert(QStringLiteral("token"), token);
        self->m_credentialsLoaded = true;
        if (self->m_initRunning)
            return; // init() tells
        if (changed)
            emit self->changed();
        emit self->credentialsLoaded();
    });
}

void NoteMachine::whenCredentialsLoaded(std::function<void()> then)
{
    if (m_credentialsLoaded) {
        then();
        return;
    }
    connect(this, &NoteMachine::credentialsLoaded, this, std::move(then), Qt::SingleShotConnection);
}

void NoteMachine::setUserInfo(const QVariantMap &info)
{
    PreferenceStore &prefs = preferences();
    for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
        if (it.key() == QLatin1String("token")) {
            const QString token = it.value().toString();
            if (token.isEmpty())
                credentials().remove(kTokenCredential);
            else
                credentials().write(kTokenCredential, token);
            continue;
        }
        const QString key = kUserPrefix + it.key();
        switch (it.value().typeId()) {
        case QMetaType::Bool:
            prefs.setBool(key, it.value().toBool());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            prefs.setInt(key, it.value().toLongLong());
            break;
        default:
            prefs.setString(key, it.value().toString());
            break;
        }
    }
    prefs.sync();
}

void NoteMachine::setMd5key(const QString &key)
{
    md5key = key;
    credentials().write(syncKeyCredentialName(indexFileName()), key);
}

void NoteMachine::clearMd5key()
{
    md5key.clear();
    credentials().remove(syncKeyCredentialName(indexFileName()));
    credentials().remove(previousSyncKeyCredentialName(indexFileName()));
}

#include "moc_note_machine.cpp"
