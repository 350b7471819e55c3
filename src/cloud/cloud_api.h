#pragma once

#include "cloud/api_client.h"
#include "cloud/block_diff.h"
#include "cloud/cloud_addresses.h"
#include "store/note_services.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Entity;
class QNetworkAccessManager;
struct DecodedRecordText;

// Tells the views of a running synchronisation's progress without rebuilding everything that
// listens to the note store.
class SyncNotifier final : public QObject
{
    Q_OBJECT
signals:
    void progressChanged(int done, int total);
};

// The lower-case hexadecimal MD5 digest of the UTF-8 bytes of `text`: the form in which a login
// password leaves the device.
[[nodiscard]] QString generateMD5(const QString &text);

// How a request carries an account: "email" when it holds "@", else "mobile"; the other empty.
[[nodiscard]] OrderedJson accountFields(const QString &account, const char *mobileKey = "mobile",
                                        const char *emailKey = "email");

// The cloud service as the note store sees it, and the account calls of the signed-in user.
//
// It owns the store's one HTTP client (ApiClient). Every call answers a result map
// {"status": "OK" | "ERROR", "msg", ...} through its handler, never an exception; the handler runs
// later than the call, on the UI thread. The profile lives in NoteMachine::userInfo; the login
// token in the credential store only (and in memory while signed in). Passwords arrive here as
// digests (generateMD5) and are neither logged nor stored.
class CloudApi final : public CloudService
{
public:
    using Done = std::function<void(const QVariantMap &result)>;

    struct Options
    {
        ApiClient::Options http;
    };

    explicit CloudApi(Options options = {});
    ~CloudApi() override;

    // ---- CloudService ----
    void initHttp(NoteMachine &notes) override;
    void analysis(NoteMachine &notes) override;
    QVariantMap verifyCloud(NoteMachine &notes) override;

    // ---- client and settings ----
    [[nodiscard]] ApiClient &client() { return *m_client; }
    [[nodiscard]] const CloudAddresses &addresses() const { return m_addresses; }
    // Stores new service addresses and applies them to the client and the store.
    void setAddresses(NoteMachine &notes, const CloudAddresses &addresses);
    // Shows a named route (the login page after an expired login); set by the application.
    std::function<bool(const QString &route)> navigator;

    // ---- the reply rules ----
    // {"status": "ERROR", "msg": the reply's message}. When the service says the login is missing
    // or expired, first signs out locally and opens "/login". Only the service's own words count:
    // a request refused here for want of a token (in whatever interface language) signs nobody out.
    QVariantMap handleLoginError(NoteMachine &notes, const ApiReply &reply);
    // An account is known (the profile's "phone").
    [[nodiscard]] static bool isLogin(const NoteMachine &notes);
    [[nodiscard]] static QString getToken(const NoteMachine &notes);
    // Stores the token in the credential store (empty: removes it) and in the profile.
    static void setToken(NoteMachine &notes, const QString &token);

    // ---- account calls ----
    void getVerifyCodeApi(NoteMachine &notes, const QString &account, Done done);
    void loginApi(NoteMachine &notes, const QString &account, const QString &code, Done done);
    void passwordLoginApi(NoteMachine &notes, const QString &account, const QString &passwordDigest, Done done);
    // {"status": "OK", "cloud", "hasPassword"} once the profile (and a new avatar picture) is in.
    void getUserInfoApi(NoteMachine &notes, Done done);
    struct ProfileChange
    {
        std::optional<QString> newName;
        std::optional<bool> openSync;
        std::optional<bool> cloudSyncEncryptEnabled;
        std::optional<QString> avatar;
    };
    void modifyUserInfoApi(NoteMachine &notes, const ProfileChange &change, Done done);
    void modifyLogeInfoApi(NoteMachine &notes, const QString &account, const QString &code,
                           const std::optional<QString> &newPhone,
                           const std::optional<QString> &passwordDigest, Done done);
    void logoutApi(NoteMachine &notes, Done done);
    // Signs out: tells the server unless `isLocal`, forgets the token, name, id, avatar and cloud
    // flag (the account stays known), the current note and the sync key; with `isNeedClean` also
    // starts removing the account's local notes. `done` runs when it has finished locally.
    void logout(NoteMachine &notes, bool isLocal, bool isNeedClean, std::function<void()> done = {});
    void deleteUserApi(NoteMachine &notes, Done done);
    // Uploads the attachment `name` (in the data folder's "file" folder) to object storage under
    // "<user id>/<name>": {"status": "OK", "ossPath": its address on the file host}, or an error
    // (the pre-flight check's message, or "File upload failed").
    void upLoadFileToOss(NoteMachine &notes, const QString &name, Done done);
    // {"status": "OK", "accessKeyId", "accessKeySecret"}: temporary object-storage credentials.
    // They are kept in memory only (NoteMachine), never logged, and dropped at logout.
    void getOssKey(NoteMachine &notes, Done done);
    // The form upload's content type: "image/<ext>" for picture extensions, else
    // "multipart/form-data".
    [[nodiscard]] static QString contentTypeFor(const QString &extension);
    static const char kUploadPolicy[];
    // Uploads the file at `localPath` under object key `key` by a signed browser form (credentials
    // fetched when none are cached); `progress` gets the fraction sent (two decimals). `done`:
    // {"status": "OK", "ossPath"} only when the storage accepted the file, else an error.
    void uploadObject(NoteMachine &notes, const QString &localPath, const QString &key, const QString &extension,
                      std::function<void(double)> progress, Done done);

