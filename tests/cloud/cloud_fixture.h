/*
 * Builds a complete note store around a loopback server, so that tests can drive real cloud calls
 * and inspect what reaches the disk. setUp() must succeed first: it creates the folder, server,
 * preferences, credentials and client, then hands them to the NoteMachine as services. The waiting
 * helpers turn callback-style calls into plain return values by running the event loop. Log
 * capture is separate and lasts as long as its object.
 */
#pragma once

// A note store in a temporary data folder whose cloud service is the real client talking to the
// test server on a loopback port. The token lives in an in-memory credential store.

#include "cloud_test_server.h"

#include "cloud/cloud_api.h"
#include "l10n/s.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Downloads over the network into the target file (the avatar picture).
class TestDownloads final : public DownloadQueue
{
public:
    void download(const QUrl &url, const QString &target, std::function<void(bool)> done) override
    {
        QNetworkReply *reply = m_network.get(QNetworkRequest(url));
        // The reply is the context object and is released with deleteLater(), since it is still
        // emitting its signal here.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, target, done] {
            reply->deleteLater();
            bool ok = reply->error() == QNetworkReply::NoError;
            if (ok) {
                // QSaveFile replaces the target only on commit(), so a failed write leaves an
                // earlier picture as it was. After a network error the target isn't opened at all.
                QSaveFile file(target);
                ok = file.open(QIODevice::WriteOnly) && file.write(reply->readAll()) >= 0 && file.commit();
            }
            done(ok);
        });
        // Counts downloads started, whether or not they succeed later.
        ++count;
    }
    int count = 0;

private:
    QNetworkAccessManager m_network;
};

// Every message of the cloud's log categories, captured.
class LogCapture
{
public:
    LogCapture()
    {
        // The lines are static because a Qt message handler is a plain function without an object.
        // Clearing them here, not in the destructor, keeps them readable after the capture ends.
        s_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("kavenda.*=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList &lines() { return s_lines; }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &text) { s_lines << text; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class CloudFixture
{
public:
    // Members are destroyed in reverse order, so the folder is removed after everything declared
    // below it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CloudTestServer> server;
    std::shared_ptr<PreferenceStore> prefs;
    std::shared_ptr<MemoryCredentialStore> credentials;
    std::shared_ptr<CloudApi> cloud;
    std::shared_ptr<TestDownloads> downloads;
    std::unique_ptr<NoteMachine> m;
    QStringList routes; // routes the cloud asked for

    // Short time-outs so that the fault cases end quickly.
    bool setUp(bool configured = true, int receiveTimeoutMs = 1500)
    {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return false;
        // Set before the store is created, so that its data goes into the temporary folder.
        setDocumentsFolder(dir->path());
        server = std::make_unique<CloudTestServer>();
        if (server->start() == 0)
            return false;
        prefs = std::make_shared<PreferenceStore>(dir->filePath(QStringLiteral("prefs.ini")));
        // Without this entry the preferences hold no site address, which gives tests an
        // unconfigured cloud.
        if (configured)
            prefs->setString(QStringLiteral("site_url"), server->siteAddress());
        credentials = std::make_shared<MemoryCredentialStore>();
        CloudApi::Options options;
        options.http.connectTimeoutMs = 1500;
        // By default 1500 ms, below the 5000 ms that wait() and post() allow.
        options.http.receiveTimeoutMs = receiveTimeoutMs;
        cloud = std::make_shared<CloudApi>(options);
        // Records the route instead of opening a screen, and reports success.
        cloud->navigator = [this](const QString &route) {
            routes << route;
            return true;
        };
        downloads = std::make_shared<TestDownloads>();
        NoteMachine::Services services;
        services.preferences = prefs;
        services.credentials = credentials;
        services.cloud = cloud;
        services.downloads = downloads;
        // Start-up is left to the explicit init() below, whose result becomes that of setUp().
        services.autoInit = false;
        services.analysisDelayMs = 60000;
        m = std::make_unique<NoteMachine>(services);
        return m->init();
    }

    ~CloudFixture()
    {
        // The store goes first, while its client and data folder are still in place; only then is
        // the folder setting cleared.
        m.reset();
        cloud.reset();
        setDocumentsFolder(QString());
    }

    // Runs an account call and waits for its result.
    template<class Call>
    QVariantMap wait(Call call, int ms = 5000)
    {
        QVariantMap result;
        bool done = false;
        call([&](const QVariantMap &r) {
            result = r;
            done = true;
        });
        // The condition is checked before waiting, so a callback that has already run returns at
        // once. On time-out the map holds just the status "TIMEOUT".
        if (!QTest::qWaitFor([&] { return done; }, ms))
            result.insert(QStringLiteral("status"), QStringLiteral("TIMEOUT"));
        return result;
    }

    ApiReply post(const QString &path, const OrderedJson &body = OrderedJson(), int ms = 5000)
    {
        ApiReply result;
        bool done = false;
        cloud->client().post(path, body, [&](const ApiReply &r) {
            result = r;
            done = true;
        });
        // A time-out shows only in the message; the other fields keep their defaults.
        if (!QTest::qWaitFor([&] { return done; }, ms))
            result.message = QStringLiteral("TIMEOUT");
        return result;
    }

    // Signs `account` in by code through the client.
    QVariantMap signInByCode(const QString &account)
    {
        return wait([&](CloudApi::Done done) { cloud->loginApi(*m, account, server->code, done); });
    }

    // Every file below the temporary folder (data folder and preferences) that holds `text`.
    QStringList filesHolding(const QString &text) const
    {
        QStringList found;
        // Hidden files must be asked for explicitly, or text in a dot file would go unnoticed.
        QDirIterator it(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // Compares raw bytes with the UTF-8 form of the text, so an encoded or encrypted copy
            // does not match. Files that cannot be opened are skipped.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
                found << path;
        }
        return found;
    }
};
