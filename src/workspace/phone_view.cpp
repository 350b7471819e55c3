/*
 * Builds the phone layout and switches its body between the note list, a notice, a hint and the
 * file centre. The pages live in one stacked layout, and refresh() picks the current one from the
 * note store and the cloud state. It runs at construction, on each change of the store and when
 * the area is set. Adding a note goes through the note opener's delay, then the store, the editor
 * and the navigation, in that order.
 */
#include "workspace/phone_view.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/center_side.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/file_center_notice.h"
#include "workspace/file_center_service.h"
#include "workspace/list_drawer.h"
#include "workspace/note_opener.h"
#include "workspace/app_bar_controller.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/slide_drawer.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"
#include "workspace/workspace_ui.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The values double as indexes in the stacked layout, so the pages must be inserted in this order.
// FileCenterPage comes last because that page is created later, on demand.
enum Page { ListPage, NoticePage, AddTipPage, FileCenterPage };
}

PhoneView::PhoneView(WorkspaceContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("phoneView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new AppBarController(context, AppBarActions::Form::Phone, QString(), this);
    column->addWidget(m_appBar);
    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    column->addWidget(body, 1);

    m_listPage = new QWidget(body);
    auto *listColumn = new QVBoxLayout(m_listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto *strip = new QWidget(m_listPage);
    strip->setFixedHeight(44);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(8, 5, 8, 5);
    SAppBarSearch::Options options;
    options.height = 34;
    options.isPhone = true;
    // The handler below captures the context through this reference, so it stays valid after the
    // constructor returns, for as long as the context lives.
    WorkspaceContext &ctx = context;
    auto *field = new SAppBarSearch(context.notes().searchController(), S::current().search(), false,
                                    [&ctx](const QString &text) { CenterSide::valueChange(ctx, text); },
                                    options, strip);
    context.searchFocus = field->input();
    stripLayout->addWidget(field);
    listColumn->addWidget(strip);
    m_list = new ListDrawer(context, true, width(), m_listPage);
    listColumn->addWidget(m_list, 1);
    m_stack->insertWidget(ListPage, m_listPage);

    m_notice = new FileCenterNotice(body);
    m_stack->insertWidget(NoticePage, m_notice);
    m_addTip = new QLabel(S::current().addTip(), body);
    m_addTip->setObjectName(QStringLiteral("addTip"));
    m_addTip->setAlignment(Qt::AlignCenter);
    QFont f = m_addTip->font();
    f.setPixelSize(18);
    m_addTip->setFont(f);
    m_stack->insertWidget(AddTipPage, m_addTip);

    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setFixedSize(60, 60);
    m_add->setIcon(workspaceIcon(WorkspaceIcon::Plus, Qt::white, 28));
    m_add->setIconSize(QSize(28, 28));
    m_add->setStyleSheet(QStringLiteral(
        "QToolButton { border-radius: 30px; background: palette(highlight); }"));
    connect(m_add, &QToolButton::clicked, this, &PhoneView::addNote);

    m_drawer = new SlideDrawer(context, 260, 160, this);
    // Set only now because the drawer is created after the app bar; the button merely calls
    // whatever is stored here.
    m_appBar->openDrawer = [this] { m_drawer->open(); };

    connect(&context.notes(), &NoteMachine::changed, this, &PhoneView::refresh);
    // Needs the app bar, the stack and its first three pages to exist, so it comes last.
    refresh();
}

// The stored size is what refresh() hands to the file centre when it creates it; before the first
// call it is 0 by 0.
void PhoneView::setArea(double width, double height)
{
    m_width = width;
    m_height = height;
    refresh();
}

QString PhoneView::bodyState() const
{
    switch (m_stack->currentIndex()) {
    case ListPage:
        return QStringLiteral("list");
    case NoticePage:
        return QStringLiteral("fileCenterNotice");
    case AddTipPage:
        return QStringLiteral("addTip");
    default:
        return QStringLiteral("fileCenter");
    }
}

// The file centre needs both a signed-in user and open encryption. If either is missing the notice
// is shown instead, and it is told which case applies through the sign-in state. Outside the file
// centre, a totalCount of 0 gives the hint and anything above it the list.
void PhoneView::refresh()
{
    NoteMachine &notes = m_context.notes();
    m_appBar->setTitle(notes.isFileCenter ? S::current().files() : notes.curFoldText());
    if (notes.isFileCenter) {
        CloudSyncService &cloud = m_context.cloud();
        if (cloud.isLogin(notes) && cloud.isEncryptOpen(notes)) {
            // Created at the first visit and then reused, so later refreshes only switch to it.
            if (!m_fileCenter) {
                m_fileCenter = m_context.fileCenter().createFileSyncCenter(
                    m_context, true, false, int(m_width), int(m_height), this);
                m_stack->insertWidget(FileCenterPage, m_fileCenter);
            }
            m_stack->setCurrentWidget(m_fileCenter);
        } else {
            m_notice->setSignedIn(cloud.isLogin(notes));
            m_stack->setCurrentIndex(NoticePage);
        }
        return;
    }
    m_stack->setCurrentIndex(notes.totalCount > 0 ? ListPage : AddTipPage);
}

void PhoneView::addNote()
{
    NoteMachine &notes = m_context.notes();
    // Leaves the recycle bin first, so that the new note is not added while the bin is the current
    // folder.
    if (notes.curFoldType == QLatin1String("RECYCLE"))
        notes.setCurFoldType(QStringLiteral("ALL"));
    WorkspaceContext &context = m_context;
    // The callback captures the context and not this view, so it does not depend on the view still
    // being there after the delay. The note is added before the editor loads curEntity, and the
    // page is pushed once the editor is done.
    context.opener().afterDelay([&context] {
        context.notes().addEntity(-1);
        context.editor().reInit(context.notes().curEntity);
        context.editor().reInitDone();
        context.ui().pushNamed(QStringLiteral("/note"));
    });
}

void PhoneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the 60-pixel button 20 from the right edge and 30 from the bottom: in a 400 x 800 view
    // it sits at (320, 710). Raising it keeps it above the body.
    m_add->move(width() - 60 - 20, height() - 60 - 30);
    m_add->raise();
}

#include "moc_phone_view.cpp"
