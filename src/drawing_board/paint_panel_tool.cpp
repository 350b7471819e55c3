/*
 * Shows a bar of round buttons over the page's lower left corner and sends each click to whatever
 * the editor's current mode edits: the whiteboard, the flowchart, the mind map or the text.
 * Changes in the editor or the note store lead to rebuild(), which makes the whole row again only
 * if a key of the displayed state differs. The drawing board is looked up at each use and may be
 * absent. The mind map menus come from hooks shared by all panels; set them before a bar is built
 * in mind mode, because the key does not cover them.
 */
#include "drawing_board/paint_panel_tool.h"

#include "drawing_board/drawing_board_layer.h"
#include "editor/icons/app_icons.h"
#include "editor/page/editor_machine.h"
#include "editor/toolbars/cached_tool_button.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/note_machine.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QHBoxLayout>
#include <QToolButton>
#include <QTransform>

#include <cmath>

namespace {

const QString kText = QStringLiteral("TEXT");
const QString kPaint = QStringLiteral("PAINT");
const QString kFlow = QStringLiteral("FLOW");
const QString kMind = QStringLiteral("MIND");

// One set of hooks for every panel, made on first use and returned by reference so that
// setMindMapMenus() can replace it in place.
PaintPanelTool::MindMapMenus &mindMapMenus()
{
    static PaintPanelTool::MindMapMenus menus;
    return menus;
}

double oneDecimal(double value)
{
    return std::round(value * 10) / 10;
}

} // namespace

PaintPanelTool::PaintPanelTool(EditorMachine &editor, NoteMachine *notes, bool isPad, bool isPhone, Hooks hooks,
                               QWidget *parent)
    : QFrame(parent)
    , m_editor(editor)
    , m_notes(notes)
    , m_isPad(isPad)
    , m_isPhone(isPhone)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("paintPanelTool"));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&editor, &EditorMachine::changed, this, &PaintPanelTool::rebuild);
    if (notes)
        connect(notes, &NoteMachine::changed, this, &PaintPanelTool::rebuild);
    // The bar is placed against the parent's height, so the parent's resizes have to be watched.
    if (parent)
        parent->installEventFilter(this);
    // The first row is built here, without waiting for a signal.
    rebuild();
}

void PaintPanelTool::setMindMapMenus(MindMapMenus menus)
{
    mindMapMenus() = std::move(menus);
}

// Returns a new menu on each call, or nullptr outside mind mode or without a theme hook. The menu
// is a child of this panel until something deletes it sooner.
QMenu *PaintPanelTool::themeMenu()
{
    if (m_editor.mode() != kMind || !mindMapMenus().theme)
        return nullptr;
    const S &s = S::currentOrEnglish();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mindThemeMenu"));
    const std::pair<QString, QString> entries[] = {{s.cStyle(), QStringLiteral("color")},
                                                   {s.bStyle(), QStringLiteral("blue")},
                                                   {s.aStyle(), QStringLiteral("dark")}};
    for (const auto &[label, value] : entries) {
        QAction *action = menu->addAction(label);
        action->setData(value);
        // The value is copied into the handler, which runs long after the loop has ended. The hook
        // is tested again there because it may have been replaced since the menu was made.
        connect(action, &QAction::triggered, this, [this, value = value] {
            if (mindMapMenus().theme)
                mindMapMenus().theme(m_editor, value);
        });
    }
    return menu;
}

// Works as themeMenu() does, but depends on the layout hook and passes it a direction.
QMenu *PaintPanelTool::layoutMenu()
{
    if (m_editor.mode() != kMind || !mindMapMenus().layout)
        return nullptr;
    const S &s = S::currentOrEnglish();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mindLayoutMenu"));
    const std::pair<QString, QString> entries[] = {{s.cMode(), QStringLiteral("down")},
                                                   {s.bMode(), QStringLiteral("right")},
                                                   {s.aMode(), QStringLiteral("leftRight")}};
    for (const auto &[label, value] : entries) {
        QAction *action = menu->addAction(label);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value = value] {
            if (mindMapMenus().layout)
                mindMapMenus().layout(m_editor, value);
        });
    }
    return menu;
}

