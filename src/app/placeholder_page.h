#pragma once

#include <QWidget>

#include <functional>

class NoteMachine;
class QLabel;
class QListWidget;

// Stands in for a page whose screen is not built yet. The page of "/" shows the app's title and
// lists the notes of the store, so the loaded data can be seen. Any other page says "not
// available" under a back arrow that runs `onBack` (the way back every page has).
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString &routeName, const QString &title, NoteMachine *machine = nullptr,
                    std::function<void()> onBack = {}, QWidget *parent = nullptr);

    [[nodiscard]] QString routeName() const { return m_routeName; }

private:
    void refreshNotes();

    QString m_routeName;
    NoteMachine *m_machine = nullptr;
    QListWidget *m_notes = nullptr;
};
