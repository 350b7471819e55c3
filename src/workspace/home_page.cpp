/*
 * Hosts one of three views, chosen by the device type, and keeps it and the editor's measurements
 * in step with the window and the store. Every store change and resize goes through build(), which
 * swaps the view only when the type differs and otherwise just passes on new sizes. Start-up work
 * runs once, after the event loop has started and the store has loaded: a file given at launch is
 * opened, then the account is looked up and the fonts are fetched one by one.
 */
#include "workspace/home_page.h"

#include "workspace/font_download.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/clock.h"
#include "store/device.h"
#include "store/note_machine.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/note_opener.h"
#include "workspace/pad_view.h"
#include "workspace/pc_view.h"
#include "workspace/phone_view.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_layout.h"
#include "workspace/workspace_ui.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

HomePage::HomePage(WorkspaceContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("homePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    context.toastAnchor = this;
    connect(&context.notes(), &NoteMachine::changed, this, &HomePage::build);
    build();

    // After the first frame, once the store has loaded.
    QTimer::singleShot(0, this, [this] {
        NoteMachine &notes = m_context.notes();
        // An empty local path is taken as a store still loading; the connection then fires for the
        // first `loaded` only.
        if (!notes.localPath.isEmpty())
            startUp();
        else
            connect(&notes, &NoteMachine::loaded, this, &HomePage::startUp, Qt::SingleShotConnection);
    });
}

HomePage::~HomePage() = default;

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    build();
}

void HomePage::build()
{
    const QString type = m_context.deviceType();
    if (type != m_type) {
        // At most one of the three pointers is set. All are cleared because the size calls at the
        // end of build() pick the view by testing them, and a stale pointer would be used after
        // deletion.
        delete m_pc;
        delete m_pad;
        delete m_phone;
        m_pc = nullptr;
        m_pad = nullptr;
        m_phone = nullptr;
        m_type = type;
        if (type == QLatin1String("Pc"))
            layout()->addWidget(m_pc = new PcView(m_context, this));
        else if (type == QLatin1String("Pad"))
            layout()->addWidget(m_pad = new PadView(m_context, this));
        else if (type == QLatin1String("Phone"))
            layout()->addWidget(m_phone = new PhoneView(m_context, this));
    }
    // Without a known type there is no view to size, so the editor's measurements stay as they
    // were.
    if (type.isEmpty())
        return;

    const NoteMachine &notes = m_context.notes();
    EditorMachine &editor = m_context.editor();
    const double w = width();
    const double h = height();
    const double c = contentWidthFor(type, w, notes.bar, notes.showMenu);
    const ThemePalette &theme = currentAppTheme().palette;
    editor.setIsDark(theme.dark);
    if (type != QLatin1String("Pc")) {
        editor.setPageWidth(w);
        editor.setPageHeight(h);
    }
    editor.setContentWidth(c);
    editor.setContentHeight(h - kEditorBarDeduction);
    // Only an unset background gets the theme's colour, so one already chosen survives the many
    // rebuilds.
    if (!editor.bgColor())
        editor.setBgColor(theme.secondary);
    m_contentWidth = c;
    if (m_pc)
        m_pc->setArea(w, h, c);
    else if (m_pad)
        m_pad->setArea(w, h, c);
    else if (m_phone)
        m_phone->setArea(w, h);
}

bool HomePage::handleBackRequest()
{
    // The first press only records its time and shows the hint; a second one inside the window
    // closes the application. With a window of 2000 ms, presses at 5000 and 6500 close it, while
    // presses at 5000 and 7500 show the hint twice and the window then counts from 7500. True is
    // returned only when closing.
    const qint64 now = Clock::now();
    if (m_lastBack && now - *m_lastBack <= m_context.delays.backWindowMs) {
        m_context.ui().closeApplication(this);
        return true;
    }
    m_lastBack = now;
    const S &s = S::current();
    QString text = s.exitTip();
    if (m_context.isPhone())
        text += QLatin1Char('\n') + s.swipeMenuHint();
    m_context.ui().toast(this, text, ToastKind::Warning, 3000, true);
    return false;
}

