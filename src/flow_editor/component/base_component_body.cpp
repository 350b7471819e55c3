/*
 * Draws a flowchart component and answers hit tests from a snapshot taken at construction. The
 * constructor copies the size, type and style, and prepareText derives the inset box, shown
 * string, font and alignment from them. Painting, shape() and any point that misses the outline go
 * through ensureLayout, which builds the text layout once and keeps it in mutable members. Nothing
 * here refreshes the snapshot; shows() reports whether it still matches the component.
 */
#include "flow_editor/component/base_component_body.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "flow_editor/data/my_component_data.h"

#include <QLocale>
#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace {

// The interface is in English: flowchart texts are set a point smaller there.
bool englishInterface()
{
    return QLocale().language() == QLocale::English;
}

} // namespace

BaseComponentBody::BaseComponentBody(ComponentData &component, std::unique_ptr<ShapePainter> painter)
    : m_painter(std::move(painter))
    , m_size(component.size)
    , m_type(component.type.value_or(QString()))
    , m_english(englishInterface())
{
    // With no accepted buttons, mouse presses pass through to whatever item lies beneath the body.
    setAcceptedMouseButtons(Qt::NoButton);
    m_painter->setComponentSize(m_size);
    // A copy, not a pointer, so that shows() can detect later edits to the component's own data.
    if (const MyComponentData *data = component.data ? component.data->flowData() : nullptr)
        m_look = data->copy();
    // Must come last: it reads m_size, m_type and m_english.
    prepareText(component);
}

BaseComponentBody::~BaseComponentBody() = default;

bool BaseComponentBody::shows(const ComponentData &component) const
{
    const MyComponentData *data = component.data ? component.data->flowData() : nullptr;
    if (!data || !m_look || component.size != m_size || component.type.value_or(QString()) != m_type
        || englishInterface() != m_english)
        return false;
    return *data == *m_look;
}

// For example, a "remark" 100 wide keeps 100 - 36 - 4 = 60 for its text.
QMarginsF BaseComponentBody::textInsets(const QString &type)
{
    if (type == QLatin1String("lane") || type == QLatin1String("lane_life"))
        return {4, 4, 4, 0};
    if (type == QLatin1String("lane_block"))
        return {8, 4, 4, 0};
    if (type == QLatin1String("remark"))
        return {36, 0, 4, 0};
    if (type == QLatin1String("remark_left"))
        return {4, 0, 30, 0};
    if (type == QLatin1String("lane_horizontal"))
        return {6, 8, 4, 0};
    if (type == QLatin1String("lane_active"))
        return {4, 8, 4, 0};
    return {4, 0, 4, 0};
}

QString BaseComponentBody::verticalForm(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out += c;
        out += QChar::LineSeparator;
    }
    return out;
}

void BaseComponentBody::prepareText(const ComponentData &component)
{
    m_insetBox = QRectF(QPointF(), m_size).marginsRemoved(textInsets(m_type));
    const MyComponentData *data = component.data ? component.data->flowData() : nullptr;
    // With no text, m_shown stays empty, which turns ensureLayout into a no-op and leaves the text
    // rectangle empty.
    if (!data || data->text.isEmpty())
        return;
    m_upright = m_type == QLatin1String("lane_horizontal") || m_type == QLatin1String("lane_active");
    m_shown = m_upright ? verticalForm(data->text) : data->text;
    m_textColor = data->textColor;
    m_font = QFont();
    // A text size of 14 becomes 13 pixels in English. A result of zero or less keeps the default
    // font's size, because QFont rejects such pixel sizes; 0.4 rounds to 0 and is raised to 1.
    const double size = data->textSize - (m_english ? 1 : 0);
    if (size > 0)
        m_font.setPixelSize(qMax(1, qRound(size)));
    m_font.setWeight(data->textBold ? QFont::Bold : QFont::Normal);
    m_font.setUnderline(!data->link.isEmpty());
    m_alignment = toQtAlignment(data->textAlignment);
}

void BaseComponentBody::ensureLayout() const
{
    // An existing layout marks the work as done, so the text is measured at most once per body.
    if (m_layout || m_shown.isEmpty())
        return;
    // QTextLayout does not break lines at a newline character, only at the Unicode line separator.
    QString laid = m_shown;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = std::make_unique<QTextLayout>(laid, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    // The line width stays positive even when the insets use up the whole box.
    const double width = qMax(1.0, m_insetBox.width());
    double y = 0;
    double longest = 0;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        longest = qMax(longest, line.naturalTextWidth());
    }
    m_layout->endLayout();
    // An upright text ends with a break, so its block ends with an empty line.
    if (m_upright && m_layout->lineCount() > 0 && laid.endsWith(QChar::LineSeparator))
        y += m_layout->lineAt(0).height();
    // The lines all start at the block's left edge and the alignment moves the block as a whole.
    // In a box 100 wide with insets of 4, a block 40 wide that is centred starts at 4 + (92 - 40)
    // / 2 = 30.
    const QSizeF block(qMin(longest, width), y);
    double x = m_insetBox.left();
    if (m_alignment & Qt::AlignHCenter)
        x += (m_insetBox.width() - block.width()) / 2;
    else if (m_alignment & Qt::AlignRight)
        x += m_insetBox.width() - block.width();
    double top = m_insetBox.top();
    if (m_alignment & Qt::AlignVCenter)
        top += (m_insetBox.height() - block.height()) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top += m_insetBox.height() - block.height();
    m_textRect = QRectF(QPointF(x, top), block);
}

QRectF BaseComponentBody::boundingRect() const
{
    // A border of 2 gives a margin of 8 on each side; a negative or non-finite width counts as 0,
    // so the rectangle stays usable.
    const double pad = (std::isfinite(m_painter->borderWidth) ? qMax(0.0, m_painter->borderWidth) : 0) + 6;
    return QRectF(QPointF(), m_size).adjusted(-pad, -pad, pad, pad);
}

QPainterPath BaseComponentBody::shape() const
{
    QPainterPath path = m_painter->componentPath();
    // Under the default odd-even rule the text rectangle would punch a hole where it overlaps the
    // outline.
    path.setFillRule(Qt::WindingFill);
    ensureLayout();
    if (!m_textRect.isEmpty()) {
        QPainterPath text;
        text.addRect(m_textRect.intersected(m_insetBox));
        path.addPath(text);
    }
    return path;
}

bool BaseComponentBody::contains(const QPointF &point) const
{
    // The outline is tried first, so a hit there needs no text layout.
    if (m_painter->hitTest(point))
        return true;
    ensureLayout();
    return m_textRect.intersected(m_insetBox).contains(point);
}

void BaseComponentBody::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    m_painter->paint(*painter, m_size);
    ensureLayout();
    if (!m_layout)
        return;
    painter->save();
    // Within whatever clip the body is painted under (its canvas's box, the exposed part).
    painter->setClipRect(m_insetBox, Qt::IntersectClip);
    painter->setPen(m_textColor);
    m_layout->draw(painter, m_textRect.topLeft());
    painter->restore();
}
