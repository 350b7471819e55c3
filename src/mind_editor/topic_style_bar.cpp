/*
 * Restyles mind-map topics and their links from a bar of controls floating over the map. A slot
 * widget follows the editor's selection and builds a fresh bar when the selected topic or its
 * policy set changes. Each bar keeps one set of working values, read from the topic's record when
 * the bar is made; a control changes a value there, has it written to the records or links, and
 * queues a rebuild of the row so the controls show the new state. Topics are looked up by id on
 * each use, so one that has vanished is skipped.
 */
#include "mind_editor/topic_style_bar.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "editor/icons/app_icons.h"
#include "editor/toolbars/canvas_style_bar_area.h"
#include "editor/pickers/color_dialog.h"
#include "editor/pickers/color_dialog_specific.h"
#include "editor/page/diagram_canvas.h"
#include "editor/page/editor_machine.h"
#include "editor/page/page_scroll_bar.h"
#include "l10n/s.h"
#include "mind_editor/mind_diagram_canvas.h"
#include "mind_editor/mind_policy_set.h"
#include "mind_editor/mind_styles.h"
#include "mind_editor/mind_topic_ids.h"
#include "store/app_theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QSet>
#include <QToolButton>

#include <array>

namespace {

// Gives null both for an unknown id and while the policy set is not initialized, so callers test
// one pointer and need no check of their own before reading the model.
ComponentData *topicIn(MindPolicySet &policy, const QString &id)
{
    return policy.isInitialized() ? policy.canvasReader().modelReader.getComponent(id) : nullptr;
}

// Null when the topic is missing, has no data, or its data yields no mind record. The pointer
// belongs to the topic's data and must not be kept once that data is replaced, as updateCompChild
// does.
MindComponentData *recordIn(MindPolicySet &policy, const QString &id)
{
    ComponentData *c = topicIn(policy, id);
    return c && c->data ? c->data->mindData() : nullptr;
}

// The light tints (shade 100) the branch scheme dialog returns, in palette order.
constexpr std::array<QRgb, 10> kSchemeTints = {0xFFFFCDD2, 0xFFFFCCBC, 0xFFFFF9C4, 0xFFC8E6C9, 0xFF82B1FF,
                                               0xFFD1C4E9, 0xFFB2DFDB, 0xFFD7CCC8, 0xFFCFD8DC, 0xFFF8BBD0};

} // namespace

// ---- TopicStyleEdit ----

TopicStyleEdit::TopicStyleEdit(MindPolicySet &policy, const QString &topicId)
    : m_policy(policy)
    , m_id(topicId)
{
    // Without a record the defaults of the class stand: size 16, border width 2, centred text. The
    // line and child colours are taken in their effective form, so the first updateComponent
    // stores those resolved colours as the topic's own.
    if (const MindComponentData *data = recordIn(policy, topicId)) {
        color = data->color;
        textColor = data->textColor;
        textBold = data->textBold;
        borderColor = data->borderColor;
        borderWidth = data->borderWidth;
        textAlignment = data->textAlignment;
        textSize = data->textSize;
        lineColor = data->effectiveLineColor();
        childColor = data->effectiveChildColor();
        themeColor = lineColor;
    }
    // Comes after the record is read but does not depend on it: the width follows from the level,
    // and the widths of the existing links are not consulted.
    lineWidth = treeLinkWidth(level());
}

// Falls back to 1 for a missing topic, which makes the bar leave out both the branch scheme (level
// 2) and the same-level choice (above level 1).
int TopicStyleEdit::level() const
{
    const ComponentData *c = topicIn(m_policy, m_id);
    return c ? c->leve : 1;
}

void TopicStyleEdit::apply(bool isLink)
{
    const ComponentData *c = topicIn(m_policy, m_id);
    if (!c)
        return;
    // A topic without a parent falls through to the single-topic path below, even with sameLevel
    // set, so the root never spreads its style.
    if (sameLevel && c->parentId && !c->parentId->isEmpty()) {
        const int leve = c->leve;
        // The ids are collected before anything is written: the updates notify listeners, and that
        // should not happen while the model's component list is being walked. Each id is then
        // looked up again by the update itself.
        QStringList ids;
        for (const auto &other : m_policy.canvasReader().modelReader.getAllComponents()) {
            if (other->leve == leve && other->data && other->data->mindData())
                ids.push_back(other->id);
        }
        for (const QString &id : std::as_const(ids)) {
            if (isLink)
                updateLinks(id);
            else
                updateComponent(id);
        }
        return;
    }
    if (isLink)
        updateLinks();
    else
        updateComponent();
}

