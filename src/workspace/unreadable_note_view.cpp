#include "workspace/unreadable_note_view.h"

#include "l10n/s.h"
#include "store/note_machine.h"

#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The view's texts. They are English only for now; they belong in the message catalogue.
QString unreadableText(const QString &reason)
{
    return QStringLiteral("This note cannot be read: %1. Its file is kept as it is.").arg(reason);
}
QString showRawTextText()
{
    return QStringLiteral("Show raw text");
}
QString rawTextCutText(const QString &size)
{
    return QStringLiteral("(Only the first %1 of the file are shown.)").arg(size);
}
} // namespace

QString rawTextForDisplay(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QChar(0), QChar(0x2400));
    return text;
}

UnreadableNoteView::UnreadableNoteView(NoteMachine &notes, QWidget *parent)
    : QWidget(parent)
    , m_notes(notes)
{
    setObjectName(QStringLiteral("unreadableNoteView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(26, 0, 26, 0);
    column->addStretch(1);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("unreadableNoteMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    auto *show = new QPushButton(showRawTextText(), this);
    show->setObjectName(QStringLiteral("showRawTextButton"));
    column->addWidget(show, 0, Qt::AlignLeft);
    column->addStretch(1);
    connect(show, &QPushButton::clicked, this, &UnreadableNoteView::showRawText);
}

void UnreadableNoteView::refresh()
{
    m_message->setText(unreadableText(m_notes.unreadableReason));
}

void UnreadableNoteView::showRawText()
{
    qint64 size = 0;
    const std::optional<QByteArray> bytes = m_notes.rawNoteBytes(m_notes.unreadableNoteId, kRawTextLimit, &size);
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("rawNoteDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(showRawTextText());
    dialog->resize(640, 480);
    auto *column = new QVBoxLayout(dialog);
    auto *text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("rawNoteText"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QString shown = bytes ? rawTextForDisplay(*bytes) : S::current().openFileError();
    if (bytes && size > bytes->size())
        shown += QLatin1Char('\n') + rawTextCutText(QLocale().formattedDataSize(bytes->size()));
    text->setPlainText(shown);
    column->addWidget(text);
    auto *close = new QPushButton(S::current().confirm(), dialog);
    column->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    dialog->open();
}