// Steps by 0.5 from 1 upwards and by 0.2 below it: 1 gives 1.5 and 0.5 gives 0.7. Only results
// below 1 are rounded, which keeps repeated 0.2 steps from gathering floating point residue.
double PaintPanelTool::zoomInScale(double scale)
{
    const double step = scale >= 1 ? 0.5 : 0.2;
    double t = scale + step;
    if (t < 1)
        t = oneDecimal(t);
    return t;
}

double PaintPanelTool::zoomOutScale(double scale)
{
    // At exactly 1 the small step applies, unlike when zooming in: 1.5 goes to 1, and 1 goes to
    // 0.8.
    const double step = scale > 1 ? 0.5 : 0.2;
    return oneDecimal(scale - step);
}

void PaintPanelTool::zoomIn()
{
    m_editor.setScale(zoomInScale(m_editor.scale()));
}

void PaintPanelTool::zoomOut()
{
    m_editor.setScale(zoomOutScale(m_editor.scale()));
}

// Each mode has its own history. In paint mode without a board nothing happens; the text history
// is not used in its place. Any mode other than the three canvas modes falls to the text history.
void PaintPanelTool::undo()
{
    const QString mode = m_editor.mode();
    if (mode == kPaint) {
        if (DrawingBoardLayer *board = drawingBoardOf(m_editor))
            board->controller().undo();
    } else if (mode == kFlow) {
        m_editor.flowHistoryUndo();
    } else if (mode == kMind) {
        m_editor.mindHistoryUndo();
    } else {
        m_editor.historyUndo();
    }
}

// Chooses the history by the same rule as undo(), so the two stay a pair.
void PaintPanelTool::redo()
{
    const QString mode = m_editor.mode();
    if (mode == kPaint) {
        if (DrawingBoardLayer *board = drawingBoardOf(m_editor))
            board->controller().redo();
    } else if (mode == kFlow) {
        m_editor.flowHistoryRedo();
    } else if (mode == kMind) {
        m_editor.mindHistoryRedo();
    } else {
        m_editor.historyRedo();
    }
}

void PaintPanelTool::clear()
{
    const QString mode = m_editor.mode();
    // Without a confirm hook nothing is cleared, as there would be no way to ask first.
    if (mode == kText || !m_hooks.confirm)
        return;
    const S &s = S::currentOrEnglish();
    // The answer may come later, so the callback holds the editor and the mode but not this panel.
    // The editor must still exist when it runs.
    EditorMachine *editor = &m_editor;
    m_hooks.confirm(s.clearConfirm(), s.clearTips(), [editor, mode] {
        // The mode as it was when asked: the answer clears the layer the user saw.
        if (mode == kPaint) {
            if (DrawingBoardLayer *board = drawingBoardOf(*editor))
                board->controller().clear();
        } else if (mode == kFlow) {
            editor->reSetFlowChat(std::nullopt);
        } else if (mode == kMind) {
            editor->reSetMindMap(std::nullopt);
        }
    });
}

void PaintPanelTool::copy()
{
    const S &s = S::currentOrEnglish();
    const QString mode = m_editor.mode();
    QString text;
    if (mode == kMind) {
        (void)m_editor.copyMindMap(); // onto the clipboard
        text = s.copyToPaste();
    } else if (mode == kFlow) {
        (void)m_editor.copyFlowChat();
        text = s.copyToPasteSec(); // names the flowchart, where the copy is pasted
    } else {
        // Nothing was copied in the other modes, so no toast may claim it.
        return;
    }
    if (m_hooks.toast)
        m_hooks.toast(text + QStringLiteral("(Ctrl+V)"));
}