// Writes into the existing record, so the text, the link and the open state of the children stay
// as they are. Listeners are told once, after all nine values are in place, and never see a
// half-changed style.
void TopicStyleEdit::updateComponent(const QString &topicId)
{
    const QString id = topicId.isEmpty() ? m_id : topicId;
    ComponentData *c = topicIn(m_policy, id);
    MindComponentData *data = recordIn(m_policy, id);
    if (!c || !data)
        return;
    data->textAlignment = textAlignment;
    data->textSize = textSize;
    data->color = color;
    data->textBold = textBold;
    data->textColor = textColor;
    data->borderColor = borderColor;
    data->lineColor = lineColor;
    data->childColor = childColor;
    data->borderWidth = borderWidth;
    c->notifyListeners();
}

void TopicStyleEdit::updateLinks(const QString &topicId)
{
    const QString id = topicId.isEmpty() ? m_id : topicId;
    if (!topicIn(m_policy, id))
        return;
    // A whole style is built from the working values, so width, colour and line type travel
    // together: picking a new colour also sends the current lineWidth and lineType.
    LinkStyle style = MindPolicySet::treeLinkStyle(lineWidth, lineColor);
    style.lineType = lineType;
    m_policy.canvasWriter().model.updateComponentLinks(id, true, style);
}

// Matches the full rgba value, alpha included; a near shade gives nullopt. The position found is
// the palette index, so the tint table must keep the palette's order: 0xFFFFF9C4 stands at index 2
// and yields paletteStrong(2) and paletteLight(2).
std::optional<std::pair<QColor, QColor>> TopicStyleEdit::schemeColors(const QColor &tint)
{
    for (std::size_t i = 0; i < kSchemeTints.size(); ++i) {
        if (tint.rgba() == kSchemeTints[i])
            return std::make_pair(paletteStrong(int(i)), paletteLight(int(i)));
    }
    return std::nullopt;
}

// The three updates run in a fixed order: updateCompChild reads the line and child colours back
// from the topic's record, so updateComponent must have stored them first. With a tint outside the
// scheme the working colours stay as they were, and the same three steps spread those.
void TopicStyleEdit::applyBranchScheme(const QColor &tint)
{
    if (const auto colors = schemeColors(tint)) {
        lineColor = borderColor = color = colors->first;
        childColor = colors->second;
        themeColor = lineColor;
    }
    updateComponent();
    updateLinksAll();
    updateCompChild(m_id);
}

// Covers incoming and outgoing links alike, 3 wide for those coming in and 2 for the rest. It
// starts from each link's present style, so the line type survives, whereas updateLinks sets it
// from the working values.
void TopicStyleEdit::updateLinksAll()
{
    ComponentData *c = topicIn(m_policy, m_id);
    if (!c)
        return;
    for (const Connection &connection : c->connections) {
        LinkData *link = m_policy.canvasReader().modelReader.getLink(connection.connectionId);
        if (!link)
            continue;
        LinkStyle style = link->linkStyle;
        style.color = lineColor;
        style.lineWidth = connection.isIn() ? 3 : 2;
        link->updateLinkStyle(style);
    }
}

