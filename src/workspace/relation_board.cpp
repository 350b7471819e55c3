/*
 * Shows the relations between notes as a graph, with a legend, a switch and a loading notice
 * stacked above it. Changes in the note store and the editor all lead to rebuild(), which settles
 * visibility for a covering board, hands over new graph data if there is some, refreshes the
 * colours and labels and then places the children. A tapped vertex opens its note through the
 * given handler or, without one, through the store and the editor. The board holds both by
 * reference, so they must outlive it.
 */
#include "workspace/relation_board.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/clock.h"
#include "store/note_machine.h"
#include "workspace/spinner.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// The pause between marking the editor as initialising and loading the tapped note into it.
constexpr int kOpenDelayMs = 100;
constexpr int kLegendLeft = 40;

// Holds a pointer to the text's getter and not the text, so each paint reads the name in the
// current language.
struct LegendRow
{
    QString tag;
    QString (S::*text)() const;
};

const QList<LegendRow> &legendRows()
{
    // The list order is the drawing order, and it differs from the tag numbers: tag6 comes fourth,
    // before tag3.
    static const QList<LegendRow> rows = {
        {QStringLiteral("tag0"), &S::relation},  {QStringLiteral("tag1"), &S::relation1},
        {QStringLiteral("tag2"), &S::relation2}, {QStringLiteral("tag6"), &S::relation3},
        {QStringLiteral("tag3"), &S::relation4}, {QStringLiteral("tag4"), &S::relation5},
        {QStringLiteral("tag5"), &S::relation6}};
    return rows;
}

// The legend: one row per relation kind, a 30 x 15 box in its colour and its name.
class Legend : public QWidget
{
public:
    explicit Legend(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("relationLegend"));
        setFixedSize(120, 150);
        // Lets the pointer reach the graph underneath, which also fills the area behind the
        // legend.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont font = p.font();
        font.setPixelSize(12);
        p.setFont(font);
        const S &s = S::current();
        // Seven rows in a height of 150 are about 21.4 high each, which puts the first 15-high box
        // about 3.2 from the top.
        const double rowHeight = height() / double(legendRows().size());
        for (int i = 0; i < int(legendRows().size()); ++i) {
            const LegendRow &row = legendRows().at(i);
            const double y = i * rowHeight;
            const QRectF box(2, y + (rowHeight - 15) / 2, 30, 15);
            p.fillRect(box, RelationBoard::tagColor(row.tag));
            p.setPen(currentAppTheme().palette.onSurface);
            // The box ends at x = 32, so the name starts at 42 and has 120 - 32 - 12 = 76 pixels.
            p.drawText(QRectF(box.right() + 10, y, width() - box.right() - 12, rowHeight),
                       Qt::AlignVCenter | Qt::AlignLeft, (s.*row.text)());
        }
    }
};

