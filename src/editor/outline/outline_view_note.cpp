/*
 * Shows the editor's outline as a list of headings and takes the page to the one clicked. sync
 * copies the outline into list items, with level and block id in data roles: the delegate reads
 * the level to indent and size a row, and rowClicked passes the id to selectTitle, which sets the
 * selection and scrolls. sync runs once in the constructor and again on each change signal of the
 * editor, so it rebuilds the list only when the outline differs from the one shown.
 */
#include "editor/outline/outline_view_note.h"
#include "editor/page/ui_support.h"

#include "document/common_editor_operations.h"
#include "document/document_layout.h"
#include "document/document_position.h"
#include "document/mutable_document.h"
#include "document/text_node_position.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kRowWidth = 207;
constexpr int kRowHeight = 26;
// Roles from Qt::UserRole upwards are free for an application's own data, so these do not clash
// with the text or tooltip.
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

QColor onSurfaceColor()
{
    const ThemePalette &theme = currentAppTheme().palette;
    // The grey stands in when the theme sets no colour.
    return theme.onSurface.isValid() ? theme.onSurface : QColor(0x66, 0x66, 0x66);
}

// One heading row: inset 8 px per level, 18 - level px, one line cut with an ellipsis.
class OutlineRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Four pixels more than the row itself: paint trims 2 px at the top and bottom, which
        // leaves a gap between rows.
        return {kRowWidth, kRowHeight + 4};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // An item without a level reads as 0 and is drawn as level 1. The bounds also keep the
        // font between 17 px (level 1) and 12 px (level 6).
        const int level = qBound(1, index.data(kLevelRole).toInt(), 6);
        const QRect row = option.rect.adjusted(0, 2, 0, -2);
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(row, QColor(0, 0, 0, 14));
        QFont font = option.font;
        font.setPixelSize(18 - level);
        font.setWeight(QFont::Normal);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        painter->save();
        painter->setFont(font);
        painter->setPen(level <= 3 ? surfaceColor() : onSurfaceColor());
        // The width shrinks by the inset, so the right edge stays put: level 3 starts 24 px in and
        // has 183 px for its text.
        const QRect text = QRect(row.left() + 8 * level, row.top(), kRowWidth - 8 * level, row.height());
        const QString shown
            = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
        painter->restore();
    }
};

} // namespace

