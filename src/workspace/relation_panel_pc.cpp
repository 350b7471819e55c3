/*
 * Drives a fixed-size floating picker: a search bar above a scrolling list of painted result rows.
 * Typed text and handled keys go into the shared selection state, which the rows read when
 * painting and call when clicked. Changes in the note or editor objects lead to one rebuild step,
 * which decides whether the panel is open, resizes the rows to the current results, places the
 * panel near the caret and manages focus. That step can run repeatedly while the panel is open, so
 * work meant for the moment of opening is guarded by visibility.
 */
#include "workspace/relation_panel_pc.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/note_machine.h"
#include "workspace/relation_search_bar_controller.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace {

constexpr int kRowHeight = RelationPanelState::kRowHeight;
const QString kMaskedSummary = QStringLiteral("*************");

// Falls back to the surface colour when the theme leaves this colour unset, so that an invalid
// colour never reaches the painter or the style sheet.
QColor orSurface(const QColor &color, const ThemePalette &theme)
{
    return color.isValid() ? color : theme.surface;
}

// The result rows, painted; only the rows in view are drawn.
class RelationRows : public QWidget
{
public:
    RelationRows(NoteMachine &notes, EditorMachine &editor, RelationPanelState &state, QWidget *parent)
        : QWidget(parent), m_notes(notes), m_editor(editor), m_state(state)
    {
        setObjectName(QStringLiteral("relationRows"));
        setCursor(Qt::PointingHandCursor);
    }

    // Must run after the result list changes: the fixed height gives the scroll area its range and
    // bounds the clicks. The explicit update is needed because a new list of the same length
    // leaves the size unchanged and would not repaint by itself.
    void sync()
    {
        setFixedSize(RelationPanelPc::kWidth, int(m_notes.relationSearchList.size()) * kRowHeight);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        const ThemePalette &theme = currentAppTheme().palette;
        const QList<NoteListRow> &rows = m_notes.relationSearchList;
        // The bottom of a QRect is inclusive, so with row height h a dirty strip from h to 2h - 1
        // gives first = last = 1. An empty list gives last = -1 and the loop does not run.
        const int first = qMax(0, event->rect().top() / kRowHeight);
        const int last = qMin(int(rows.size()) - 1, event->rect().bottom() / kRowHeight);
        const AppTheme &app = currentAppTheme();
        QFont titleFont = font();
        titleFont.setPixelSize(int(app.text[TextRole::DisplayLarge].fontSize > 0 ? app.text[TextRole::DisplayLarge].fontSize : 16));
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        titleFont.setWeight(theme.dark ? QFont::Medium : QFont::DemiBold);
        QFont summaryFont = font();
        summaryFont.setPixelSize(int(app.text[TextRole::DisplayMedium].fontSize > 0 ? app.text[TextRole::DisplayMedium].fontSize : 14));
        summaryFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        summaryFont.setWeight(QFont::Medium);
        for (int i = first; i <= last; ++i) {
            const NoteListRow &row = rows.at(i);
            const QRect box(0, i * kRowHeight, width(), kRowHeight);
            // Filled before the separator and the texts, which would otherwise be tinted by the
            // translucent highlight.
            if (i == m_state.selectedIndex)
                p.fillRect(box, theme.dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26));
            p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), orSurface(theme.onInverseSurface, theme));
            const QRect text = box.adjusted(26, 6, -26, 0);
            // Two 24-pixel lines, title and summary, are centred as one 48-pixel block in the
            // space left below the 6-pixel top inset.
            const QRect titleBox(text.left(), text.top() + (text.height() - 48) / 2, text.width(), 24);
            p.setFont(titleFont);
            p.setPen(theme.surface);
            const QString title = row.title.isEmpty() ? S::current().untitled() : row.title;
            p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleBox.width()));
            const QRect summaryBox = titleBox.translated(0, 24);
            p.setFont(summaryFont);
            p.setPen(theme.onSurface);
            // The mask has a fixed length, so it does not reveal how long the hidden summary is.
            // The title is still painted.
            const QString summary = row.isSecret && m_editor.isSecreting() ? kMaskedSummary : row.summary;
            p.drawText(summaryBox, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(summaryFont).elidedText(summary, Qt::ElideRight, summaryBox.width()));
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const int index = event->position().toPoint().y() / kRowHeight;
        // A release also arrives here when the pointer was pressed on the rows and then dragged
        // off them. Such a release chooses nothing, and its index is not used.
        if (rect().contains(event->position().toPoint()))
            m_state.choose(index);
    }

private:
    NoteMachine &m_notes;
    EditorMachine &m_editor;
    RelationPanelState &m_state;
};

} // namespace

