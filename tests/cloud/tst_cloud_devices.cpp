// Two computers on one account against the test server: what one does reaches the other, and
// neither ever loses, scrambles or exposes a note.
//
// Each computer has its own Documents folder, preferences, keyring, note store, client and
// workspace; the note files are found through the Documents folder in use, so every step on a
// computer runs with its folder (TwoDevices::use) and ends before the other's begins.

#include "cloud_fixture.h"

#include "cloud/block_diff.h"
#include "cloud/change_timer.h"
#include "cloud/cloud_texts.h"
#include "cloud/encrypt_data.h"
#include "cloud/secret_page.h"
#include "cloud/sync_crypto.h"
#include "cloud/workspace_cloud.h"
#include "editor/page/editor_machine.h"
#include "store/clock.h"
#include "store/entity.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QString kSharedAccount = QStringLiteral("two@example.com");

// Toasts and routes of a computer's workspace, recorded.
class DevicesUi final : public WorkspaceUi
{
public:
    void toast(QWidget *, const QString &text, ToastKind, int, bool) override { toasts << text; }
    bool pushNamed(const QString &name) override
    {
        routes << name;
        return true;
    }
    bool popRoute() override
    {
        routes << QStringLiteral("pop");
        return true;
    }
    QStringList toasts;
    QStringList routes;
};

struct Computer
{
    QString name;
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<PreferenceStore> prefs;
    std::shared_ptr<MemoryCredentialStore> keyring;
    std::shared_ptr<CloudApi> cloud;
    std::unique_ptr<NoteMachine> m;
    std::unique_ptr<EditorMachine> editor;
    std::shared_ptr<DevicesUi> ui;
    std::unique_ptr<WorkspaceContext> context;
    // What its synchronisations told the user.
    QStringList toasts;

    ~Computer()
    {
        context.reset();
        editor.reset();
        m.reset();
    }
};

class TwoDevices
{
public:
    std::unique_ptr<CloudTestServer> server = std::make_unique<CloudTestServer>();
    Computer a{QStringLiteral("A")};
    Computer b{QStringLiteral("B")};

    ~TwoDevices()
    {
        if (m_current)
            m_current->m->flushPendingSaves();
        setDocumentsFolder(QString());
    }

    // Both computers signed in to the account, cloud sync on, with no notes yet.
    bool start()
    {
        if (server->start() == 0)
            return false;
        for (Computer *d : {&a, &b}) {
            if (!setUp(*d))
                return false;
        }
        return true;
    }

    // Makes `d` the computer whose folder is in use.
    Computer &use(Computer &d)
    {
        if (m_current != &d) {
            if (m_current)
                m_current->m->flushPendingSaves();
            setDocumentsFolder(d.dir->path());
            m_current = &d;
        }
        return d;
    }

    template<class Call>
    QVariantMap wait(Computer &d, Call call, int ms = 10000)
    {
        use(d);
        QVariantMap result;
        bool done = false;
        call([&](const QVariantMap &r) {
            result = r;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, ms))
            result.insert(QStringLiteral("status"), QStringLiteral("TIMEOUT"));
        return result;
    }

    // One full synchronisation of `d`, its toasts recorded.
    bool sync(Computer &d, int ms = 20000)
    {
        use(d);
        bool done = false;
        d.cloud->commonDataInit(
            *d.m, [&d](const QString &text, bool) { d.toasts << text; }, [&done] { done = true; });
        const bool ended = QTest::qWaitFor([&] { return done; }, ms);
        d.m->flushPendingSaves();
        return ended;
    }

    // A new root note of `d` with `title` and `text`, uploaded.
    QString addNote(Computer &d, const QString &title, const QString &text)
    {
        use(d);
        d.m->addEntity(-1);
        const std::shared_ptr<Entity> note = d.m->curEntity;
        Entity::Update u;
        u.title = title;
        u.content = text;
        note->update(u);
        note->save();
        d.m->save();
        if (!QTest::qWaitFor([&] { return server->notes[kSharedAccount].contains(note->id); }))
            qWarning() << "the new note did not reach the service";
        return note->id;
    }

    // The text of note `id` on `d`, read from its file.
    QString textOn(Computer &d, const QString &id)
    {
        use(d);
        const std::shared_ptr<Entity> note = d.m->getEntityDetailById(id);
        return note && note->content ? *note->content : QStringLiteral("<none>");
    }

