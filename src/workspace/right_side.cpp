/*
 * Chooses which page fills the area beside the note list: new-note button, file centre or its
 * notice, spinner, editor, or the view for a note that cannot be read. Changes in the note store
 * and the editor both lead to refresh, which works out the page again from their current state.
 * Most pages are built in the constructor; the file centre waits until it is first needed. The
 * cloud service's update check starts from the event loop and is closed in the destructor.
 */
#include "workspace/right_side.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme_notifier.h"
#include "store/note_machine.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/editor_pane_bar.h"
#include "workspace/editor_views.h"
#include "workspace/file_center_notice.h"
#include "workspace/file_center_service.h"
#include "workspace/loading.h"
#include "workspace/spinner.h"
#include "workspace/unreadable_note_view.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The values double as positions in m_stack, so the pages must be inserted in this order. The
// unreadable-note view has no value: it sits at 4 until the file centre is inserted there and
// pushes it to 5.
enum RightPage { NewNotePage, RightNoticePage, SpinnerPage, EditorPage, RightFileCenterPage };
}

RightSide::RightSide(WorkspaceContext &context, bool isPad, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_isPad(isPad)
{
    setObjectName(QStringLiteral("rightSide"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // On a tablet m_bar stays null, which is why refresh tests it.
    if (!isPad) {
        m_bar = new EditorPaneBar(context, this);
        column->addWidget(m_bar);
    }
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("editorPaneBody"));
    m_stack = new QStackedLayout(body);
    column->addWidget(body, 1);

    m_newNote = buildNewNote();
    m_stack->insertWidget(NewNotePage, m_newNote);
    m_notice = new FileCenterNotice(body);
    m_stack->insertWidget(RightNoticePage, m_notice);
    auto *spinnerPage = new QWidget(body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new Spinner(60, spinnerPage), 0, Qt::AlignCenter);
    m_spinner = spinnerPage;
    m_stack->insertWidget(SpinnerPage, m_spinner);
    m_editorHost = context.editorViews().createEditorHost(context, body);
    m_stack->insertWidget(EditorPage, m_editorHost);
    m_unreadable = new UnreadableNoteView(context.notes(), body);
    m_stack->addWidget(m_unreadable); // shown by widget: the file centre is put in its place later

    connect(&context.notes(), &NoteMachine::changed, this, &RightSide::refresh);
    connect(&context.editor(), &EditorMachine::changed, this, &RightSide::refresh);
    refresh();

    // After the first frame: the change timer of the open note, and with it the directory
    // watcher of the file centre.
    QTimer::singleShot(0, this, [this] {
        // Tells the destructor that there is a check to close. If the widget goes before the event
        // loop runs, the timer is dropped with it and the flag stays false.
        m_started = true;
        m_context.cloud().initCurrentEntityUpdateCheck(m_context.notes(), m_context.editor());
    });
}

RightSide::~RightSide()
{
    if (m_started)
        m_context.cloud().closeUpdateCheck();
}

void RightSide::setArea(double contentWidth, double height)
{
    // Both sizes are stored before refresh, which derives the bar's flags from the width; the file
    // centre reads them when it is built.
    m_contentWidth = contentWidth;
    m_height = height;
    refresh();
}

QString RightSide::bodyState() const
{
    // Tested by widget first, because before the file centre exists this view holds index 4 and
    // would be reported as "fileCenter" below.
    if (m_stack->currentWidget() == m_unreadable)
        return QStringLiteral("unreadableNote");
    switch (m_stack->currentIndex()) {
    case NewNotePage:
        return QStringLiteral("newNote");
    case RightNoticePage:
        return QStringLiteral("fileCenterNotice");
    case SpinnerPage:
        return QStringLiteral("spinner");
    case EditorPage:
        return QStringLiteral("editor");
    default:
        return QStringLiteral("fileCenter");
    }
}

// Also creates m_errorText, which refresh writes to without a check, so this has to run before the
// first refresh.
QWidget *RightSide::buildNewNote()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("newNoteView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(26, 0, 26, 0);
    column->addStretch(1);
    auto *button = new QPushButton(workspaceIcon(WorkspaceIcon::NewNote,
                                                 palette().color(QPalette::ButtonText)),
                                   S::current().newNote(), view);
    button->setObjectName(QStringLiteral("newNoteButton"));
    button->setFlat(true);
    button->setIconSize(QSize(24, 24));
    QFont f = button->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    button->setFont(f);
    column->addWidget(button, 0, Qt::AlignLeft);
    m_errorText = new QLabel(view);
    // Keeps Qt from interpreting markup in an error message; it appears as written.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    column->addWidget(m_errorText);
    column->addStretch(1);
    connect(button, &QPushButton::clicked, this, &RightSide::createNote);
    // Text and icon follow a new language (it comes with the store's notification) and theme.
    connect(&m_context.notes(), &NoteMachine::changed, button, [button] { button->setText(S::current().newNote()); });
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, button, [button] {
        button->setIcon(workspaceIcon(WorkspaceIcon::NewNote, button->palette().color(QPalette::ButtonText)));
    });
    return view;
}

void RightSide::createNote()
{
    NoteMachine &notes = m_context.notes();
    // The order matters: curEntity is read after the note is added, the editor is loaded with it,
    // and only then is the store refreshed, so that this pane does not show the editor with the
    // former note.
    notes.addEntity(-1);
    m_context.editor().reInit(notes.curEntity);
    notes.refresh();
}

void RightSide::buildFileCenter()
{
    // Built once and then kept, so the selected tab survives leaving the file centre and coming
    // back.
    if (m_fileCenter)
        return;
    const S &s = S::current();
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("fileCenterView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(4);
    m_tabs = new QTabBar(view);
    m_tabs->setObjectName(QStringLiteral("fileCenterTabs"));
    m_tabs->setFixedHeight(40);
    m_tabs->addTab(s.files0());
    m_tabs->addTab(s.files1());
    column->addWidget(m_tabs);
    const int w = int(m_contentWidth);
    const int h = int(m_height);
    auto *box = new QWidget();
    // With a height of 800 the box gets 680 on a tablet and 704 otherwise. The lower limit of 0
    // covers an area that is still unset or very small.
    box->setFixedHeight(qMax(0, h - (m_isPad ? 120 : 96)));
    m_fileCenterPages = new QStackedLayout(box);
    m_fileCenterPages->setContentsMargins(20, 0, 20, 0);
    m_fileCenterPages->addWidget(
        m_context.fileCenter().createFileSyncCenter(m_context, false, m_isPad, w, h, box));
    m_fileCenterPages->addWidget(new QWidget(box));
    column->addWidget(m_context.fileCenter().createDragTarget(m_context, box, w, h - 92, view));
    column->addStretch(1);
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged and would call the service during construction.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        updateFileCenterTab(index);
        NoteMachine &notes = m_context.notes();
        if (index == 0)
            m_context.fileCenter().setIsSyncCenter(notes, [] {});
        else
            m_context.fileCenter().setIsFileManager(notes, [] {});
    });
    m_fileCenter = view;
    m_stack->insertWidget(RightFileCenterPage, view);
}

