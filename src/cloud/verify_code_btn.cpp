/*
 * A flat button that asks the service for a verification code and then refuses presses while a
 * countdown runs. press() checks the account text, closes the button through m_sendEnabled, starts
 * the timer and sends the request; from there tick() drives the label and opens the button again
 * at zero. The reply shows at most a toast and leaves the countdown untouched.
 */
#include "cloud/verify_code_btn.h"

#include "cloud/cloud_api.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

VerifyCodeBtn::VerifyCodeBtn(WorkspaceContext &context, CloudApi &api, std::function<QString()> accountText,
                             QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_api(api)
    , m_accountText(std::move(accountText))
{
    setObjectName(QStringLiteral("verifyCodeBtn"));
    setFixedSize(120, 60);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 10, 6, 0);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("verifyCodeButton"));
    m_button->setFlat(true);
    QFont font = m_button->font();
    font.setPixelSize(13);
    m_button->setFont(font);
    layout->addWidget(m_button);
    setLabel(S::currentOrEnglish().sendCode());
    connect(m_button, &QPushButton::clicked, this, &VerifyCodeBtn::press);
    connect(&m_timer, &QTimer::timeout, this, &VerifyCodeBtn::tick);
}

QString VerifyCodeBtn::label() const
{
    return m_button->text();
}

void VerifyCodeBtn::setLabel(const QString &text)
{
    m_button->setText(text);
    const bool counting = text.contains(S::currentOrEnglish().resend());
    // The colour follows from the text: a label holding the resend word is grey, any other takes
    // the highlight colour, so no separate state has to be kept in step.
    const QColor color = counting ? QColor(Qt::gray) : palette().color(QPalette::Highlight);
    m_button->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

void VerifyCodeBtn::setTickInterval(int ms)
{
    m_tickMs = ms;
    // With 0 or less press() does not start the timer either, so tick() has to be called from
    // outside.
    if (ms <= 0)
        m_timer.stop();
    else
        m_timer.setInterval(ms);
}

void VerifyCodeBtn::press()
{
    if (!m_sendEnabled)
        return;
    const S &s = S::currentOrEnglish();
    const QString account = m_accountText ? m_accountText() : QString();
    if (account.isEmpty()) {
        m_context.ui().toast(this, s.signTip10(), ToastKind::Error, 3000);
        return;
    }
    // Both refusals return before m_sendEnabled changes, so the user can correct the field and
    // press again at once.
    if (!account.contains(QLatin1Char('@')) && account.size() != 11) {
        m_context.ui().toast(this, s.signTip11(), ToastKind::Error, 3000);
        return;
    }
    m_sendEnabled = false;
    if (m_tickMs > 0) {
        m_timer.setInterval(m_tickMs);
        m_timer.start();
    }
    QPointer<VerifyCodeBtn> self(this);
    WorkspaceContext *context = &m_context;
    m_api.getVerifyCodeApi(m_context.notes(), account, [self, context](const QVariantMap &result) {
        // A reply after the page closed shows nothing.
        if (!self)
            return;
        const QString msg = result.value(QStringLiteral("msg")).toString();
        if (result.value(QStringLiteral("status")).toString() == QLatin1String("OK")) {
            if (result.contains(QStringLiteral("msg")) && msg != S::currentOrEnglish().sendTip())
                context->ui().toast(self, msg, ToastKind::Success, 3000);
            return;
        }
        context->ui().toast(self, msg, ToastKind::Error, 3000);
    });
}

void VerifyCodeBtn::tick()
{
    if (m_sendEnabled)
        return;
    // Counting from 60, the first tick shows 59, the 59th shows 1 and the 60th ends the countdown
    // without showing 0.
    --m_seconds;
    if (m_seconds != 0) {
        setLabel(S::currentOrEnglish().resend() + QLatin1Char('(') + QString::number(m_seconds) + QLatin1Char(')'));
        return;
    }
    m_timer.stop();
    m_sendEnabled = true;
    m_seconds = 60;
    setLabel(S::currentOrEnglish().sendCode());
}

#include "moc_verify_code_btn.cpp"