    // ---- attachments (attachments.cpp) ----
    QString attachmentCloudAddress(NoteMachine &notes, const QString &fileName) override;
    bool upLoadFile(NoteMachine &notes, const QString &reference, const QString &extension) override;
    void entityFileSync(NoteMachine &notes, const QString &id) override;
    // The same pass with its outcome: {"status", "uploaded": count, "failed": count}.
    void entityFileSync(NoteMachine &notes, const QString &id, Done done);
    // The local path of a full reference ("{FILE}/name||size||url"); a missing file is fetched
    // from its address on the file host. Empty when the reference leaves the attachment folder.
    QString reduceUrl(NoteMachine &notes, const QString &reference);
    // Fetches `url` of the file host into the attachment folder under its last path segment (a
    // plain file name, else refused); `cb` gets (success, local path, message) exactly once.
    void downloadFileFromUrl(NoteMachine &notes, const QString &url,
                             std::function<void(bool, const QString &, const QString &)> cb);
    // Hands the store over to the signed-in account (see the sign-in sequence).
    static void userChange(NoteMachine &notes, bool isDefault);

    // When the last sign-in of this run succeeded (ms since the epoch), 0 before one.
    qint64 signInTime = 0;

    // ---- note synchronisation (cloud_sync.cpp) ----
    // Notes travel as note sync records. Ids, parent ids and child ids that come from the service
    // are taken only in the shape the store writes (UUIDs); a reply holding anything else, or a
    // value of the wrong type, is refused as a whole and nothing of it is written.

    // The full synchronisation: the update check, the state list, the exchange in batches of ten
    // (progress in syncProgress, listeners notified after each batch), the tag list, the
    // file-centre pass. `toast` shows the outcome (text, success); `done` runs at the end.
    // NoteMachine::isUpdating is set meanwhile and cleared however the run ends.
    // With `sayWhenInStep` (a run the user asked for) a run that finds nothing to exchange says
    // so too; otherwise it shows nothing.
    using Toaster = std::function<void(const QString &text, bool success)>;
    void commonDataInit(NoteMachine &notes, Toaster toast, std::function<void()> done, bool sayWhenInStep = false);
    struct SyncProgress
    {
        int done = 0;  // notes exchanged so far in the running synchronisation
        int total = 0; // notes to exchange (0 while unknown)
    };
    SyncProgress syncProgress;
    // The last synchronisation that ended went through: every exchange it started was taken.
    bool lastSyncOk = false;
    // What the last synchronisation that ended told the user (empty: nothing).
    QString lastSyncResult;
    // The service time of the last synchronisation that went through in this run of the program
    // (0: none; the first run after start-up or sign-in compares every note).
    qint64 lastSyncTime = 0;
    [[nodiscard]] SyncNotifier &notifier() const { return *m_notifier; }
    // The least time between two refreshes of the lists and the index during a synchronisation
    // (ms): the store's listeners rebuild on each, and the index is written on each. The last
    // batch always refreshes.
    int publishIntervalMs = 500;
    // The file-centre pass that ends a synchronisation (installed with the file centre); unset,
    // there is none.
    std::function<void(NoteMachine &notes, std::function<void()> done)> fileCenterPass;
    // Notes per exchange request.
    int batchSize = 10;