void PaintPanelTool::rebuild()
{
    // Built again only when what it shows changes: the editor and the store notify often.
    const S &texts = S::currentOrEnglish();
    DrawingBoardLayer *shownBoard = drawingBoardOf(m_editor);
    // The board's pen mode shows only on a tablet's whiteboard: elsewhere a note switch (the board
    // goes, then comes back) changes nothing here.
    const bool penModeShown = m_editor.mode() == kPaint && m_isPad && shownBoard;
    // The key joins the mode, the open or folded state, the pen mode, and one label and one colour
    // that stand for the language and the theme. An open bar in text mode gives "TEXT|1||"
    // followed by the undo label and the colour name. Anything new that the row displays has to be
    // added here, or the old row stays.
    const QString key = m_editor.mode() + QLatin1Char('|') + QString::number(!m_notes || m_notes->toolMenu)
        + QLatin1Char('|') + (penModeShown ? shownBoard->controller().modeType() : QString()) + QLatin1Char('|')
        + texts.undo() + currentAppTheme().palette.onSecondary.name();
    if (m_row && key == m_builtKey)
        return;
    m_builtKey = key;
    if (m_row) {
        // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
        // together with the new one.
        m_row->hide();
        m_row->deleteLater(); // a click on one of its buttons may be running
    }
    m_row = new QWidget(this);
    auto *layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    const S &s = S::currentOrEnglish();
    const ThemePalette &palette = currentAppTheme().palette;
    const QString mode = m_editor.mode();
    // Without a note store the bar counts as open.
    const bool shown = !m_notes || m_notes->toolMenu;

    // Makes one button and appends it to the row, so the order of the calls below is the order on
    // screen. The radius of 17 is half the fixed side of 34, which makes the button a circle.
    const auto add = [&](const QString &name, const QString &asset, int size, const QString &tip,
                         std::function<void()> action, bool turned = false) {
        auto *button = new CachedToolButton(m_row);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setFixedSize(34, 34);
        button->setCursor(Qt::PointingHandCursor);
        // A thin ring in the shadow colour stands for the drop shadow (a graphics effect on a widget
        // over the page view would render the page again for every frame of the button).
        const QColor ring = palette.shadow.isValid() ? palette.shadow : QColor(Qt::black);
        button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %2; border-radius: 17px; background: %1; }")
                                  .arg(palette.onSecondary.name(QColor::HexArgb),
                                       QColor(ring.red(), ring.green(), ring.blue(), 60).name(QColor::HexArgb)));
        // The icon is requested at twice its shown size, leaving spare pixels for dense screens.
        QPixmap icon = tintedAppIcon(asset, palette.surface, size * 2);
        if (turned)
            icon = icon.transformed(QTransform().rotate(180));
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(size, size));
        connect(button, &QToolButton::clicked, this, std::move(action));
        layout->addWidget(button, 0, Qt::AlignBottom);
    };

    // A local copy lets the handler capture the pointer alone. With no store the toggle stays
    // visible but does nothing.
    NoteMachine *notes = m_notes;
    add(QStringLiteral("canvasBarToggle"), QStringLiteral("assets/images/menu_open.png"), 19,
        (shown ? s.hide() : s.show()) + s.actionBar(),
        [notes] {
            if (notes)
                notes->switchToolMenu();
        },
        !shown && !m_isPad && !m_isPhone);
    // A folded bar keeps just the toggle, which is how it can be opened again.
    if (shown) {
        if (mode != kText) {
            const QString tip = mode == kPaint ? s.clearPaper() : mode == kFlow ? s.clearFlow() : s.clearMind();
            add(QStringLiteral("canvasClear"), QStringLiteral("assets/images/recycle.png"), 20, tip, [this] { clear(); });
        }
        EditorMachine *editor = &m_editor;
        add(QStringLiteral("canvasZoomReset"), QStringLiteral("assets/images/location.png"), 20, s.originRatio(),
            [editor] { editor->locate(); });
        add(QStringLiteral("canvasZoomIn"), QStringLiteral("assets/images/zoom-out.png"), 20,
            s.zoomIn() + QStringLiteral("(Ctrl+") + s.wheel() + QStringLiteral(")"), [this] { zoomIn(); });
        add(QStringLiteral("canvasZoomOut"), QStringLiteral("assets/images/zoom-in.png"), 18,
            s.zoomOut() + QStringLiteral("(Ctrl+") + s.wheel() + QStringLiteral(")"), [this] { zoomOut(); });
        add(QStringLiteral("canvasUndo"), QStringLiteral("assets/images/undo.png"), 18,
            s.undo() + QStringLiteral("(Ctrl+Z)"), [this] { undo(); });
        add(QStringLiteral("canvasRedo"), QStringLiteral("assets/images/redo.png"), 18,
            s.redo() + QStringLiteral("(Ctrl+Shift+Z)"), [this] { redo(); });
        if (mode == kPaint && m_isPad) {
            DrawingBoardLayer *board = drawingBoardOf(m_editor);
            // Without a board the button is drawn as for touch.
            const QString modeType = board ? board->controller().modeType() : QStringLiteral("TOUCH");
            add(QStringLiteral("canvasPenMode"),
                modeType == QLatin1String("TOUCH") ? QStringLiteral("assets/images/draw.png")
                                                   : QStringLiteral("assets/images/shouxing.png"),
                20, modeType == QLatin1String("PEN") ? s.penMode() : s.fingerMode(), [editor] {
                    // The board is looked up at the click, since it may have gone or been replaced
                    // after the row was built.
                    if (DrawingBoardLayer *board = drawingBoardOf(*editor)) {
                        DrawingController &controller = board->controller();
                        // PEN turns into TOUCH, and any other value turns into PEN. This panel is
                        // not connected to the controller, so the button changes only with a
                        // rebuild set off by the editor or the store.
                        controller.setModeType(controller.modeType() == QLatin1String("PEN") ? QStringLiteral("TOUCH")
                                                                                           : QStringLiteral("PEN"));
                    }
                    editor->refresh();
                });
        }
        if (mode == kFlow || mode == kMind) {
            add(QStringLiteral("canvasCopy"), QStringLiteral("assets/images/copy_small.png"), 20,
                (mode == kFlow ? s.copyFlow() : s.copyMind()) + QStringLiteral("(Ctrl+C)"), [this] { copy(); });
        }
        // Both hooks are needed: with only one set, neither button appears.
        if (mode == kMind && mindMapMenus().theme && mindMapMenus().layout) {
            // Each button opens its menu above the pointer (the bar sits at the bottom of the page);
            // choosing an entry closes it.
            const auto popup = [this](QMenu *menu) {
                if (!menu)
                    return;
                // Every click makes a new menu, so each one is deleted when it closes instead of
                // piling up under the panel.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(QCursor::pos() - QPoint(0, menu->sizeHint().height()));
            };
            add(QStringLiteral("mindTheme"), QStringLiteral("assets/images/color.png"), 20, s.changeStyle(),
                [this, popup] { popup(themeMenu()); });
            add(QStringLiteral("mindLayout"), QStringLiteral("assets/images/mind-map.png"), 20, s.changeMode(),
                [this, popup] { popup(layoutMenu()); });
        }
    }
    // The row takes its size from its layout first, then the panel takes the row's size, and
    // place() comes last because it reads the panel's height.
    m_row->adjustSize();
    resize(m_row->size());
    // A child added to a parent that is already visible stays hidden until shown.
    m_row->show();
    place();
}

void PaintPanelTool::place()
{
    if (QWidget *parent = parentWidget()) {
        // Keeps 16 pixels from the left and bottom edges. The row is 46 high (34 plus two margins
        // of 6), so in a parent 800 high the top is at 800 - 46 - 16 = 738.
        move(16, parent->height() - height() - 16);
        raise();
    }
}

bool PaintPanelTool::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // Returning false lets the parent handle its own resize as usual.
    return false;
}

#include "moc_paint_panel_tool.cpp"
