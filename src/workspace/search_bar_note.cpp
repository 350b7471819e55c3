/*
 * Runs find and replace inside the open note. Text from the search field reaches search(), which
 * collects the matches, and select() makes one of them the editor's selection and scrolls to it;
 * next() and previous() move the index and leave the rest to select(). replace() works on what the
 * editor has selected and then searches again after a delay. The matches, the index and the
 * searched text belong to the document remembered in m_document, and editorChanged() empties them
 * when the editor turns to another one.
 */
#include "workspace/search_bar_note.h"

#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/mutable_document.h"
#include "document/document_position.h"
#include "document/text_node.h"
#include "document/text_node_position.h"
#include "document_editor/default_document_layout.h"
#include "editor/page/editor_machine.h"
#include "editor/page/focus_node.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/page_overlay_registry.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "store/device.h"
#include "l10n/s.h"
#include "store/search_field_controller.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/search_hits_item.h"
#include "workspace/small_outline_btn.h"
#include "workspace/workspace_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kBarWidth = 233;

QToolButton *arrowButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFixedSize(24, 28);
    return button;
}

} // namespace

SearchBarNote::SearchBarNote(EditorMachine &editor, bool isPad, std::function<void()> onChange,
                             FocusNode *focusNode, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_isPad(isPad)
    , m_onChange(std::move(onChange))
    , m_focusNode(focusNode)
    , m_searchController(new SearchFieldController(this))
    , m_replaceController(new SearchFieldController(this))
{
    setObjectName(QStringLiteral("searchBarNote"));
    setFixedWidth(kBarWidth - 2);
    const S s;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 0);
    column->setSpacing(2);

    auto *first = new QHBoxLayout();
    first->setSpacing(0);
    SAppBarSearch::Options searchOptions;
    searchOptions.autoFocus = true;
    searchOptions.height = 34;
    searchOptions.onSearch = [this](const QString &) { nextAndRefocus(); };
    m_searchField = new SAppBarSearch(m_searchController, s.search2(), m_isPad,
                                      [this](const QString &text) { search(text); }, searchOptions, this);
    m_searchField->setObjectName(QStringLiteral("noteSearchField"));
    first->addWidget(m_searchField, 1);
    auto *up = arrowButton(QStringLiteral("searchPrevious"), QStringLiteral("\u2191"), this);
    auto *down = arrowButton(QStringLiteral("searchNext"), QStringLiteral("\u2193"), this);
    connect(up, &QToolButton::clicked, this, [this] { previous(); });
    connect(down, &QToolButton::clicked, this, [this] { next(); });
    first->addWidget(up);
    first->addWidget(down);
    m_count = new QLabel(this);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setObjectName(QStringLiteral("searchCount"));
    QFont small = m_count->font();
    small.setPixelSize(11);
    m_count->setFont(small);
    first->addWidget(m_count);
    column->addLayout(first);

    auto *second = new QHBoxLayout();
    second->setSpacing(4);
    SAppBarSearch::Options replaceOptions;
    replaceOptions.height = 34;
    m_replaceField = new SAppBarSearch(m_replaceController, s.replace(), m_isPad,
                                       [this](const QString &text) { m_replaceText = text; }, replaceOptions, this);
    m_replaceField->setObjectName(QStringLiteral("noteReplaceField"));
    second->addWidget(m_replaceField, 1);
    SmallOutlineBtn::Style style;
    style.textColor = palette().color(QPalette::WindowText);
    style.borderColor = QColor(0xCC, 0xCC, 0xCC);
    style.fillColor = Qt::transparent;
    m_replaceButton = new SmallOutlineBtn(56, 26, s.replace(), style, this);
    auto *replaceButton = m_replaceButton;
    replaceButton->setObjectName(QStringLiteral("replaceButton"));
    connect(replaceButton, &QAbstractButton::clicked, this, [this] { replace(); });
    second->addWidget(replaceButton);
    column->addLayout(second);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    column->addWidget(line);

    // The search field is the bar's focus node: the editor focuses it when it opens the side bar.
    if (m_focusNode) {
        QPointer<QLineEdit> input = m_searchField->input();
        // The focus node outlives the bar, so the requester holds only a guarded pointer to the
        // input; once the bar is gone, a request does nothing.
        m_focusNode->setRequester([input] {
            if (input) {
                input->setFocus(Qt::OtherFocusReason);
                input->selectAll();
            }
        });
        // Qt runs the filter installed last first, so this one sees events before the search
        // field's own. It must pass them on, or the field would lose its key handling.
        m_searchField->input()->installEventFilter(this);
    }
    connect(&m_editor, &EditorMachine::changed, this, [this] { editorChanged(); });
    // Kept only to compare addresses and never dereferenced. Taking it here keeps the first change
    // signal for the same note from emptying the bar.
    m_document = m_editor.document().get();
    updateCount();
}

