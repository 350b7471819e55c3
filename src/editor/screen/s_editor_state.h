#pragma once

#include "document/document_selection.h"
#include "document_editor/keyboard_action.h"
#include "document_editor/selection_style.h"
#include "document_editor/text_run_style.h"
#include "editor/keys/note_page_host.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class EditContext;
class EditorMachine;
class FocusNode;
class MutableDocument;
class NoteMachine;
class NotePageActions;
class SEditorPageHost;
class TextController;
class AiChatStream;
class QKeyEvent;
class QNetworkAccessManager;
class QUrl;
struct AppTheme;

// The behaviour of the note screen (SEditor): everything the page does around its build. It
// reacts to document changes (the empty-note check and the autosave), moves the focus between
// the title and the text, serves the requests other views leave on the editor state (the focus
// pass and the request pass after each build), opens links, removes tag chips, unlocks secret
// notes, runs the empty-note tip links, and gives the text layer its styles, its key handler and
// its tools.
//
// Built for one EditorMachine (and the store, none in tools and some tests). The handlers that
// later parts of the editor fill in (the key handler, the tools, the dialogs) are members defined
// in their own source files; what the page asks of the rest of the application goes through the
// std::function hooks below, whose defaults do nothing.
class SEditorState : public QObject
{
    Q_OBJECT
public:
    SEditorState(EditorMachine &editor, NoteMachine *notes, QObject *parent = nullptr);
    ~SEditorState() override;

    [[nodiscard]] EditorMachine &editorMachine() const { return m_editor; }
    [[nodiscard]] NoteMachine *dataMachine() const { return m_notes; }

    // ---- Focus ----
    [[nodiscard]] FocusNode &titleFocusNode() const { return *m_titleFocus; }
    [[nodiscard]] FocusNode &askFocusNode() const { return *m_askFocus; }
    [[nodiscard]] FocusNode &searchNode() const { return *m_searchFocus; }
    [[nodiscard]] FocusNode &relationSearchNode() const { return *m_relationSearchFocus; }
    [[nodiscard]] bool isTitleFocused() const { return m_titleFocused; }
    // Gives the text the keyboard (a caret at the end of the first block when it has none).
    void editorFocus();
    // A key in the title field; true when the page handled it (Enter, Arrow Down, Tab).
    bool titleHandleKey(QKeyEvent &event, bool composing = false);
    // The title field was submitted (Done).
    void titleSubmitted();

    // ---- Changes and saving ----
    // The document's change callback: the empty-note check, then the autosave.
    void onChange();
    // Schedules the save of the text, or with `newTitle` of the title.
    void autoSave(const std::optional<QString> &newTitle = std::nullopt);
    // Whether a document counts as an empty note (the tips show on an empty note).
    [[nodiscard]] static bool isDocumentEmpty(const MutableDocument &document);
    // Sets the editor's empty-note flag from the open document.
    void isCurEntityEmpty();
    // The document of the kept text layer gets onChange as its change callback (idempotent).
    void attachDocument();

    // ---- Selection ----
    // The selection changed (or the secondary button went down, `isRightClick`).
    void onSelectionChange(bool isRightClick = false);

    // ---- Deferred passes (100 ms after each build) ----
    // Restores the title focus or the caret, then serves one tool, recording or AI request.
    void restorePass(bool wasEditorFocused);
    // Serves the side-bar, details, search and export requests.
    void requestPass();
    // The passes run only while the route on top is "/" or "/note".
    [[nodiscard]] bool isOnNoteRoute() const;

    // ---- Outline (s_editor_outline.cpp) ----
    // Opens the outline-and-search side bar (filling the outline, then giving the search field
    // the focus 600 ms later) or closes it (emptying the outline); clears the side-bar request.
    void openOutlineView(bool show);
    // The outline list of the editor state rebuilt from the loaded document.
    void updateOutlineView();

    // ---- Text layer ----
    // The block editor's style builder for the attributions of a run (from the app theme).
    [[nodiscard]] TextRunStyle defaultStyleBuilder(const AttributionSet &attributions) const;
    [[nodiscard]] static TextRunStyle styleFor(const AppTheme &theme, const AttributionSet &attributions);
    [[nodiscard]] SelectionStyle selectionStyle() const;
    // The text layer's only keyboard action (see s_editor_key_handler.cpp).
    ExecutionInstruction keyHandler(EditContext &context, QKeyEvent &event);
    // Runs the tool `type` of the tool catalogue (see s_editor_tools.cpp).
    void handleTool(const QString &type);
    // The page's key, tool, insertion and emoji actions.
    [[nodiscard]] NotePageActions &actions() const { return *m_actions; }
    // Files dropped onto the page (images become image blocks, others file blocks).
    void insertDroppedFiles(const QStringList &paths);

