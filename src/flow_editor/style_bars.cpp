/*
 * Builds the two style bars of the flowchart, one for a component and one for a link. Each bar
 * copies the current style into its own fields when it is made, and rebuild() creates a row of
 * controls from those fields. A control's handler changes a field and calls changed(), which
 * queues a new row and then writes the fields back through onPressed(). The component or link is
 * held by id and looked up again for each write, since it may go while the bar is still there.
 * Both bars take their colours from the shared flowColorPicker().
 */
#include "flow_editor/style_bars.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "editor/icons/app_icons.h"
#include "editor/pickers/color_dialog.h"
#include "flow_editor/policy/my_policy_set.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QToolButton>

namespace {

// Selects the font size of labels and combo boxes: 10 pixels when the default QLocale is English,
// otherwise 12.
bool englishBar()
{
    return QLocale().language() == QLocale::English;
}

// Builds the controls of one bar row in the bar's look.
class BarRowBuilder
{
public:
    // The palette is held by reference, so a builder is meant to live only as long as one
    // rebuild() call.
    BarRowBuilder(QWidget *row, QHBoxLayout *layout)
        : m_row(row)
        , m_layout(layout)
        , m_palette(currentAppTheme().palette)
    {
    }

    // Opens a box of fixed width and makes its layout the target of the calls that follow. It must
    // come before label(), combo(), button() and endSection(), because m_section is null until
    // then.
    QWidget *section(int width)
    {
        auto *box = new QWidget(m_row);
        box->setFixedWidth(width);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_layout->addWidget(box);
        m_section = layout;
        return box;
    }
    void label(const QString &text)
    {
        auto *l = new QLabel(text, m_row);
        QFont font = l->font();
        font.setBold(true);
        font.setPixelSize(englishBar() ? 10 : 12);
        l->setFont(font);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(m_palette.surface.name()));
        m_section->addWidget(l);
        m_section->addSpacing(8);
    }
    // `current` may be -1, which leaves the box with no entry chosen.
    QComboBox *combo(const QString &name, int width, const QStringList &entries, int current,
                     std::function<void(int)> chosen)
    {
        auto *box = new QComboBox(m_row);
        box->setObjectName(name);
        box->setFixedWidth(width);
        QFont font = box->font();
        font.setPixelSize(englishBar() ? 10 : 12);
        box->setFont(font);
        // The two leading spaces are for display only; handlers receive the index and never read
        // the entry text back.
        for (const QString &entry : entries)
            box->addItem(QStringLiteral("  ") + entry);
        // Needed even for -1, since adding the first entry to an empty combo box makes that entry
        // current.
        box->setCurrentIndex(current);
        // activated comes from a user's choice and not from setCurrentIndex(), so filling the box
        // does not run the handler. It also fires when the same entry is picked again.
        QObject::connect(box, &QComboBox::activated, box, [chosen = std::move(chosen)](int index) { chosen(index); });
        m_section->addWidget(box);
        return box;
    }
    // The button is 10 pixels larger than its icon each way, so an icon of 20 gives a 30 by 30
    // button. The icon is requested at twice its shown size, here 40, and scaled down by
    // setIconSize().
    QToolButton *button(const QString &name, const QString &icon, int iconSize, const QString &tip, bool active,
                        std::function<void()> action)
    {
        auto *b = new QToolButton(m_row);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(iconSize + 10, iconSize + 10);
        b->setProperty("active", active);
        const QColor ink = active ? m_palette.surface : m_palette.onSurface;
        b->setIcon(QIcon(tintedAppIcon(icon, ink, iconSize * 2)));
        b->setIconSize(QSize(iconSize, iconSize));
        QObject::connect(b, &QToolButton::clicked, b, [action = std::move(action)] { action(); });
        m_section->addWidget(b);
        return b;
    }
    // The stretch takes up the rest of the section's fixed width, which keeps the controls at its
    // left edge.
    void endSection() { m_section->addStretch(1); }

private:
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QHBoxLayout *m_section = nullptr;
    const ThemePalette &m_palette;
};