OutlineViewNote::OutlineViewNote(EditorMachine &editor, bool isPad, bool largeIcon, QWidget *parent)
    : QFrame(parent)
    , m_editor(editor)
    , m_isPad(isPad)
{
    setObjectName(QStringLiteral("outlineView"));
    setFixedWidth(233);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 16, 0, 16);
    column->setSpacing(2);

    auto *header = new QWidget(this);
    header->setFixedHeight(30);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    auto *icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("outlineIcon"));
    icon->setFixedSize(30, 24);
    const int iconSize = isPad && largeIcon ? 24 : 22;
    QPixmap pixmap(iconSize, iconSize);
    // A new QPixmap has undefined content, so it is cleared before the lines are drawn.
    pixmap.fill(Qt::transparent);
    {
        // Three indented lines: the outline's mark.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(surfaceColor(), 2, Qt::SolidLine, Qt::RoundCap));
        // At 22 px the step is 5.5, which puts the lines at 5.5, 11 and 16.5.
        const double step = iconSize / 4.0;
        p.drawLine(QPointF(3, step), QPointF(iconSize - 3, step));
        p.drawLine(QPointF(7, 2 * step), QPointF(iconSize - 3, 2 * step));
        p.drawLine(QPointF(11, 3 * step), QPointF(iconSize - 3, 3 * step));
    }
    // The painter's scope has ended by here, so painting is finished before the label takes the
    // pixmap.
    icon->setPixmap(pixmap);
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(S().outline(), header);
    title->setObjectName(QStringLiteral("outlineTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, surfaceColor());
    title->setPalette(titlePalette);
    headerRow->addWidget(icon);
    headerRow->addWidget(title, 1);
    column->addWidget(header);

    m_empty = new QLabel(S().outlineTip(), this);
    m_empty->setObjectName(QStringLiteral("outlineEmptyTip"));
    m_empty->setFixedHeight(26);
    QFont emptyFont = m_empty->font();
    emptyFont.setPixelSize(14);
    m_empty->setFont(emptyFont);
    QPalette emptyPalette = m_empty->palette();
    emptyPalette.setColor(QPalette::WindowText, onSurfaceColor());
    m_empty->setPalette(emptyPalette);
    column->addWidget(m_empty);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("outlineList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The list does not take ownership of its delegate; the parent given here is what deletes it.
    m_list->setItemDelegate(new OutlineRowDelegate(m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    // Holds because sizeHint returns the same size for every row; a height that varied by level
    // would break it.
    m_list->setUniformItemSizes(true);
    // A click on a row leaves the keyboard focus where it was, so it does not pull typing away
    // from the text.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);

    const ThemePalette &theme = currentAppTheme().palette;
    // Without a secondary colour in the theme the panel keeps the palette it inherits and does not
    // fill its background.
    if (theme.secondary.isValid()) {
        QPalette own = palette();
        own.setColor(QPalette::Window, theme.secondary);
        setPalette(own);
        setAutoFillBackground(true);
    }

    connect(m_list, &QListWidget::itemClicked, this, &OutlineViewNote::rowClicked);
    connect(&m_editor, &EditorMachine::changed, this, &OutlineViewNote::sync);
    sync();
}

void OutlineViewNote::sync()
{
    const QList<QVariantMap> &outline = m_editor.outLineViewList();
    // m_synced lets the first call through: an empty outline equals the still empty m_shown, and
    // returning then would leave the visibility of tip and list unset.
    if (m_synced && outline == m_shown)
        return;
    m_synced = true;
    m_shown = outline;
    m_list->clear();
    for (const QVariantMap &entry : outline) {
        // Giving the list as parent appends the item and makes the list its owner, so no addItem
        // call follows; clear() above deletes the items of the previous outline.
        auto *item = new QListWidgetItem(entry.value(QStringLiteral("text")).toString(), m_list);
        item->setData(kLevelRole, entry.value(QStringLiteral("indent")).toInt());
        item->setData(kIdRole, entry.value(QStringLiteral("id")).toString());
        item->setToolTip(QStringLiteral("<qt>") + item->text().toHtmlEscaped() + QStringLiteral("</qt>"));  // shown as typed, never as markup
    }
    // Tip and list share the space below the header, and exactly one of them is shown.
    m_empty->setVisible(outline.isEmpty());
    m_list->setVisible(!outline.isEmpty());
}

void OutlineViewNote::rowClicked(QListWidgetItem *item)
{
    if (item)
        selectTitle(m_editor, item->data(kIdRole).toString());
}

double OutlineViewNote::scrollTargetFor(double caretTop)
{
    // Leaves 300 above the heading so that it does not sit at the very top: a caret at 1000 gives
    // 700, one at 120 gives 0.
    return qMax(0.0, caretTop - 300);
}

bool OutlineViewNote::selectTitle(EditorMachine &editor, const QString &id)
{
    const std::shared_ptr<MutableDocument> &document = editor.document();
    // A row can name a block that has since left the document; this ends the jump before selection
    // or scroll change.
    if (!document || !document->getNodeById(id))
        return false;
    if (const std::shared_ptr<CommonEditorOperations> &operations = editor.operations())
        operations->addSelection(id, 0, 0);
    if (DocumentLayout *layout = editor.documentLayout()) {
        // The layout may have no rectangle for the block; the selection then stays set and the
        // page is not scrolled.
        if (const std::optional<QRectF> rect = layout->getRectForPosition(DocumentPosition(id, TextNodePosition(0)))) {
            const double target = scrollTargetFor(rect->top());
            if (target != editor.position())
                editor.setPositionY(target, true);
        }
    }
    // True means that the block exists, not that the page moved: it is also returned without
    // operations or a layout.
    return true;
}

#include "moc_outline_view_note.cpp"
