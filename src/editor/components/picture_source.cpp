/*
 * Loads one picture at a time from a file or a web address and decodes it on a pool thread. Both
 * ways end in deliver(), on the application's thread, which stores the image and signals the
 * outcome. A generation number, raised by each load, travels with the work, so that the result of
 * an older decode is recognised and dropped. State, image and size are touched on the object's own
 * thread; the worker handles copies alone.
 */
#include "editor/components/picture_source.h"

#include "editor/components/editor_components_log.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

namespace {

// Decodes from a file or from bytes; a null image on failure.
QImage decode(const QByteArray& data, const QString& path, QSize* pixelSize)
{
    QBuffer buffer;
    QImageReader reader;
    if (path.isEmpty()) {
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else {
        reader.setFileName(path);
    }
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid()) {
        // The reader gives the stored size, before the orientation is applied. The bit tested is
        // set for each quarter turn, mirrored or not, and there width and height change places.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
        const int longer = qMax(size.width(), size.height());
        if (longer > PictureSource::maxDecodedSide) {
            QSize scaled = size.scaled(PictureSource::maxDecodedSide, PictureSource::maxDecodedSide, Qt::KeepAspectRatio);
            // The scaled size applies before the rotation, so it is turned back to the stored
            // orientation. With a limit of 4096, a photo stored as 6000x4000 with a quarter turn
            // counts as 4000x6000, scales to 2730x4096 and is requested as 4096x2730.
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        qCInfo(lcBlocks) << "picture cannot be decoded:" << (path.isEmpty() ? QStringLiteral("(downloaded)") : path)
                         << reader.errorString();
        return image;
    }
    *pixelSize = size.isValid() ? size : image.size();
    return image;
}

} // namespace

PictureSource::PictureSource(QObject* parent) : QObject(parent) {}

PictureSource::~PictureSource()
{
    if (m_reply)
        m_reply->abort();
}

void PictureSource::loadFile(const QString& path)
{
    if (m_reply) {
        m_reply->abort();
        m_reply = nullptr;
    }
    m_source = path;
    m_state = State::Loading;
    // Raising the generation makes a decode still running for an earlier load stale. The previous
    // image stays readable until the new result arrives.
    decodeInBackground(++m_generation, QByteArray(), path);
}

void PictureSource::followMovedFile(const QString& path)
{
    if (m_state == State::Ready && !m_reply) {
        m_source = path;
        return;
    }
    loadFile(path);
}

void PictureSource::loadUrl(const QString& address)
{
    if (m_reply) {
        m_reply->abort();
        m_reply = nullptr;
    }
    m_source = address;
    m_state = State::Loading;
    const quint64 generation = ++m_generation;
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Queued, so that failed() comes after loadUrl() has returned and not in the middle of the
        // caller's code.
        QMetaObject::invokeMethod(this, [this, generation] { deliver(generation, QImage(), QSize()); },
                                  Qt::QueuedConnection);
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    // Checked against the bytes really received, since a server need not announce a length. The
    // abort ends the reply with an error, which the finished handler reports as a failure.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > PictureSource::maxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
        reply->deleteLater();
        // A later load may have put its own reply here, which must not be cleared.
        if (m_reply == reply)
            m_reply = nullptr;
        if (generation != m_generation)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            qCInfo(lcBlocks) << "web picture not loaded:" << reply->url().toDisplayString() << reply->errorString();
            deliver(generation, QImage(), QSize());
            return;
        }
        decodeInBackground(generation, reply->readAll(), QString());
    });
}

void PictureSource::decodeInBackground(quint64 generation, QByteArray data, QString path)
{
    // The object may be destroyed while the worker runs. The result is therefore posted to the
    // application object, and the pointer is tested there, on the thread that also destroys the
    // source, not on the worker.
    QPointer<PictureSource> self(this);
    QThreadPool::globalInstance()->start([self, generation, data = std::move(data), path = std::move(path)] {
        QSize pixelSize;
        QImage image = decode(data, path, &pixelSize);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, image = std::move(image), pixelSize]() mutable {
                if (self)
                    self->deliver(generation, std::move(image), pixelSize);
            },
            Qt::QueuedConnection);
    });
}

void PictureSource::deliver(quint64 generation, QImage image, QSize pixelSize)
{
    if (generation != m_generation)
        return;
    // A failure also clears the image and size of the load before it.
    if (image.isNull()) {
        m_state = State::Failed;
        m_image = QImage();
        m_pixelSize = QSize();
        emit failed();
        return;
    }
    m_state = State::Ready;
    m_image = std::move(image);
    m_pixelSize = pixelSize;
    emit ready();
}

#include "moc_picture_source.cpp"