    // Switches the account to the encrypted mode with `password`, as the sync password page of
    // `d` does, and waits until the page has closed and its synchronisation has ended.
    bool confirmSecretPage(Computer &d, int mode, const QString &password)
    {
        use(d);
        std::unique_ptr<SecretPage> page(static_cast<SecretPage *>(createCloudPage(QStringLiteral("/secret"), *d.context, *d.cloud)));
        page->resize(600, 700);
        page->show();
        page->findChild<QRadioButton *>(mode == 1 ? QStringLiteral("mode1") : QStringLiteral("mode0"))->click();
        if (mode == 1)
            QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("password")), password);
        d.ui->routes.clear();
        page->findChild<QAbstractButton *>(QStringLiteral("confirmButton"))->click();
        const bool closed = QTest::qWaitFor([&] { return d.ui->routes.contains(QStringLiteral("pop")); }, 20000);
        const bool synced = QTest::qWaitFor([&] { return !d.m->isUpdating; }, 20000);
        d.m->flushPendingSaves();
        return closed && synced;
    }

    // Everything `d` sent to the service since `from` (request bodies, as text).
    QString sentSince(qsizetype from) const
    {
        QString all;
        for (qsizetype i = from; i < server->requests.size(); ++i)
            all += QString::fromUtf8(server->requests.at(i).body) + QLatin1Char('\n');
        return all;
    }

    // The blocks the service holds of note `id`.
    QStringList serverBlocks(const QString &id) const
    {
        QStringList blocks;
        for (const QJsonValue &item : server->notes[kSharedAccount][id].record.value(QStringLiteral("contents")).toArray())
            blocks << item.toObject().value(QStringLiteral("content")).toString();
        return blocks;
    }

private:
    bool setUp(Computer &d)
    {
        d.dir = std::make_unique<QTemporaryDir>();
        if (!d.dir->isValid())
            return false;
        use(d);
        d.prefs = std::make_shared<PreferenceStore>(d.dir->filePath(QStringLiteral("prefs.ini")));
        d.prefs->setString(QStringLiteral("site_url"), server->siteAddress());
        d.keyring = std::make_shared<MemoryCredentialStore>();
        CloudApi::Options options;
        options.http.connectTimeoutMs = 3000;
        options.http.receiveTimeoutMs = 5000;
        d.cloud = std::make_shared<CloudApi>(options);
        d.cloud->navigator = [](const QString &) { return true; };
        NoteMachine::Services services;
        services.preferences = d.prefs;
        services.credentials = d.keyring;
        services.cloud = d.cloud;
        services.downloads = std::make_shared<TestDownloads>();
        services.autoInit = false;
        services.analysisDelayMs = 600000;
        services.contentIndexDelayMs = -1; // reads note files through the folder in use
        d.m = std::make_unique<NoteMachine>(services);
        if (!d.m->init())
            return false;
        d.editor = std::make_unique<EditorMachine>(nullptr, d.prefs.get());
        d.ui = std::make_shared<DevicesUi>();
        WorkspaceContext::Services workspace;
        workspace.cloud = std::make_shared<WorkspaceCloud>(d.cloud);
        workspace.ui = d.ui;
        d.context = std::make_unique<WorkspaceContext>(*d.m, *d.editor, workspace);
        if (wait(d, [&](CloudApi::Done done) { d.cloud->loginApi(*d.m, kSharedAccount, server->code, done); })
                .value(QStringLiteral("status"))
            != QLatin1String("OK"))
            return false;
        if (wait(d, [&](CloudApi::Done done) { d.cloud->getUserInfoApi(*d.m, done); }).value(QStringLiteral("status"))
            != QLatin1String("OK"))
            return false;
        // Only the notes each test makes.
        d.m->clearAll();
        d.m->treeDelays.upload = 0;
        return d.m->userInfo.value(QStringLiteral("cloud")).toBool();
    }

    Computer *m_current = nullptr;
};

bool anyIsCipherWithoutMarker(const NoteMachine &notes, const QString &text)
{
    for (const QString &block : splitBlocks(text)) {
        if (EncryptData::looksLikeCipher(block) && !SyncCrypto::hasMarker(notes, block))
            return true;
    }
    return false;
}
} // namespace

class TestCloudDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
    }
    void cleanup() { Clock::reset(); }

    // A turns the account to encrypted sync. B, which read the profile before, learns it before
    // its next synchronisation: it sends none of its text in the clear and takes no cipher text
    // as a note's text; it says that the sync password is needed.
    void encryptionTurnedOnElsewhere()
    {
        TwoDevices t;
        QVERIFY(t.start());
        const QString shared = t.addNote(t.a, QStringLiteral("Plan"), QStringLiteral("the shared plan"));
        const QString diary = t.addNote(t.b, QStringLiteral("Diary"), QStringLiteral("diary start"));
        QVERIFY(t.sync(t.b));
        QCOMPARE(t.textOn(t.b, shared), QStringLiteral("the shared plan"));
        QVERIFY(t.confirmSecretPage(t.a, 1, QStringLiteral("secret-one")));
        QVERIFY(!t.serverBlocks(shared).join(QLatin1Char(' ')).contains(QStringLiteral("shared plan")));

        // B still holds the profile it read at sign-in, and writes in its note.
        t.use(t.b);
        QVERIFY(!t.b.m->userInfo.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool());
        {
            const std::shared_ptr<Entity> note = t.b.m->getEntityDetailById(diary);
            Entity::Update u;
            u.content = QStringLiteral("my private diary");
            note->update(u);
            note->save();
            t.b.m->save();
        }
        const qsizetype from = t.server->requests.size();
        QVERIFY(t.sync(t.b));
        QVERIFY2(!t.sentSince(from).contains(QStringLiteral("private diary")), qPrintable(t.sentSince(from)));
        QVERIFY(t.b.m->userInfo.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool());
        QCOMPARE(t.b.toasts.last(), S::current().secretTip());
        const QString sharedOnB = t.textOn(t.b, shared);
        QVERIFY2(!anyIsCipherWithoutMarker(*t.b.m, sharedOnB), qPrintable(sharedOnB));
        // Nor does a block post of B's change timer go out in the clear.
        t.server->requests.clear();
        const QVariantMap posted = t.wait(t.b, [&](CloudApi::Done done) {
            t.b.cloud->updateDockLineApi(*t.b.m, diary, {ChangeEntry{0, QStringLiteral("typed later")}}, false, done);
        });
        QCOMPARE(posted.value(QStringLiteral("status")).toString(), QStringLiteral("ERROR"));
        QVERIFY(!t.sentSince(0).contains(QStringLiteral("typed later")));
    }

    // Cipher text that reaches a computer syncing in the general mode (another device encrypted
    // after this one read the profile) never becomes the note's text: it gets the marker, which
    // the right password repairs, and the user is told.
    void cipherTextNeverTakenAsText()
    {
        TwoDevices t;
        QVERIFY(t.start());
        const QString shared = t.addNote(t.a, QStringLiteral("Plan"), QStringLiteral("first line\n\nsecond line"));
        QVERIFY(t.sync(t.b));
        QVERIFY(t.confirmSecretPage(t.a, 1, QStringLiteral("secret-one")));
        // The service's profile still says general sync, as B would have read it a moment before.
        t.server->accounts[kSharedAccount].encrypt = false;
        QVERIFY(t.sync(t.b));
        const QString onB = t.textOn(t.b, shared);
        QVERIFY2(!anyIsCipherWithoutMarker(*t.b.m, onB), qPrintable(onB));
        QVERIFY(SyncCrypto::hasMarker(*t.b.m, onB));
        QCOMPARE(t.b.toasts.last(), CloudTexts::encryptedElsewhere());
        // The marked blocks go back as the service's cipher text, never marked or in the clear.
        const QStringList held = t.serverBlocks(shared);
        t.server->requests.clear();
        QVERIFY(t.wait(t.b, [&](CloudApi::Done done) {
                     t.b.cloud->getDockNewApi(*t.b.m, shared, [done](const QVariantMap &r, std::shared_ptr<Entity>) { done(r); });
                 }).value(QStringLiteral("status"))
                == QLatin1String("OK"));
        const auto saves = t.server->requestsTo(QStringLiteral("/doc/save"));
        QCOMPARE(saves.size(), 1);
        QStringList sent;
        for (const QJsonValue &item : QJsonDocument::fromJson(saves.first().body).object().value(QStringLiteral("contents")).toArray())
            sent << item.toObject().value(QStringLiteral("content")).toString();
        QCOMPARE(sent, held);
        // With the account's password set on B, the text is readable again.
        t.server->accounts[kSharedAccount].encrypt = true;
        t.use(t.b);
        t.b.m->userInfo.insert(QStringLiteral("cloudSyncEncryptEnabled"), true);
        SyncCrypto::setMd5key(*t.b.m, QStringLiteral("secret-one"));
        SyncCrypto::checkAllNoteDecrypt(*t.b.m);
        QCOMPARE(t.textOn(t.b, shared), QStringLiteral("first line\n\nsecond line"));
    }

    // B enters another sync password than A used: before anything is uploaded under it, it is
    // checked against the text the service holds, refused in words, and nothing is uploaded; A
    // still reads all of its notes.
    void wrongPasswordUploadsNothing()
    {
        TwoDevices t;
        QVERIFY(t.start());
        QVERIFY(t.confirmSecretPage(t.a, 1, QStringLiteral("right-pass")));
        const QString welcome = t.addNote(t.a, QStringLiteral("Welcome"), QStringLiteral("welcome text of A"));
        QVERIFY(t.sync(t.a));
        QVERIFY(!t.serverBlocks(welcome).isEmpty());

        // B knows the mode, sets a wrong password, and has a newer copy of the same note.
        QVERIFY(t.wait(t.b, [&](CloudApi::Done done) { t.b.cloud->getUserInfoApi(*t.b.m, done); })
                    .value(QStringLiteral("status"))
                == QLatin1String("OK"));
        const qsizetype from = t.server->requests.size();
        QVERIFY(t.confirmSecretPage(t.b, 1, QStringLiteral("wrong-pass")));
        t.use(t.b);
        Entity::NewOptions options;
        options.id = welcome;
        auto copy = std::make_shared<Entity>(t.b.m->version, options);
        Entity::Update u;
        u.title = QStringLiteral("Welcome");
        u.content = QStringLiteral("B's newer text");
        u.updateTime = Clock::now() + 60000;
        copy->update(u);
        copy->save();
        t.b.m->entityVos.insert(welcome, copy);
        t.b.m->allNoteList.append(welcome);
        t.b.m->foldList.append(welcome);
        t.b.m->save();
        QVERIFY(t.sync(t.b));
        QCOMPARE(t.b.toasts.last(), CloudTexts::syncPasswordDiffers());
        // Nothing of B's text went up, in any form.
        const QString key = EncryptData::generateMD5(QStringLiteral("wrong-pass"));
        QVERIFY(!t.sentSince(from).contains(EncryptData::encryptAES(QStringLiteral("B's newer text"), key)));
        QVERIFY(!t.sentSince(from).contains(QStringLiteral("B's newer text")));
        // The change timer does not post it either.
        QVERIFY(t.wait(t.b, [&](CloudApi::Done done) {
                     t.b.cloud->updateDockLineApi(*t.b.m, welcome, {ChangeEntry{0, QStringLiteral("typed on B")}}, false, done);
                 }).value(QStringLiteral("msg"))
                == CloudTexts::syncPasswordDiffers());

        QVERIFY(t.sync(t.a));
        QCOMPARE(t.textOn(t.a, welcome), QStringLiteral("welcome text of A"));
        QVERIFY(!SyncCrypto::hasMarker(*t.a.m, t.textOn(t.a, welcome)));

        // With the right password B reads A's note and may upload again.
        QVERIFY(t.confirmSecretPage(t.b, 1, QStringLiteral("right-pass")));
        QCOMPARE(t.b.m->md5key, EncryptData::generateMD5(QStringLiteral("right-pass")));
        QVERIFY(t.wait(t.b, [&](CloudApi::Done done) {
                     t.b.cloud->updateDockLineApi(*t.b.m, welcome, {ChangeEntry{0, QStringLiteral("typed on B")}}, false, done);
                 }).value(QStringLiteral("status"))
                == QLatin1String("OK"));
    }

    // B changes the sync password while its copy of a note is older than the one A sent: A's
    // newer text stays, on the service and on both computers, now under the new password.
    void passwordChangeKeepsNewerEdits()
    {
        TwoDevices t;
        QVERIFY(t.start());
        QVERIFY(t.confirmSecretPage(t.a, 1, QStringLiteral("pass-one")));
        const QString id = t.addNote(t.a, QStringLiteral("Shared"), QStringLiteral("first version"));
        QVERIFY(t.sync(t.a));
        QVERIFY(t.wait(t.b, [&](CloudApi::Done done) { t.b.cloud->getUserInfoApi(*t.b.m, done); })
                    .value(QStringLiteral("status"))
                == QLatin1String("OK"));
        QVERIFY(t.confirmSecretPage(t.b, 1, QStringLiteral("pass-one")));
        QCOMPARE(t.textOn(t.b, id), QStringLiteral("first version"));

        // A writes a newer version (with a picture) and sends it.
        t.use(t.a);
        {
            const std::shared_ptr<Entity> note = t.a.m->getEntityDetailById(id);
            Entity::Update u;
            u.content = QStringLiteral("newer version from A\n\n![picture]({FILE}/pic.png)");
            u.updateTime = Clock::now();
            note->update(u);
            note->save();
            t.a.m->save();
        }
        QVERIFY(t.sync(t.a));

        // B, still holding the first version, changes the password.
        QVERIFY(t.confirmSecretPage(t.b, 1, QStringLiteral("pass-two")));
        const QString newer = QStringLiteral("newer version from A\n\n![picture]({FILE}/pic.png)");
        QVERIFY2(t.textOn(t.b, id).startsWith(newer), qPrintable(t.textOn(t.b, id)));
        const QString key2 = EncryptData::generateMD5(QStringLiteral("pass-two"));
        const QStringList held = t.serverBlocks(id);
        QVERIFY(held.size() >= 2);
        QCOMPARE(EncryptData::decryptAES(held.at(0), key2).value_or(QString()), QStringLiteral("newer version from A"));
    }

    // A makes a note and gives it a title in the same tick as its first text, with a clock a
    // minute behind the service's: the title reaches the service and B, and a title the service
    // refuses is posted again.
    void newTitleReachesTheOtherDevice()
    {
        TwoDevices t;
        QVERIFY(t.start());
        Clock::setSource([] { return QDateTime::currentMSecsSinceEpoch() - 60000; });
        const QString id = t.addNote(t.a, QString(), QString());
        t.use(t.a);
        ChangeTimer timer(*t.a.cloud);
        timer.intervalMs = 3600000;
        timer.start(*t.a.m, *t.a.editor);
        timer.tick(); // takes the note as it is
        const std::shared_ptr<Entity> note = t.a.m->curEntity;
        QCOMPARE(note->id, id);
        Entity::Update u;
        u.title = QStringLiteral("Shopping list");
        u.content = QStringLiteral("milk\n\nbread");
        note->update(u);
        timer.tick();
        QTRY_COMPARE(t.server->notes[kSharedAccount][id].record.value(QStringLiteral("title")).toString(),
                     QStringLiteral("Shopping list"));
        QVERIFY(t.sync(t.b));
        t.use(t.b);
        QCOMPARE(t.b.m->getEntityById(id)->title, QStringLiteral("Shopping list"));

        // Refused (the service holds a newer copy for a moment): sent again on a later tick.
        t.use(t.a);
        const qint64 held = t.server->notes[kSharedAccount][id].syncTime;
        t.server->notes[kSharedAccount][id].syncTime = QDateTime::currentMSecsSinceEpoch() + 3600000;
        const qsizetype posts = t.server->requestsTo(QStringLiteral("/doc/extra-save/v2")).size();
        u = {};
        u.title = QStringLiteral("Shopping list, Saturday");
        note->update(u);
        timer.tick();
        QTRY_COMPARE(t.server->requestsTo(QStringLiteral("/doc/extra-save/v2")).size(), posts + 1);
        QTest::qWait(50);
        QCOMPARE(t.server->notes[kSharedAccount][id].record.value(QStringLiteral("title")).toString(), QStringLiteral("Shopping list"));
        t.server->notes[kSharedAccount][id].syncTime = held;
        timer.tick();
        QTRY_COMPARE(t.server->notes[kSharedAccount][id].record.value(QStringLiteral("title")).toString(),
                     QStringLiteral("Shopping list, Saturday"));
    }

    // One id that is no note id, and one record that cannot be used, in the service's replies:
    // the others are taken, the run says that some records could not be used, and the next
    // synchronisation goes on as usual.
    void badRecordsAreLeftOut()
    {
        TwoDevices t;
        QVERIFY(t.start());
        QStringList ids;
        for (int i = 0; i < 3; ++i)
            ids << t.addNote(t.a, QStringLiteral("Note %1").arg(i), QStringLiteral("text %1").arg(i));
        t.server->extraCheckAll = QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("../../etc/passwd")}}};
        t.server->extraListRecords = QJsonArray{QJsonObject{{QStringLiteral("docId"), QStringLiteral("not-a-note-id")},
                                                           {QStringLiteral("status"), 0},
                                                           {QStringLiteral("parentId"), QStringLiteral("0")}}};
        QVERIFY(t.sync(t.b));
        t.use(t.b);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(t.textOn(t.b, ids.at(i)), QStringLiteral("text %1").arg(i));
        QCOMPARE(t.b.toasts, QStringList{CloudTexts::recordsSkipped(2)});
        QVERIFY(!QFileInfo::exists(t.b.dir->filePath(QStringLiteral("kavenda/entity/not-a-note-id.json"))));

        // The service is fine again: nothing is left to exchange.
        t.server->extraCheckAll = {};
        t.server->extraListRecords = {};
        const qsizetype batches = t.server->requestsTo(QStringLiteral("/doc/list/v2")).size();
        QVERIFY(t.sync(t.b));
        QCOMPARE(t.server->requestsTo(QStringLiteral("/doc/list/v2")).size(), batches);
    }
};

QTEST_MAIN(TestCloudDevices)
#include "tst_cloud_devices.moc"