// Walks the subtree breadth first: a topic's new record is written before the topic is taken up as
// a parent, so the colours pass down level by level through the records. The starting topic itself
// is not rewritten.
void TopicStyleEdit::updateCompChild(const QString &topicId)
{
    std::vector<QString> pending{topicId};
    QSet<QString> seen{topicId};
    // Goes by index because the loop appends to the vector it walks, and push_back may move the
    // elements and invalidate iterators.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        ComponentData *parent = topicIn(m_policy, pending[i]);
        const MindComponentData *parentData = recordIn(m_policy, pending[i]);
        if (!parent || !parentData)
            continue;
        const QColor line = parentData->effectiveLineColor();
        const QColor child = parentData->effectiveChildColor();
        for (const QString &childId : parent->childrenIds) {
            ComponentData *c = topicIn(m_policy, childId);
            const MindComponentData *old = recordIn(m_policy, childId);
            // The seen set lets each topic be restyled once and ends the walk even if the child
            // ids form a loop or name a topic twice.
            if (!c || !old || seen.contains(childId))
                continue;
            seen.insert(childId);
            // A new record is filled rather than the old one changed, so a field not copied here
            // falls back to its default. Any field added to the record that must survive a scheme
            // change needs a line below.
            auto data = std::make_unique<MindComponentData>();
            data->color = data->borderColor = child;
            data->childColor = child;
            data->lineColor = line;
            data->textColor = old->textColor;
            data->borderWidth = old->borderWidth;
            data->textBold = old->textBold;
            data->text = old->text;
            data->textAlignment = old->textAlignment;
            data->textSize = old->textSize;
            data->link = old->link;
            // Opens the children of every topic restyled here, so a folded branch unfolds when a
            // scheme is applied.
            data->childrenOpen = true;
            data->theme = QStringLiteral("color");
            // `old` points into the data being replaced, so everything needed from it has to be
            // copied before this assignment.
            c->data = std::move(data);
            // Restyles the links leaving this topic, 1.5 wide, and keeps their line type. Those of
            // the topic at the top of the branch are handled by updateLinksAll.
            for (const Connection &connection : c->connections) {
                if (!connection.isOut())
                    continue;
                if (LinkData *link = m_policy.canvasReader().modelReader.getLink(connection.connectionId)) {
                    LinkStyle style = link->linkStyle;
                    style.color = line;
                    style.lineWidth = 1.5;
                    link->updateLinkStyle(style);
                }
            }
            c->notifyListeners();
            pending.push_back(childId);
        }
    }
}

// ---- TopicStyleBar ----

TopicStyleBar::TopicStyleBar(MindPolicySet &policy, const QString &topicId, Hooks hooks, QWidget *parent)
    : QFrame(parent)
    , m_policy(policy)
    , m_edit(policy, topicId)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("topicStyleBar"));
    // Dialog hooks left empty get the real dialogs, so the handlers call them without a test. The
    // toast has no such default and is tested where it is used.
    if (!m_hooks.pickColor)
        m_hooks.pickColor = [](const QColor &initial, QWidget *p) { return ColorDialog::pick(initial, p); };
    if (!m_hooks.pickScheme)
        m_hooks.pickScheme = [](const QColor &initial, QWidget *p) { return ColorDialogSpecific::pick(initial, p); };
    // The outer layout has to exist before rebuild() runs, since rebuild() adds its row through
    // layout().
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setFixedHeight(40);
    rebuild();
}

