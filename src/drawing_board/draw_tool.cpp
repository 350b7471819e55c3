/*
 * Makes the whiteboard's tool row and its two pop-ups, and turns clicks into changes of the
 * board's DrawConfig. Each action asks boardOf() for the open board's controller, sends one Change
 * through set() and then calls the editor. The editor's changed signal leads back here: the row
 * rebuilds itself if its look differs, and the pop-ups place, show or hide themselves from the
 * editor's flags. The pop-ups keep no open state of their own.
 */
#include "drawing_board/draw_tool.h"

#include "drawing_board/drawing_board_layer.h"
#include "editor/icons/app_icons.h"
#include "editor/pickers/color_dialog.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/color_converter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The values are read as AARRGGBB. fromRgba() is needed because QColor's constructor from a QRgb
// ignores the alpha; 0x99 is 153 of 255, or 60 % opaque.
const QColor kHighlighterColor = QColor::fromRgba(0x99EAFF00u);
const QColor kLassoColor = QColor::fromRgba(0x823F6BFAu);

bool isShape(PaintType type)
{
    return type == PaintType::straightLine || type == PaintType::square || type == PaintType::rectangle
        || type == PaintType::circle || type == PaintType::ellipse;
}

// The two tools with a colour and width of their own in DrawConfig. DrawConfig::toolColor() and
// toolWidth() test the same pair, so the lists must change together.
bool isPen(PaintType type)
{
    return type == PaintType::smoothLine || type == PaintType::simpleLine;
}

QString panelStyle(const QString &name)
{
    const ThemePalette &palette = currentAppTheme().palette;
    // The id selector keeps the background and the round corners on the frame itself; a bare rule
    // would also reach its child buttons. The frame's object name must equal `name`.
    return QStringLiteral("#%1 { background: %2; border-radius: 6px; }").arg(name, palette.secondary.name(QColor::HexArgb));
}

// Keeps a pop-up placed in its parent: on the parent's resizes and the editor's notifications.
class FollowParent : public QObject
{
public:
    // The widget owns this object, so the filter ends with it. The parent is looked up once, here:
    // the widget must already sit in the parent it is to follow.
    FollowParent(QWidget *widget, std::function<void()> follow)
        : QObject(widget)
        , m_follow(std::move(follow))
    {
        if (widget->parentWidget())
            widget->parentWidget()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_follow();
        // False lets the parent handle its own resize as usual.
        return false;
    }

private:
    std::function<void()> m_follow;
};

QToolButton *iconButton(QWidget *parent, const QString &name, const QString &asset, int iconSize, const QString &tip,
                        const QColor &color, QSize box)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(box);
    button->setIcon(QIcon(tintedAppIcon(asset, color, iconSize * 2)));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Null when the editor has no drawing board. The actions ask again each time instead of keeping
// the pointer, since the open note can change between two clicks.
DrawingController *boardOf(const EditorMachine &editor)
{
    DrawingBoardLayer *board = drawingBoardOf(editor);
    return board ? &board->controller() : nullptr;
}

} // namespace

// ---- DrawTool

DrawTool::DrawTool(EditorMachine &editor, Form form, QWidget *parent)
    : QFrame(parent)
    , m_editor(editor)
    , m_form(form)
{
    setObjectName(QStringLiteral("drawTool"));
    pickColor = [](const QColor &initial, QWidget *parent) { return ColorDialog::pick(initial, parent); };
    connect(&editor, &EditorMachine::changed, this, &DrawTool::rebuild);
    const int screen = parent ? parent->width() : 800;
    // The size is settled once, from the parent's width at construction (800 without a parent). In
    // the bottom bar nine buttons of 36 and margins of 18 and 2 need 344, which the minimum of 400
    // leaves room for.
    setFixedSize(form.bottomBar ? std::max(screen, 400) : barWidth(form, screen), form.bottomBar ? 50 : 40);
    // The bar paints no panel of its own when it sits in the app bar, unless it is the bottom
    // form. The object name set above is what the style's selector matches.
    if (!form.inAppBar || form.bottomBar)
        setStyleSheet(panelStyle(objectName()));
    rebuild();
}

int DrawTool::barWidth(const Form &form, int screenWidth)
{
    if (form.bottomBar)
        return screenWidth;
    if (form.narrow)
        return form.inAppBar ? 166 : 186;
    // The flags are tested in the same order here and in buttonWidth(), so bar and buttons agree
    // on the form: with bottomBar, narrow and portrait all set, bottomBar wins. In portrait, nine
    // buttons of 30 and 4 px of margins make 274, just inside the 276 of the app bar.
    if (form.portrait)
        return form.inAppBar ? 276 : 320;
    return 366;
}

