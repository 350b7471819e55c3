#include "app/instance_lock.h"

#include "app/app_log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
// Asks the copy listening on a folder's socket which process it is and which folder it holds;
// it answers "<process number> <canonical folder>\n".
const QByteArray kWho = QByteArrayLiteral("who\n");

// The socket of the copy that holds `dataFolder`: in the user's runtime folder (private to the
// user) when there is one, named by a digest of the folder's canonical path.
QString socketName(const QString &dataFolder)
{
    QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(dataFolder);
    const QByteArray digest =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("kavenda-") + QString::fromLatin1(digest);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}

QString canonicalFolder(const QString &dataFolder)
{
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(dataFolder) : canonical;
}

// Whether the lock `lock` failed to take is held by a copy that is gone. QLockFile takes a lock
// over when its process has ended, but a process number is reused: after a crash it may belong
// to another running Kavenda, one that holds a different folder. Every holder listens on the
// socket of its folder, so the lock is still held only when a copy answers there with the lock's
// process number and this folder. Nobody listening means nobody holds the folder; a copy that
// is there but does not answer in time counts as holding it.
bool holderIsGone(QLockFile &lock, const QString &dataFolder, int timeoutMs)
{
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketName(dataFolder));
    if (!socket.waitForConnected(timeoutMs)) {
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
    }
    socket.write(kWho);
    socket.waitForBytesWritten(timeoutMs);
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 8192 && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    socket.disconnectFromServer();
    if (!answer.contains('\n'))
        return false;
    const QString line = QString::fromUtf8(answer.left(answer.indexOf('\n')));
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    bool ok = false;
    const qint64 holderPid = line.left(space).toLongLong(&ok);
    if (!ok || space < 0)
        return false;
    return holderPid != pid || line.mid(space + 1) != canonicalFolder(dataFolder);
}

// Takes `lock` of `dataFolder`, taking over a lock whose holder is gone (holderIsGone()).
bool takeLock(QLockFile &lock, const QString &dataFolder)
{
    if (lock.tryLock(0))
        return true;
    if (!holderIsGone(lock, dataFolder, 1000))
        return false;
    qCWarning(lcApp) << "data folder lock" << dataFolder
                     << "was left by a run that ended; its process number is in use by another program";
    return lock.removeStaleLockFile() && lock.tryLock(0);
}

} // namespace

InstanceLock::InstanceLock(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_folder(dataFolder)
    , m_path(dataFolder + QStringLiteral("/.kavenda.lock"))
    , m_lock(std::make_unique<QLockFile>(m_path))
{
    // A running copy keeps its lock for hours: only a dead owner makes a lock stale.
    m_lock->setStaleLockTime(0);
}

InstanceLock::~InstanceLock()
{
    if (current() == this)
        setCurrent(nullptr);
    if (m_server)
        m_server->close();
    m_lock->unlock();
}

namespace {
InstanceLock *&currentLock()
{
    static InstanceLock *lock = nullptr;
    return lock;
}
} // namespace

InstanceLock *InstanceLock::current()
{
    return currentLock();
}

void InstanceLock::setCurrent(InstanceLock *lock)
{
    currentLock() = lock;
}

bool InstanceLock::tryLock()
{
    if (!takeLock(*m_lock, m_folder)) {
        qCWarning(lcApp) << "data folder lock" << m_path << "not taken:" << int(m_lock->error());
        return false;
    }
    listen();
    return true;
}

bool InstanceLock::moveTo(const QString &dataFolder, QString *error)
{
    const QString path = dataFolder + QStringLiteral("/.kavenda.lock");
    if (path == m_path && m_lock->isLocked())
        return true;
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!takeLock(*lock, dataFolder)) {
        const bool held = lock->error() == QLockFile::LockFailedError;
        qCWarning(lcApp) << "data folder lock" << path << "not taken:" << int(lock->error());
        if (error)
            *error = held ? QStringLiteral("%1 is in use by another running copy of Kavenda").arg(dataFolder)
                          : QStringLiteral("Cannot create the lock file %1").arg(path);
        return false;
    }
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    m_lock->unlock();
    m_lock = std::move(lock);
    m_folder = dataFolder;
    m_path = path;
    listen();
    return true;
}

void InstanceLock::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = socketName(m_folder);
    // A socket file left by a crashed holder of this very lock is ours to replace.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        qCWarning(lcApp) << "no raise requests for this data folder:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray request = socket->readAll();
                if (request.contains(kWho.trimmed())) {
                    socket->write(QByteArray::number(QCoreApplication::applicationPid()) + ' '
                                  + canonicalFolder(m_folder).toUtf8() + '\n');
                    socket->flush();
                } else if (request.contains(kRaise.trimmed())) {
                    qCInfo(lcApp) << "another start asked for this window";
                    emit raiseRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

bool InstanceLock::askHolderToRaise(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(socketName(m_folder));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

#include "moc_instance_lock.cpp"
