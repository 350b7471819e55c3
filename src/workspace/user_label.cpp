/*
 * Builds the sign-in row or the account row, plus the cloud sync button, from the user information
 * held by the note store. Store signals, theme changes and language changes lead to rebuild(),
 * which replaces the child widgets only if the text to show differs from m_name or m_built is
 * false. The label has no layout of its own, so place() positions the children by hand, after a
 * rebuild and on each resize. A tap on the account row opens the menu from buildMenu(), and the
 * chosen action's data string goes to runMenu().
 */
#include "workspace/user_label.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme_notifier.h"
#include "store/note_machine.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/menu_item.h"
#include "workspace/note_opener.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"
#include "workspace/workspace_ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {
// Used both to cut the text and to cap the label's width; the two must agree, or a name would be
// clipped without its ellipsis.
constexpr int kNameWidth = 86;

// A row that runs `tap` when tapped.
class TapRow final : public QWidget
{
public:
    TapRow(std::function<void()> tap, QWidget *parent)
        : QWidget(parent)
        , m_tap(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release counts only inside the row, so dragging off before letting go cancels the
        // tap. An empty function is skipped because calling an empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tap)
            m_tap();
    }

private:
    std::function<void()> m_tap;
};

QLabel *nameLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("userLabelText"));
    QFont f = label->font();
    f.setPixelSize(14);
    label->setFont(f);
    // Measured with the same font the label was just given; measuring before the pixel size is set
    // would cut at the wrong place.
    label->setText(QFontMetrics(f).elidedText(text, Qt::ElideRight, kNameWidth));
    // The tooltip carries the whole name. The qt tag makes Qt read it as rich text whatever the
    // name holds, so that the escaped characters are turned back into the typed ones and long
    // names can wrap.
    label->setToolTip(QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>"));  // shown as typed, never as markup
    label->setMaximumWidth(kNameWidth);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, MenuItem::textColor());
    label->setPalette(p);
    return label;
}
} // namespace

UserLabel::UserLabel(WorkspaceContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("userLabel"));
    connect(&context.notes(), &NoteMachine::changed, this, &UserLabel::rebuild);
    // A known name stands for the sign-in only until the credential store has answered.
    connect(&context.notes(), &NoteMachine::credentialsLoaded, this, &UserLabel::rebuild);
    // Texts and colours are made with the rows: a new theme makes them anew.
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, [this] {
        // The name is the same under the new theme, so without this rebuild() would return early
        // and keep the old colours.
        m_built = false;
        rebuild();
    });
    rebuild();
}

void UserLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Not while the event still goes on to the rows about to be replaced.
        m_built = false;
        // m_built also serves as the pending flag: if another rebuild() runs before the timer
        // fires, it sets the flag again and the timer does nothing. With the label as the timer's
        // context, the call is dropped if the label is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (!m_built)
                rebuild();
        });
    }
}

QString UserLabel::shownText() const
{
    return m_text ? m_text->text() : QString();
}