    // ---- Links, tags, tips, secret notes ----
    // Opens a link from the note text: http, https and mailto addresses with the desktop, note
    // links ("kavenda://" + note id) in the editor; every other address is refused (false).
    // Refused addresses and notes the store does not hold get the "URL is invalid" toast; web
    // addresses are opened 500 ms later (launchUrl).
    bool linkGo(const QString &address);
    [[nodiscard]] static bool isOpenableAddress(const QString &address);
    // Hands `url` to the desktop's URL launcher (or the openUrl hook); false when it refused.
    bool launchUrl(const QUrl &url);
    // Opens the link dialog at the caret (`type` "note" for a note link; `start` and `end` the
    // first and last character of a link run the dialog edits). Without a selection nothing opens.
    void showLinkDialog(const QString &type = {}, const QString &url = {}, std::optional<int> start = {},
                        std::optional<int> end = {});
    // Applies the link dialog's result: the link text linked to `url` replaces the selection (or
    // the run `start`..`end` inclusive). `kind` is not consulted.
    void linkSubmit(const QString &text, const QString &url, int kind, std::optional<int> start = {},
                    std::optional<int> end = {});
    void linkCancel();
    // The link dialog's address check: web addresses any time, note links only to a note the
    // store holds. Empty when usable, else the message to show.
    [[nodiscard]] QString checkLinkAddress(const QString &url) const;
    // Opens the note-link picker at the caret (tool "relation", Ctrl+K, "[[" + Space).
    void handleRelationSpace();
    // Inserts note `id` titled `title` as a note link at the parked selection (replacing a "[[" or
    // "【【" typed before it). Called by the note-link picker when a note is chosen.
    void addRelation(const QString &id, const QString &title);
    // The tag dialog for the open note (tool "tag", Ctrl+G).
    void showTagDialog();
    void tagSubmit(const QString &tag);
    void tagCancel();
    // A link or tag dialog of the page is open.
    [[nodiscard]] bool isDialogOpen() const { return m_dialogOpen; }

    // ---- Paste follow-up ----
    // 600 ms after a paste at `selection`: a diagram on the clipboard replaces its layer's diagram
    // (after a confirmation), Markdown-looking text is read back as structure, an image on the
    // clipboard becomes a PNG file and an image block.
    // The end of the pasted text is the caret the paste left, taken now: a click or typing before
    // the follow-up runs does not widen the range.
    void handlePaste(const std::optional<DocumentSelection> &selection);
    // The follow-up itself, run now (the timer calls it). `pastedEnd` is where the pasted text
    // ends; without it, the caret now.
    void pasteFollowUp(const std::optional<DocumentSelection> &selection,
                       const std::optional<DocumentPosition> &pastedEnd = std::nullopt);
    // Stores PNG bytes under a fresh name in the data folder's file directory and inserts them as
    // an image block at the caret; false when nothing was stored.
    bool insertClipboardImage(const QByteArray &png);

    // The clear icon of the tag chip `tag`.
    void removeTag(const QString &tag);
    // A link of the empty-note tips: "panel", "child", "whiteboard", "mindMap", "flows", "ai",
    // "record", "pdf".
    void tipLink(const QString &link);
    // Whether the open note is covered by the password lock.
    [[nodiscard]] bool isSecretLocked() const;
    // The password field was submitted (`fromField`) or the confirm button pressed.
    void submitPassword(const QString &password, bool fromField);
    // MD5 hex digest of `password` equals the stored sync key.
    [[nodiscard]] bool verifyMd5key(const QString &password) const;

    // ---- AI assistant (s_editor_ai.cpp) ----
    // Opens the AI panel (signed-in users only, else the "log in first" warning) or closes it.
    void openAi(bool isOpen = true, bool isPad = false, bool isPhone = false);
    // Sends the question field's text for the model `label` (nothing while an answer streams).
    void askSubmit(const QString &label);
    // Puts an empty answer paragraph after the question block and starts the request.
    void askAiHandle(const QString &label, const QString &question);
    // One stream event written into the note (done false), or the end of the answer (done true).
    void askAiSteamCb(bool done, const QString &reasoning, const QString &content, const QString &sofar);
    [[nodiscard]] bool isAiOpen() const { return m_aiOpen; }
    [[nodiscard]] bool isAiBusy() const { return m_aiBusy; }
    // What the panel says about the service ("not set up", "did not answer"); "" when all is well.
    [[nodiscard]] const QString &aiNotice() const { return m_aiNotice; }
    // The question field's text, shared with the panel.
    [[nodiscard]] TextController &askController() const { return *m_askText; }
    [[nodiscard]] const QString &hintText() const { return m_hintText; }
    // The block that receives the current answer ("" when none).
    [[nodiscard]] const QString &aiAnswerTarget() const { return m_aiTarget; }
    // The current answer's stream (null when none).
    [[nodiscard]] AiChatStream *aiStream() const;
    struct AiTimings
    {
        int retryDelayMs = 5000;
        int maxRetries = 3;
        int focusDelayMs = 100;
        int reReadDelayMs = 100;
    } aiTimings;

