#include "editor/icons/app_icons.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>

QString appIconResource(const QString &asset)
{
    QString name = asset;
    if (name.startsWith(QLatin1String(":/")))
        name.remove(0, 2);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        name.remove(0, slash + 1);
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    return QStringLiteral(":/assets/images/") + name + QStringLiteral(".png");
}

bool hasAppIcon(const QString &asset)
{
    return !asset.isEmpty() && QFile::exists(appIconResource(asset));
}

QPixmap tintedAppIcon(const QString &asset, const QColor &color, int size)
{
    // Tool bars are made again for every note opened: each icon is drawn once per colour and size.
    static QHash<QString, QPixmap> drawn;
    const QString key = asset + QLatin1Char('|') + QString::number(color.rgba()) + QLatin1Char('|') + QString::number(size);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    if (!hasAppIcon(asset) || size <= 0)
        return QPixmap();
    // The assets are PNG files: read as such, without asking every image format plugin first
    // (which loads them all, and the libraries they need, with the first icon of the start).
    QImageReader reader(appIconResource(asset), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage source = reader.read();
    if (source.isNull())
        return QPixmap();
    QImage image = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    const QPixmap pixmap = QPixmap::fromImage(image);
    drawn.insert(key, pixmap);
    return pixmap;
}
