/*
 * Draws a one-line field and, on a left click, builds a fresh popup with a search row and a list.
 * Typing restarts a single-shot timer, whose timeout asks the controller to filter; the
 * controller's signal then refills the list. A picked row goes back to the controller, which
 * repaints the field, and then to the owner through changed(). The pointers to the popup's parts
 * are valid just while it is shown: hiding it clears them, so code reached from timers or signals
 * checks them first.
 */
#include "editor/components/searchable_dropdown.h"

#include "editor/components/code_language.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

constexpr int kFieldWidth = 140;

// Closes with the popup and tells the owner, whatever closed it.
class DropdownPopup : public QFrame
{
public:
    // Qt::Popup makes a click outside close the window, and WA_DeleteOnClose then frees it, so
    // each opening needs a new popup.
    DropdownPopup(QWidget* owner, std::function<void()> onHide)
        : QFrame(owner, Qt::Popup | Qt::FramelessWindowHint), m_onHide(std::move(onHide))
    {
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    // The callback is moved out and cleared before it runs, so it runs at most once even if hiding
    // is triggered again from inside it.
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        if (m_onHide) {
            auto onHide = std::move(m_onHide);
            m_onHide = nullptr;
            onHide();
        }
    }

private:
    std::function<void()> m_onHide;
};

} // namespace

SearchableDropdown::SearchableDropdown(Config config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)),
      m_controller(new SearchableDropdownController(m_config.items, m_config.value, this))
{
    setFixedWidth(kFieldWidth);
    setCursor(Qt::PointingHandCursor);
    // Single shot plus a restart on each text change means that one search runs after typing
    // pauses, not one per key.
    m_searchTimer.setSingleShot(true);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        // The search field is gone once the popup has hidden, so a late timeout must do nothing.
        if (m_search)
            m_controller->fillSearchedList(m_search->text());
    });
    connect(m_controller, &SearchableDropdownController::searchedItemsChanged, this, [this] { fillList(); });
    connect(m_controller, &SearchableDropdownController::selectedItemChanged, this, [this] { update(); });
}

// The popup is a child widget, but it is deleted here, while the members its callback uses still
// exist; QWidget would delete it after they are destroyed.
SearchableDropdown::~SearchableDropdown()
{
    if (m_popup) {
        m_popup->disconnect();
        delete m_popup.data();
    }
}

QSize SearchableDropdown::sizeHint() const
{
    return {kFieldWidth, fontMetrics().height() + 4};
}

// An empty selection gives the hint. The label passes through languageLabel(), as the list rows
// do, so both read the same.
QString SearchableDropdown::fieldText() const
{
    const auto& selected = m_controller->selectedItem();
    return selected ? languageLabel(selected->label) : m_config.hintText;
}

bool SearchableDropdown::isListOpen() const
{
    return m_popup && m_popup->isVisible();
}

