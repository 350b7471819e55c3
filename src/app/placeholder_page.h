#pragma once

#include <QWidget>

class NoteMachine;
class QLabel;
class QListWidget;

// Stands in for a page whose screen is not built yet: its route name and title. The page of "/"
// also lists the notes of the store, so the loaded data can be seen.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString &routeName, const QString &title, NoteMachine *machine = nullptr,
                    QWidget *parent = nullptr);

    [[nodiscard]] QString routeName() const { return m_routeName; }

private:
    void refreshNotes();

    QString m_routeName;
    NoteMachine *m_machine = nullptr;
    QListWidget *m_notes = nullptr;
};