// The tree-relations switch, drawn at 0.6 of a switch's usual size.
class RelationSwitch : public QWidget
{
public:
    // Keeps no state of its own: the value is asked for at each paint, and a click only calls the
    // toggle. The owner must call update() after a change, as rebuild() does.
    RelationSwitch(std::function<bool()> value, std::function<void()> toggle, QWidget *parent)
        : QWidget(parent), m_value(std::move(value)), m_toggle(std::move(toggle))
    {
        setObjectName(QStringLiteral("relationSwitch"));
        setFixedSize(36, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemePalette &theme = currentAppTheme().palette;
        const bool on = m_value();
        const QRectF track(2, 4, 32, 16);
        p.setPen(on ? Qt::NoPen : QPen(theme.outline, 1.2));
        p.setBrush(on ? theme.primary : theme.surfaceDim.isValid() ? theme.surfaceDim : QColor(0xE0E0E0));
        p.drawRoundedRect(track, 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(on ? (theme.onPrimary.isValid() ? theme.onPrimary : QColor(Qt::white)) : theme.outline);
        // The knob's centre lies 8 pixels from either end of the track, which runs from 2 to 34.
        // It is larger when on.
        p.drawEllipse(on ? QPointF(26, 12) : QPointF(10, 12), on ? 6 : 4.5, on ? 6 : 4.5);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Letting go outside the switch leaves it as it was.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_toggle();
    }

private:
    std::function<bool()> m_value;
    std::function<void()> m_toggle;
};

QFrame *darkPanel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("relationHoverPanel"));
    // A panel that opens near the pointer must not take mouse events from the graph below it.
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setFixedWidth(200);
    panel->setStyleSheet(QStringLiteral("#relationHoverPanel { background: rgba(33, 33, 33, 200); }"
                                        "QLabel { color: white; background: transparent; }"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    return panel;
}

QLabel *panelText(const QString &text, int size, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // A fixed width gives the wrapped text its height before the panel is sized.
    label->setFixedWidth(200 - 12);
    label->setFixedHeight(label->heightForWidth(200 - 12));
    return label;
}

} // namespace

RelationBoard::RelationBoard(NoteMachine &notes, EditorMachine &editor, bool isPc,
                             std::function<void(const QString &)> openNote, QWidget *parent)
    : QWidget(parent), m_notes(notes), m_editor(editor), m_isPc(isPc), m_openNote(std::move(openNote))
{
    setObjectName(QStringLiteral("relationBoard"));
    // The graph fills the board and paints every pixel: the note's page beneath it in the editor
    // pane is not painted again with each frame of the graph.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_graph = new RelationGraphView(this);
    m_graph->tagColor = &RelationBoard::tagColor;
    // An empty title is replaced only in the graph's label; the hover panel shows the title as it
    // is.
    m_graph->vertexLabel = [](const RelationGraphView::Vertex &v) {
        return v.title.isEmpty() ? S::current().untitled() : v.title;
    };
    m_graph->vertexPanelBuilder = &RelationBoard::vertexPanelBuilder;
    m_graph->edgePanelBuilder = &RelationBoard::edgePanelBuilder;
    m_graph->onVertexTap = [this](const QString &id) {
        if (m_openNote) {
            m_openNote(id);
            return;
        }
        EditorMachine *editorMachine = &m_editor;
        NoteMachine *noteMachine = &m_notes;
        // Comes before the delay because rebuild() keeps a covering board hidden while the
        // editor's isInit() is true.
        editorMachine->setIsInit();
        // The editor is the timer's context object, so the call is dropped if the editor is
        // destroyed first. The lambda holds the two machines and not the board, which may be gone
        // by then.
        QTimer::singleShot(kOpenDelayMs, editorMachine, [editorMachine, noteMachine, id] {
            noteMachine->switchEntityOnly(id);
            editorMachine->reInit(noteMachine->getEntityById(id));
            editorMachine->reInitDone();
        });
    };

    m_legend = new Legend(this);
    // The graph is fitted beside the legend's column, which stays over the background.
    m_graph->fitMargins = QMargins(kLegendLeft + m_legend->width() + 10, 20, 20, 20);
    m_switch = new RelationSwitch([this] { return m_notes.showFather; }, [this] { toggleShowFather(); }, this);
    m_switchLabel = new QLabel(this);
    m_switchLabel->setTextFormat(Qt::PlainText);
    m_switchLabel->setObjectName(QStringLiteral("relationSwitchLabel"));

    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("relationLoading"));
    auto *outer = new QVBoxLayout(m_loading);
    auto *box = new QWidget(m_loading);
    box->setFixedSize(300, 100);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(new Spinner(32, box), 0, Qt::AlignHCenter);
    auto *notice = new QLabel(S::current().relation10(), box);
    notice->setObjectName(QStringLiteral("relationLoadingText"));
    notice->setAlignment(Qt::AlignCenter);
    column->addWidget(notice);
    outer->addWidget(box, 0, Qt::AlignCenter);

    connect(&m_notes, &NoteMachine::changed, this, &RelationBoard::rebuild);
    connect(&m_notes, &NoteMachine::relationChanged, this, &RelationBoard::rebuild);
    // The editor's mode and its initialising state decide whether a covering board is shown, so
    // its changes matter here too.
    connect(&m_editor, &EditorMachine::changed, this, &RelationBoard::rebuild);
    rebuild();
}

QColor RelationBoard::tagColor(const QString &tag)
{
    static const QHash<QString, QRgb> colors = {
        {QStringLiteral("tag0"), 0xFFC10505}, {QStringLiteral("tag1"), 0xFF640183},
        {QStringLiteral("tag2"), 0xFFBC3C02}, {QStringLiteral("tag3"), 0xFF075F9A},
        {QStringLiteral("tag4"), 0xFF055E38}, {QStringLiteral("tag6"), 0xFF910470}};
    // A tag missing from the table, tag5 among them, takes the theme's text colour and so follows
    // the theme.
    const auto found = colors.constFind(tag);
    if (found != colors.constEnd())
        return QColor::fromRgba(*found);
    return currentAppTheme().palette.onSurface;
}

QWidget *RelationBoard::vertexPanelBuilder(const RelationGraphView::Vertex &vertex, QPointF center, double radius,
                                           QWidget *parent)
{
    QFrame *panel = darkPanel(parent);
    panel->layout()->addWidget(panelText(vertex.title, 14, true, panel));
    panel->layout()->addWidget(panelText(vertex.summary, 12, false, panel));
    panel->adjustSize();
    // Five pixels right of the vertex's rim and 20 above its centre: a centre of (100, 100) with
    // radius 10 puts the panel at (115, 80).
    panel->move(QPointF(center.x() + radius + 5, center.y() - 20).toPoint());
    return panel;
}

QWidget *RelationBoard::edgePanelBuilder(const RelationGraphView::Edge &edge, QPointF midpoint, QWidget *parent)
{
    QFrame *panel = darkPanel(parent);
    panel->layout()->addWidget(panelText(edge.edgeName, 14, true, panel));
    panel->adjustSize();
    panel->move(QPointF(midpoint.x() + 5, midpoint.y()).toPoint());
    return panel;
}

