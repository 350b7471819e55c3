#pragma once

#include "store/note_read_problem.h"
#include "store/app_theme.h"
#include "store/credential_cache.h"
#include "store/entity.h"
#include "store/entity_map.h"
#include "store/json_util.h"
#include "store/note_list_row.h"
#include "store/note_relations.h"
#include "store/search_field_controller.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>

#include <array>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class CloudService;
struct SearchMemory;
struct NoteContentIndex;
class CredentialStore;
class DownloadQueue;
class PreferenceStore;
class StoreTexts;
class ImportedTextReader;

// The app-wide state of the notes: the note map, the ordered id lists of the tree and the views,
// the current note, the settings kept in the index file, the theme choices and the user profile.
//
// Views read the public fields and listen to changed(); every change goes through the methods.
// These notify: the theme setters (setThemeMode, setThemeStyle, setThemeColor,
// setThemeColorDark, setThemeFontFamily, setThemeFontSize, setThemeLanguage), the list methods
// (setCurFoldType when the filter changes, setSortRule, search, addTag, removeTag, removeCurTag,
// toggleFav, updateSearchListAfterChange when it rebuilds), the pane switches, the tree operations
// moveEntity, recycleEntity, deleteEntityForever, clearRecycle and onToggleFold, and init(),
// refresh() and getUserFromLocal(); setLocalPath sends localPathChanged() alone. The rest do not:
// the note switches, addEntity, copyEntity, deleteEntity and setToSecret leave the refresh to
// their callers, who re-initialise the editor, and neither do setIsFirstLaunch, setCodeLanguage,
// setErrorTxt, setMainPage, setUserInfo, setMd5key and setDefaultTheme. The store writes the
// index file ("db.json", or the account index file of a signed-in account) and the note files
// itself.
//
// The class is split by topic over several source files: note_machine.cpp (construction, loading,
// the index file, settings), note_machine_theme.cpp (theme settings and fonts),
// note_machine_tree.cpp (the note tree) and note_machine_lists.cpp (the note list).
class IndexBytes;
class NoteMachine : public QObject
{
    Q_OBJECT
public:
    // What the store works with. Null members get a default: the user's preference store, an
    // in-memory credential store, a cloud service that does nothing, no downloads, English texts.
    struct Services
    {
        std::shared_ptr<PreferenceStore> preferences;
        std::shared_ptr<CredentialStore> credentials;
        std::shared_ptr<CloudService> cloud;
        std::shared_ptr<DownloadQueue> downloads;
        std::shared_ptr<StoreTexts> texts;
        // How imported files become note text (default: as they are).
        std::shared_ptr<ImportedTextReader> importReader;
        // Delay of the usage report after loading (ms).
        int analysisDelayMs = 1000;
        // Delay before a pending index write runs (ms); saves within it are merged.
        int saveDelayMs = 0;
        // Delay of the removal of list rows whose note has gone (ms).
        int staleRowDelayMs = 1500;
        // Delay of the background summary of the note files after loading, and after a search
        // that met changed files (ms); below 0: never.
        int contentIndexDelayMs = 1500;
        // false: the constructor does not start init(); the caller does (tests).
        bool autoInit = true;
        // Further secrets loaded with the store's own at each load (the AI key), so that reading
        // them later never waits for the credential store.
        QStringList preloadedCredentials;
    };

    explicit NoteMachine(QObject *parent = nullptr);
    explicit NoteMachine(Services services, QObject *parent = nullptr);
    ~NoteMachine() override;

    // ---- loading and the index file ----

    // Loads the store from the data folder (see note_machine.cpp for the order of steps).
    // Returns false when the store could not be loaded at all (no data folder).
    bool init();
    // Saves the index to `path` (relative to the data folder; empty: the index file of the current
    // account). With `shouldUpdate` the index's update time is stamped first. The text is taken
    // now (the current account's index of a large store: in slices over turns of the event loop,
    // as saveInSlices() takes it); the write runs shortly after, a newer pending save of the same
    // file replacing an older one. Writes are atomic and never interleave.
    void save(const QString &path = QString(), bool shouldUpdate = true);
    // The same save of the current account's index without stamping it, its copy taken a slice of
    // at most `sliceMs` at a time over turns of the event loop, so that a large index never holds
    // the UI thread long. Notes changed after their slice was taken keep the state they had then
    // (a later save takes them). A save() meanwhile, being newer and whole, makes it moot: it is
    // dropped. `done(queued)` runs on the last turn.
    void saveInSlices(int sliceMs, std::function<void(bool queued)> done);
    // Writes every pending index save now. False when a write failed.
    bool flushPendingSaves();
    // Runs `step` on a later turn of the event loop, a turn of its own: the steps queued here (the
    // views following a change, then the store's slices of saving) run one per turn, each started
    // a little after the turn before, so that what that turn left to do (its painting) is done
    // first and no two of them add up to one wait of the window. The views' steps go first.
    void inTurnOfItsOwn(std::function<void()> step);
    [[nodiscard]] bool hasPendingSaves() const
    {
        return !m_pendingSaves.isEmpty() || m_indexWrite.valid() || !m_renumberRuns.isEmpty() || *m_slicedSaves > 0
            || !m_recycledSaves.isEmpty();
    }
    // The index file's object.
    [[nodiscard]] OrderedJson toJson() const;

