#include "app/placeholder_page.h"

#include "store/note_machine.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &routeName, const QString &title,
                                 NoteMachine *machine, QWidget *parent)
    : QWidget(parent)
    , m_routeName(routeName)
    , m_machine(machine)
{
    setObjectName(QStringLiteral("page") + routeName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("pageTitle"));
    QFont f = heading->font();
    if (f.pixelSize() > 0)
        f.setPixelSize(qRound(f.pixelSize() * 1.4));
    else
        f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    if (machine) {
        m_notes = new QListWidget(this);
        m_notes->setObjectName(QStringLiteral("noteList"));
        m_notes->setFrameShape(QFrame::NoFrame);
        layout->addWidget(m_notes, 1);
        connect(machine, &NoteMachine::changed, this, &PlaceholderPage::refreshNotes);
        refreshNotes();
    } else {
        layout->addStretch(1);
    }
}

void PlaceholderPage::refreshNotes()
{
    if (!m_notes || !m_machine)
        return;
    m_notes->clear();
    for (const NoteListRow &row : m_machine->searchList)
        m_notes->addItem(row.title + QStringLiteral("\n") + row.summary);
}
