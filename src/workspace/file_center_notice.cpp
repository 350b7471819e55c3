/*
 * Shows an icon, a title and a message in a centred column, where the two texts depend only on
 * whether the user is signed in. The constructor starts with the signed-out texts; setSignedIn()
 * swaps them in place.
 */
#include "workspace/file_center_notice.h"

#include "l10n/s.h"
#include "workspace/workspace_icons.h"

#include <QLabel>
#include <QVBoxLayout>

FileCenterNotice::FileCenterNotice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fileCenterNotice"));
    auto *column = new QVBoxLayout(this);
    // This stretch and the equal one at the end share the spare height, which keeps the block
    // vertically centred.
    column->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(workspaceIcon(WorkspaceIcon::Folder, palette().color(QPalette::WindowText), 64)
                        .pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(24);
    m_title = new QLabel(this);
    // Plain text keeps QLabel from guessing the format and reading a text with tags as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("noticeTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont title = m_title->font();
    title.setPixelSize(16);
    title.setWeight(QFont::Medium);
    m_title->setFont(title);
    column->addWidget(m_title);
    column->addSpacing(12);
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("noticeMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont message = m_message->font();
    message.setPixelSize(14);
    m_message->setFont(message);
    column->addWidget(m_message);
    column->addStretch(1);
    // Must follow the creation of both labels, since it writes to them.
    setSignedIn(false);
}

void FileCenterNotice::setSignedIn(bool signedIn)
{
    // The strings are fetched at each call, so after a change of language the texts stay as they
    // are until this is called again.
    const S &s = S::current();
    m_title->setText(signedIn ? s.fileCenterNoQuilpTitle() : s.fileCenterNotLoginTitle());
    m_message->setText(signedIn ? s.fileCenterNoQuilpMsg() : s.fileCenterNotLoginMsg());
}

QString FileCenterNotice::titleText() const
{
    return m_title->text();
}

QString FileCenterNotice::messageText() const
{
    return m_message->text();
}

#include "moc_file_center_notice.cpp"