    // The index file of the current account: "db.json", or the account index file.
    [[nodiscard]] QString indexFileName() const;
    // The account index file of `account` (the "phone" of the profile), in a file-name-safe form.
    [[nodiscard]] static QString accountIndexFileName(const QString &account);
    // The credential-store key of the sync key of `indexFile`.
    [[nodiscard]] static QString syncKeyCredentialName(const QString &indexFile);
    // The credential-store key of the sync key that `indexFile` used before the last password
    // change, kept until the service's copies have been encrypted again (cleared with the key).
    [[nodiscard]] static QString previousSyncKeyCredentialName(const QString &indexFile);

    // The note of `id` from the note map, or none; never reads the disk.
    [[nodiscard]] std::shared_ptr<Entity> getEntityById(const QString &id) const;
    // The note with its content loaded (read from its file when needed), or none. A note read
    // again keeps its expanded flag; `isSwitch` sets it.
    std::shared_ptr<Entity> getEntityDetailById(const QString &id, bool isSwitch = false);
    // Starts reading what the first store made with autoInit reads first (the data folder's index,
    // its current note, the note folder's listing) on worker threads before that store is made:
    // the start-up's work before the store (fonts, the window) then overlaps the reading of a big
    // current note. The store takes it over as its own reading ahead. Once the data folder is
    // settled; `preferences` as the store will have them.
    static void startReadingAhead(const PreferenceStore &preferences);
    // The note of `id` read from its file with nothing of the store touched, so that a big note
    // can be read on a worker thread; none when its file is missing or cannot be read.
    [[nodiscard]] static std::optional<Entity> readNoteForOpening(const QString &id);
    // Takes a note read by readNoteForOpening() into the note map as getEntityDetailById() would;
    // a note the map already holds loaded is kept as it is.
    void adoptReadNote(Entity note);
    // The same for a note object already made (shown ahead of its switch): the map holds this
    // very object. Returns whether it does.
    bool adoptReadNote(const std::shared_ptr<Entity> &note);
    // The first `maxBytes` of the note file of `id` as they are on disk (nothing is parsed or
    // changed), and the file's whole size in `size`; none when the file cannot be read.
    [[nodiscard]] std::optional<QByteArray> rawNoteBytes(const QString &id, qint64 maxBytes,
                                                         qint64 *size = nullptr) const;

    // Removes the local notes, attachments and index of the signed-in account, then loads "db.json".
    void cleanAllData();
    // Empties the lists and the note map; neither saves nor notifies.
    void clearAll();
    // Deletes the attachments folder.
    bool clearFiles();

    void refresh();
    // Follows the data folder to `path` (after its files were moved there): the notes and lists
    // stay as they are, so only localPathChanged() is sent, not changed().
    void setLocalPath(const QString &path);
    void setIsFirstLaunch();
    void setCodeLanguage(const QString &language);
    // Stores the chosen AI model label and saves the index; nothing when it is the stored one.
    void setAiType(const QString &label);
    void setErrorTxt();
    void setMainPage(const QString &page);

    // ---- profile and credentials ----

    // Fills userInfo from the preference store ("user_" + field) and the login token from the
    // credential store. A token left in the preference store by an earlier version is moved.
    // The credential store may answer later: the token is then filled in when it does (a
    // notification follows when it differs from the one held) and is empty until then.
    void getUserFromLocal();
    // The login token and the sync keys of the current index file have been read from the
    // credential store (init() reads them without waiting for it).
    [[nodiscard]] bool areCredentialsLoaded() const { return m_credentialsLoaded; }
    // Runs `then` once the credentials of the current load are in: at once when they are.
    void whenCredentialsLoaded(std::function<void()> then);
    // Stores the profile: every field under "user_" + field name, the login token in the
    // credential store only.
    void setUserInfo(const QVariantMap &info);
    // Sets the sync key of the current index file (kept in the credential store).
    void setMd5key(const QString &key);
    void clearMd5key();

    // ---- theme settings ----

