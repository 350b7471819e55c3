#include "editor/screen/editor_board.h"
#include "editor/keys/note_page_actions.h"

#include "document_editor/emoji_sequences.h"
#include "editor/toolbars/custom_text_selection_toolbar.h"
#include "editor/page/editor_machine.h"
#include "editor/page/focus_node.h"
#include "editor/page/note_page_scene.h"
#include "editor/screen/s_editor_state.h"
#include "editor/page/text_controller.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Routes the title field's keys and focus to the page.
class TitleFilter : public QObject
{
public:
    TitleFilter(SEditorState &state, QLineEdit *field)
        : QObject(field)
        , m_state(state)
        , m_field(field)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_field)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return m_state.titleHandleKey(*static_cast<QKeyEvent *>(event), m_field->inputMethodQuery(Qt::ImAnchorPosition) != m_field->inputMethodQuery(Qt::ImCursorPosition) && !m_field->hasSelectedText());
        case QEvent::FocusIn:
            m_state.titleFocusNode().setHasFocus(true);
            break;
        case QEvent::FocusOut:
            m_state.titleFocusNode().setHasFocus(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    SEditorState &m_state;
    QLineEdit *m_field;
};

} // namespace

EditorBoard::EditorBoard(EditorMachine &editor, SEditorState &state, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_state(state)
{
    m_state.titleFocusNode().setRequester([this] {
        if (m_title && m_title->isVisible()) {
            if (m_proxy && m_proxy->scene()) {
                // The page's view must hold the keyboard too, or the title shows a caret that
                // typing never reaches (after "New note" the button that was pressed keeps it).
                for (QGraphicsView *view : m_proxy->scene()->views()) {
                    if (view->isVisible())
                        view->setFocus(Qt::OtherFocusReason);
                }
                m_proxy->setFocus(Qt::OtherFocusReason);
            }
            m_title->setFocus(Qt::OtherFocusReason);
        }
    });
}

EditorBoard::~EditorBoard()
{
    m_state.titleFocusNode().setRequester(nullptr);
}

double EditorBoard::textTop() const
{
    return kTopInset + 1 + kTitleRowHeight + (m_oldLayout ? 6 : kTextTopInset);
}

void EditorBoard::prepareRow()
{
    if (!m_spareRow)
        m_spareRow = makeRow();
}

std::unique_ptr<QWidget> EditorBoard::makeRow()
{
    auto row = std::make_unique<QWidget>();
    row->setObjectName(QStringLiteral("titleRow"));
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(row.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *emoji = new QToolButton(row.get());
    emoji->setObjectName(QStringLiteral("titleEmojiButton"));
    emoji->setAutoRaise(true);
    emoji->setFixedWidth(int(kEmojiWidth));
    emoji->setText(QStringLiteral("☺"));
    connect(emoji, &QToolButton::clicked, this, &EditorBoard::onEmoji);
    layout->addWidget(emoji);

    auto *title = new QLineEdit(row.get());
    title->setObjectName(QStringLiteral("titleField"));
    title->setFrame(false);
    QFont font = title->font();
    font.setPixelSize(22);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    title->setFont(font);
    title->setAttribute(Qt::WA_TranslucentBackground);
    keepEmojiWhole(title);
    CustomTextSelectionToolbar::install(title);
    title->installEventFilter(new TitleFilter(m_state, title));
    connect(title, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (TextController *controller = m_editor.titleController())
            controller->setText(text);
        m_state.autoSave(text);
    });
    connect(title, &QLineEdit::returnPressed, this, [this] { m_state.titleSubmitted(); });
    layout->addWidget(title, 1);
    // Styled as the theme stands now, so that showing the row does not parse its style sheets.
    styleRow(title, emoji);
    (void)row->winId();
    return row;
}

void EditorBoard::attach(NotePageScene *scene, bool oldLayout)
{
    m_oldLayout = oldLayout;
    if (m_scene == scene && m_proxy)
        return;
    if (m_proxy) {
        auto *left = qobject_cast<NotePageScene *>(m_proxy->scene());
        if (left && left->isRetired()) {
            // The row goes with the page of the note left, freed once the next note shows:
            // destroying its window would wait on the window system in the switch's turn. Its
            // field no longer speaks for the note screen.
            if (QWidget *row = m_proxy->widget()) {
                for (QObject *part : row->children()) {
                    part->disconnect(this);
                    const QObjectList filters = part->children();
                    for (QObject *filter : filters) {
                        if (dynamic_cast<TitleFilter *>(filter))
                            delete filter;
                    }
                }
            }
            m_proxy = nullptr;
        } else {
            if (m_proxy->scene())
                m_proxy->scene()->removeItem(m_proxy);
            delete m_proxy;
        }
    }
    m_scene = scene;
    if (!scene)
        return;

    std::unique_ptr<QWidget> row = m_spareRow ? std::move(m_spareRow) : makeRow();
    m_emoji = row->findChild<QToolButton *>(QStringLiteral("titleEmojiButton"));
    m_emoji->setToolTip(S().emoji());
    m_title = row->findChild<QLineEdit *>(QStringLiteral("titleField"));
    m_title->setPlaceholderText(S().untitled1());

    m_proxy = scene->addWidget(row.release());
    m_proxy->setObjectName(QStringLiteral("editorBoardTitle"));
    m_proxy->setZValue(20);
    m_proxy->setPos(oldLayout ? 38 : kTitleIndent, kTopInset + 1);
    scene->setTextOrigin(QPointF(0, textTop()));
    syncTitle();
    setWidth(m_width);
    setShowTitle(m_showTitle);
    // The next note's row, once this page has been painted.
    QTimer::singleShot(kSpareRowDelayMs, this, [this] {
        if (!m_spareRow)
            m_spareRow = makeRow();
    });
}

void EditorBoard::setShowTitle(bool show)
{
    m_showTitle = show;
    if (m_proxy)
        m_proxy->setVisible(show);
}

void EditorBoard::setWidth(double width)
{
    m_width = width;
    if (m_proxy && m_proxy->widget()) {
        const double field = qMax(138.0, width - 168);
        m_proxy->widget()->setFixedSize(int(kEmojiWidth + field), int(kTitleRowHeight));
    }
}

void EditorBoard::syncTitle()
{
    if (!m_title)
        return;
    const TextController *controller = m_editor.titleController();
    const QString text = controller ? controller->text() : QString();
    if (m_title->text() != text)
        m_title->setText(text);
    // A title wider than its field shows its start while it is not being edited.
    if (!m_title->hasFocus() && m_title->cursorPosition() != 0)
        m_title->setCursorPosition(0);
    styleRow(m_title, m_emoji);
}

void EditorBoard::styleRow(QLineEdit *title, QToolButton *emoji)
{
    // Style sheets are set only when they change: each one set is parsed and the widget polished
    // again, in the turn that shows the next note.
    // The title is drawn in the theme's text colour: the page's proxy does not follow a theme
    // changed while the program runs.
    const ThemePalette &theme = currentAppTheme().palette;
    const QColor ink = theme.textColor.isValid() ? theme.textColor : title->palette().color(QPalette::Text);
    const QString titleStyle = QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(ink.name(QColor::HexArgb));
    if (title->styleSheet() != titleStyle)
        title->setStyleSheet(titleStyle);
    // The emoji icon shows only while the title has the focus; the button still takes clicks.
    const QColor surface = theme.surface;
    const QColor shown = title->hasFocus() && surface.isValid() ? surface : QColor(Qt::transparent);
    const QString emojiStyle = QStringLiteral("QToolButton { color: %1; background: transparent; border: none; }")
                                   .arg(shown.name(QColor::HexArgb));
    if (emoji->styleSheet() != emojiStyle)
        emoji->setStyleSheet(emojiStyle);
}

void EditorBoard::onEmoji()
{
    if (!m_showTitle)
        return;
    // The picker then serves the title: the pick goes in front of it, not into the text.
    if (m_editor.isEmojiShow()) {
        m_state.actions().setIsTitleEmoji(false);
        m_editor.hideEmoji();
        return;
    }
    m_state.actions().setIsTitleEmoji(true);
    m_editor.showEmoji(QRectF(66, 0, 0, 0));
}

#include "moc_editor_board.cpp"