// Call this once the board has its parent. From then on rebuild() ties the visibility to the
// editor's RELATION mode, whereas a board without this call is left as its owner shows it.
void RelationBoard::coverParentInRelationMode()
{
    m_coversParent = true;
    if (QWidget *host = parentWidget()) {
        // A child gets no event of its own when its parent is resized, so the board watches the
        // parent to keep covering it.
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    rebuild();
}

bool RelationBoard::eventFilter(QObject *watched, QEvent *event)
{
    if (m_coversParent && watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void RelationBoard::toggleShowFather()
{
    // The flag is set before the relations are updated, so the update can see the new value. The
    // direct rebuild() then refreshes the switch and its label without counting on a signal.
    m_notes.setShowFather(!m_notes.showFather);
    m_notes.updateRelation();
    rebuild();
}

QString RelationBoard::switchLabel() const
{
    const S &s = S::current();
    // Names what a click will do, not the present state: while the flag is on, the label begins
    // with the word for hiding.
    return (m_notes.showFather ? s.hide() : s.show()) + QLatin1Char(' ') + s.relation7();
}

void RelationBoard::rebuild()
{
    if (m_coversParent) {
        const bool shown = m_editor.mode() == QLatin1String("RELATION") && !m_editor.isInit();
        // True exactly when the state has to change. isHidden() reads the board's own flag,
        // whereas isVisible() would also be false because of a hidden ancestor. The board is
        // raised only as it appears.
        if (shown == isHidden()) {
            setVisible(shown);
            if (shown)
                raise();
        }
        // A hidden board skips all the work below; the rebuild that shows it again compares the
        // lists and catches up.
        if (!shown)
            return;
    }
    const ThemePalette &theme = currentAppTheme().palette;
    m_graph->background = theme.secondary.isValid() ? theme.secondary : QColor(0xF5F5F5);
    m_graph->labelColor = theme.onSurface;
    m_graph->lineColor = theme.outline.isValid() ? theme.outline : QColor(0x999999);

    // The board keeps copies that share their data with the store's lists, so a list that was
    // replaced or written to no longer shares it, and no elements need comparing. Two lists that
    // were never filled also count as shared, so m_shownOnce makes sure the first graph is set.
    if (m_shownOnce && m_shownVertexes.isSharedWith(m_notes.relationVertexes)
        && m_shownEdges.isSharedWith(m_notes.relationEdges)) {
        m_graph->update(); // the colours above may have changed
    } else {
        QList<RelationGraphView::Vertex> vertexes;
        vertexes.reserve(m_notes.relationVertexes.size());
        // as_const keeps the loop from detaching a list still shared with the board's copy, as the
        // vertexes are when only the edges changed; detaching would copy it for nothing.
        for (const RelationVertex &v : std::as_const(m_notes.relationVertexes))
            vertexes.append({v.id, v.title, v.summary, v.tag, v.tags()});
        QList<RelationGraphView::Edge> edges;
        edges.reserve(m_notes.relationEdges.size());
        for (const RelationEdge &e : std::as_const(m_notes.relationEdges))
            edges.append({e.srcId, e.dstId, e.edgeName, int(Clock::now() % 1000)});
        m_graph->setGraph(vertexes, edges);
        // Remembered for the sharing test of the next rebuild, so the graph is not set again on
        // changes that leave the relations alone.
        m_shownVertexes = m_notes.relationVertexes;
        m_shownEdges = m_notes.relationEdges;
        m_shownOnce = true;
    }

    QFont small = m_switchLabel->font();
    small.setPixelSize(12);
    m_switchLabel->setFont(small);
    m_switchLabel->setText(switchLabel());
    m_switchLabel->adjustSize();
    m_switch->update();
    m_legend->update();
    m_loading->setVisible(m_notes.isRelationLoading);
    // Last, because the label's position depends on the height that adjustSize() has just given
    // it.
    place();
}

void RelationBoard::resizeEvent(QResizeEvent *)
{
    place();
}

// Everything but the graph and the loading layer hangs from the bottom edge. At a height of 600
// the legend's top is at 374 and the switch spans 536 to 560. Its middle, 548, is also the label's
// middle on the desktop; otherwise the label sits 4 pixels higher.
void RelationBoard::place()
{
    const int h = height();
    m_graph->setGeometry(rect());
    m_legend->move(kLegendLeft, h - 76 - m_legend->height());
    m_switch->move(26, h - 40 - m_switch->height());
    m_switchLabel->move(80, h - (m_isPc ? 52 : 56) - m_switchLabel->height() / 2);
    m_loading->setGeometry(rect());
    // The order of these calls sets the stacking: the graph stays at the bottom and the loading
    // layer ends on top of the controls.
    m_legend->raise();
    m_switch->raise();
    m_switchLabel->raise();
    m_loading->raise();
}

#include "moc_relation_board.cpp"