    void setThemeLanguage(const QString &language, const QString &country);
    void setThemeMode(ThemeMode mode);
    void setThemeStyle(const QString &style);
    void setThemeColor(const QColor &color);
    void setThemeColorDark(const QColor &color);
    void setThemeFontFamily(const QString &family);
    void setThemeFontSize(double size);
    // Sets the eight theme fields at once; writes nothing and does not notify.
    void setDefaultTheme(ThemeMode mode, const QString &style, const std::optional<QColor> &color,
                         const std::optional<QColor> &colorDark, const QString &family, double size,
                         const QString &language, const QString &country);
    [[nodiscard]] ThemeValues themeValues() const;
    // Makes sure the font file of `family` is in the data folder's "fonts" folder, downloading it
    // from the file host when missing. Calls `done` once, with success and the file's path.
    void downloadFontFromUrl(const QString &family, std::function<void(bool, const QString &)> done);
    // The path of the font file of `family` in the data folder.
    [[nodiscard]] QString fontFilePath(const QString &family) const;

    // ---- tree and lists (note_machine_tree.cpp, note_machine_lists.cpp) ----

    // Adopts note files that the index does not list.
    void checkEntityFold();
    // Rebuilds the list rows from `ids`, newest first.
    void updateSearchList(const QStringList &ids);
    void sortSearchList();

    // ---- Tree operations (note_machine_tree.cpp) ----
    // Notes are named by id. Server calls go through cloud() and their results are ignored.

    // Delays of the deferred tree steps in ms; tests shorten them.
    struct TreeDelays
    {
        int upload = 100;    // upload of a new or copied note and of a command-line PDF
        int renumber = 1000; // renumbering of a sibling list after a move
        int renumberSliceUs = 3000; // the longest part of a renumbering made in one go
        int recycleSliceUs = 3000;  // the longest part of handing recycled notes to the save queue
        int rowDropSliceUs = 3000;  // the longest part of dropping a deleted subtree's list rows
    };
    TreeDelays treeDelays;

    // Creates a note and makes it current. `position` -1 makes a root note; any other value a
    // child of `parentId` (nothing happens when that note cannot be read). `tag` goes on the note
    // only, not into tagList. Does not notify: callers re-initialise the editor.
    void addEntity(int position, const QString &parentId = QString(), const QString &tag = QString(),
                   const QString &title = QString());
    // Creates a root note with the background reference `background` (may be empty); returns its
    // id. Neither switches to it nor notifies; the index is saved after the upload step.
    QString addEntitySimple(const QString &background, const QString &title);
    // Imports a Markdown or text file as a new note (root, or last child of `parentId`). Returns
    // the new id, or an empty text when the file or the parent cannot be read or nothing could be
    // written. Neither saves the index nor notifies. With `saveParent` false the parent's new
    // child list stays in memory: a caller importing many children saves the parent once.
    QString importFile(const QString &path, const QString &parentId = QString(), bool saveParent = true);
    // The same for a note made from `text` (note text already) with the title `title`: the note a
    // folder without a note of its name gets on import, say.
    QString importText(const QString &title, const QString &text, const QString &parentId = QString(),
                       bool saveParent = true);
    // A note made from a file's text bigger than this is written from its UTF-8 text and not kept
    // loaded (its text is read again when the note is opened).
    static constexpr qsizetype kImportKeptLoaded = 8 * 1024 * 1024;
    // Opens a file named on the command line: "md" and "txt" (exactly, lower case) are imported,
    // "pdf" becomes the background of a new note. The new note's id becomes curEntityId; none for
    // a missing file, another extension or a failure.
    std::optional<QString> openFileDirect(const QString &path);
    // Copies the attachment at `path` into the data folder's "file" folder under a fresh name;
    // returns its reference (name, "||" size when given, "||" cloud address when the cloud gives
    // one), or an empty text when the source cannot be read.
    QString saveWithoutUploadFile(const QString &path, std::optional<qint64> fileSize = std::nullopt);
    // The same in two steps, for a copy made elsewhere (on a worker, say): the stored name chosen
    // and the reference made now, the copy (copyFileInPieces from `source` to `target`) left to the
    // caller. None when the source cannot be read or the "file" folder cannot be made.
    struct AttachmentCopy
    {
        QString source;
        QString target;    // absolute path in the data folder
        QString reference; // as saveWithoutUploadFile returns it
    };
    std::optional<AttachmentCopy> prepareAttachment(const QString &path, std::optional<qint64> fileSize = std::nullopt);
    // Copies a note ("-copy" title, end of the source's sibling list) and makes the copy current
    // without notifying. None when the source cannot be read.
    std::shared_ptr<Entity> copyEntity(const QString &id);
    // Moves note `id`: without `to` to the front of the root list; with `isChild` to the end of
    // `to`'s children; otherwise right below `to`. Onto its own parent it becomes the first child.
    // Refused (false, nothing changed) into the note's own subtree or when the note, the target
    // or the target's parent cannot be read.
    bool moveEntity(const QString &id, const QString &to = QString(), bool isChild = false);
    // Renumbers a sibling list ("0", "1", ...) after treeDelays.renumber ms, as the list stands
    // then: the root list when `ownerId` is empty, else the children of that note.
    void updateIndex(const QString &ownerId);
    // Moves a note to the recycle bin; with `deleteChildren` its descendants too, each as a note
    // of its own. The note keeps its tags there, for recycleEntity. Does not notify by itself.
    void deleteEntity(const QString &id, bool deleteChildren = false);
    // deleteEntity(id, true) with the rows of the note list dropped on a later turn of the event
    // loop of their own (inTurnOfItsOwn()) unless the current note goes with the subtree: the
    // steps queued after this call find them dropped.
    void deleteSubtreeInTurns(const QString &id);
    void deleteChildrenEntity(const QStringList &ids);
    // Restores a note of the recycle bin as the last root note, with its tags.
    void recycleEntity(const QString &id);
    // Removes a note for good: its file, and its id from every list and children list.
    void deleteEntityForever(const QString &id, bool needApi = true, bool needRefresh = true);
    // Empties the recycle bin.
    void clearRecycle();
    // Makes a note current (an empty id: the first live note) and, unlike switchEntityOnly, shows
    // all notes again and clears the tag. The previous current note is unloaded. Do not notify.
    void switchEntity(const QString &id);
    void switchEntityOnly(const QString &id = QString());
    // The ancestors of the current note, root-most first, as {"title", "id"} maps.
    [[nodiscard]] QList<QVariantMap> getEntityPath() const;
    [[nodiscard]] QList<QVariantMap> getPath(QList<QVariantMap> list, const Entity &note) const;
    // Flips the expand flag of a tree row and notifies.
    void onToggleFold(const QString &id);

