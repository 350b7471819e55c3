// Font and file downloads: the target exists only after a complete, successful download.

#include "app/network_download_queue.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers every request with `response` and then closes the connection.
class OneShotServer : public QTcpServer
{
public:
    // Takes the raw bytes of a whole HTTP response, status line and headers included, so a test
    // row controls exactly what the client sees.
    explicit OneShotServer(QByteArray response)
        : m_response(std::move(response))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            // The request is read but not parsed: its first bytes trigger the reply. With the
            // socket as context object, the connection ends when the socket is destroyed.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                socket->write(m_response);
                socket->flush();
                // Closing waits until pending bytes are written, so the client gets all of the
                // response before the end of the connection.
                socket->disconnectFromHost();
            });
        });
    }

private:
    QByteArray m_response;
};

} // namespace

class TestNetworkDownloadQueue : public QObject
{
    Q_OBJECT
private slots:
    void download_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("ok");
        // The body is exactly the 8 bytes announced.
        QTest::newRow("complete") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n"
                                                "Connection: close\r\n\r\nTTFBYTES")
                                  << true;
        // The status is 200 but only 3 of the 5000 announced bytes arrive, so success cannot be
        // judged by the status alone.
        QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n"
                                                 "Connection: close\r\n\r\nTTF")
                                   << false;
        // Here the 9-byte body is complete, so the status is what makes the download fail.
        QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n"
                                                 "Connection: close\r\n\r\nnot found")
                                   << false;
    }

    void download()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, ok);
        OneShotServer server(response);
        // No port is given, so the system picks a free one, which serverPort() supplies for the
        // URL below.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        // The new temporary folder has no "fonts" subfolder, so the successful row also needs the
        // queue to create it.
        const QString target = dir.path() + QStringLiteral("/fonts/simkai.ttf");

        NetworkDownloadQueue queue;
        std::optional<bool> result;
        queue.download(QUrl(QStringLiteral("http://127.0.0.1:%1/static/fonts/simkai.ttf")
                                .arg(server.serverPort())),
                       target, [&](bool success) { result = success; });
        // Waiting runs the event loop, which the server needs too, as it lives in this same
        // thread.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(*result, ok);
        QCOMPARE(QFileInfo::exists(target), ok);
        if (ok) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("TTFBYTES"));
        }
        // No temporary file is left beside the target.
        QCOMPARE(QDir(dir.path() + QStringLiteral("/fonts")).entryList(QDir::Files).size(), ok ? 1 : 0);
    }

    void refusesOtherSchemes()
    {
        NetworkDownloadQueue queue;
        std::optional<bool> result;
        queue.download(QUrl(QStringLiteral("file:///etc/passwd")), QStringLiteral("/tmp/x.ttf"),
                       [&](bool success) { result = success; });
        // No event loop runs in between, so the refusal has to be reported before download()
        // returns.
        QVERIFY(result.has_value() && !*result);
    }
};

QTEST_GUILESS_MAIN(TestNetworkDownloadQueue)
#include "tst_network_download_queue.moc"
