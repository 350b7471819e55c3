/*
 * Two widgets present cloud sync to the user, both reading the NoteMachine and the CloudApi they
 * are given. NoteMachine::changed drives them: the button works out its state and look again, and
 * the settings section builds its rows anew. A press on the button either leads to another page or
 * starts commonDataInit() and then reloads the open note. Turning the switch on sends the profile
 * change, runs commonDataInit() and ends in allFileSync(). Replies may arrive after a widget is
 * gone, so the callbacks reach widgets through QPointer and everything else through the context.
 */
#include "cloud/cloud_sync_button.h"
#include "store/status_reply.h"

#include "cloud/cloud_api.h"
#include "cloud/cloud_texts.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/setting_form_row.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"
#include "workspace/workspace_ui.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// Read at each press and shared by all buttons, so a new value applies from the next press without
// a waiting warning being moved.
int CloudSyncButton::loginToastDelayMs = 1000;

namespace {
using StatusReply::isOk;

} // namespace

CloudSyncButton::CloudSyncButton(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : QToolButton(parent)
    , m_context(context)
    , m_api(api)
{
    setObjectName(QStringLiteral("cloudSyncButton"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(46, 30);
    m_spin = new QTimer(this);
    m_spin->setInterval(80);
    // Each tick turns the arc by 30 degrees, so a full turn takes 12 ticks or 960 ms. The modulo
    // keeps m_angle between 0 and 330.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    connect(&context.notes(), &NoteMachine::changed, this, &CloudSyncButton::refresh);
    connect(&api.notifier(), &SyncNotifier::progressChanged, this, &CloudSyncButton::refresh);
    connect(this, &QToolButton::clicked, this, &CloudSyncButton::press);
    // Comes last because refresh() starts or stops m_spin, which must exist by then.
    refresh();
}

CloudSyncButton::State CloudSyncButton::state() const
{
    const NoteMachine &notes = m_context.notes();
    // Signed out (also with a profile whose token the keyring did not keep), nothing can sync.
    if (!m_context.cloud().isEncryptOpen(notes) || CloudApi::getToken(notes).isEmpty())
        return State::Offline;
    // isUpdating counts only once both conditions above hold: a run flag that is set while signed
    // out still reads as Offline, so the arc does not turn.
    return notes.isUpdating ? State::Busy : State::Idle;
}

QString CloudSyncButton::progressText() const
{
    // A total of zero or less means there is no count to show. The arc then turns without a
    // number, and the tool tip carries no progress line.
    if (state() != State::Busy || m_api.syncProgress.total <= 0)
        return QString();
    return QStringLiteral("%1/%2").arg(m_api.syncProgress.done).arg(m_api.syncProgress.total);
}

// Derives icon, tool tip, accessible description and timer from the current state in one pass. It
// keeps nothing of the previous state, so it can be called at any time and in any order with the
// signals.
void CloudSyncButton::refresh()
{
    const State s = state();
    const bool busy = m_context.notes().isUpdating;
    const int size = busy ? 20 : 26;
    setIconSize(QSize(size, size));
    const QColor tint = palette().color(QPalette::Highlight);
    setIcon(workspaceIcon(s == State::Offline ? WorkspaceIcon::CloudOff : WorkspaceIcon::Cloud, tint, size));
    QString tip = s == State::Offline ? S::current().cloudOpen() : S::current().cloudTips();
    const QString progress = progressText();
    // The first line of the tip is the running count or, when not busy, the result of the last
    // run; the standing text follows it. Busy without a count shows the standing text alone, so an
    // old result is not mistaken for the current run.
    if (!progress.isEmpty())
        tip = CloudTexts::syncProgress(m_api.syncProgress.done, m_api.syncProgress.total) + QLatin1Char('\n') + tip;
    else if (s != State::Busy && !m_api.lastSyncResult.isEmpty())
        tip = m_api.lastSyncResult + QLatin1Char('\n') + tip; // how the last one ended
    setToolTip(tip);
    // The count is painted by hand in paintEvent(), where assistive tools cannot read it, so it is
    // given here as text too. An empty string clears it after the run.
    setAccessibleDescription(progress);
    // QTimer::start() on a running timer begins its interval again. Progress signals closer
    // together than 80 ms would then hold the arc still, hence the isActive() test.
    if (s == State::Busy && !m_spin->isActive())
        m_spin->start();
    else if (s != State::Busy)
        m_spin->stop();
    update();
}

void CloudSyncButton::paintEvent(QPaintEvent *event)
{
    if (state() != State::Busy) {
        QToolButton::paintEvent(event);
        return;
    }
    // Busy: a turning arc with the notes done / total inside.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = palette().color(QPalette::Highlight);
    QPen pen(tint, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // A 24 by 24 square centred on the button: at 46 by 30 its corner lies at (11, 3).
    const QRectF ring(QPointF(width() / 2.0 - 12, height() / 2.0 - 12), QSizeF(24, 24));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign makes the
    // growing m_angle turn clockwise: 30 gives a start of -480, with a constant span of 4320,
    // three quarters of the circle.
    p.drawArc(ring, -m_angle * 16, 270 * 16);
    const QString progress = progressText();
    if (!progress.isEmpty()) {
        QFont f = font();
        // Up to seven characters, such as "100/250", use 8 pixels; "100/2500" has eight and drops
        // to 7 to fit inside the ring.
        f.setPixelSize(progress.size() > 7 ? 7 : 8);
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, progress);
    }
}

// Tests the token and the encryption state separately, although state() reports both as Offline,
// because each leads to a different page.
void CloudSyncButton::press()
{
    NoteMachine &notes = m_context.notes();
    WorkspaceContext *ctx = &m_context;
    if (CloudApi::getToken(notes).isEmpty()) {
        QPointer<CloudSyncButton> self(this);
        // With ctx as the context object, the timer is dropped if the context dies first. The
        // button may vanish during the delay; the toast then falls back to toastAnchor.
        QTimer::singleShot(loginToastDelayMs, ctx, [ctx, self] {
            ctx->ui().toast(self ? static_cast<QWidget *>(self) : ctx->toastAnchor.data(), S::current().loginTip2(),
                            ToastKind::Warning, 3000);
            ctx->ui().pushNamed(QStringLiteral("/login"));
        });
        return;
    }
    if (!m_context.cloud().isEncryptOpen(notes)) {
        m_context.ui().pushNamed(QStringLiteral("/quilp"));
        return;
    }
    if (notes.isUpdating)
        return;
    // The outcome is told over the page, not over this button: the pane that holds the button
    // may be rebuilt while the synchronisation runs, and the toast would go with it. Asked for by
    // the user, the run also says when everything was in step already.
    QPointer<QWidget> anchor(ctx->toastAnchor ? ctx->toastAnchor.data() : window());
    auto toast = [ctx, anchor](const QString &text, bool success) {
        if (anchor)
            ctx->ui().toast(anchor, text, success ? ToastKind::Success : ToastKind::Error, 3000);
    };
    m_api.commonDataInit(notes, toast, [ctx] {
        NoteMachine &notes = ctx->notes();
        // Holding the shared pointer keeps this Entity alive through the delay, so the comparison
        // below cannot match a new note that reuses its address.
        const std::shared_ptr<Entity> note = notes.curEntity;
        if (!note)
            return;
        ctx->editor().setIsInit();
        QTimer::singleShot(ctx->delays.switchMs, ctx, [ctx, note] {
            // Another note may have been opened during the delay; the editor must not be set back
            // to the old one.
            if (ctx->notes().curEntity != note)
                return;
            ctx->editor().reInit(note);
            ctx->editor().reInitDone();
        });
    }, true);
}

// ---------------------------------------------------------------------------------------------

CloudSyncSettings::CloudSyncSettings(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_api(api)
{
    setObjectName(QStringLiteral("cloudSyncSettings"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    connect(&context.notes(), &NoteMachine::changed, this, &CloudSyncSettings::rebuild);
    rebuild();
}

void CloudSyncSettings::rebuild()
{
    // Deleting the widgets leaves m_switch and m_switchSubtitle dangling until they are assigned
    // again below, so nothing in between may use them. The layout holds only widgets, whose
    // children go with them.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const S &s = S::current();
    const NoteMachine &notes = m_context.notes();
    const QVariantMap &info = notes.userInfo;
    const bool cloud = info.value(QStringLiteral("cloud")).toBool();
    const bool encrypt = info.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool();
    const bool hasKey = !notes.md5key.isEmpty();

    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("cloudSwitchRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(s.isCloud(), row);
    QFont bold = title->font();
    bold.setPixelSize(14);
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    m_switchSubtitle = new QLabel(cloud ? s.cloudTips() + s.cloudTips3() : s.cloudTips1(), row);
    m_switchSubtitle->setObjectName(QStringLiteral("cloudSwitchSubtitle"));
    m_switchSubtitle->setWordWrap(true);
    QFont small = m_switchSubtitle->font();
    small.setPixelSize(12);
    m_switchSubtitle->setFont(small);
    texts->addWidget(m_switchSubtitle);
    line->addLayout(texts, 1);
    m_switch = new QCheckBox(row);
    m_switch->setObjectName(QStringLiteral("cloudSyncSwitch"));
    m_switch->setChecked(cloud);
    // clicked() comes from the user only, unlike QCheckBox::toggled(), so the setChecked() calls
    // here and in toggled() do not start another request.
    connect(m_switch, &QCheckBox::clicked, this, &CloudSyncSettings::toggled);
    line->addWidget(m_switch);
    m_rows->addWidget(row);

    SettingFormRow::Options o;
    o.title = s.password2();
    // Three cases: encryption off, on with the key present, and on while this device lacks the
    // key. The action text below must branch in the same way.
    o.subtitle = !encrypt ? s.password11() : hasKey ? s.password10() : s.password13();
    o.actionText = !encrypt ? s.set() : hasKey ? s.modify() : s.password12();
    QPointer<CloudSyncSettings> self(this);
    o.onTap = [self] {
        if (self)
            self->pressPasswordRow();
    };
    auto *password = new SettingFormRow(o, this);
    password->setObjectName(QStringLiteral("syncPasswordRow"));
    m_rows->addWidget(password);
}

void CloudSyncSettings::pressPasswordRow()
{
    const S &s = S::current();
    NoteMachine &notes = m_context.notes();
    if (notes.userInfo.value(QStringLiteral("phone")).toString().isEmpty()) {
        m_context.ui().toast(this, s.loginTips(), ToastKind::Warning, 3000);
        return;
    }
    // An existing key brings a warning but does not stop the way to the page, unlike the missing
    // sign-in above.
    if (!notes.md5key.isEmpty())
        m_context.ui().toast(this, s.password5(), ToastKind::Warning, 3000);
    m_context.ui().pushNamed(QStringLiteral("/secret"));
}

void CloudSyncSettings::toggled(bool on)
{
    const S &s = S::current();
    NoteMachine &notes = m_context.notes();
    const QVariantMap &info = notes.userInfo;
    // The switch shows the profile until the service has answered.
    m_switch->setChecked(info.value(QStringLiteral("cloud")).toBool());
    if (info.value(QStringLiteral("phone")).toString().isEmpty()) {
        m_context.ui().toast(this, s.loginTips(), ToastKind::Warning, 3000);
        return;
    }
    QPointer<CloudSyncSettings> self(this);
    WorkspaceContext *ctx = &m_context;
    CloudApi *api = &m_api;
    CloudApi::ProfileChange change;
    change.openSync = on;
    if (!on) {
        api->modifyUserInfoApi(notes, change, [ctx, self](const QVariantMap &r) {
            if (!isOk(r))
                ctx->ui().toast(self ? static_cast<QWidget *>(self) : ctx->toastAnchor.data(),
                                r.value(QStringLiteral("msg")).toString(), ToastKind::Warning, 3000);
        });
        return;
    }
    // The profile asks for encryption but no key is held here: the user is sent to enter it before
    // any request goes out.
    if (info.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool() && notes.md5key.isEmpty()) {
        m_context.ui().toast(this, s.quilpTips4(), ToastKind::Warning, 3000);
        m_context.ui().pushNamed(QStringLiteral("/secret"));
        return;
    }
    api->modifyUserInfoApi(notes, change, [ctx, api, self](const QVariantMap &r) {
        QWidget *anchor = self ? static_cast<QWidget *>(self) : ctx->toastAnchor.data();
        if (!isOk(r))
            ctx->ui().toast(anchor, r.value(QStringLiteral("msg")).toString(), ToastKind::Warning, 3000);
        ctx->cloud().commonDataInit(ctx->notes(), anchor, [ctx, api] { allFileSync(*ctx, *api); });
    });
}

// Works through the ids in order, and only if verifySync() answers OK. An id without an entity is
// skipped and does not end the loop.
void allFileSync(WorkspaceContext &context, CloudApi &api)
{
    NoteMachine &notes = context.notes();
    if (!isOk(api.verifySync(notes)))
        return;
    // The loop walks its own copy of the list, so a change to allNoteList during a sync call
    // cannot disturb the iteration.
    const QStringList ids = notes.allNoteList;
    for (const QString &id : ids) {
        const std::shared_ptr<Entity> note = notes.getEntityDetailById(id);
        if (!note)
            continue;
        notes.cloud().entityFileSync(notes, id);
        // Content is dropped right after each note's turn, so loaded notes do not pile up over a
        // long list.
        if (id != notes.curEntityId)
            note->clearContent();
    }
}

#include "moc_cloud_sync_button.cpp"