    // verifyCloud(), and also refused in the encrypted sync mode while the sync key is not a
    // usable key (nothing is ever sent in the clear there), or is a key the service's notes
    // showed to be another than the account's (ensureKeyVerified).
    QVariantMap verifySync(NoteMachine &notes);
    // The profile read from the service at most `maxAgeMs` ago (0: now), so that the sync mode
    // another device chose is known before notes travel: `then` gets {"status": "OK"} or the
    // error of the profile call. At once when the profile is fresh enough.
    void withFreshProfile(NoteMachine &notes, qint64 maxAgeMs, Done then);
    // How old the profile may be before a block post or a single-note upload reads it again (ms):
    // long enough to serve the posts of one tick, short enough that no text travels in the clear
    // after another device turned the account to encrypted sync.
    qint64 profileMaxAgeMs = 2000;
    // In the encrypted sync mode, checks the sync key before the first upload under it: it must
    // decrypt some text the service holds (the notes `candidates` first, then the local ones).
    // When the service's text decrypts with neither it nor the key before the last password
    // change, the key is refused for this run: {"status": "ERROR", "msg"} and nothing is
    // uploaded under it. A service with no encrypted text yet takes any key. Once per key and run.
    void ensureKeyVerified(NoteMachine &notes, const QStringList &candidates, Done done);
    // Whether `key` was refused by ensureKeyVerified in this run.
    [[nodiscard]] bool isKeyRefused(const QString &key) const { return !key.isEmpty() && key == m_refusedKey; }
    // {"status": "OK", "isNeedUpdate"}: whether the service changed anything since the last
    // synchronisation that went through (lastSyncTime).
    void checkUpdateApi(NoteMachine &notes, Done done);
    // {"status": "OK", "docs": QStringList of the note ids to exchange}.
    void checkNotesUpdateApi(NoteMachine &notes, Done done);
    // Exchanges the notes `ids` (at most ten): sends this side's records, applies the ones that
    // come back, saves the index once. {"status": "OK", "isCurrentUpdate": false, "syncTime"}.
    void getNotesNewApi(NoteMachine &notes, const QStringList &ids, Done done);
    static void dealWithStatus(NoteMachine &notes, int status, const QString &id, const QString &parentId);
    // Replaces the tag list with the service's (an absent list keeps it).
    void getGlobalTagsApi(NoteMachine &notes, Done done);
    static void dealWithTag(NoteMachine &notes, const QStringList &tags);
    // Sets NoteMachine::isUpdating; notifies when it changes.
    static void setIsUpdating(NoteMachine &notes, bool updating);

    using FetchDone = std::function<void(const QVariantMap &result, std::shared_ptr<Entity> note)>;
    // Uploads note `id` whole and applies the record that comes back: {"status": "OK"} and the note.
    void getDockNewApi(NoteMachine &notes, const QString &id, FetchDone done);
    // {"status": "OK", "isNeedUpdate"}: whether the service holds a newer version of note `id`.
    void checkDockApi(NoteMachine &notes, const QString &id, qint64 updateTime, Done done);
    // Posts one field of note `id` ("title", "parentId", "askParentId", "bgFilePath",
    // "flowChartContent", "mindMapContent", "height" or "width").
    void updateExtraApi(NoteMachine &notes, const QString &id, const QString &field, const QString &value, Done done);
    // Posts changed blocks (`paints` false) or strokes of note `id`.
    void updateDockLineApi(NoteMachine &notes, const QString &id, const QList<ChangeEntry> &changes, bool paints,
                           Done done);
    // Stamps every live note with the current time so that the next synchronisation sends it.
    static void updateAllNoteEditTime(NoteMachine &notes);
    // The same, and every live note is kept ahead of the service until an exchange has sent it
    // whole (after a change of sync mode or password, so that the service's copy is replaced).
    void resendAllNotes(NoteMachine &notes);

    // ---- CloudService: the calls of the note tree, lists and bin (results ignored) ----
    void getDockNewApi(NoteMachine &notes, const QString &id) override;
    void deleteDocApi(NoteMachine &notes, const QString &id, bool recycled) override;
    void deleteForeverDocApi(NoteMachine &notes, const QStringList &ids) override;
    void favDocApi(NoteMachine &notes, const QString &id, bool isFav) override;
    void docTagApi(NoteMachine &notes, const QString &id, const QString &tag, int status) override;
    void updateExtraApi(NoteMachine &notes, const QString &id, const QString &field, const QString &value) override;
    // The same calls with their result, for the tests.
    void deleteDocApi(NoteMachine &notes, const QString &id, bool recycled, Done done);
    void favDocApi(NoteMachine &notes, const QString &id, bool isFav, Done done);
    void docTagApi(NoteMachine &notes, const QString &id, const QString &tag, int status, Done done);
    void deleteForeverDocApi(NoteMachine &notes, const QStringList &ids, Done done);