    // ---- Lists, sorting, search and tags (note_machine_lists.cpp) ----

    // After an autosave: when the first row is another note, rebuild all notes and notify;
    // otherwise, when the note's title changed, its row takes the note's fields and notifies.
    void updateSearchListAfterChange(const QString &id);
    // Refreshes titles and summaries of the rows in place (notifying only when a title changed);
    // rows whose note has gone are dropped a little later.
    void updateSearchListWithoutChange();
    // "ALL", "TAG", "FAVOURITE" or "RECYCLE"; rebuilds the rows and notifies when it changes.
    // A filter change supersedes a running search.
    void setCurFoldType(const QString &type);
    // The caption of the note list.
    [[nodiscard]] QString curFoldText() const;
    // Sorts `ids` in place by sortRule and returns it.
    QStringList &sortFolderList(QStringList &ids) const;
    // Sets the sort rule, re-sorts the root list, saves the index and notifies.
    void setSortRule(qint64 rule);
    // Searches the live notes: a tag equal to the query (ignoring case), else (unless `isTag`)
    // the title, summary, text and diagram data holding it. An empty query shows all notes.
    // Note files are read on worker threads; rows arrive on this thread. A search asked for
    // while one runs replaces any waiting one and runs when the running one ends, whose results
    // are then dropped, so the list always ends with the newest query's rows. When notes change
    // while the files are read, the query runs again before its rows are shown.
    void search(const QString &query, bool isTag = false);
    // Note files the last finished search could not read or parse; they did not match.
    [[nodiscard]] int searchSkippedFiles() const { return m_searchSkippedFiles; }
    // The summaries of the note files the search consults before it reads a file (see
    // NoteContentIndex), made on worker threads. updateContentIndex() brings them up to date now
    // (only changed files are read again); contentIndexUpdated() tells when it is done.
    void updateContentIndex();
    [[nodiscard]] bool isIndexingContent() const { return m_contentIndexRun != nullptr; }
    [[nodiscard]] std::shared_ptr<const NoteContentIndex> contentIndex() const { return m_contentIndex; }
    // The search field's text, made on first use.
    SearchFieldController *searchController();
    void clearSearch();
    void setCurTag(const QString &tag);
    void addTag(const QString &tag);
    // Drops `tag` from tagList when no live note carries it any more.
    void removeTag(const QString &tag);
    // Takes `tag` off every live note and out of tagList.
    void removeCurTag(const QString &tag);
    void toggleFav(const QString &id);
    // Sets the password-access flag on a note and its whole subtree; saves the note files and
    // updates the list rows of those notes, without notifying.
    void setToSecret(const QString &id, bool value);
    void setChangeCurRefresh();
    void switchMenu(std::optional<bool> isShow = std::nullopt);
    void switchBar(std::optional<qint64> bar = std::nullopt);
    void switchToolMenu();
    // A drawing layer (whiteboard, mind map, flowchart) takes the page: the menu and list panes
    // are hidden, and what was shown is remembered (in memory) unless it is already.
    void hidePanesForCanvas();
    // The text layer is back: the panes hidden by hidePanesForCanvas() are shown again (a pane
    // the user opened meanwhile stays open). Nothing when nothing is remembered.
    void restorePanesAfterCanvas();

