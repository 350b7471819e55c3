// Build-time helper: renders one SVG file into a square PNG.
//   icon_render SOURCE.svg TARGET.png SIZE
// Exits non-zero (and the build stops) when the source cannot be read or the PNG not written.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 4) {
        err << "usage: icon_render SOURCE.svg TARGET.png SIZE\n";
        return 2;
    }
    bool ok = false;
    const int size = args.at(3).toInt(&ok);
    QSvgRenderer renderer(args.at(1));
    if (!ok || size <= 0 || !renderer.isValid()) {
        err << "icon_render: cannot render " << args.at(1) << '\n';
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    if (!image.save(args.at(2), "PNG")) {
        err << "icon_render: cannot write " << args.at(2) << '\n';
        return 1;
    }
    return 0;
}