// Derives the state from the store and makes the children anew if it changed. The old children are
// deleted at once, so this must not run while one of them is still handling an event.
void UserLabel::rebuild()
{
    const NoteMachine &notes = m_context.notes();
    const QString name = notes.userInfo.value(QStringLiteral("name")).toString();
    // Signed in means a login token: a profile without one (the keyring did not keep it) shows
    // the signed-out state, so that the user knows to sign in again. Until the credential store
    // has answered at start-up, a known name stands for the sign-in.
    const bool hasToken = !notes.userInfo.value(QStringLiteral("token")).toString().isEmpty();
    // For example, with the name "Ann", no token and credentials still loading this is true; once
    // they are loaded and there is still no token it turns false, and the login row replaces the
    // account row.
    const bool signedIn = hasToken || (!notes.areCredentialsLoaded() && !name.isEmpty());
    // A new account has no name yet: its account stands for it.
    const QString shown = !signedIn ? QString()
                          : !name.isEmpty() ? name
                                            : notes.userInfo.value(QStringLiteral("phone")).toString();
    // m_name alone records the state, as empty text means signed out. m_built lets the first call
    // through, when an empty text would equal the initial m_name.
    if (m_built && shown == m_name)
        return;
    m_built = true;
    m_name = shown;
    // m_text lives inside one of these rows and goes with it, so it is only cleared below. m_cloud
    // gets its new value further down, before place() reads it.
    delete m_login;
    delete m_account;
    delete m_cloud;
    m_login = nullptr;
    m_account = nullptr;
    m_text = nullptr;
    const QString avatar = m_context.notes().userInfo.value(QStringLiteral("avatar")).toString();
    CloudSyncService &cloud = m_context.cloud();
    if (shown.isEmpty()) {
        m_login = new TapRow([this] { login(); }, this);
        m_login->setObjectName(QStringLiteral("loginRow"));
        auto *row = new QHBoxLayout(m_login);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(cloud.createAvatar(m_context, avatar, 20, m_login));
        m_text = nameLabel(S::current().login(), m_login);
        row->addWidget(m_text);
        // No parent layout sizes the row, so it takes its size hint here. The explicit show() is
        // needed because a child added to a parent that is already visible stays hidden.
        m_login->adjustSize();
        m_login->show();
    } else {
        QPointer<UserLabel> self(this);
        m_account = new TapRow(
            [self] {
                if (!self)
                    return;
                // The menu opens 40 below the face.
                QMenu *menu = self->buildMenu(self);
                // popup() returns at once, so the choice arrives through the triggered signal. The
                // menu is a child of the label and would pile up with each tap if it did not
                // delete itself on closing.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                connect(menu, &QMenu::triggered, self,
                        [self](QAction *action) { self->runMenu(action->data().toString()); });
                menu->popup(self->m_account->mapToGlobal(QPoint(0, 40)));
            },
            this);
        m_account->setObjectName(QStringLiteral("accountRow"));
        m_account->setToolTip(S::current().more());
        auto *layout = new QHBoxLayout(m_account);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(cloud.createAvatar(m_context, avatar, 20, m_account));
        m_text = nameLabel(shown, m_account);
        layout->addWidget(m_text);
        auto *arrow = new QLabel(m_account);
        arrow->setObjectName(QStringLiteral("userLabelArrow"));
        arrow->setFixedWidth(28);
        arrow->setAlignment(Qt::AlignCenter);
        arrow->setPixmap(workspaceIcon(WorkspaceIcon::ArrowDown, MenuItem::textColor(), 16).pixmap(16, 16));
        layout->addWidget(arrow);
        m_account->adjustSize();
        m_account->show();
    }
    m_cloud = cloud.createCloudSyncButton(m_context, this);
    m_cloud->show();
    place();
}

// Only one of the two rows exists at a time, hence the null checks. The cloud button sits at the
// right edge, centred vertically: in a 200 by 40 label, a 30 by 30 button goes to x 170, y 5.
void UserLabel::place()
{
    if (m_login)
        m_login->move(0, 8);
    if (m_account)
        m_account->move(4, 8);
    if (m_cloud)
        m_cloud->move(width() - m_cloud->width(), (height() - m_cloud->height()) / 2);
}

void UserLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

QMenu *UserLabel::buildMenu(QWidget *parent) const
{
    const S &s = S::current();
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("userMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px 0 8px; }"));
    menu->setProperty("iconSize", QSize(24, 24));
    const QColor text = menu->palette().color(QPalette::WindowText);
    const struct
    {
        const char *value;
        WorkspaceIcon icon;
        QString text;
    } items[] = {{"user", WorkspaceIcon::Person, s.quilp()},
                 {"logout", WorkspaceIcon::Back, s.logout()},
                 {"clean", WorkspaceIcon::Clean, s.logoutClean()}};
    // Qt takes a single ampersand in a menu text as a shortcut mark, so "Account & Cloud" must be
    // passed as "Account && Cloud" to show one. The data strings are the values runMenu() compares
    // with; change both together.
    for (const auto &item : items)
        menu->addAction(workspaceIcon(item.icon, text, 24), QString(item.text).replace(QLatin1Char('&'), QStringLiteral("&&")))
            ->setData(QString::fromLatin1(item.value));
    return menu;
}

void UserLabel::runMenu(const QString &value)
{
    // The callbacks below capture the context and not the label, so they do not depend on the
    // label still existing when the user confirms or the logout ends.
    WorkspaceContext &context = m_context;
    if (value == QLatin1String("user")) {
        context.ui().pushNamed(QStringLiteral("/quilp"));
    } else if (value == QLatin1String("logout")) {
        context.cloud().logout(context.notes(), false, [] {});
    } else if (value == QLatin1String("clean")) {
        const S &s = S::current();
        context.ui().confirm(this, s.clearTip1(), s.clearTip2(), [&context] {
            context.cloud().logout(context.notes(), true, [&context] {
                // The account's notes are gone: the editor lets go of the note it showed and
                // shows the store's current note, if any.
                context.editor().setIsInit();
                // The editor is rebuilt in a later turn, after the reset above, and not at all if
                // the context is destroyed in the meantime.
                QTimer::singleShot(context.delays.switchMs, &context,
                                   [&context] { context.opener().rebuildEditor(); });
            });
        });
    }
}

void UserLabel::login()
{
    m_context.ui().pushNamed(QStringLiteral("/login"));
}

#include "moc_user_label.cpp"