int DrawTool::buttonWidth(const Form &form)
{
    if (form.bottomBar)
        return 36;
    if (form.narrow)
        return 28;
    if (form.portrait)
        return 30;
    return 36;
}

void DrawTool::refresh()
{
    m_editor.refresh(true);
}

QAbstractButton *DrawTool::addButton(const QString &name, const QString &asset, int iconSize, const QString &tip,
                                     bool current, std::function<void()> action)
{
    const ThemePalette &palette = currentAppTheme().palette;
    // Needs m_row with its layout in place, so rebuild() makes both before it adds the first
    // button.
    QToolButton *button = iconButton(m_row, name, asset, iconSize, tip, current ? palette.primary : palette.surface,
                                     QSize(buttonWidth(m_form), 28));
    connect(button, &QToolButton::clicked, this, std::move(action));
    m_row->layout()->addWidget(button);
    return button;
}

void DrawTool::rebuild()
{
    const S &s = S::currentOrEnglish();
    DrawingController *controller = boardOf(m_editor);
    const PaintType tool = controller ? controller->paintType() : PaintType::defaultPen;
    // Becomes the bar under the colour icon: the pens show their own colour, other tools the
    // current one, and without a board it is transparent.
    const QColor fill = !controller ? QColor(Qt::transparent)
        : isPen(tool)              ? controller->drawConfig().penColor()
                                   : controller->drawConfig().color();
    // The editor says it changed on every scroll across a page: the row is made again only when
    // something it shows differs (tool, colour, theme, language).
    const ThemePalette &palette = currentAppTheme().palette;
    // Anything new that the row shows must be added to this key, or the row would keep its old
    // look. The line breaks keep neighbouring texts apart, so that "ab", "c" and "a", "bc" give
    // different keys.
    const QString shown = QStringList{QString::number(int(tool)), fill.name(QColor::HexArgb),
                                      palette.primary.name(QColor::HexArgb), palette.surface.name(QColor::HexArgb),
                                      s.write(), s.draw(), s.heightLight(), s.move(), s.eraser(), s.eraser1(),
                                      s.thickness(), s.shapes(), s.color()}
                              .join(QChar(u'\n'));
    if (m_row && shown == m_shownAtBuild)
        return;
    m_shownAtBuild = shown;
    if (m_row) {
        // Hidden at once because the deletion waits for the event loop; until then the old row
        // would lie on screen with the new one.
        m_row->hide();
        m_row->deleteLater(); // a click on one of its buttons may be running
    }
    m_row = new QWidget(this);
    auto *layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(m_form.bottomBar ? 18 : 2, 2, 2, 2);
    layout->setSpacing(0);
    m_isPenAtBuild = isPen(tool);

    // These helpers capture locals by reference, which works because they run before rebuild()
    // returns. The click handlers live on after it and capture just `this`.
    const auto penButton = [&] { addButton(QStringLiteral("drawPen"), QStringLiteral("assets/images/pen.png"), 28, s.write(), tool == PaintType::smoothLine, [this] { pen(); }); };
    const auto brushButton = [&] { addButton(QStringLiteral("drawBrush"), QStringLiteral("assets/images/pena.png"), 22, s.draw(), tool == PaintType::simpleLine, [this] { brush(); }); };
    const auto lightButton = [&] { addButton(QStringLiteral("drawHighlighter"), QStringLiteral("assets/images/penb.png"), 20, s.heightLight(), tool == PaintType::lightPen, [this] { highlighter(); }); };
    const auto selectButton = [&] { addButton(QStringLiteral("drawSelect"), QStringLiteral("assets/images/select.png"), 22, s.move(), tool == PaintType::selectPenNew, [this] { selectAndMove(); }); };
    const auto eraserButton = [&] { addButton(QStringLiteral("drawEraser"), QStringLiteral("assets/images/eraser.png"), 22, s.eraser(), tool == PaintType::eraser, [this] { eraser(); }); };
    // Lit together with the plain eraser button: eraserOnce() ends in eraser(), so both stand for
    // the same paint type.
    const auto onceButton = [&] { addButton(QStringLiteral("drawEraserOnce"), QStringLiteral("assets/images/eraser1.png"), 22, s.eraser1(), tool == PaintType::eraser, [this] { eraserOnce(); }); };
    const auto thicknessButton = [&] { addButton(QStringLiteral("drawThickness"), QStringLiteral("assets/images/thickness.png"), 22, s.thickness(), false, [this] { m_editor.pickWeight(); }); };
    const auto shapesButton = [&] {
        QAbstractButton *button = addButton(QStringLiteral("drawShapes"), QStringLiteral("assets/images/shape2.png"), 24, s.shapes(), isShape(tool), [this] { m_editor.pickPen(); });
        if (m_form.bottomBar)
            button->setContentsMargins(2, 2, 2, 2);
    };
    // Built by hand and not through addButton(), since a colour bar sits below the icon: 20 px of
    // button and 4 px of bar fit into the row's 28.
    const auto colorButton = [&] {
        auto *column = new QWidget(m_row);
        column->setFixedSize(buttonWidth(m_form), 28);
        auto *stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        QToolButton *button = iconButton(column, QStringLiteral("drawColor"), QStringLiteral("assets/images/color.png"), 18,
                                         s.color(), currentAppTheme().palette.surface, QSize(buttonWidth(m_form), 20));
        connect(button, &QToolButton::clicked, this, [this] { chooseColor(); });
        stack->addWidget(button, 0, Qt::AlignHCenter);
        auto *bar = new QFrame(column);
        bar->setObjectName(QStringLiteral("drawColorBar"));
        bar->setFixedSize(20, 4);
        bar->setStyleSheet(QStringLiteral("background: %1;").arg(fill.name(QColor::HexArgb)));
        stack->addWidget(bar, 0, Qt::AlignHCenter);
        m_row->layout()->addWidget(column);
    };

    if (m_form.bottomBar) {
        penButton(); brushButton(); lightButton(); selectButton(); colorButton(); eraserButton(); onceButton(); thicknessButton(); shapesButton();
    } else {
        penButton(); brushButton(); lightButton(); selectButton(); shapesButton(); colorButton(); thicknessButton(); eraserButton(); onceButton();
    }
    layout->addStretch(1);
    // The frame has no layout, so the row gets its geometry here. It also needs show(): a child
    // made after its parent became visible stays hidden otherwise.
    m_row->setGeometry(rect());
    m_row->show();
}

