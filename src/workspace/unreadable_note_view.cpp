#include "workspace/unreadable_note_view.h"

#include "l10n/s.h"
#include "store/note_machine.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The read-only window with a note file's raw text. Its texts follow the interface language.
class RawNoteDialog : public QDialog
{
public:
    RawNoteDialog(const std::optional<QByteArray> &bytes, qint64 fileSize, QWidget *parent)
        : QDialog(parent)
        , m_shownBytes(bytes ? bytes->size() : 0)
        , m_cut(bytes && fileSize > bytes->size())
    {
        setObjectName(QStringLiteral("rawNoteDialog"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(640, 480);
        auto *column = new QVBoxLayout(this);
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QStringLiteral("rawNoteText"));
        m_text->setReadOnly(true);
        m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        if (bytes)
            m_text->setPlainText(rawTextForDisplay(*bytes));
        m_unreadable = !bytes;
        column->addWidget(m_text);
        // Said apart from the file's text, so that it is never taken for a part of it.
        m_cutNote = new QLabel(this);
        m_cutNote->setObjectName(QStringLiteral("rawNoteCut"));
        m_cutNote->setTextFormat(Qt::PlainText);
        m_cutNote->setWordWrap(true);
        m_cutNote->setVisible(m_cut);
        column->addWidget(m_cutNote);
        m_close = new QPushButton(this);
        column->addWidget(m_close, 0, Qt::AlignRight);
        connect(m_close, &QPushButton::clicked, this, &QDialog::close);
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QDialog::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            retranslate();
    }

private:
    void retranslate()
    {
        const S &s = S::current();
        setWindowTitle(s.showRawText());
        if (m_unreadable)
            m_text->setPlainText(s.openFileError());
        if (m_cut)
            m_cutNote->setText(s.rawTextCut(QLocale().formattedDataSize(m_shownBytes)));
        m_close->setText(s.confirm());
    }

    qint64 m_shownBytes = 0;
    bool m_cut = false;
    bool m_unreadable = false;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_cutNote = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace

QString noteReadProblemText(const NoteReadProblem &problem, const S &s)
{
    using Kind = NoteReadProblem::Kind;
    switch (problem.kind) {
    case Kind::None:
    case Kind::CannotBeRead: return s.noteFileCannotBeRead();
    case Kind::NotUtf8: return s.noteFileNotUtf8();
    case Kind::NotJson: return problem.detail.isEmpty() ? s.noteFileNotJson() : s.noteFileNotJsonAt(problem.detail);
    case Kind::NestedTooDeep: return s.noteFileNestedTooDeep();
    case Kind::NotObject: return s.noteFileNotObject();
    case Kind::NoIdOrStatus: return s.noteFileNoIdOrStatus();
    case Kind::OtherId: return s.noteFileOtherId(problem.detail);
    case Kind::WrongFieldType: return s.noteFileWrongField(problem.detail);
    }
    return s.noteFileCannotBeRead();
}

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
    m_show = new QPushButton(S::current().showRawText(), this);
    m_show->setObjectName(QStringLiteral("showRawTextButton"));
    column->addWidget(m_show, 0, Qt::AlignLeft);
    column->addStretch(1);
    connect(m_show, &QPushButton::clicked, this, &UnreadableNoteView::showRawText);
}

void UnreadableNoteView::refresh()
{
    const S &s = S::current();
    m_message->setText(s.unreadableNote(noteReadProblemText(m_notes.unreadableReason, s)));
}

void UnreadableNoteView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_show->setText(S::current().showRawText());
        refresh();
    }
}

void UnreadableNoteView::showRawText()
{
    qint64 size = 0;
    const std::optional<QByteArray> bytes = m_notes.rawNoteBytes(m_notes.unreadableNoteId, kRawTextLimit, &size);
    auto *dialog = new RawNoteDialog(bytes, size, window());
    dialog->open();
}

#include "moc_unreadable_note_view.cpp"