// The band's frame: background, shadow and margins, with a fresh row in it.
QWidget *freshRow(QFrame *bar, QWidget *old, QHBoxLayout **layout)
{
    // Deletion waits for the event loop, so the old row is hidden at once; otherwise both rows
    // would take space in the bar until then.
    if (old) {
        old->hide();
        old->deleteLater(); // one of its controls may be running
    }
    const ThemePalette &palette = currentAppTheme().palette;
    auto *row = new QWidget(bar);
    row->setObjectName(QStringLiteral("flowStyleRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    // The selector names the row, so its background is not inherited by the labels, combo boxes
    // and buttons inside it.
    row->setStyleSheet(QStringLiteral("#flowStyleRow { background: %1; }").arg(palette.onSecondary.name()));
    auto *shadow = new QGraphicsDropShadowEffect(row);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 0);
    shadow->setColor(palette.shadow.isValid() ? palette.shadow : QColor(Qt::black));
    row->setGraphicsEffect(shadow);
    *layout = new QHBoxLayout(row);
    (*layout)->setContentsMargins(10, 0, 10, 0);
    (*layout)->setSpacing(0);
    bar->layout()->addWidget(row);
    row->show();
    return row;
}

// Must run before the first freshRow(), which adds its row to the layout made here. Of the 50
// pixels of height, the bottom margin takes 10 and the row gets 40.
void setUpBar(QFrame *bar)
{
    auto *outer = new QVBoxLayout(bar);
    outer->setContentsMargins(0, 0, 0, 10);
    outer->setSpacing(0);
    bar->setFixedHeight(50);
}

// Exact comparison works because the lists hold whole and half numbers, which a double stores
// exactly. A value outside the list, such as a font size of 13, gives -1 and the combo box shows
// no entry.
int indexOfValue(const QList<double> &values, double value)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i] == value)
            return int(i);
    }
    return -1;
}

} // namespace

// Returns a reference to one static function object, so assigning to it replaces the dialog for
// both bars. A picker that returns no colour leaves the style unchanged.
FlowColorPicker &flowColorPicker()
{
    static FlowColorPicker picker = [](const QColor &initial, QWidget *parent) {
        return ColorDialog::pick(initial, parent);
    };
    return picker;
}

// ---- ComponentMenu ----

ComponentMenu::ComponentMenu(MyPolicySet &policy, const QString &componentId, bool isPc, QWidget *parent)
    : QFrame(parent)
    , m_policy(policy)
    , m_id(componentId)
    , m_isPc(isPc)
{
    // If the component or its flow data is not found, the fields keep their declared defaults and
    // the row is still built. The type and level are read only here; they decide which controls
    // appear and are not written back.
    setObjectName(QStringLiteral("flowComponentMenu"));
    setUpBar(this);
    const ComponentData *component = policy.canvasReader().modelReader.getComponent(componentId);
    const MyComponentData *data = component ? flowDataOf(*component) : nullptr;
    if (data) {
        m_type = component->type.value_or(QString());
        m_level = component->leve;
        color = data->color;
        borderColor = data->borderColor;
        textColor = data->textColor;
        textBold = data->textBold;
        borderWidthPick = data->borderWidth;
        textAlignment = data->textAlignment;
        textSizeDropdown = data->textSize;
    }
    rebuild();
}

// Gives 10, 12, 14 and so on up to 48 (10 + 2 * 19). The position in this list is the index of the
// font size combo box.
QList<double> ComponentMenu::fontSizes()
{
    QList<double> sizes;
    for (int i = 0; i < 20; ++i)
        sizes << 10 + 2 * i;
    return sizes;
}

// Gives 1 to 10 in whole steps, in the order of the border width combo box.
QList<double> ComponentMenu::borderWidths()
{
    QList<double> widths;
    for (int i = 0; i < 10; ++i)
        widths << 1 + i;
    return widths;
}

