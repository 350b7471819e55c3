/*
 * Builds one of two layouts, chosen once in the constructor by the route name. Only the "/" layout
 * creates `m_notes` and follows the store's change signal; with the other one the pointer stays
 * null, and `refreshNotes` relies on that to do nothing.
 */
#include "app/placeholder_page.h"

#include "store/note_machine.h"
#include "workspace/back_title_bar.h"
#include "workspace/not_available_view.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &routeName, const QString &title,
                                 NoteMachine *machine, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_routeName(routeName)
    , m_machine(machine)
{
    // Gives every page its own object name, for example "page/login" for the route "/login".
    setObjectName(QStringLiteral("page") + routeName);
    if (routeName != QLatin1String("/")) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new BackTitleBar(title, std::move(onBack), this));
        layout->addWidget(new NotAvailableView(QStringLiteral("notAvailable"), QString(), this), 1);
        return;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    auto *heading = new QLabel(title, this);
    // Keeps a title that contains markup characters from being rendered as rich text.
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("pageTitle"));
    QFont f = heading->font();
    // A font sized in points reports a pixel size of -1, so the unit in use is the one scaled: 15
    // pixels become 21, 10 points become 14.
    if (f.pixelSize() > 0)
        f.setPixelSize(qRound(f.pixelSize() * 1.4));
    else
        f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    m_notes = new QListWidget(this);
    m_notes->setObjectName(QStringLiteral("noteList"));
    m_notes->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_notes, 1);
    if (machine)
        connect(machine, &NoteMachine::changed, this, &PlaceholderPage::refreshNotes);
    // Fills the list at once, since the store may have been loaded before the connection was made.
    // `m_notes` must exist by now.
    refreshNotes();
}

// Rebuilds the whole list on every change, so a selection does not survive it. Each row holds the
// title and, on a second line, the summary.
void PlaceholderPage::refreshNotes()
{
    if (!m_notes || !m_machine)
        return;
    m_notes->clear();
    for (const NoteListRow &row : m_machine->searchList)
        m_notes->addItem(row.title + QStringLiteral("\n") + row.summary);
}

#include "moc_placeholder_page.cpp"