void HomePage::startUp()
{
    if (m_started)
        return;
    m_started = true;
    const QString openFile = Device::info().value(QStringLiteral("openFile")).toString();
    if (!openFile.isEmpty()) {
        getRealFilePath(openFile);
        // The file is opened once: later builds must not import it again.
        QTimer::singleShot(m_context.delays.clearOpenFileMs, this, [] {
            const QVariantMap &info = Device::info();
            // The other four values are handed back unchanged, so that only the file path is
            // emptied.
            Device::setInfo({{QStringLiteral("dpr"), info.value(QStringLiteral("dpr"))},
                             {QStringLiteral("width"), info.value(QStringLiteral("width"))},
                             {QStringLiteral("height"), info.value(QStringLiteral("height"))},
                             {QStringLiteral("type"), info.value(QStringLiteral("type"))},
                             {QStringLiteral("openFile"), QString()}});
        });
    }
    userInit();
    fontsInit();
}

void HomePage::getRealFilePath(const QString &path)
{
    NoteMachine &notes = m_context.notes();
    const std::optional<QString> id = notes.openFileDirect(path);
    if (!id)
        return;
    NoteOpener::Options options;
    options.check = false;
    options.pushNotePage = true;
    options.refreshList = true;
    options.delayMs = m_context.delays.openFileMs;
    m_context.opener().open(*id, options);
}

void HomePage::userInit()
{
    NoteMachine &notes = m_context.notes();
    // The token comes from the credential store, which may answer after the store has loaded.
    if (!notes.areCredentialsLoaded()) {
        // The credentials may arrive after the page is gone, so the callback holds a guarded
        // pointer; it then runs this method again from the top.
        QPointer<HomePage> self(this);
        notes.whenCredentialsLoaded([self] {
            if (self)
                self->userInit();
        });
        return;
    }
    const QString token = notes.userInfo.value(QStringLiteral("token")).toString();
    if (token.isEmpty())
        return;
    QPointer<HomePage> self(this);
    // The context is captured by reference and must therefore outlive the request; the page itself
    // need not.
    WorkspaceContext &context = m_context;
    context.cloud().getUserInfoApi(notes, [self, &context](const QVariantMap &result) {
        if (!self)
            return;
        const bool ok = result.value(QStringLiteral("status")).toString() == QLatin1String("OK");
        if (ok) {
            // An accepted account without the cloud flag ends here quietly. A refused one shows a
            // toast only when the reply carries a message that is not empty.
            if (result.value(QStringLiteral("cloud")).toBool())
                context.cloud().commonDataInit(context.notes(), self, [] {});
            return;
        }
        const QString msg = result.value(QStringLiteral("msg")).toString();
        if (result.contains(QStringLiteral("msg")) && !msg.isEmpty())
            context.ui().toast(self, msg, ToastKind::Error, 3000);
    });
}

void HomePage::fontsInit()
{
    downloadFonts({QStringLiteral("simfang"), QStringLiteral("simfang-Bold"),
                   QStringLiteral("notoColorEmoji")});
}

void HomePage::downloadFonts(QStringList families)
{
    if (families.isEmpty())
        return;
    // Each call takes one family off the list and hands the rest to the callback, so three
    // families mean four calls, the last finding the list empty.
    const QString family = families.takeFirst();
    QPointer<HomePage> self(this);
    // One after another; a failed download only means the next start tries again.
    FontDownload::ensureFont(m_context.notes(), family, [self, rest = std::move(families)](bool) {
        // The next download starts from the event loop, so the calls do not nest even if a
        // callback comes at once.
        if (self)
            QTimer::singleShot(0, self, [self, rest] {
                if (self)
                    self->downloadFonts(rest);
            });
    });
}

#include "moc_home_page.cpp"