// Matches by substring, so "lane_life", "comment_left" and "remark" count while "rect" does not. A
// new type whose name contains one of these words loses the alignment buttons too.
bool ComponentMenu::isLaneLike(const QString &type)
{
    return type.contains(QLatin1String("lane")) || type.contains(QLatin1String("comment"))
        || type.contains(QLatin1String("remark"));
}

// Lane-like types get a narrower section because rebuild() leaves out their three alignment
// buttons. The width is fixed, so adding a control to that section means raising these numbers.
int ComponentMenu::fontSectionWidth(bool isPc, bool laneLike)
{
    if (isPc)
        return laneLike ? 194 : 330;
    return laneLike ? 210 : 366;
}

// Writes the whole set of fields whichever one changed, so they must stay copies of the
// component's current style. Listeners are told once, after the last field is set.
void ComponentMenu::onPressed()
{
    ComponentData *component = m_policy.isInitialized() ? m_policy.canvasReader().modelReader.getComponent(m_id) : nullptr;
    MyComponentData *data = component ? flowDataOf(*component) : nullptr;
    if (!data)
        return; // the component has gone since the bar was made
    data->textAlignment = textAlignment;
    data->textSize = textSizeDropdown;
    data->color = color;
    data->textBold = textBold;
    data->textColor = textColor;
    data->borderColor = borderColor;
    data->borderWidth = borderWidthPick;
    component->notifyListeners();
}

// The rebuild is queued because changed() runs inside a handler of a control in the row to be
// replaced. It is posted before onPressed(), so nothing here touches the bar after the listeners
// have run, even if one of them removes it.
void ComponentMenu::changed()
{
    QPointer<ComponentMenu> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->rebuild();
    }, Qt::QueuedConnection);
    onPressed();
}

// Makes the entire row anew from the fields, which is how the bold and alignment buttons come to
// show their new state.
void ComponentMenu::rebuild()
{
    QHBoxLayout *layout = nullptr;
    m_row = freshRow(this, m_row, &layout);
    BarRowBuilder b(m_row, layout);
    const S &s = S::currentOrEnglish();
    const bool laneLike = isLaneLike(m_type);
    QPointer<ComponentMenu> self(this);
    // The bar may be destroyed while the colour dialog is open, so `self` is checked again before
    // `chosen` runs, as that touches the bar's fields. A cancelled dialog skips `chosen`, and then
    // nothing is written or rebuilt.
    const auto pick = [self](QColor initial, std::function<void(QColor)> chosen) {
        const std::optional<QColor> picked = flowColorPicker()(initial, self ? self->window() : nullptr);
        if (self && picked)
            chosen(*picked);
    };

    b.section(fontSectionWidth(m_isPc, laneLike));
    // Only a component of level 2 gets the separator in front of this first label; other levels
    // get blanks.
    b.label((m_level == 2 ? QStringLiteral("|   ") : QStringLiteral("   ")) + s.font() + QLatin1Char(':'));
    QStringList sizes;
    for (double size : fontSizes())
        sizes << QString::number(int(size));
    // An index outside the list falls back to the present size through the second argument of
    // value().
    b.combo(QStringLiteral("flowFontSize"), 60, sizes, indexOfValue(fontSizes(), textSizeDropdown), [this](int i) {
        textSizeDropdown = fontSizes().value(i, textSizeDropdown);
        changed();
    });
    // Colour buttons are not toggles: they pass true for the active look, and their icon does not
    // take on the chosen colour.
    b.button(QStringLiteral("flowFontColor"), QStringLiteral("font-color"), 20, s.color4(), true, [this, pick] {
        pick(textColor, [this](QColor c) {
            textColor = c;
            changed();
        });
    });
    b.button(QStringLiteral("flowBold"), QStringLiteral("bold"), 22, s.bold(), textBold, [this] {
        textBold = !textBold;
        changed();
    });
    // For lane-like types the alignment cannot be changed here, but onPressed() still writes back
    // the value read at the start.
    if (!laneLike) {
        const struct
        {
            const char *name;
            const char *icon;
            QString tip;
            TextAlignment alignment;
        } aligns[] = {{"flowAlignLeft", "toleft", s.alignLeft(), TextAlignment::centerLeft},
                      {"flowAlignCenter", "tocenter", s.alignCenter(), TextAlignment::center},
                      {"flowAlignRight", "toright", s.alignRight(), TextAlignment::centerRight}};
        for (const auto &align : aligns) {
            // Copied so that the handler holds the plain value; the array is gone by the time the
            // button is clicked.
            const TextAlignment alignment = align.alignment;
            b.button(QLatin1String(align.name), QLatin1String(align.icon), 20, align.tip, textAlignment == alignment,
                     [this, alignment] {
                         textAlignment = alignment;
                         changed();
                     });
        }
    }
    b.endSection();
    // Of the lane-like types only "lane_life" and "lane_active" can be given a fill: "rect" and
    // "lane_life" get this section, "lane" and "comment" do not.
    if (!laneLike || m_type == QLatin1String("lane_life") || m_type == QLatin1String("lane_active")) {
        b.section(120);
        b.label(QStringLiteral("|   ") + s.background() + QLatin1Char(':'));
        b.button(QStringLiteral("flowFillColor"), QStringLiteral("color"), 20, s.background() + s.color(), true,
                 [this, pick] {
                     pick(color, [this](QColor c) {
                         color = c;
                         changed();
                     });
                 });
        b.endSection();
    }
    b.section(186);
    b.label(QStringLiteral("|   ") + s.border() + QLatin1Char(':'));
    QStringList widths;
    for (double width : borderWidths())
        widths << QString::number(width, 'f', 1);
    // The index maps straight to borderWidths(): entry 2 is shown as "3.0" and stores 3.
    b.combo(QStringLiteral("flowBorderWidth"), 60, widths, indexOfValue(borderWidths(), borderWidthPick), [this](int i) {
        borderWidthPick = borderWidths().value(i, borderWidthPick);
        changed();
    });
    b.button(QStringLiteral("flowBorderColor"), QStringLiteral("color"), 20, s.border() + s.color(), true, [this, pick] {
        pick(borderColor, [this](QColor c) {
            borderColor = c;
            changed();
        });
    });
    b.endSection();
    // Takes the spare width of the bar, so the sections stay together at the left.
    layout->addStretch(1);
}

