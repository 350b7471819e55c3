// The cloud test service for trying the cloud screens by hand; see scripts/cloud-test-server.
#include "cloud_test_server.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    CloudTestServer server;
    server.verbose = true;
    // [port] [--refuse-upload NAME]...: uploads of files named NAME are refused with 403.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--refuse-upload") && i + 1 < argc)
            server.refusedUploadNames.insert(QString::fromLocal8Bit(argv[++i]));
        else
            port = quint16(arg.toUInt());
    }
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