    // ---- Note relations and the link picker (note_machine_relations.cpp) ----

    // Rebuilds the relation graph of the current note: the notes are scanned for links on worker
    // threads, the graph is built here. Ignored while a rebuild runs or when no note is current.
    // Emits relationChanged() when it starts and relationChanged() and changed() when done; one
    // second later every note but the current one is unloaded.
    void updateRelation();
    // Whether tree relations take part in the graph; saved in the index. Does not notify.
    void setShowFather(bool value);
    // The link picker's search: an empty query lists the first 20 rows of the note list, any
    // other query the live notes matching it as the note search does (a tag equal to it, else a
    // title, summary, text or diagram holding it), newest first. Note files are read on worker
    // threads; a newer query cancels an older one, whose results are dropped. Emits
    // relationChanged() when the list is in.
    void searchRelation(const QString &query);
    // Delay of the unloading after a rebuild (ms); tests shorten it.
    int relationUnloadDelayMs = 1000;

    // ---- services ----

    [[nodiscard]] PreferenceStore &preferences() const { return *m_services.preferences; }
    // The secrets of this run over the credential store of the services (see CredentialCache).
    [[nodiscard]] CredentialCache &credentials() const { return *m_credentials; }
    [[nodiscard]] CloudService &cloud() const { return *m_services.cloud; }
    [[nodiscard]] DownloadQueue &downloads() const { return *m_services.downloads; }
    [[nodiscard]] const StoreTexts &texts() const { return *m_services.texts; }
    [[nodiscard]] const ImportedTextReader &importReader() const { return *m_services.importReader; }
private:
    QString importUtf8(const QString &title, QByteArray text, const QString &parentId, bool saveParent);
public:

    // ---- state ----

    EntityMap entityVos;
    QStringList allNoteList;
    QStringList foldList;
    QStringList recycleList;
    QStringList favList;
    QStringList deletedList;
    QStringList tagList;
    QList<NoteListRow> searchList;
    qint64 totalCount = 0;
    QString curEntityId;
    std::shared_ptr<Entity> curEntity;
    qint64 lastUpdateTime = 0;
    QString version = QStringLiteral("3.5.6");
    QString localPath;
    QString errorTxt;
    // The note the user asked for last whose file is there but cannot be read (damaged, torn,
    // not text), and why; empty once a readable note is current. Its file is never written.
    QString unreadableNoteId;
    NoteReadProblem unreadableReason;
    bool isFirstLaunch = true;
    bool isFileAsked = false;
    QString md5key;
    QString aiType = QStringLiteral("DeepSeek-R1");
    QString codeLanguage = QStringLiteral("dart");
    qint64 sortRule = 0;
    qint64 bar = 2;
    bool showMenu = true;
    // The panes as they were before a drawing layer hid them (see hidePanesForCanvas()).
    std::optional<qint64> barBeforeCanvas;
    std::optional<bool> menuBeforeCanvas;
    bool toolMenu = true;
    bool showFather = true;
    QString curFoldType = QStringLiteral("ALL");
    QMap<QString, QString> foldTypes;
    QString curTag;
    bool changeCurRefresh = false;
    bool isSearching = false;
    QStringList exampleIds;
    QStringList exampleTitles;
    QStringList exampleContents;
    QVariantMap userInfo;

    // Shell state.
    QString mainPage = QStringLiteral("/");
    bool isKeyboardShow = false;
    double keyboardHeight = 0.0;

    // Theme choices.
    ThemeMode themeMode = ThemeMode::System;
    QString themeStyle = QStringLiteral("light");
    std::optional<QColor> themeColor;
    std::optional<QColor> themeColorDark;
    QString fontFamily = QStringLiteral("msyh");
    double fontSize = 16.0;
    QString language;
    QString country;

    // Cloud account state (owned by the cloud subsystem).
    QString secretTip;
    QString siteUrl;
    QString fileHostUrl;
    QString accessKeyId;
    QString accessKeySecret;
    bool isUpdating = false;

    // File centre state (owned by the file centre).
    bool isFileCenter = false;
    QString fileCenterFolder;
    QVariantMap fileCenterMap;
    QVariantMap fileManagerMap;
    bool isFileCenterBusy = false;
    qint64 fileCenterBarToRestore = 0;

    // Relation graph of the current note and the link picker's results (memory only; see
    // note_machine_relations.cpp). They change through updateRelation() and searchRelation().
    bool isRelationLoading = false;
    QList<RelationVertex> relationVertexes; // in the order they were added
    QList<RelationEdge> relationEdges;      // in the order they were added; one per pair of notes
    QList<NoteListRow> relationSearchList;

