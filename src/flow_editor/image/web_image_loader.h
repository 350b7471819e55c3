#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Pictures of image components that live on the web. Only http and https addresses are fetched;
// a download stops at `maxBytes` or after `timeoutMs`, and the picture is decoded on a worker
// thread. Decoded pictures are kept (a few) so the rebuilt bodies of a component do not fetch
// again; a failed address is not asked for again in this run.
class WebImageLoader : public QObject
{
    Q_OBJECT
public:
    static inline qint64 maxBytes = 20 * 1024 * 1024;
    static inline int timeoutMs = 15000;

    static WebImageLoader &instance();

    // Whether the loader would fetch the address at all.
    [[nodiscard]] static bool isFetchable(const QUrl &url);
    // The picture when it is already here; null otherwise (a fetch starts, and `ready` runs on
    // this thread once it is decoded, unless `context` has gone).
    QImage image(const QString &address, QObject *context, std::function<void()> ready);

private:
    WebImageLoader();
    struct Impl;
    Impl *d;
};