// The editor's search controller is dereferenced here, so it must exist before the panel is built.
// The selection callback is handed on to m_state, which the rows share by reference.
RelationPanelPc::RelationPanelPc(NoteMachine &notes, EditorMachine &editor,
                                 std::function<void(const QString &, const QString &)> onSelect, bool isPad,
                                 FocusNode *focusNode, QWidget *parent)
    : QFrame(parent), m_notes(notes), m_editor(editor), m_state(notes, std::move(onSelect))
{
    setObjectName(QStringLiteral("relationPanelPc"));
    setFixedSize(kWidth, kHeight);
    const ThemePalette &theme = currentAppTheme().palette;
    setStyleSheet(QStringLiteral("#relationPanelPc { background: %1; border: 1px solid %2; border-radius: 6px; }")
                      .arg(theme.secondary.name(QColor::HexArgb),
                           orSurface(theme.onInverseSurface, theme).name(QColor::HexArgb)));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(theme.shadow.isValid() ? theme.shadow : QColor(Qt::black));
    setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    // The key callback reads m_rows when it is called, not when it is created, so no key may be
    // delivered before the rows are assigned below. Only keys the state reports as handled cause a
    // repaint.
    m_bar = new RelationSearchBarController(
        *editor.relationSearchController(), focusNode, isPad, [this](const QString &text) { m_state.valueChange(text); },
        [this](const QString &label, bool ctrl) {
            if (m_state.titleHandleKey(label, ctrl))
                m_rows->update();
        },
        kWidth - 2, this);
    column->addWidget(m_bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("relationList"));
    // Two pixels narrower than the panel, which leaves room for its one-pixel border on each side.
    m_scroll->setFixedSize(kWidth - 2, kListHeight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *rows = new RelationRows(notes, editor, m_state, m_scroll);
    m_rows = rows;
    m_scroll->setWidget(rows);
    m_state.scrollController = m_scroll->verticalScrollBar();
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(RelationPanelState::kScrollMs);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });
    // Stopping first and starting from the bar's present value lets a new request take over in
    // mid-scroll without a jump back to the earlier start.
    m_state.animateTo = [this](int offset) {
        m_scrollAnimation->stop();
        m_scrollAnimation->setStartValue(m_scroll->verticalScrollBar()->value());
        m_scrollAnimation->setEndValue(offset);
        m_scrollAnimation->start();
    };
    column->addWidget(m_scroll);

    // A child of the scroll area outside the layout, so it lies over the empty list and needs its
    // own geometry: the inner width kWidth - 2 less 20 on each side is kWidth - 42.
    m_noMatch = new QLabel(S::current().noMatch(), m_scroll);
    m_noMatch->setObjectName(QStringLiteral("relationNoMatch"));
    m_noMatch->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noMatch->setGeometry(20, 20, kWidth - 42, 40);
    column->addStretch();

    connect(&notes, &NoteMachine::relationChanged, this, &RelationPanelPc::rebuild);
    connect(&editor, &EditorMachine::changed, this, &RelationPanelPc::rebuild);
    // Brings the panel in line with the editor's present state, since the signals report only
    // later changes.
    rebuild();
}

RelationPanelPc::~RelationPanelPc() = default;

// Turns the caret's place into the panel's top left corner; without a caret, or with a null one,
// that is (30, 50). For content 1000 wide, a caret at 500 gives 510 + 30 = 540, while one at 600
// passes the limit of 930 and gives 530 + 30 = 560. For content 800 high, a caret at 300 gives 368
// + 50 = 418, and one at 301 gives 340 + 50 = 390.
QPoint RelationPanelPc::placement(const std::optional<QRectF> &caret, double contentWidth, double contentHeight)
{
    double x = 0;
    double y = 0;
    if (caret && !caret->isNull()) {
        const double l = caret->left();
        const double t = caret->top();
        x = l + 400 > contentWidth - 70 ? contentWidth - 470 : l + 10;
        y = t + 400 > contentHeight - 100 ? contentHeight - 460 : t + 68;
    }
    return QPointF(x + 30, y + 50).toPoint();
}

int RelationPanelPc::rowAt(QPoint viewportPoint) const
{
    const int y = viewportPoint.y() + m_scroll->verticalScrollBar()->value();
    const int index = y / kRowHeight;
    // The sign of y is tested as well because integer division rounds towards zero: a point
    // slightly above the first row would otherwise count as row 0. Points past the last row give
    // -1.
    return y >= 0 && index < m_notes.relationSearchList.size() ? index : -1;
}

void RelationPanelPc::rebuild()
{
    // The editor's own mode can keep the panel closed even while the relation flag is set.
    const bool open = m_editor.isRelationShow() && m_editor.mode() != QLatin1String("RELATION");
    if (!open) {
        // Hiding a focused field would hand the keyboard to the next widget in the window (the
        // note search field): it goes back to where it was when the picker opened.
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
            // The remembered widget takes the focus only if it is visible and outside this panel;
            // otherwise the focus is just cleared. Either must happen before hide().
            if (m_focusBefore && m_focusBefore->isVisible() && !isAncestorOf(m_focusBefore))
                m_focusBefore->setFocus(Qt::OtherFocusReason);
            else
                focused->clearFocus();
        }
        hide();
        return;
    }
    // RelationRows is local to this source, so the member has a more general type; the constructor
    // stores nothing else in it, which makes the cast valid.
    static_cast<RelationRows *>(m_rows)->sync();
    const bool empty = m_notes.relationSearchList.isEmpty();
    m_noMatch->setVisible(empty);
    move(placement(m_editor.relationAnchor(), m_editor.getContentWidth(), m_editor.contentHeight()));
    if (!isVisible()) {
        // Recorded only on the change from hidden to shown and before show(), because on later
        // rebuilds the focus may already be inside the panel.
        m_focusBefore = QApplication::focusWidget();
        show();
        raise();
    }
}

#include "moc_relation_panel_pc.cpp"