    // What the last init() found wrong in the data folder; start-up tells the user.
    struct LoadReport
    {
        enum class IndexProblem {
            None,
            Missing,      // no index file (a new data folder, or one whose index was removed)
            Empty,        // an index file without any text
            Damaged,      // not readable, not JSON, nested too deep, or not an object
            SymbolicLink, // a link in place of the index file; set aside, never followed
        };
        IndexProblem indexProblem = IndexProblem::None;
        QString indexFile;          // the index file's name in the data folder
        QString indexError;         // why it was damaged, for the log
        QString setAsidePath;       // where the damaged index (or link) was put; empty if nowhere
        QStringList skippedFields;  // index fields and entries that were not taken, with reasons
        int adopted = 0;            // note files taken into the tree that the index did not list
        struct LeftOut
        {
            QString fileName; // relative to the data folder
            QString reason;
        };
        QList<LeftOut> leftOut;     // note files that could not be read while adopting
        // Whether the tree was rebuilt from the note files: the index was damaged, a link, or
        // missing or empty beside note files.
        [[nodiscard]] bool wasRebuilt() const;
    };
    LoadReport loadReport;

signals:
    void changed();
    // The data folder in use is now `path` (setLocalPath): the same notes, in another folder.
    // Views that show a path or a file of the folder (attachments, pictures, the avatar, the
    // folder's own setting) follow it; the others have nothing to do.
    void localPathChanged(const QString &path);
    // The relation graph or the link picker's results changed, or a rebuild started.
    void relationChanged();
    // The store finished loading (after the closing notification of init()).
    void loaded();
    // A refresh of the note files' summaries finished.
    void contentIndexUpdated();
    // The login token and the sync keys are in (see areCredentialsLoaded()). changed() comes
    // before it only when the token or the sync key differs from the one held until then.
    void credentialsLoaded();
    // The credential store refused to keep a secret: secrets are held for this session only
    // (sent once per run).
    void credentialsRefused();

private:
    // Rows of the note list, newest first, and the ids listed without a note of their own (they
    // are dropped a little later).
    struct ListRows
    {
        QList<NoteListRow> rows;
        QStringList stale;
    };
    [[nodiscard]] static ListRows listRowsOf(const QStringList &ids, const EntityMap &notes);
    void setSearchList(ListRows made);
    // When searchList holds the rows of all notes (`listedBefore` of them): drops the rows of
    // `gone`, brings the others up to date with their notes and sorts them again, as a list made
    // anew would be. False, leaving the rows alone, when they are not those of all notes.
    bool dropListRows(const QSet<QString> &gone, qsizetype listedBefore);
    // The same a slice of about `budgetNs` at a time (0: to the end), the rows kept so far held
    // by `drop`; the steps of inTurnOfItsOwn() wait for its last slice. A list made again
    // meanwhile is left as it is made.
    struct RowDrop
    {
        QSet<QString> gone;
        qsizetype listedBefore = 0;
        const NoteListRow *of = nullptr; // the list it drops from, as it was then
        qsizetype ofSize = 0;
        QList<NoteListRow> rows;
        qsizetype next = 0;
    };
    enum class RowDropDone { Dropped, More, Refused };
    RowDropDone dropListRowsSlice(RowDrop &drop, qint64 budgetNs);
    void dropListRowsInTurns(const std::shared_ptr<RowDrop> &drop);
    struct ParsedIndex;
    // A note file read on its own: the note (loaded), or why it could not be read. `missing`
    // tells a file that is not there (or cannot be opened) from one that holds no readable note.
    struct NoteRead
    {
        std::optional<Entity> entity;
        bool missing = false;
        NoteReadProblem problem;
    };
    // `forOpening`: the note is about to be opened, and its big diagram texts are read ahead
    // (Entity::mindMapReadAhead, diagram_read_ahead.h).
    [[nodiscard]] static NoteRead readNoteFile(const QString &id, bool forOpening = false);
    // The note of `id` as the current note, noting unreadableNoteId when its file cannot be read.
    std::shared_ptr<Entity> readCurrentNote(const QString &id, bool isSwitch);
    // Why the last note file that getEntityDetailById() found but could not read was refused.
    std::optional<NoteReadProblem> m_lastReadFailure;
    bool writeIndexText(const QString &path, const QByteArray &text);
    void writePendingSaves();
    void applyIndex(ParsedIndex &parsed, const QString &indexFile);
    void loadListedNotesWithoutEntry();
    // The note files directly in a folder, as it lists them.
    struct NoteFolderListing
    {
        bool anyEntry = false; // the folder could be read and holds any entry at all
        QByteArray ids;        // the ids of the files named "<uuid>.json", 36 bytes each, in the order listed
        // Made beside the listing from the index read ahead: its list of all notes `of`, that list
        // as a set, and the listed ids outside it in the order listed. They hold while the list of
        // all notes keeps the data of `of`.
        struct Known
        {
            QStringList of;
            QSet<QString> set;
            QStringList outside;
        };
        std::optional<Known> known;
    };
    [[nodiscard]] static NoteFolderListing listNoteFolder(const QString &folder);
    // Adopts note files the lists do not name, keeping them unloaded, and records files that
    // cannot be read in loadReport. Returns the number of note files in "entity". `listing`:
    // "entity" as listed a moment ago and unchanged since; none: it is listed now.
    int adoptUnlistedNoteFiles(NoteFolderListing *listing = nullptr);
    // "entity" listed on another thread, started by the constructor when it also starts init(),
    // so that the listing overlaps building the window. init() takes it when the folder is
    // unchanged since, else lists it again.
    struct FolderPreload;
    [[nodiscard]] static std::unique_ptr<FolderPreload> startFolderPreload(const PreferenceStore &preferences);
    // The reading started by startReadingAhead(), until a store takes it over.
    [[nodiscard]] static std::unique_ptr<FolderPreload> &readingAhead();
    [[nodiscard]] std::optional<NoteFolderListing> takeFolderPreload(const QString &entityFolder);
    // The index file read ahead, when `indexPath` is the one read and it is unchanged since.
    struct IndexRead;
    [[nodiscard]] std::optional<IndexRead> takeIndexPreload(const QString &indexPath);
    // The current note of the preloaded index, read with it, when it is note `id` and its file is
    // still the one read.
    [[nodiscard]] std::optional<Entity> takeCurrentNotePreload(const QString &id);
    // Reads the index from `bytes` (none: the file could not be opened); any thread.
    // `onRead` is told the index's list of all notes as soon as it is read.
    [[nodiscard]] static IndexRead readIndexFile(
        std::optional<IndexBytes> bytes,
        const std::function<void(const std::optional<QStringList> &)> &onRead = {});
    std::unique_ptr<FolderPreload> m_folderPreload;
    // The constructor's init() is still to come: it runs once the index read ahead is there.
    void initOnceIndexRead();
    bool m_autoInitPending = false;
    void createExampleNotes();
    QString setAsideDamagedIndex(const QString &indexPath);
    // Copies an index whose fields could not all be read next to it; the copy's path or empty.
    QString copyAsideDamagedIndex(const QString &indexPath);
    // The root list from the notes' parents, when the stored one cannot be read.
    void rebuildRootList();
    void scheduleStaleRowRemoval(const QString &id);