// ---- LinkMenu ----

LinkMenu::LinkMenu(MyPolicySet &policy, const QString &linkId, QWidget *parent)
    : QFrame(parent)
    , m_policy(policy)
    , m_id(linkId)
{
    // As in the component bar, a link that is not found leaves the declared defaults in place and
    // the row is still built.
    setObjectName(QStringLiteral("flowLinkMenu"));
    setUpBar(this);
    if (const LinkData *link = policy.canvasReader().modelReader.getLink(linkId)) {
        const LinkStyle &style = link->linkStyle;
        color = style.color;
        lineTypeDropdown = style.lineType;
        lineWidth = style.lineWidth;
        arrowTypeDropdown = style.arrowType;
        arrowSizePick = style.arrowSize;
        backArrowTypeDropdown = style.backArrowType;
        backArrowSizePick = style.backArrowSize;
    }
    rebuild();
}

// Gives 1.0 to 5.5 in steps of 0.5 (1 + 0.5 * 9), all exact in a double, so indexOfValue() can
// find a stored width by equality.
QList<double> LinkMenu::widths()
{
    QList<double> values;
    for (int i = 0; i < 10; ++i)
        values << 1 + 0.5 * i;
    return values;
}

// The text follows the current language of S, whatever the name says. Indexes of 2 and above share
// the third text, and anything below 1 gets the first.
QString LinkMenu::lineTypeToChinese(int index)
{
    const S &s = S::currentOrEnglish();
    if (index >= 2)
        return s.connection3();
    return index == 1 ? s.connection2() : s.connection1();
}

// Index n from 1 to 5 gives shape n + 1, so 3 gives shape4(). Index 0 and values out of range give
// shape1().
QString LinkMenu::arrowTypeToChinese(int index)
{
    const S &s = S::currentOrEnglish();
    switch (index) {
    case 1:
        return s.shape2();
    case 2:
        return s.shape3();
    case 3:
        return s.shape4();
    case 4:
        return s.shape5();
    case 5:
        return s.shape6();
    default:
        return s.shape1();
    }
}