    // ---- Hooks (what the application provides; the defaults do nothing) ----
    // A toast for 3 s in the colour of its kind (success, error, warning).
    std::function<void(const QString &text, PageToastKind kind)> toast;
    // Opens note `id` (a note link).
    std::function<void(const QString &id)> openNote;
    // The name of the route on top ("/" when none is known).
    std::function<QString()> currentRoute;
    // Shows the page of a named route ("/pdf"); false when it cannot be shown.
    std::function<bool(const QString &name)> pushRoute;
    // Opens an address with the desktop (tests record it).
    std::function<bool(const QString &address)> openUrl;
    // Scrolls the insert panel's list to `offset` (animated when `animate`); the panel sets it.
    std::function<void(double offset, bool animate)> scrollInsertList;
    // The page's dialogs and panels the request pass and the tips open.
    struct Requests
    {
        std::function<void(bool open)> openOutlineView;
        std::function<void()> showInfoDialog;
        std::function<void(const QString &text)> goToSearch;
        std::function<void()> showExportDialog;
        std::function<void()> showPrintDialog;
        std::function<void()> showExportFileDialog;
        std::function<void(bool open)> openAi;
        std::function<void()> insertRecord;
        std::function<void()> insertPdfBackground;
        std::function<void()> createChildNote;
    } requests;
    // The dialogs the link, tag and paste operations open. Empty hooks use the editor's own link
    // dialog and confirm dialog; without a tag dialog hook the tag command is cancelled at once.
    struct Dialogs
    {
        // The link dialog with its initial values; the page's linkSubmit / linkCancel get the answer.
        std::function<void(const QString &text, const QString &url, int kind, std::optional<int> start,
                           std::optional<int> end)>
            link;
        // The tag dialog: exactly one of the two handlers runs, once.
        std::function<void(std::function<void(const QString &)> onSubmit, std::function<void()> onCancel)> tag;
        // The confirm dialog ("Cancel" and "Confirm").
        std::function<void(const QString &title, const QString &message, std::function<void()> onConfirm)> confirm;
    } dialogs;
    // Delays of the deferred steps (tests shorten them).
    struct Delays
    {
        int pasteFollowUp = 600;
        // A long paste whose blocks are still measured after this long shows its progress.
        int pasteProgress = 300;
        int restoreAfterCancel = 600;
        int noteSwitch = 100;
        int webLink = 500;
        int relationFocus = 100;
    } delays;

signals:
    // The page should build again (a focus change, the lock going, a tag removed).
    void rebuildNeeded();
    // The AI panel opened or closed, or its busy state changed.
    void aiStateChanged();
    // updateOutlineView stored a new outline list.
    void outlineUpdated();

private:
    void onTitleFocusChange();
    // 600 ms after a cancelled dialog: the parked selection back into the composer, the focus to
    // the text.
    void restoreParkedSelectionLater();
    // Stores the note with the text pasted from `before` to `end` written as Markdown (not
    // escaped).
    void storePastedTextAsMarkdown(const DocumentSelection &before, const std::optional<DocumentPosition> &end);
    // The note's stored text read back with the text pasted at `selection` as Markdown.
    void readPastedMarkdownBack(const std::optional<DocumentSelection> &selection,
                                const std::optional<DocumentPosition> &pastedEnd);

    EditorMachine &m_editor;
    NoteMachine *m_notes = nullptr;
    std::unique_ptr<SEditorPageHost> m_pageHost;
    std::unique_ptr<NotePageActions> m_actions;
    std::unique_ptr<FocusNode> m_titleFocus;
    std::unique_ptr<FocusNode> m_askFocus;
    std::unique_ptr<FocusNode> m_searchFocus;
    std::unique_ptr<FocusNode> m_relationSearchFocus;
    quint64 m_titleFocusKey = 0;
    bool m_titleFocused = false;
    std::weak_ptr<MutableDocument> m_attached;
    bool m_dialogOpen = false;

    // The AI assistant's page state.
    // Writes the piece at the end of the answer's block; the offset it starts at, or -1.
    int aiWrite(const QString &piece);
    void aiNewAnswerParagraph();
    void aiStop();
    // Writes the transcript blocks `ids` into the stored note as Markdown (not escaped).
    void aiStoreTranscript(const QStringList &ids);
    // Stores the last answer's transcript and reads the note again, if that is still to come.
    void aiRunPendingReRead();
    std::unique_ptr<TextController> m_askText;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<AiChatStream> m_aiStream;
    QString m_hintText;
    QString m_aiTarget;
    QString m_aiNoteId;
    QStringList m_aiBlocks; // the answer's blocks
    // The re-read a finished answer waits for (a moment after its end), and its generation: the
    // next question runs it first, so that the page is never read again under a streaming answer.
    std::function<void()> m_aiPendingReRead;
    quint64 m_aiReReadGeneration = 0;
    QString m_aiNotice;
    bool m_aiOpen = false;
    bool m_aiBusy = false;
    bool m_aiReasoningPending = false;
    bool m_aiLabelPending = false;
};