// Builds a new row from the working values instead of updating the controls one by one. m_edit is
// kept, so the same-level choice and other values not stored in the record survive a rebuild.
void TopicStyleBar::rebuild()
{
    if (m_row) {
        // Hidden at once because a layout gives no room to hidden widgets; otherwise the old and
        // the new row would share the bar until the deletion takes place.
        m_row->hide();
        m_row->deleteLater(); // a control of the old row may be running
    }
    const S &s = S::currentOrEnglish();
    const ThemePalette &palette = currentAppTheme().palette;
    const bool english = QLocale().language() == QLocale::English;
    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("topicStyleRow"));
    m_row->setAutoFillBackground(true);
    m_row->setStyleSheet(QStringLiteral("#topicStyleRow { background: %1; border-bottom: 1px solid %2; }"
                                        " #topicStyleRow QLabel, #topicStyleRow QRadioButton { color: %3; }")
                             .arg(palette.pageBackground.name(), palette.divider.name(), palette.textColor.name()));
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    layout()->addWidget(m_row);

    const int level = m_edit.level();
    // Names the member, not a local, so the handlers that capture it by reference can still use it
    // after rebuild() has returned.
    TopicStyleEdit &edit = m_edit;
    bool first = true;
    // label, button and combo capture the locals of rebuild() by reference and may be called only
    // while it runs. What a handler needs later, such as `then` and `pick`, it must capture by
    // value.
    const auto label = [&](const QString &text) {
        auto *l = new QLabel((first ? QStringLiteral("   ") : QStringLiteral("|   ")) + text, m_row);
        first = false;
        QFont font = l->font();
        font.setBold(true);
        font.setPixelSize(english ? 10 : 12);
        l->setFont(font);
        row->addWidget(l);
    };
    // With an icon the swatch tints it, and an invalid swatch means the theme's text colour.
    // Without an icon the swatch becomes the button's background, written as HexArgb so that a
    // translucent colour keeps its alpha.
    const auto button = [&](const QString &name, const QString &tip, const QString &icon, QColor swatch, bool active,
                            std::function<void()> action) {
        auto *b = new QToolButton(m_row);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setFixedSize(28, 28);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setChecked(active);
        if (!icon.isEmpty())
            b->setIcon(QIcon(tintedAppIcon(icon, swatch.isValid() ? swatch : palette.textColor, 40)));
        else if (swatch.isValid())
            b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #999; border-radius: 4px; }")
                                 .arg(swatch.name(QColor::HexArgb)));
        connect(b, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
        row->addWidget(b);
        return b;
    };
    const auto combo = [&](const QString &name, int width, const QStringList &items, int current,
                           std::function<void(int)> chosen) {
        auto *box = new QComboBox(m_row);
        box->setObjectName(name);
        box->setFixedWidth(width);
        box->addItems(items);
        box->setCurrentIndex(current);
        // `activated` fires on the user's choice and not on setCurrentIndex, so filling the box
        // applies nothing. A current index of -1 leaves the box without a selection.
        connect(box, &QComboBox::activated, this, [chosen = std::move(chosen)](int index) { chosen(index); });
        row->addWidget(box);
        return box;
    };
    // Each control stores its value, rebuilds the bar (later: it may be running) and applies it.
    QPointer<TopicStyleBar> self(this);
    // Applies the working values first and queues the rebuild, which would otherwise replace the
    // very control whose handler is running. The guarded pointer is tested again in the queued
    // call because the bar may be gone by then.
    const auto then = [self](bool isLink) {
        if (!self)
            return;
        self->m_edit.apply(isLink);
        QMetaObject::invokeMethod(self, [self] {
            if (self)
                self->rebuild();
        }, Qt::QueuedConnection);
    };
    // The dialog returns only once it is answered, and a change of selection meanwhile can delete
    // this bar. So `self` is tested before `chosen` touches the working values; a cancelled dialog
    // changes nothing.
    const auto pick = [this, self](QColor initial, std::function<void(QColor)> chosen) {
        const std::optional<QColor> picked = m_hooks.pickColor(initial, window());
        if (self && picked)
            chosen(*picked);
    };

    if (level == 2) {
        label(s.color2() + QLatin1Char(':'));
        button(QStringLiteral("styleBranch"), s.color3(), QStringLiteral("assets/images/color.png"), edit.themeColor, false,
               [this, self] {
                   const std::optional<QColor> tint = m_hooks.pickScheme(m_edit.themeColor, window());
                   if (!self || !tint)
                       return;
                   // Does not go through `then`: applyBranchScheme writes topic, links and subtree
                   // itself, and it ignores sameLevel, so just this branch changes.
                   m_edit.applyBranchScheme(*tint);
                   QMetaObject::invokeMethod(self, [self] {
                       if (self)
                           self->rebuild();
                   }, Qt::QueuedConnection);
               });
    }
    label(s.font() + QLatin1Char(':'));
    QStringList sizes;
    int sizeIndex = -1;
    // Offers 10 to 48 in steps of 2; size 16 is index 3. The handler turns the index back with the
    // same formula, so both must change together. A size not on the list leaves sizeIndex at -1
    // and the box empty.
    for (int i = 0; i < 20; ++i) {
        sizes << QStringLiteral("  ") + QString::number(10 + 2 * i);
        if (qFuzzyCompare(edit.textSize, 10.0 + 2 * i))
            sizeIndex = i;
    }
    combo(QStringLiteral("styleFontSize"), 60, sizes, sizeIndex, [&edit, then](int i) {
        edit.textSize = 10 + 2 * i;
        then(false);
    });
    button(QStringLiteral("styleTextColor"), s.color4(), QStringLiteral("assets/images/font-color.png"), edit.textColor,
           false, [&edit, pick, then] {
               pick(edit.textColor, [&edit, then](QColor c) {
                   edit.textColor = c;
                   then(false);
               });
           });
    button(QStringLiteral("styleBold"), s.bold(), QStringLiteral("assets/images/bold.png"), QColor(), edit.textBold,
           [&edit, then] {
               edit.textBold = !edit.textBold;
               then(false);
           });
    // The three arrays run in parallel by index: alignment with tooltip, icon and object name. A
    // reordering must be made in all of them.
    const std::array<std::pair<TopicAlignment, QString>, 3> aligns = {
        std::make_pair(TopicAlignment::centerLeft, s.alignLeft()), std::make_pair(TopicAlignment::center, s.alignCenter()),
        std::make_pair(TopicAlignment::centerRight, s.alignRight())};
    const std::array<QString, 3> alignIcons = {QStringLiteral("assets/images/toleft.png"),
                                               QStringLiteral("assets/images/tocenter.png"),
                                               QStringLiteral("assets/images/toright.png")};
    const std::array<QString, 3> alignNames = {QStringLiteral("styleAlignLeft"), QStringLiteral("styleAlignCenter"),
                                               QStringLiteral("styleAlignRight")};
    for (std::size_t i = 0; i < aligns.size(); ++i) {
        const TopicAlignment alignment = aligns[i].first;
        button(alignNames[i], aligns[i].second, alignIcons[i], QColor(), edit.textAlignment == alignment,
               [&edit, then, alignment] {
                   edit.textAlignment = alignment;
                   then(false);
               });
    }
    label(s.background() + QLatin1Char(':'));
    button(QStringLiteral("styleFill"), s.background() + s.color(), QString(), edit.color, false, [&edit, pick, then] {
        pick(edit.color, [&edit, then](QColor c) {
            edit.color = c;
            then(false);
        });
    });
    QStringList widths;
    int borderIndex = -1;
    int lineIndex = -1;
    // Both width boxes share this list of 1.0 to 5.5 in steps of 0.5, so width 2 is index 2. Their
    // handlers repeat 1 + 0.5 * i to get back from index to width.
    for (int i = 0; i < 10; ++i) {
        const double w = 1 + 0.5 * i;
        widths << QStringLiteral("  ") + QString::number(w, 'f', 1);
        if (qFuzzyCompare(edit.borderWidth, w))
            borderIndex = i;
        if (qFuzzyCompare(edit.lineWidth, w))
            lineIndex = i;
    }
    label(s.border() + QLatin1Char(':'));
    combo(QStringLiteral("styleBorderWidth"), 60, widths, borderIndex, [&edit, then](int i) {
        edit.borderWidth = 1 + 0.5 * i;
        then(false);
    });
    button(QStringLiteral("styleBorderColor"), s.border() + s.color(), QString(), edit.borderColor, false,
           [&edit, pick, then] {
               pick(edit.borderColor, [&edit, then](QColor c) {
                   edit.borderColor = c;
                   then(false);
               });
           });
    label(s.connection0() + QLatin1Char(':'));
    // From here on the controls pass true, which sends the change to the links instead of the
    // topic's record.
    combo(QStringLiteral("styleLineWidth"), 80, widths, lineIndex, [&edit, then](int i) {
        edit.lineWidth = 1 + 0.5 * i;
        then(true);
    });
    button(QStringLiteral("styleLineColor"), s.connection0() + s.color(), QString(), edit.lineColor, false,
           [&edit, pick, then] {
               pick(edit.lineColor, [&edit, then](QColor c) {
                   edit.lineColor = c;
                   then(true);
               });
           });
    // The items must stand in the order of the LineType values, because the enum is cast to the
    // index here and the index back to the enum in the handler.
    combo(QStringLiteral("styleLineType"), 80,
          {QStringLiteral("  ") + s.connection1(), QStringLiteral("  ") + s.connection2(),
           QStringLiteral("  ") + s.connection3()},
          int(edit.lineType), [&edit, then](int i) {
              edit.lineType = LineType(i);
              then(true);
          });
    if (level > 1) {
        auto *l = new QLabel(QStringLiteral("|   ") + s.modifyAll(), m_row);
        QFont font = l->font();
        font.setBold(true);
        font.setPixelSize(english ? 10 : 12);
        l->setFont(font);
        row->addWidget(l);
        auto *group = new QButtonGroup(m_row);
        auto *yes = new QRadioButton(s.yes(), m_row);
        yes->setObjectName(QStringLiteral("styleSameLevelYes"));
        auto *no = new QRadioButton(s.no(), m_row);
        no->setObjectName(QStringLiteral("styleSameLevelNo"));
        group->addButton(yes, 1);
        group->addButton(no, 0);
        (edit.sameLevel ? yes : no)->setChecked(true);
        // Stores the choice and announces it but applies nothing; it takes effect with the next
        // control that goes through `then`. The button ids 1 and 0 stand for yes and no.
        connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            m_edit.sameLevel = id == 1;
            const S &texts = S::currentOrEnglish();
            if (m_hooks.toast)
                m_hooks.toast(id == 1 ? texts.modifyAll1() : texts.modifyAll2());
        });
        row->addWidget(yes);
        row->addWidget(no);
    }
    row->addStretch(1);
    m_row->show();
}