// Writes all seven style fields together and then tells the link's listeners once.
void LinkMenu::onPressed()
{
    LinkData *link = m_policy.isInitialized() ? m_policy.canvasReader().modelReader.getLink(m_id) : nullptr;
    if (!link)
        return; // the link has gone since the bar was made
    LinkStyle &style = link->linkStyle;
    style.color = color;
    style.lineType = lineTypeDropdown;
    style.lineWidth = lineWidth;
    style.arrowType = arrowTypeDropdown;
    style.arrowSize = arrowSizePick;
    style.backArrowType = backArrowTypeDropdown;
    style.backArrowSize = backArrowSizePick;
    link->notifyListeners();
}

// Same order as in ComponentMenu: queue the rebuild first, then write, because the listeners may
// remove the bar.
void LinkMenu::changed()
{
    QPointer<LinkMenu> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->rebuild();
    }, Qt::QueuedConnection);
    onPressed();
}

// Three sections in a row: the line itself, the tip at its start and the tip at its end.
void LinkMenu::rebuild()
{
    QHBoxLayout *layout = nullptr;
    m_row = freshRow(this, m_row, &layout);
    BarRowBuilder b(m_row, layout);
    const S &s = S::currentOrEnglish();
    QPointer<LinkMenu> self(this);

    b.section(270);
    b.label(QStringLiteral("   ") + s.connection0() + QLatin1Char(':'));
    QStringList widthNames;
    for (double width : widths())
        widthNames << QString::number(width, 'f', 1);
    b.combo(QStringLiteral("flowLineWidth"), 80, widthNames, indexOfValue(widths(), lineWidth), [this](int i) {
        lineWidth = widths().value(i, lineWidth);
        changed();
    });
    b.button(QStringLiteral("flowLineColor"), QStringLiteral("color"), 20, s.connection0() + s.color(), true,
             [this, self] {
                 // window() is read before the dialog opens. Afterwards `self` must be tested
                 // first, since `color` belongs to a bar that may have gone.
                 const std::optional<QColor> picked = flowColorPicker()(color, window());
                 if (!self || !picked)
                     return;
                 color = *picked;
                 changed();
             });
    // The combo index is the LineType value itself, so the entries must stay in the order of the
    // enum. Clamping keeps the cast within 0 to 2.
    b.combo(QStringLiteral("flowLineType"), 80, {lineTypeToChinese(0), lineTypeToChinese(1), lineTypeToChinese(2)},
            int(lineTypeDropdown), [this](int i) {
                lineTypeDropdown = LineType(std::clamp(i, 0, 2));
                changed();
            });
    b.endSection();
    layout->addSpacing(8);
    // One list serves both tip combo boxes, and its order must match the values of ArrowType, as
    // the index is cast directly.
    QStringList tips;
    for (int i = 0; i < 6; ++i)
        tips << arrowTypeToChinese(i);
    b.section(150);
    b.label(QStringLiteral("|   ") + s.start() + QLatin1Char(':'));
    // The start of the line is the back arrow of the style; the end combo box below sets the plain
    // arrow type. The two arrow sizes have no control here and are written back as they were read.
    b.combo(QStringLiteral("flowStartTip"), 90, tips, int(backArrowTypeDropdown), [this](int i) {
        backArrowTypeDropdown = ArrowType(std::clamp(i, 0, 5));
        changed();
    });
    b.endSection();
    layout->addSpacing(8);
    b.section(150);
    b.label(QStringLiteral("|   ") + s.end() + QLatin1Char(':'));
    b.combo(QStringLiteral("flowEndTip"), 90, tips, int(arrowTypeDropdown), [this](int i) {
        arrowTypeDropdown = ArrowType(std::clamp(i, 0, 5));
        changed();
    });
    b.endSection();
    layout->addStretch(1);
}

#include "moc_style_bars.cpp"