void DrawTool::pen()
{
    DrawingController *controller = boardOf(m_editor);
    if (!controller)
        return;
    DrawConfig &config = controller->drawConfig();
    DrawConfig::Change change;
    change.paintType = PaintType::smoothLine;
    change.thickness = config.penThickness();
    // Coming from the eraser, the current colour is left alone. From another tool the pen's colour
    // becomes the current one, and isPen also stores colour and width as the pens' own, so that
    // later presets, such as the eraser's 30, do not alter the pen's width.
    if (config.paintType() != PaintType::eraser) {
        change.color = config.penColor();
        change.isPen = true;
    }
    config.set(change);
    controller->ensureSelectSave();
    refresh();
}

void DrawTool::brush()
{
    DrawingController *controller = boardOf(m_editor);
    if (!controller)
        return;
    DrawConfig &config = controller->drawConfig();
    DrawConfig::Change change;
    change.paintType = PaintType::simpleLine;
    change.thickness = config.penThickness();
    // Unlike pen(), this never sets isPen: the brush uses the pens' colour and width but leaves
    // the stored values as they are.
    if (config.paintType() != PaintType::eraser)
        change.color = config.penColor();
    config.set(change);
    controller->ensureSelectSave();
    refresh();
}

void DrawTool::highlighter()
{
    DrawingController *controller = boardOf(m_editor);
    if (!controller)
        return;
    DrawConfig &config = controller->drawConfig();
    DrawConfig::Change change;
    change.paintType = PaintType::lightPen;
    // Goes to the general thickness alone; a stored pen width outlasts it and returns with the
    // next pen.
    change.thickness = 12.0;
    // Picked straight after the eraser, the highlighter keeps the colour in force instead of
    // taking its preset.
    if (controller->paintType() != PaintType::eraser)
        change.color = kHighlighterColor;
    config.set(change);
    controller->ensureSelectSave();
    refresh();
}

void DrawTool::selectAndMove()
{
    DrawingController *controller = boardOf(m_editor);
    if (!controller)
        return;
    DrawConfig &config = controller->drawConfig();
    DrawConfig::Change change;
    change.paintType = PaintType::selectPenNew;
    change.thickness = 2.0;
    if (controller->paintType() != PaintType::eraser)
        change.color = kLassoColor;
    config.set(change);
    refresh();
}

void DrawTool::eraser()
{
    DrawingController *controller = boardOf(m_editor);
    if (!controller)
        return;
    DrawConfig &config = controller->drawConfig();
    DrawConfig::Change change;
    // No colour is given, so the current one survives erasing and is there for the tool picked
    // next.
    change.paintType = PaintType::eraser;
    change.thickness = 30.0;
    config.set(change);
    controller->ensureSelectSave();
    refresh();
}