SearchBarNote::~SearchBarNote()
{
    // The item is a child of the text layer, not of this widget, so it would stay drawn over the
    // note after the bar has gone. If the text layer went first, it took the item along and the
    // pointer is null.
    if (m_hits)
        delete m_hits.data();
}

QString SearchBarNote::countText() const
{
    const S s;
    return s.total2() + QLatin1Char(' ') + QString::number(m_matches.size()) + QLatin1Char(' ') + s.place();
}

bool SearchBarNote::eventFilter(QObject *watched, QEvent *event)
{
    if (m_focusNode && watched == m_searchField->input()
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_focusNode->setHasFocus(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void SearchBarNote::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The side bar opening: the search field takes the keyboard at once.
    QPointer<QLineEdit> input = m_searchField->input();
    // The bar may be hidden again or destroyed before the timer fires; then the focus stays where
    // it is. Selecting the whole text lets the next typed letter replace the old search.
    QTimer::singleShot(0, this, [input] {
        if (input && input->isVisible()) {
            input->setFocus(Qt::OtherFocusReason);
            input->selectAll();
        }
    });
}

void SearchBarNote::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // A new language while running: the hints, the button and the count follow at once.
    const S s;
    m_searchField->setHintText(s.search2());
    m_replaceField->setHintText(s.replace());
    m_replaceButton->setText(s.replace());
    updateCount();
}

void SearchBarNote::updateCount()
{
    m_count->setText(countText());
}

void SearchBarNote::editorChanged()
{
    // Another note (or a rebuilt text layer over a new document): the bar starts empty.
    const void *document = m_editor.document().get();
    if (document == m_document)
        return;
    m_document = document;
    m_matches.clear();
    m_index = 0;
    // Emptied before the controller is: clearing that one calls search() with an empty text
    // through the field, which then equals m_searchText and returns at once. The replacement text
    // is kept for the next note.
    m_searchText.clear();
    m_searchController->clear();
    updateCount();
    updateHits();
}

void SearchBarNote::updateHits()
{
    NotePageScene *scene = m_editor.editorView();
    DefaultDocumentLayout *layout = scene ? scene->textLayout() : nullptr;
    // Each rebuilt text layer needs an item of its own. Without a layer, the parent differs from
    // null and an item still left is deleted as well.
    if (m_hits && m_hits->parentItem() != layout) {
        delete m_hits.data();
        m_hits = nullptr;
    }
    if (!layout)
        return;
    if (!m_hits)
        m_hits = new SearchHitsItem(layout);
    m_hits->setMatches(m_matches, m_matches.isEmpty() ? -1 : m_index);
}

void SearchBarNote::search(const QString &text, bool force)
{
    // The field also reports caret moves, with its text unchanged. Without this test, pressing
    // Left in the field while the third match is selected would jump back to the first.
    if (!force && text == m_searchText)
        return;
    m_searchText = text;
    m_matches.clear();
    // Emptying the field removes the drawn hits but leaves the editor's selection as it was.
    if (text.isEmpty() || !m_editor.document()) {
        updateCount();
        updateHits();
        return;
    }
    m_matches = findNoteTextMatches(*m_editor.document(), text);
    m_index = 0;
    updateCount();
    // With nothing found, this ends at the range test in select(), which still refreshes the drawn
    // hits.
    select(0);
}

// The index is not stored here: the highlighted hit follows m_index, which next(), previous() and
// search() set before they call this.
void SearchBarNote::select(int index)
{
    if (m_matches.isEmpty() || index < 0 || index >= m_matches.size()) {
        updateHits();
        return;
    }
    const std::shared_ptr<CommonEditorOperations> &operations = m_editor.operations();
    const std::shared_ptr<MutableDocument> &document = m_editor.document();
    const NoteTextMatch match = m_matches.at(index);
    // The note may have been edited since the search: a match whose block went, or whose range no
    // longer fits its text, is found again first.
    const auto *node = document ? dynamic_cast<const TextNode *>(document->getNodeById(match.id).get()) : nullptr;
    // For "cat" found at 4 to 7 in "the cat": with one letter deleted in front, the text is 6 long
    // and the end no longer fits; with "x" typed in front, the same range reads " ca". Both count
    // as outdated. The length is tested before the text is cut out.
    if (!node || match.end > node->plainText().size()
        || node->plainText().mid(match.start, match.end - match.start).toLower() != m_searchText.toLower()) {
        // The requested index is given up here, as it counted in the old list; the selection
        // starts again at the first match.
        m_matches = document ? findNoteTextMatches(*document, m_searchText) : QList<NoteTextMatch>();
        m_index = 0;
        updateCount();
        if (!m_matches.isEmpty())
            select(0);
        else
            updateHits();
        return;
    }
    if (operations)
        operations->addSelection(match.id, match.start, match.end);
    updateHits();

    DocumentLayout *layout = m_editor.documentLayout();
    if (!layout)
        return;
    const auto rect = layout->getRectForPosition(DocumentPosition(match.id, TextNodePosition(match.start)));
    if (!rect)
        return;
    // Leaves 300 of the page above the match: one at 1000 scrolls to 700, while one at 120 would
    // give -180 and is held at 0.
    double y = rect->top() - 300;
    if (y < 0)
        y = 0;
    // Brought into view: selecting a match the page does not show would leave the user looking
    // at nothing.
    if (y != m_editor.position())
        m_editor.setPositionY(y, true);
}

void SearchBarNote::next()
{
    m_index = nextMatchIndex(m_index, int(m_matches.size()));
    select(m_index);
}

void SearchBarNote::previous()
{
    m_index = previousMatchIndex(m_index, int(m_matches.size()));
    select(m_index);
}

void SearchBarNote::nextAndRefocus()
{
    next();
    QPointer<QLineEdit> input = m_searchField->input();
    // Unlike on showing the bar, the text is not selected, so typing goes on at the caret.
    QTimer::singleShot(refocusDelayMs, this, [input] {
        if (input && !input->hasFocus())
            input->setFocus(Qt::OtherFocusReason);
    });
}

void SearchBarNote::replace()
{
    const std::shared_ptr<DocumentComposer> &composer = m_editor.composer();
    const std::shared_ptr<CommonEditorOperations> &operations = m_editor.operations();
    // Any expanded selection is replaced, also one the user made by hand; it is not compared with
    // the matches.
    if (composer && operations && composer->selection() && !composer->selection()->isCollapsed()) {
        operations->deleteSelection();
        // An empty replacement deletes the selected text.
        if (!m_replaceText.isEmpty())
            operations->insertPlainText(m_replaceText);
        if (m_onChange)
            m_onChange();
    }
    // Runs even when nothing was replaced. The search must be forced, because the text equals the
    // last one, and it starts from the top: after replacing the second of three "cat" with "dog",
    // two are left and the first is selected.
    QTimer::singleShot(researchDelayMs, this, [this] { search(m_searchText, true); });
}

void SearchBarNote::installInSideBar()
{
    // Only registers a builder. Each bar it makes is bound to the editor machine of the screen
    // handed in, and reads the device type at that moment.
    PageOverlayRegistry::install(QStringLiteral("searchBar"), [](SEditor &screen, QWidget *parent) -> QWidget * {
        SEditorState *state = &screen.state();
        const bool isPad = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Pad");
        // No focus node: the screen's state (which owns its search node) goes before the side bar's
        // widgets do, so the bar must not hold on to it. The bar takes the focus itself when shown.
        return new SearchBarNote(screen.editorMachine(), isPad, [state] { state->onChange(); }, nullptr, parent);
    });
}

#include "moc_search_bar_note.cpp"
