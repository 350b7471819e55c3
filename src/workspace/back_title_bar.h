#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// The app bar of the settings-like pages: a back arrow that runs `onBack` and the page's title.
class BackTitleBar : public QWidget
{
    Q_OBJECT
public:
    BackTitleBar(const QString &title, std::function<void()> onBack, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;

private:
    void applyLook();

    QLabel *m_title = nullptr;
};