void DrawTool::eraserOnce()
{
    if (DrawingController *controller = boardOf(m_editor)) {
        // Must come before eraser(), while the configuration still holds the previous tool;
        // afterwards it has the eraser's type and its width of 30.
        controller->setLastPen();
        eraser();
    }
}

void DrawTool::chooseColor()
{
    m_editor.paintInit();
    DrawingController *controller = boardOf(m_editor);
    if (!controller)
        return;
    const QColor current = controller->drawConfig().color();
    // Copied before the dialog, whose event loop may run rebuild() and change the member. The code
    // after the dialog works on these locals and touches no member of the bar.
    const bool isPenTool = m_isPenAtBuild;
    EditorMachine *editor = &m_editor;
    // An unset pickColor counts as a cancelled dialog. Afterwards the old controller pointer is
    // first compared with the board's present one and used only if they match.
    const std::optional<QColor> picked = pickColor ? pickColor(current, window()) : std::nullopt;
    // The dialog was modal: the note (and its board) may have changed meanwhile.
    if (!picked || *picked == current || boardOf(*editor) != controller)
        return;
    QColor color = *picked;
    const PaintType tool = controller->paintType();
    if (tool == PaintType::selectPenNew || tool == PaintType::lightPen) {
        // Half transparent (128 of 255) whatever alpha was picked, so that what lies beneath shows
        // through. These two tools do not touch the last colour.
        color.setAlpha(128);
    } else {
        controller->setLastColor(color);
    }
    // The editor gets the colour, as a string, for the pens alone; a shape's or highlighter's
    // colour stays with the board.
    if (isPenTool)
        editor->setDrawColor(colorToString(color));
    controller->setColor(color, isPenTool);
    editor->refresh(true);
}

// ---- ShapeTool

ShapeTool::ShapeTool(EditorMachine &editor, bool bottomBar, QWidget *parent)
    : QFrame(parent)
    , m_editor(editor)
    , m_bottomBar(bottomBar)
{
    setObjectName(QStringLiteral("shapeTool"));
    setStyleSheet(panelStyle(objectName()));
    // Five buttons of 36 and 4 px of margins take 184 of the 200 px; the two stretches share the
    // other 16 and centre the row.
    setFixedSize(200, 40);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    row->addStretch(1);
    const S &s = S::currentOrEnglish();
    // The order must match kinds[] in choose(), because a click passes nothing but the index: 0 is
    // the straight line, 4 the ellipse.
    const struct
    {
        const char *name;
        const char *asset;
        int size;
        QString tip;
    } shapes[] = {
        {"shapeStraightLine", "assets/images/horizontal.png", 20, s.straightLine()},
        {"shapeSquare", "assets/images/square.png", 18, s.square()},
        {"shapeRectangle", "assets/images/rectangle.png", 20, s.rectangle()},
        {"shapeCircle", "assets/images/circle.png", 18, s.circle()},
        {"shapeEllipse", "assets/images/ellipse.png", 20, s.ellipse()},
    };
    for (int i = 0; i < 5; ++i) {
        QToolButton *button = iconButton(this, QString::fromLatin1(shapes[i].name), QString::fromLatin1(shapes[i].asset),
                                         shapes[i].size, shapes[i].tip, currentAppTheme().palette.surface, QSize(36, 36));
        connect(button, &QToolButton::clicked, this, [this, i] { choose(i); });
        row->addWidget(button);
    }
    row->addStretch(1);
    connect(&editor, &EditorMachine::changed, this, &ShapeTool::follow);
    new FollowParent(this, [this] { follow(); });
    // Sets the first position and visibility, without waiting for a resize or a change of the
    // editor.
    follow();
}

void ShapeTool::choose(int index)
{
    // `index` must lie between 0 and 4.
    static const PaintType kinds[] = {PaintType::straightLine, PaintType::square, PaintType::rectangle,
                                      PaintType::circle, PaintType::ellipse};
    DrawConfig::Change change;
    change.paintType = kinds[index];
    change.thickness = 4.0;
    if (DrawingController *controller = boardOf(m_editor))
        controller->drawConfig().set(change);
    // The Shapes button opens the pop-up with this same call; made while it is open, it closes it.
    // It runs without a board too, so a choice closes the row either way.
    m_editor.pickPen();
}