    // Whether a record from the service may replace the open note now. Set by the change timer's
    // owner: false while the editor holds edits not yet saved, so that none is lost. Unset: yes.
    std::function<bool(const QString &id)> mayReplaceCurrent;
    // Runs after a synchronisation replaced the open note's content, so that the editor shows it
    // (and its next save starts from it).
    std::function<void(const std::shared_ptr<Entity> &note)> currentReplaced;
    // Requests and index saves made by synchronisation batches, for the benchmark and the tests.
    struct SyncCounters
    {
        int requests = 0;
        int indexSaves = 0;
        int notesSent = 0;     // full records sent
        int notesApplied = 0;  // records taken into the store
        int previousKeyReads = 0; // records readable only with the key before the last password change
        int skippedRecords = 0;   // records or ids of a reply that could not be used
        int encryptedElsewhere = 0; // records that came encrypted while this device does not encrypt
        int keyProbes = 0;        // requests made to check a sync key
    };
    SyncCounters counters;

private:
    // Posts a note state call: the pre-flight check, the request, the reply's "syncTime" (when
    // `stamp`) taken as the note's update time.
    void postStateCall(NoteMachine &notes, const QString &path, const OrderedJson &body, const QString &id, bool stamp,
                       Done done);
    // Applies one checked record of the service (status 0 or 1: taken into the note and its file;
    // 2: the note deleted here) and moves the id between the lists. `sentTimes` are the update
    // times of the records just sent: the open note changed since then keeps its edits.
    // `decodedText`: its blocks, decoded already (decodeBigRecords).
    std::shared_ptr<Entity> applyRecord(NoteMachine &notes, const OrderedJson &record, bool keepLoaded,
                                        const QHash<QString, qint64> &sentTimes,
                                        const DecodedRecordText *decodedText = nullptr);
    // Decodes the blocks of the big ones among the `usable` records on a worker thread, so that a
    // note of many megabytes never holds the window; `then` runs on the UI thread with them (by
    // index; at once when there is none).
    using DecodedTexts = QHash<qsizetype, std::shared_ptr<const DecodedRecordText>>;
    void decodeBigRecords(NoteMachine &notes, std::shared_ptr<const OrderedJson> records, const QList<bool> &usable,
                          std::function<void(const DecodedTexts &)> then);
    // Both sign-ins: a reply without a token is an error and stores nothing.
    void signIn(NoteMachine &notes, const QString &path, OrderedJson body, const QString &account, Done done);

    Options m_options;
    CloudAddresses m_addresses;
    // Attachments whose upload was started and has not been accepted yet (name -> object key):
    // their references already carry the cloud address, so the note's next pass retries them.
    QHash<QString, QString> m_pendingUploads;
    // Notes to send whole in the next exchange (resendAllNotes); posts of single fields or blocks
    // do not count as sending them.
    QSet<QString> m_resend;
    // The latest time the service gave each note in this run (its answers' "syncTime"), so
    // that a field post is never older than what the service holds, whatever this clock says.
    QHash<QString, qint64> m_serverTimes;
    void rememberServerTime(const QString &id, const OrderedJson &data);
    // The profile was last read from the service at this time (invalid: not in this run).
    QElapsedTimer m_profileAt;
    // The sync keys checked against the service's notes in this run.
    QString m_verifiedKey;
    QString m_refusedKey;
    // Callers waiting for the running key check (none: no check runs).
    std::vector<Done> m_keyWaiters;
    void probeKey(NoteMachine &notes, QStringList candidates, int probes);
    void finishKeyCheck(const QVariantMap &result);
    // Runs `then` when text may be uploaded: the local check, a profile not older than
    // profileMaxAgeMs, the local check again, the sync key (ensureKeyVerified).
    void beforeUpload(NoteMachine &notes, const QStringList &candidates, Done then);
    // Sends the note `id` whole (getDockNewApi) once the profile and the key are checked.
    void uploadNote(NoteMachine &notes, const QString &id, FetchDone done);
    // Posts block changes (updateDockLineApi) once the profile and the key are checked.
    void postBlocks(NoteMachine &notes, const QString &id, const QList<ChangeEntry> &changes, bool paints, Done done);
    // The index's lastUpdateTime when the last synchronisation ended: a later local save means
    // local changes the service may not have (none known at start: the first run checks all).
    std::optional<qint64> m_savedAtSync;
    // Refreshing the lists, the index and the listeners after a batch (throttled during a run,
    // one at a time). The work is cut into turns of the event loop (the index copy in slices),
    // so that the UI thread is never held for long however many notes there are.
    void publish(NoteMachine &notes, bool force);
    // Runs `then` once no publish is under way or owed (one owed is made first).
    void afterPublishing(NoteMachine &notes, std::function<void()> then);
    bool m_publishing = false;
    std::vector<std::function<void()>> m_afterPublish;
    QElapsedTimer m_lastPublish;
    bool m_publishPending = false;
    int m_runs = 0;
    SyncNotifier *m_notifier = nullptr;
    std::unique_ptr<QObject> m_context; // owns the clients and guards late callbacks
    ApiClient *m_client = nullptr;
    QNetworkAccessManager *m_reportNetwork = nullptr;
};