    // ---- Tree operations and lists: private (note_machine_tree.cpp, note_machine_lists.cpp) ----
    struct SearchRun;
    void switchTo(const QString &id, bool showAllNotes);
    [[nodiscard]] bool isInSubtreeOf(const QString &rootId, const QString &id) const;
    // What moving a note (and its descendants) to the recycle bin changed, before anything is
    // written: the notes to save, the tags they carried, and the recycled ids, descendants first.
    struct RecycleBatch
    {
        QList<std::shared_ptr<Entity>> touched;
        QSet<const Entity *> touchedSet;
        QStringList tags;
        QSet<QString> recycled;
        QStringList order;
        // The ids in the order they were taken (a parent before its children).
        QStringList visited;
    };
    bool recycleInMemory(const QString &id, bool deleteChildren, RecycleBatch &batch);
    // deleteEntity(), the list rows dropped on a turn of their own with `rowsInTurn`.
    void recycle(const QString &id, bool deleteChildren, bool rowsInTurn);
    void purgeFromLists(const QString &id);
    // A sibling list being renumbered a slice at a time (see updateIndex()).
    struct RenumberRun
    {
        QString ownerId;
        QStringList list;
        qsizetype next = 0;
    };
    // Renumbers the next part of `run`, for at most `budgetNs` (0: to the end); false once done.
    bool renumberSlice(RenumberRun &run, qint64 budgetNs);
    void scheduleRenumberSlice(const std::shared_ptr<RenumberRun> &run);
    // Finishes every renumbering under way at once.
    void finishRenumbering();
    // The renumbering under way per owner ("" for the root list); a newer one replaces it.
    QHash<QString, std::shared_ptr<RenumberRun>> m_renumberRuns;
    // Notes taken to the recycle bin whose copies are still to go to the save queue: handed over
    // a slice at a time, each copied as it is then, before the index is written and before any
    // of their files is read again.
    QList<std::shared_ptr<Entity>> m_recycledSaves;
    qsizetype m_recycledSavesNext = 0;
    static constexpr qsizetype kRecycledSavedAtOnce = 16;
    // Hands over the next recycled notes for at most `budgetNs` (0: all of them); false once done.
    bool saveRecycledSlice(qint64 budgetNs);
    void scheduleRecycledSaves();
    void finishRecycledSaves();
    static constexpr int kMaxSearchReruns = 3;
    void startSearch(const QString &query, bool isTag, int reruns = 0);
    [[nodiscard]] bool changedDuringSearch(const SearchRun &run) const;
    void finishSearch();
    std::shared_ptr<SearchRun> m_searchRun;
    int m_searchSkippedFiles = 0;
    // What the last finished search learnt about the note files (see SearchMemory).
    std::shared_ptr<const SearchMemory> m_searchMemory;
    std::optional<QPair<QString, bool>> m_pendingSearch;
    struct ContentIndexRun;
    void finishContentIndex();
    std::shared_ptr<ContentIndexRun> m_contentIndexRun;
    std::shared_ptr<const NoteContentIndex> m_contentIndex;
    bool m_contentIndexAgain = false;
    QTimer m_contentIndexTimer;
    SearchFieldController *m_searchController = nullptr;