void ShapeTool::follow()
{
    // The flag alone is not enough: outside the PAINT mode the row stays hidden even when its flag
    // is set.
    const bool shown = m_editor.isPenPickerShow() && m_editor.mode() == QLatin1String("PAINT");
    if (QWidget *parent = parentWidget()) {
        // In a parent of 1000 x 600 the bottom form sits at (70, 490), its lower edge 70 px above
        // the parent's; the other form is centred at (400, 6).
        if (m_bottomBar)
            move(70, parent->height() - 70 - height());
        else
            move((parent->width() - width()) / 2, 6);
    }
    // Hidden explicitly, so that showing the page never shows a closed picker with it.
    if (!shown) {
        hide();
    } else if (!isVisible()) {
        // Done just when the row is not visible, so repeated notifications do not raise it over
        // its siblings again.
        show();
        raise();
    }
}

// ---- LinePicker

LinePicker::LinePicker(EditorMachine &editor, bool bottomBar, QWidget *parent)
    : QFrame(parent)
    , m_editor(editor)
    , m_bottomBar(bottomBar)
{
    setObjectName(QStringLiteral("linePicker"));
    setStyleSheet(panelStyle(objectName()));
    setFixedSize(160, 100);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 4);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("thicknessSlider"));
    m_slider->setRange(10, 500); // tenths: the value moves continuously
    m_value = new QLabel(this);
    m_value->setAlignment(Qt::AlignCenter);
    QFont font = m_value->font();
    font.setPixelSize(22);
    m_value->setFont(font);
    if (bottomBar) {
        column->addWidget(m_value);
        column->addWidget(m_slider);
    } else {
        column->addWidget(m_slider);
        column->addWidget(m_value);
    }
    // The label shows the whole part, which is what release() applies, and the tool tip the exact
    // tenths: 12.7 reads "12" and "12.7".
    const auto show = [this](double value) {
        m_value->setText(QString::number(int(std::floor(value))));
        m_slider->setToolTip(QString::number(value, 'f', 1));
    };
    connect(m_slider, &QSlider::valueChanged, this, [this, show](int tenths) {
        // A drag only records the value in the editor; the board's thickness waits for release().
        m_editor.setWeightSliderValue(tenths / 10.0);
        show(tenths / 10.0);
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { release(m_slider->value() / 10.0); });
    m_slider->setValue(int(std::lround(editor.weightSliderValue() * 10)));
    // Needed because setValue() emits nothing if the slider already stands at that value:
    // setRange() has moved it to 10, so a start at 1.0 would leave the label empty.
    show(editor.weightSliderValue());
    connect(&editor, &EditorMachine::changed, this, &LinePicker::follow);
    new FollowParent(this, [this] { follow(); });
    follow();
}

void LinePicker::release(double value)
{
    m_editor.setWeightSliderValue(value);
    // 12.7 becomes 12, and a value outside the slider's range is brought back to 1 or 50.
    const double thickness = std::clamp(std::floor(value), 1.0, 50.0);
    DrawingController *controller = boardOf(m_editor);
    const bool pen = controller && isPen(controller->paintType());
    DrawConfig::Change change;
    change.thickness = thickness;
    // For other tools just the general thickness changes, and the pens keep their stored width.
    // Without a board `pen` is false, yet the value is still recorded and the pop-up closes.
    change.isPen = pen;
    if (controller)
        controller->drawConfig().set(change);
    if (pen)
        m_editor.setDrawThickness(thickness);
    m_editor.pickWeight();
}

void LinePicker::follow()
{
    const bool shown = m_editor.isWeightPickerShow() && m_editor.mode() == QLatin1String("PAINT");
    if (QWidget *parent = parentWidget()) {
        // 80 is half of the fixed width of 160, which centres the pop-up; the two numbers must
        // change together.
        if (m_bottomBar)
            move(parent->width() / 2 - 80, parent->height() - 70 - height());
        else
            move((parent->width() - width()) / 2, 6);
    }
    // The slider is loaded just when the pop-up opens. Doing it on each notification could move
    // the handle under a running drag.
    if (shown && !isVisible()) {
        // Unblocked, setValue() would write the value, rounded to tenths, back to the editor while
        // its own signal is being handled. The blocked handler also sets the label, so the label
        // is filled by hand below.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(std::lround(m_editor.weightSliderValue() * 10)));
        m_value->setText(QString::number(int(std::floor(m_editor.weightSliderValue()))));
    }
    // Hidden explicitly, so that showing the page never shows a closed picker with it.
    if (!shown) {
        hide();
    } else if (!isVisible()) {
        show();
        raise();
    }
}

#include "moc_draw_tool.cpp"
