/*
 * Shows the profile and the cloud service as a column of tappable rows, each opening the place
 * where its value can be changed. The constructor builds the scroll area once, then rebuild()
 * empties and refills the column; a change in the note store or an edit of the service addresses
 * runs rebuild() again. After the first fill, remind() picks at most one thing for the user to
 * settle and leaves the toast and the page change to a timer. Delayed callbacks hold the page
 * through a QPointer, which turns null when the page is deleted.
 */
#include "cloud/quilp_page.h"

#include "cloud/cloud_address_dialog.h"
#include "cloud/cloud_api.h"
#include "cloud/cloud_sync_button.h"
#include "cloud/cloud_texts.h"
#include "l10n/s.h"
#include "store/clock.h"
#include "store/note_machine.h"
#include "workspace/back_title_bar.h"
#include "workspace/setting_form_row.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Shared by all pages of this type. remind() reads it while a page is being constructed, so a
// later change affects only pages built afterwards.
int QuilpPage::reminderDelayMs = 1000;

QuilpPage::QuilpPage(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_api(api)
{
    setObjectName(QStringLiteral("quilpPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    WorkspaceContext *ctx = &context;
    column->addWidget(new BackTitleBar(S::currentOrEnglish().quilp(), [ctx] { ctx->ui().popRoute(); }, this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_body = new QWidget(scroll);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(16, 8, 16, 8);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);
    connect(&context.notes(), &NoteMachine::changed, this, &QuilpPage::rebuild);
    rebuild();
    remind();
}

void QuilpPage::rebuild()
{
    // takeAt() hands over the layout item but leaves its widget alive, so both are deleted here.
    // The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const S &s = S::currentOrEnglish();
    const QVariantMap &info = m_context.notes().userInfo;
    WorkspaceContext *ctx = &m_context;
    auto row = [&](const char *name, const QString &title, const QString &action, const QString &route) {
        SettingFormRow::Options o;
        o.title = title;
        o.actionText = action;
        // Both values are copied because the tap comes after row() has returned, when a reference
        // to its parameter would dangle.
        o.onTap = [ctx, route] { ctx->ui().pushNamed(route); };
        auto *widget = new SettingFormRow(o, m_body);
        widget->setObjectName(QString::fromLatin1(name));
        m_rows->addWidget(widget);
    };
    row("accountRow", s.account(), info.value(QStringLiteral("phone")).toString(), QStringLiteral("/account"));
    row("nameRow", s.name(), info.value(QStringLiteral("name")).toString(), QStringLiteral("/info"));
    row("avatarRow", s.avatar(), info.value(QStringLiteral("avatar")).toString().isEmpty() ? s.set() : s.modify(),
        QStringLiteral("/avatar"));
    row("passwordRow", s.password(), info.value(QStringLiteral("hasPassword")).toBool() ? QStringLiteral("********") : s.set(),
        QStringLiteral("/password"));
    {
        SettingFormRow::Options o;
        o.title = CloudTexts::service();
        const CloudAddresses &a = m_api.addresses();
        // A configured service shows its site, or the API root when the site is empty.
        o.subtitle = a.isConfigured() ? a.site.isEmpty() ? a.apiRoot() : a.site : CloudTexts::notConfigured();
        o.actionText = s.modify();
        CloudApi *api = &m_api;
        // If the page is deleted before the dialog reports back, self is null and the rebuild is
        // skipped.
        QPointer<QuilpPage> self(this);
        o.onTap = [ctx, api, self] {
            CloudAddressDialog::open(*ctx, *api, self, [self] {
                if (self)
                    self->rebuild();
            });
        };
        auto *widget = new SettingFormRow(o, m_body);
        widget->setObjectName(QStringLiteral("serviceRow"));
        m_rows->addWidget(widget);
    }
    m_rows->addWidget(new CloudSyncSettings(m_context, m_api, m_body));
    m_rows->addStretch(1);
}

void QuilpPage::remind()
{
    if (m_reminded)
        return;
    m_reminded = true;
    const S &s = S::currentOrEnglish();
    const NoteMachine &notes = m_context.notes();
    const QVariantMap &info = notes.userInfo;
    QString text;
    QString route;
    const QString phone = info.value(QStringLiteral("phone")).toString();
    // A signInTime of 0 gives nothing to measure from, and an account text with an @ does not
    // count as a phone. With signInTime 1000000, a clock of 1299999 is still recent and 1300000 is
    // not.
    const bool recentPhoneSignIn = m_api.signInTime != 0 && !phone.contains(QLatin1Char('@'))
                                   && Clock::now() - m_api.signInTime < 300000;
    // The first match wins, so a user without a token hears only of signing in. A recent phone
    // sign-in skips the password reminder but still lets the sync key be checked.
    if (CloudApi::getToken(notes).isEmpty()) {
        text = s.loginTip2();
        route = QStringLiteral("/login");
    } else if (!info.value(QStringLiteral("hasPassword")).toBool() && !recentPhoneSignIn) {
        text = s.loginTip3();
        route = QStringLiteral("/password");
    } else if (info.value(QStringLiteral("cloud")).toBool() && info.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool()
               && notes.md5key.isEmpty()) {
        text = s.loginTip4();
        route = QStringLiteral("/secret");
    }
    if (route.isEmpty())
        return;
    QPointer<QuilpPage> self(this);
    WorkspaceContext *ctx = &m_context;
    // Text and route are copied, so the timer acts on the choice made above.
    QTimer::singleShot(reminderDelayMs, this, [self, ctx, text, route] {
        if (!self)
            return;
        ctx->ui().toast(self, text, ToastKind::Warning, 3000);
        ctx->ui().pushNamed(route);
    });
}

#include "moc_quilp_page.cpp"
