#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class CloudApi;
class EditorMachine;
class Entity;
class NoteMachine;

// What one layer of the note page (the whiteboard, the flowchart, the mind map) stores and posts
// on a tick of the change timer. The timer comes with the checks of the flowchart ("FLOW") and
// the mind map ("MIND"), which read their canvases through the editor; other layers are installed
// with ChangeTimer::installLayerCheck(). Without one, a tick in that layer's mode compares nothing.
class LayerChangeCheck
{
public:
    virtual ~LayerChangeCheck();
    // A note starts being watched: its present values become the last seen ones.
    virtual void watch(NoteMachine &notes, EditorMachine &editor, Entity &note) = 0;
    // One comparison of the watched note in this layer's mode. `usable`: posting is possible.
    virtual void compare(NoteMachine &notes, EditorMachine &editor, Entity &note, CloudApi &api, bool usable) = 0;
};

// The two-second change timer of the open note: it compares the note with what it saw last and
// posts the difference — the changed text blocks (index and content, removed and emptied blocks
// included), the title — and stores the view position. The first tick on a note only takes its
// values. While a synchronisation runs (NoteMachine::isUpdating) text, title and position wait
// for a later tick. A post that fails is made again by a later tick.
class ChangeTimer final : public QObject
{
    Q_OBJECT
public:
    explicit ChangeTimer(CloudApi &api, QObject *parent = nullptr);
    ~ChangeTimer() override;

    // Starts ticking (a second start while running starts nothing new).
    void start(NoteMachine &notes, EditorMachine &editor);
    // Stops and forgets the watched note.
    void stop();
    [[nodiscard]] bool isRunning() const { return m_timer.isActive(); }
    // One tick now (the timer calls it every intervalMs).
    void tick();
    // The next tick watches the open note afresh (after its content was replaced).
    void forget();
    [[nodiscard]] QString watchedId() const { return m_watchedId; }
    [[nodiscard]] QStringList lastBlocks() const { return m_lastBlocks; }

    void installLayerCheck(const QString &mode, std::shared_ptr<LayerChangeCheck> check);

    int intervalMs = 2000;

private:
    void watch(Entity &note);
    void compare(Entity &note);

    CloudApi &m_api;
    QPointer<NoteMachine> m_notes;
    QPointer<EditorMachine> m_editor;
    QTimer m_timer;
    QString m_watchedId;
    quint64 m_watchGeneration = 0;
    QString m_lastTitle;
    QString m_lastPosition;
    QStringList m_lastBlocks;
    // The blocks the service last confirmed: a failed post falls back to them.
    QStringList m_confirmedBlocks;
    // Whether m_lastBlocks holds the watched note's blocks: taken when the note is watched while
    // sync can post, else at the first tick that can (a long note is not split for nothing).
    bool m_blocksTaken = false;
    QString m_confirmedTitle;
    QHash<QString, std::shared_ptr<LayerChangeCheck>> m_layers;
};