void RightSide::updateFileCenterTab(int index)
{
    if (!m_fileCenterPages)
        return;
    // The second page is made anew each time its tab is chosen, as a loading view during a sync
    // and as the file table otherwise. The first page is kept.
    if (index == 1) {
        QWidget *old = m_fileCenterPages->widget(1);
        QWidget *page = m_context.fileCenter().isFileCenterSyncing(m_context.notes())
            ? static_cast<QWidget *>(new Loading(int(m_contentWidth), int(m_height),
                                                 S::current().fileLoading()))
            : m_context.fileCenter().createFileManagerTable(m_context, nullptr);
        // Inserting at 1 moves the old page to 2, so index 1 is valid throughout. Removing a
        // widget from the layout does not delete it, hence the separate deleteLater.
        m_fileCenterPages->insertWidget(1, page);
        if (old) {
            m_fileCenterPages->removeWidget(old);
            old->deleteLater();
        }
    }
    m_fileCenterPages->setCurrentIndex(index);
}

void RightSide::refresh()
{
    NoteMachine &notes = m_context.notes();
    // Back on the text layer: the panes a drawing layer hid come back (this notifies again).
    if (m_context.editor().mode() == QLatin1String("TEXT") && (notes.barBeforeCanvas || notes.menuBeforeCanvas))
        notes.restorePanesAfterCanvas();
    // Worked out before the page is chosen, so the bar is up to date whichever branch returns
    // below.
    m_flags = editorPaneFlags(m_contentWidth, m_context.editor().contentHeight());
    if (m_bar)
        m_bar->refresh(m_flags);
    m_errorText->setText(notes.errorTxt);

    // The tests run from most to least specific and the first match wins. An unreadable note
    // counts only while no note is open and the file centre is off.
    if (!notes.curEntity && !notes.unreadableNoteId.isEmpty() && !notes.isFileCenter) {
        m_unreadable->refresh();
        m_stack->setCurrentWidget(m_unreadable);
        return;
    }
    // Comes before the file centre test, so without an open note the new-note page shows even when
    // isFileCenter is set.
    if (!notes.curEntity) {
        m_stack->setCurrentIndex(NewNotePage);
        return;
    }
    if (notes.isFileCenter) {
        CloudSyncService &cloud = m_context.cloud();
        // The file centre needs both a login and encryption switched on. If either is missing, the
        // notice appears and is told whether the login is there.
        if (cloud.isLogin(notes) && cloud.isEncryptOpen(notes)) {
            buildFileCenter();
            m_stack->setCurrentWidget(m_fileCenter);
            return;
        }
        m_notice->setSignedIn(cloud.isLogin(notes));
        m_stack->setCurrentIndex(RightNoticePage);
        return;
    }
    // A note is set but the store counts none yet; the spinner stands in until a later change
    // brings a count of at least 1.
    if (notes.totalCount < 1) {
        m_stack->setCurrentIndex(SpinnerPage);
        return;
    }
    m_stack->setCurrentIndex(EditorPage);
}

#include "moc_right_side.cpp"
