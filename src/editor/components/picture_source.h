#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The picture of an image block, decoded off the UI thread: from a local file, or from a web
// address (http and https only). Reports ready() with the image or failed() once per load; a new
// load supersedes a running one. Very large pictures are decoded scaled down to at most
// maxDecodedSide pixels on their longer side; pixelSize() is the picture's own size either way.
class PictureSource : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Loading, Ready, Failed };

    static inline int maxDecodedSide = 4096;
    // Web pictures larger than this are refused.
    static inline qint64 maxDownloadBytes = 64 * 1024 * 1024;

    explicit PictureSource(QObject* parent = nullptr);
    ~PictureSource() override;

    void loadFile(const QString& path);
    void loadUrl(const QString& address);
    // The local file of the picture is now at `path` (its folder moved): a decoded picture is
    // kept and only its source follows; one not decoded yet is loaded from there.
    void followMovedFile(const QString& path);

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] const QImage& image() const { return m_image; }
    [[nodiscard]] QSize pixelSize() const { return m_pixelSize; }
    [[nodiscard]] const QString& source() const { return m_source; }

signals:
    void ready();
    void failed();

private:
    void decodeInBackground(quint64 generation, QByteArray data, QString path);
    void deliver(quint64 generation, QImage image, QSize pixelSize);

    State m_state = State::Idle;
    QString m_source;
    QImage m_image;
    QSize m_pixelSize;
    quint64 m_generation = 0;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
};
