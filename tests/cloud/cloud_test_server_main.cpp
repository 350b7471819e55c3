// The cloud test service for trying the cloud screens by hand; see scripts/cloud-test-server.
#include "cloud_test_server.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    if (argc > 1)
        port = quint16(QString::fromLocal8Bit(argv[1]).toUInt());
    CloudTestServer server;
    server.verbose = true;
    if (server.start(port) == 0) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "Cloud test service at " << server.siteAddress() << Qt::endl
        << "Put this address into the app's \"Cloud service\" settings (site address)." << Qt::endl
        << "Every verification code is " << server.code << "." << Qt::endl;
    return app.exec();
}