    // ---- Note relations: private (note_machine_relations.cpp) ----
    struct RelationRun;
    struct RelationSearchRun;
    void finishRelation();
    void finishRelationSearch();
    void unloadAllButCurrent();
    std::shared_ptr<RelationRun> m_relationRun;
    std::shared_ptr<RelationSearchRun> m_relationSearchRun;
    std::shared_ptr<const SearchMemory> m_relationSearchMemory;
    QTimer m_relationUnloadTimer;

    Services m_services;
    std::unique_ptr<CredentialCache> m_credentials;
    // Reads the token and the sync keys of `indexFile` (and the preloaded secrets) without
    // waiting; the store takes them when they are in.
    void loadCredentials(const QString &indexFile);
    // getUserFromLocal() without its notification (init() tells once it has loaded).
    void readUserFromLocal();
    bool m_credentialsLoaded = false;
    quint64 m_credentialLoads = 0;
    bool m_initRunning = false;
    // searchList was made from allNoteList (and has lost only rows of notes gone since).
    bool m_rowsOfAllNotes = false;
    QTimer m_saveTimer;
    QTimer m_dateFormatTimer;
    // The steps of inTurnOfItsOwn() and the store's own slices (queueSlice()), one per turn.
    std::deque<std::function<void()>> m_viewSteps;
    std::deque<std::function<void()>> m_sliceSteps;
    QTimer m_stepTimer;
    static constexpr int kStepGapMs = 2;
    void queueSlice(std::function<void()> step);
    void runStep();
    // What the index file holds, taken on the UI thread: its fields and the note map's entries
    // as copies (Qt's texts and lists share their data), made into text on another thread.
    struct IndexSnapshot {
        OrderedJson head; // every member before "entityVos" (the lists empty)
        std::array<QStringList, 6> lists; // foldList, recycleList, favList, allNoteList, deletedList, tagList
        std::vector<std::pair<QString, Entity::IndexFields>> notes;
    };
    struct IndexWrite {
        QString path;
        QByteArray text;
        bool ok = false;
        QString error;
    };
    [[nodiscard]] std::shared_ptr<const IndexSnapshot> indexSnapshot() const;
    [[nodiscard]] OrderedJson indexHead() const;
    [[nodiscard]] std::array<QStringList, 6> indexLists() const;
    void queueIndexSave(const QString &target, std::shared_ptr<const IndexSnapshot> snapshot);
    // save() calls so far (a sliced save started before the last one is dropped).
    quint64 m_saveCalls = 0;
    // Saves of an index of more notes than this copy it in slices of this many ms (save()); how
    // many such copies are under way (shared with them, which may outlive the store).
    static constexpr qsizetype kIndexCopiedAtOnce = 2000;
    static constexpr int kIndexCopySliceMs = 4;
    std::shared_ptr<int> m_slicedSaves = std::make_shared<int>(0);
    [[nodiscard]] static OrderedJson indexJson(const IndexSnapshot &snapshot);
    [[nodiscard]] static QByteArray indexText(const IndexSnapshot &snapshot);
    // Takes the results of the finished background write (waiting for it when it runs); false
    // when one of its writes failed.
    bool takeIndexWrite();

    // Relative path → index waiting to be written, in the order of the first request.
    QList<QPair<QString, std::shared_ptr<const IndexSnapshot>>> m_pendingSaves;
    // The index writes under way on another thread (made into text and written there, so the UI
    // thread neither builds the text nor waits for the disk). Its result is ready once the writes
    // are done: taking it never waits for the thread itself to end.
    std::future<std::vector<IndexWrite>> m_indexWrite;
    // The thread that writes the index, kept between writes; going, it waits for the write under way.
    QThreadPool m_indexWriter;
};