// ---- MindComponentTool ----

MindPolicySet *mindPolicyOf(EditorMachine &editor)
{
    // The cast gives null both when there is no canvas and when it is of another kind, so callers
    // have a single case to test.
    auto *canvas = dynamic_cast<MindDiagramCanvas *>(editor.mindCanvas());
    return canvas ? &canvas->policySet() : nullptr;
}

MindComponentTool::MindComponentTool(EditorMachine &editor, bool isPc, TopicStyleBar::Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_isPc(isPc)
    , m_hooks(std::move(hooks))
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("mindComponentTool"));
    // The bar is as wide as its controls and scrolls sideways in a narrower window.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The bar floats over the map and repaints wherever the map beneath it does.
    m_scroll->setHorizontalScrollBar(new PageScrollBar(Qt::Horizontal));
    // place() gives the bar its full width itself; a resizable widget would be fitted to the
    // viewport by the scroll area.
    m_scroll->setWidgetResizable(false);
    connect(&editor, &EditorMachine::changed, this, &MindComponentTool::refresh);
    // The position is worked out from the parent's area, so a resize of the parent has to reach
    // place() through the event filter.
    if (parent)
        parent->installEventFilter(this);
    refresh();
}

// Ends in one of three ways: no valid selection drops the bar and hides the slot, the same topic
// keeps its bar, and any other topic gets a new one. It may be called on every editor change,
// since an unchanged selection just places the bar again.
void MindComponentTool::refresh()
{
    MindPolicySet *policy = m_editor.mode() == QLatin1String("MIND") ? mindPolicyOf(m_editor) : nullptr;
    const QString id = policy ? policy->selectedComponentId() : QString();
    const bool exists = policy && !id.isEmpty() && policy->isInitialized()
        && policy->canvasReader().modelReader.getComponent(id);
    if (!exists) {
        if (m_bar) {
            m_scroll->takeWidget();
            m_bar->deleteLater(); // one of its controls may be running
        }
        m_bar = nullptr;
        m_shownId.clear();
        m_shownPolicy = nullptr;
        hide();
        return;
    }
    // Keeping the bar keeps its working values. The policy set is compared as well as the id, so
    // the same id under another policy set still gets a new bar.
    if (m_bar && id == m_shownId && policy == m_shownPolicy) {
        placeSoon();
        return;
    }
    // The bar must be taken out first: setWidget deletes the widget it replaces at once, while one
    // of that bar's controls may still be running.
    if (m_bar) {
        m_scroll->takeWidget();
        m_bar->deleteLater();
    }
    m_shownId = id;
    m_shownPolicy = policy;
    // Created without a parent because setWidget takes ownership. The explicit show() is needed
    // since a scroll area that is already visible does not show a widget added to it.
    m_bar = new TopicStyleBar(*policy, id, m_hooks);
    m_scroll->setWidget(m_bar);
    m_bar->show();
    place();
    placeSoon();
    show();
    raise();
}

