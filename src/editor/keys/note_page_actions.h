#pragma once

#include "document/document_node.h"
#include "document/document_selection.h"
#include "document_editor/keyboard_action.h"
#include "editor/keys/editor_key_event_target.h"
#include "editor/keys/note_page_host.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QThreadPool>

#include <optional>

class EditorMachine;
class NoteMachine;

// The note page's own actions around the text layer: the key handler (the text layer's only
// keyboard action), the tool dispatch, the add-button and tap callbacks, block insertion and the
// emoji picks. The page owns one and hands it its host (dialogs, toasts, change handling).
//
// Key handler: turns each key into a chord (getHandleKey), serves the page's own chords (insert
// panel, pop-ups, the caret on blocks without text, the jump to the title, "#tag#" + Space) and
// looks the rest up in the key map (keyMapHookVos); the map's answer decides whether the key is
// consumed. Tools run by id (the tool catalogue's "type") through the same key map or through
// one of the insertion functions.
//
// Block insertion never replaces a block without text (image, file, table, formula, rule) under
// the caret: the new block goes after it. A blank text block under the caret is replaced.
class NotePageActions : public QObject
{
    Q_OBJECT
public:
    // `notes`: the note store for tags, attachments and cloud checks (none: those parts do
    // nothing). `host`: the page (none: a host that does nothing).
    NotePageActions(EditorMachine &editor, NoteMachine *notes, NotePageHost *host = nullptr,
                    QObject *parent = nullptr);
    ~NotePageActions() override;

    void setHost(NotePageHost *host);
    [[nodiscard]] NotePageHost &host() const { return *m_host; }

    // Delays (tests shorten them).
    struct Delays
    {
        int restoreSelection = 100;
        int insertListReset = 100;
        int closePopups = 100;
        int fileUpload = 1000;
    };
    Delays delays;

    // ---- Keys ----

    // The text layer's keyboard action.
    ExecutionInstruction keyHandler(EditContext &editContext, QKeyEvent &keyEvent);
    // The action as the text layer takes it.
    [[nodiscard]] KeyboardAction keyboardAction();

    // ---- Tools ----

    // Runs a tool by its catalogue id, or a chord of the key map given as the id. `keyEvent` and
    // `editCont` default to a synthetic A key and the page's edit context.
    void handleTool(const QString &id, QKeyEvent *keyEvent = nullptr, EditContext *editCont = nullptr);
    // The block add button: toggles the insert panel at the caret.
    void onTapAdd();
    // After a tap in the text placed the caret: ends a style run at the caret, shows or follows a
    // link, closes pop-ups.
    void onTapCallBack();

    // ---- Block insertion ----

    void insertTable();
    void insertLatex();
    void insertImg(const QString &url = QString(), bool isEndInsert = false);
    // Asks for a file (the host's open-file dialog) and inserts it; pictures are refused.
    void insertFile();
    // Stores the file in the data folder and inserts its block; false (with a toast) when nothing
    // could be stored.
    // A file of `backgroundCopyBytes` or more is copied on a worker: its block is in at once and
    // shows the copy's progress; a copy that fails takes the block out again, with the toast.
    bool saveInsertFile(const QString &path, qint64 size, const QString &name, const QString &extension,
                        bool isEndInsert = false);
    static inline qint64 backgroundCopyBytes = 4 * 1024 * 1024;
    // Waits until the files being copied are in the data folder and their blocks know it.
    void waitForCopies();
    void insertRecord();
    // Stores a dropped image or video and schedules its upload; its reference, "" on failure.
    QString saveNewImage(const QString &path);
    // A PDF as the note's page background, picked with the open-file dialog (desktop: the dialog
    // shows PDF files only; tablet and phone: any file, and another file is refused with a toast).
    // The note is saved and the editor built again for it.
    void insertFileAndShowPc();
    void insertFileAndShow();
    // The last block that is not a blank text block (the last block when all are blank).
    [[nodiscard]] DocumentNodePtr getLastUnEmptyNode() const;

    // ---- Emoji ----

    void showEmojiPanel();
    void setIsTitleEmoji(bool isTitle) { m_isTitleEmoji = isTitle; }
    [[nodiscard]] bool isTitleEmoji() const { return m_isTitleEmoji; }
    void selectCallBack(const QString &emoji);
    void closeCallBack();

    // ---- Rules (pure) ----

    // Whether a file of `bytes` goes to the cloud: up to 1024 MB.
    [[nodiscard]] static bool uploadsToCloud(qint64 bytes);
    // Picture extensions the file insertion refuses (compared in lower case).
    [[nodiscard]] static bool isImageExtension(const QString &extension);
    // The recording block's caption for a local date ("2026-01-05Record").
    [[nodiscard]] static QString recordAltText(const QDate &date);

protected:
    // Tab and Shift+Tab belong to the text layer: the scene would move the focus with them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchScene();
    EditContext *pageContext() const;
    std::optional<QRectF> caretRect(const DocumentSelection &selection) const;
    bool applyTagRule(EditContext &context, const DocumentSelection &selection);
    void scrollInsertPanel(bool down);
    // Puts `block` in by the after-or-instead rule at the caret block (or after `anchor`), sets the
    // caret on it and runs the change handling. False when there is no place.
    bool placeBlock(EditContext &context, const DocumentNodePtr &block, bool atEnd = false);
    void setCaretOn(EditContext &context, const DocumentNodePtr &block);
    QString newRecordingFile();
    void setPdfBackground(const QString &reference);

    EditorMachine &m_editor;
    NoteMachine *m_notes = nullptr;
    // Copies of inserted files into the data folder, one at a time; waited for when the page goes.
    QThreadPool m_copies;
    NotePageHost *m_host = nullptr;
    bool m_isTitleEmoji = false;
    QPointer<QObject> m_watchedScene;
};
