#pragma once

#include <QObject>
#include <QString>

class Entity;

// State of the open note's editor, one per application, owned by the application shell.
//
// This is its least form: what start-up and opening a note need. The note editor replaces the
// note-loading steps with the real document, canvases and undo histories.
class EditorMachine : public QObject
{
    Q_OBJECT
public:
    // Reads the initial content size from Device::info() ("width" and "height"), so it is made
    // after start-up has recorded the device information.
    explicit EditorMachine(QObject *parent = nullptr);
    ~EditorMachine() override;

    [[nodiscard]] double width() const { return m_width; }
    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] bool isInit() const { return m_isInit; }
    [[nodiscard]] QString noteId() const { return m_noteId; }
    // The layer shown on top: "TEXT", "PAINT", "FLOW" or "MIND".
    [[nodiscard]] QString mode() const { return m_mode; }

    // Marks the editor as re-initialising (the host shows a spinner) and notifies.
    void setIsInit();
    // Builds the editor for `entity` (none: no note open).
    void reInit(const Entity *entity);
    // Ends re-initialising; notifies unless `isNeedRefresh` is false.
    void reInitDone(bool isNeedRefresh = true);

    // Writes every pending autosave of the open note now. Called before the window closes.
    void flushPendingSaves();

signals:
    void changed();

private:
    double m_width = 0;
    double m_height = 0;
    bool m_isInit = false;
    QString m_noteId;
    QString m_mode = QStringLiteral("TEXT");
};
