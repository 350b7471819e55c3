// The diagram canvas framework on screen: a flowchart and a mind map, each at 1× and 2× zoom, for
// looking at it under Xvfb. Not part of the application.

#include "../test_canvas_setup.h"

#include <QApplication>
#include <QGraphicsView>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCanvas flow(false);
    TestCanvas mind(true);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Diagram test canvas"));
    auto *grid = new QGridLayout(&window);
    const auto addView = [&](TestCanvas &canvas, double zoom, int row, int column, const QString &title) {
        grid->addWidget(new QLabel(title), row * 2, column);
        auto *view = new QGraphicsView(&canvas.scene);
        view->setRenderHint(QPainter::Antialiasing);
        view->setTransform(QTransform::fromScale(zoom, zoom));
        view->setMinimumSize(640, 420);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(view, row * 2 + 1, column);
    };
    addView(flow, 1, 0, 0, QStringLiteral("Flowchart, 1×"));
    addView(flow, 2, 0, 1, QStringLiteral("Flowchart, 2×"));
    addView(mind, 1, 1, 0, QStringLiteral("Mind map, 1×"));
    addView(mind, 2, 1, 1, QStringLiteral("Mind map, 2×"));
    window.resize(1320, 920);
    window.show();
    return app.exec();
}
