#pragma once

#include "document/change_notifier.h"
#include "document/document_selection.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

class AiPanel;
class EditorBoard;
class GraphicsViewScrollController;
class EditorMachine;
class EditorNotificationBar;
class EmptyNoteTips;
class MutableDocument;
class DocumentComposer;
class NoteMachine;
class NotePageScene;
class NotePageView;
class PdfBackgroundPoll;
class PdfPageNavigator;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class SecretCover;
class SEditorState;
class TagChipRow;

// The note screen: the open note's page (its layers stacked by mode in one zoomable, scrolling
// page frame) with the title row, the empty-note tips, the tag chips, the mode buttons, the PDF
// page navigator, the secret-note lock, the notification bars and the search-and-outline side
// bar laid over and beside it. It follows the editor state and the store: every notification
// builds it again (build), and 100 ms after each build the focus pass and the request pass run.
//
// The text layer is the editor framework's BlockEditor, configured here: the special blocks'
// builders in their fixed order (BlockBuilderRegistry), the page's key handler as its only
// keyboard action, the style builder and selection style of the app theme, the mouse gesture
// mode. The behaviour behind the controls is SEditorState's.
class SEditor : public QWidget
{
    Q_OBJECT
public:
    SEditor(EditorMachine &editor, NoteMachine *notes, QWidget *parent = nullptr);
    ~SEditor() override;

    [[nodiscard]] SEditorState &state() const { return *m_state; }
    [[nodiscard]] EditorMachine &editorMachine() const { return m_editor; }

    // The note's version read as flags: empty counts as old and legacy layout; 211 or less is
    // old; 212 to 269 legacy layout; 290 or more new layout.
    struct VersionFlags
    {
        bool oldNote = false;
        bool legacyLayout = false;
        bool newLayout = false;
    };
    [[nodiscard]] static VersionFlags versionFlags(const QString &version);

    // What the last build worked out.
    struct BuildValues
    {
        bool isPc = true;
        bool isPad = false;
        bool isPhone = false;
        VersionFlags version;
        double strokeShift = 0;
        bool hasPdf = false;
        double viewWidth = 0;
        double viewHeight = 0;
        double textWidth = 0;
        bool flowUnder = true;
        bool flowHasData = false;
        bool mindUnder = false;
        QString tipText;
        bool showTips = false;
        bool locked = false;
    };
    [[nodiscard]] const BuildValues &values() const { return m_values; }

    // Builds the screen for the current state (connected to every notification).
    void build();
    // While deferred (a page being made behind the spinner, a piece per turn of the event loop),
    // a build that puts a new page in the view leaves its text in view to layOutTextInView, on a
    // turn of its own.
    void deferTextLayout(bool deferred) { m_textLayoutHeld = deferred; }
    void layOutTextInView();
    // Takes `rect` while hidden (behind the spinner) and lays its parts out as showing would, so
    // that the page is built for the view it will have.
    void takeGeometryHidden(const QRect &rect);
    // Delay of the two passes after a build (ms; tests shorten it).
    int passDelayMs = 100;
    // How long after its first frame a screen opened in a drawing layer makes the panels it does
    // not show (ms).
    int panelDelayMs = 150;
    // Length of the page's resize when the side bar opens or closes beside it (ms).
    int resizeAnimationMs = 200;