void SearchableDropdown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(14);
    p.setFont(f);
    const QRect row = rect().adjusted(6, 2, 0, -2);
    // The 20 pixels cut off on the right are kept for the arrow.
    const QRect textRect = row.adjusted(0, 0, -20, 0);
    // The label fades out when it is too long.
    const QString text = fieldText();
    const bool overflows = QFontMetrics(f).horizontalAdvance(text) > textRect.width();
    if (overflows) {
        // The text stays solid up to the last 16 pixels and is transparent at the right edge,
        // where drawing would otherwise stop abruptly.
        QLinearGradient fade(textRect.right() - 16, 0, textRect.right(), 0);
        fade.setColorAt(0, palette().color(QPalette::WindowText));
        fade.setColorAt(1, Qt::transparent);
        p.setPen(QPen(QBrush(fade), 1));
    } else {
        p.setPen(palette().color(QPalette::WindowText));
    }
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    // The rounded down arrow.
    const QRectF arrow(row.right() - 20 + 5, row.center().y() - 3, 10, 6);
    QPainterPath path;
    path.moveTo(arrow.topLeft());
    path.lineTo(arrow.center().x(), arrow.bottom());
    path.lineTo(arrow.topRight());
    p.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void SearchableDropdown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        openList();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SearchableDropdown::openList()
{
    // Closing an open list first runs its hide callback now; later it would clear the pointers set
    // for the new popup.
    closeList();
    QWidget* win = window();
    // The window the field is seen in: this chooser's own, or the one the placement names.
    std::optional<Placement> placement = m_placement ? m_placement() : std::nullopt;
    if (!placement) {
        placement = Placement{double(win->height()), QRectF(mapTo(win, QPoint(0, 0)), size()),
                              win->mapToGlobal(QPoint(0, 0)), 1.0};
    }
    // The scale divides the popup size below, so zero or a negative value falls back to 1.
    const double scale = placement->scale > 0 ? placement->scale : 1.0;
    const double height = placement->windowHeight;
    const double boxHeight = 0.35 * height;
    const QRectF field = placement->field;
    // Offset is the room left below the field after a box of 35 % of the window height. Window
    // 1000, field from 380 to 400: 600 - 350 = 250, so it opens down, offset becomes 215 and the
    // box bottom is 725. With the field from 880 to 900, offset is -250, so it opens up, becomes
    // 85, and the box bottom is 855, 25 above the field.
    double offset = (height - field.bottom()) - boxHeight;
    m_reversed = offset <= 0;
    if (!m_reversed)
        offset -= 35;
    else
        offset = offset + boxHeight + field.height() - 35;
    // The box's bottom edge stands 60 + offset above the window's bottom.
    const double boxBottom = height - (60 + offset);

    // m_list is still null here, so the signal this emits fills nothing; the explicit fillList()
    // below does it.
    m_controller->resetSearchedList();

    auto* popup = new DropdownPopup(this, [this] {
        m_searchTimer.stop();
        m_search = nullptr;
        m_list = nullptr;
        m_noRecord = nullptr;
        emit listClosed();
    });
    m_popup = popup;
    popup->setObjectName(QStringLiteral("searchableDropdownList"));
    popup->setStyleSheet(QStringLiteral("#searchableDropdownList { border-radius: 8px; }"));
    popup->setAutoFillBackground(true);
    popup->setBackgroundRole(QPalette::AlternateBase);
    // BottomToTop lets the same adding order put the search row at the bottom, next to the field,
    // when the list opens upwards.
    auto* column = new QBoxLayout(m_reversed ? QBoxLayout::BottomToTop : QBoxLayout::TopToBottom, popup);
    column->setContentsMargins(0, 4, 0, 10);
    column->setSpacing(0);

    auto* searchBar = new QWidget(popup);
    auto* searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(8, 8, 8, 8);
    auto* icon = new QLabel(searchBar);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(20, 20));
    m_search = new QLineEdit(searchBar);
    m_search->setFrame(false);
    m_search->setPlaceholderText(m_config.searchHintText);
    QFont small = m_search->font();
    small.setPixelSize(12);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    m_search->setFont(small);
    searchRow->addWidget(icon);
    searchRow->addWidget(m_search, 1);
    column->addWidget(searchBar);

    m_list = new QListWidget(popup);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { padding: 8px; border-radius: 8px; }"));
    QFont rowFont = m_list->font();
    rowFont.setPixelSize(14);
    m_list->setFont(rowFont);
    column->addWidget(m_list, 1);
    m_noRecord = new QLabel(m_config.noRecordText, popup);
    m_noRecord->setTextFormat(Qt::PlainText);
    m_noRecord->setContentsMargins(8, 8, 8, 8);
    column->addWidget(m_noRecord);
    // Must follow the creation of m_noRecord, which fillList() uses without a check of its own.
    fillList();

    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchTimer.start(searchDelayMs); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* row) { pick(row); });
    // Activation also covers picking the current row from the keyboard.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* row) { pick(row); });

    // As wide as the field, as high as its content up to the box (window pixels; the list itself
    // is sized in the chooser's units, which the page zoom scales).
    const int rowHeight = QFontMetrics(rowFont).height() + 16;
    // 14 is the column's top and bottom margins (4 + 10). The count is of all entries, not the
    // filtered ones, so the popup keeps its height while searching; at least one row leaves room
    // for the no-record text.
    const int content = 14 + searchBar->sizeHint().height() + rowHeight * int(qMax<qsizetype>(1, m_config.items.size()));
    const double popupHeight = qMin<double>(boxHeight, content * scale);
    // Fixed: a list shown inside the page scene (a proxy) would otherwise take its size hint.
    popup->setFixedSize(qRound(field.width() / scale), qRound(popupHeight / scale));
    // A popup shorter than the box keeps to the side of the field: it hangs from the box's top
    // when opening down and stands on its bottom when opening up.
    const double top = m_reversed ? boxBottom - popupHeight : boxBottom - boxHeight;
    popup->move(placement->windowOrigin + QPoint(qRound(field.left()), qRound(top)));
    popup->show();
    emit tapped();
}

void SearchableDropdown::closeList()
{
    if (m_popup)
        m_popup->close();
}

// Also runs on the controller's signal while no list is open, hence the check.
void SearchableDropdown::fillList()
{
    if (!m_list)
        return;
    m_list->clear();
    const auto& shown = m_controller->searchedItems();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        auto* row = new QListWidgetItem(languageLabel(shown.at(i).label));
        // The row carries its index in searchedItems(), because its position in the widget is
        // mirrored when the list opens upwards.
        row->setData(Qt::UserRole, int(i));
        // Inserting at the top turns A, B, C into C, B, A, so the first match ends up nearest the
        // search field; the list is then scrolled to that end.
        if (m_reversed)
            m_list->insertItem(0, row);
        else
            m_list->addItem(row);
    }
    m_list->setVisible(!shown.isEmpty());
    m_noRecord->setVisible(shown.isEmpty());
    if (m_reversed)
        m_list->scrollToBottom();
}

void SearchableDropdown::pick(QListWidgetItem* row)
{
    const int index = row->data(Qt::UserRole).toInt();
    const auto& shown = m_controller->searchedItems();
    if (index < 0 || index >= shown.size())
        return;
    // A copy, since the slots run by the next calls could change the list it came from. Listeners
    // see listClosed() before changed(), and the controller already holds the new choice at both.
    const SearchableDropdownMenuItem item = shown.at(index);
    m_controller->setSelectedItem(item);
    closeList();
    emit changed(item.value);
}

#include "moc_searchable_dropdown.cpp"
