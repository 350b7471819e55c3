#pragma once

#include <QWidget>

// The one top-level window of the application.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