    // Parts, for the panels that lie over the screen and for tests.
    [[nodiscard]] NotePageView *pageView() const { return m_view; }
    [[nodiscard]] QWidget *outerStack() const { return m_outer; }
    // The side bar, its search bar and outline built.
    [[nodiscard]] QWidget *sideBar()
    {
        buildPanels();
        return m_sideBar;
    }
    [[nodiscard]] EditorBoard *board() const { return m_board.get(); }
    [[nodiscard]] EmptyNoteTips *tips() const { return m_tips.get(); }
    [[nodiscard]] TagChipRow *tagRow() const { return m_tagRow; }
    [[nodiscard]] PdfPageNavigator *pdfNavigator() const { return m_pdf; }
    // The PDF background's readiness poll of the open note.
    [[nodiscard]] PdfBackgroundPoll &pdfPoll() const { return *m_pdfPoll; }
    [[nodiscard]] SecretCover *secretCover() const { return m_cover; }
    [[nodiscard]] QToolButton *modeButton() const { return m_modeButton; }
    [[nodiscard]] QFrame *componentBar()
    {
        buildPanels();
        return m_componentBar;
    }
    [[nodiscard]] QLineEdit *canvasTitleField() const { return m_canvasTitle; }
    // The canvas tool bar (none when no library filled its slot).
    [[nodiscard]] QWidget *canvasBar()
    {
        buildPanels();
        return m_canvasBar;
    }
    // The notice over a flowchart or mind map that could not be read whole.
    [[nodiscard]] QLabel *diagramNotice() const { return m_diagramNotice; }
    [[nodiscard]] EditorNotificationBar *syncBar() const { return m_syncBar; }
    // How far the page has measured a long paste (shown once that takes a while).
    [[nodiscard]] EditorNotificationBar *pasteBar() const { return m_pasteBar; }
    [[nodiscard]] AiPanel *aiPanel()
    {
        buildPanels();
        return m_aiPanel;
    }
    // Builds the panels a new screen leaves for later (the search bar and outline, the text-mode
    // panels, the flowchart palettes, the canvas tools, the AI panel); nothing once they are.
    // The screen builds them itself after its first frame, or at once when its state shows one.
    void buildPanels();
    [[nodiscard]] bool panelsBuilt() const { return m_panelsBuilt; }
    // Of those, the ones a drawing layer shows (the canvas tools, the flowchart palettes): a
    // screen opening in one builds them at once and the rest after its first frame.
    void buildCanvasPanels();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    // Accepts a drag that carries local files and, on the drop, inserts them at the note's end;
    // false when the event is not such a drag (or the note is locked).
    bool takeFileDrag(QEvent *event);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Makes the next part of the panels; false once all are made.
    bool buildNextPanels();
    // The parts one event-loop turn after another.
    void buildPanelsLater();
    void installTextLayerLook();
    void attachScene();
    void followComposer();
    void keepCaretInViewSideways();
    void onFocusItemChanged();
    void layoutOverlays();
    void placeCanvasTitle();
    // The panel shown over the page while files are dragged over it.
    void showDropOverlay(bool shown);
    void updateSyncBar();
    void followPasteMeasuring();
    void updateAiPanel();
    void schedulePasses(bool textMode);
    void placeSideBar(bool shown);
    void closeSideBarToText();
    [[nodiscard]] std::function<void(int)> grownPageSaver(const QString &field) const;

    EditorMachine &m_editor;
    NoteMachine *m_notes = nullptr;
    std::unique_ptr<SEditorState> m_state;
    // Since the last "still loading" notice.
    QElapsedTimer m_refusedToast;
    QWidget *m_outer = nullptr;
    NotePageView *m_view = nullptr;
    // The page view's vertical scroll as the text layer sees it: keeps the caret in view and
    // scrolls while a drag selection nears an edge.
    std::unique_ptr<GraphicsViewScrollController> m_textScroll;
    QWidget *m_sideBar = nullptr;
    QHBoxLayout *m_row = nullptr;
    QVariantAnimation m_sideBarAnimation;
    std::unique_ptr<EditorBoard> m_board;
    std::unique_ptr<EmptyNoteTips> m_tips;
    TagChipRow *m_tagRow = nullptr;
    PdfPageNavigator *m_pdf = nullptr;
    std::unique_ptr<PdfBackgroundPoll> m_pdfPoll;
    quint64 m_pdfGeneration = 0;
    SecretCover *m_cover = nullptr;
    QToolButton *m_modeButton = nullptr;
    QFrame *m_componentBar = nullptr;
    QLineEdit *m_canvasTitle = nullptr;
    // The canvas tool bar (the "paintTools" slot), shown in the drawing layers only.
    QPointer<QWidget> m_canvasBar;
    QLabel *m_diagramNotice = nullptr;
    EditorNotificationBar *m_syncBar = nullptr;
    EditorNotificationBar *m_pasteBar = nullptr;
    QTimer m_pastePoll;
    QElapsedTimer m_pasteSince;
    AiPanel *m_aiPanel = nullptr;
    bool m_syncBarEnglish = true;
    QList<QWidget *> m_textPanels;
    QPointer<NotePageScene> m_scene;
    std::weak_ptr<DocumentComposer> m_composer;
    ChangeNotifier::ListenerKey m_composerKey = ChangeNotifier::newListenerKey();
    // The last caret or selection the text had: the keyboard goes back there when the side bar
    // that took it closes (the text lets go of its selection when another widget takes the keys).
    std::optional<DocumentSelection> m_keptSelection;
    QTimer m_restoreTimer;
    QTimer m_requestTimer;
    bool m_wasEditorFocused = false;
    bool m_caretSidewaysPending = false;
    bool m_building = false;
    // The text was given the keyboard while the view was hidden: it takes it when it shows.
    bool m_textFocusOnShow = false;
    // A build leaves the text in view to layOutTextInView (deferTextLayout), and one did.
    bool m_textLayoutHeld = false;
    bool m_textLayoutDue = false;
    bool m_panelsBuilt = false;
    bool m_canvasPanelsBuilt = false;
    // The next part of the panels to make, and what the parents held before the first.
    int m_panelStep = 0;
    QObjectList m_outerBefore;
    QObjectList m_sideBefore;
    // The screen had its first paint.
    bool m_drawn = false;
    BuildValues m_values;
    QLabel *m_dropOverlay = nullptr;
};