void MindComponentTool::placeSoon()
{
    // The screen lays its title field out after this refresh: placed again once it has.
    QTimer::singleShot(0, this, [this] {
        // The slot may have been hidden between the request and this call; then there is nothing
        // to place.
        if (isVisible())
            place();
    });
}

void MindComponentTool::place()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    // Below the mode's title field, so the title stays whole; as wide as its controls, scrolling
    // sideways only where the room is narrower. On a desktop it sits 2 higher.
    const QRect area = canvasStyleBarArea(*parent, 40);
    const int top = area.top() + (m_isPc ? -2 : 0);
    // With an area 800 wide, a bar of 1000 is shown 800 wide and the slot grows by the scroll
    // bar's height, while a bar of 600 gives a slot of 600 by 40 and leaves the map beside it
    // uncovered. The lower limit of 1 guards against an empty size hint.
    const int width = m_bar ? std::max(m_bar->sizeHint().width(), 1) : area.width();
    const int bar = width > area.width() ? 40 + m_scroll->horizontalScrollBar()->sizeHint().height() : 40;
    const int shown = std::min(area.width(), width);
    setGeometry(0, top, shown, bar);
    m_scroll->setGeometry(0, 0, shown, bar);
    // The bar keeps its full width even when the slot is narrower; the difference is what can be
    // scrolled.
    if (m_bar)
        m_bar->resize(width, 40);
}

// Returns false so that the parent still handles its own resize.
bool MindComponentTool::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return false;
}

#include "moc_topic_style_bar.cpp"
