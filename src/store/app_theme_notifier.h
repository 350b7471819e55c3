#pragma once

#include <QObject>

// Tells views that the theme in effect (currentAppTheme()) has changed, so that what they drew
// or styled from it follows at once.
class AppThemeNotifier : public QObject
{
    Q_OBJECT
public:
    [[nodiscard]] static AppThemeNotifier &instance();

signals:
    void changed();

private:
    AppThemeNotifier() = default;
};
