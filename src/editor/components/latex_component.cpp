/*
 * Shows a formula node as a drawing, a placeholder, its source text or an error, and puts a source
 * editor in its place during editing. apply() copies the node and theme into members and requests
 * a rendering when the formula or colour changed; the result comes at once from the cache or
 * later, and m_request weeds out outdated ones. Edits go the other way: confirm() sends the source
 * through the callbacks to the node, and m_formula follows when apply() reads the node again. A
 * change of height is laid out here first and then reported to the page.
 */
#include "editor/components/latex_component.h"

#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/edit_context.h"
#include "document/latex_node.h"
#include "document/mutable_document.h"
#include "document/text_node.h"
#include "document_editor/component_styles.h"
#include "editor/components/block_host.h"
#include "editor/components/block_view_support.h"
#include "editor/components/icon_button_item.h"
#include "editor/components/latex_formula.h"
#include "editor/components/latex_renderer.h"
#include "editor/components/latex_source_editor.h"
#include "l10n/s.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

namespace blocks {

namespace {

// Has to equal the number of tools times kToolSize, now 4 times 30, because paint() draws the bar
// with this width and placeChildren() lines the buttons up inside it.
constexpr double kToolBarWidth = 120;
constexpr double kToolSize = 30;
constexpr double kContentPadding = 12;

QFont formulaTextFont()
{
    QFont font;
    font.setPixelSize(int(LatexComponent::fontSize));
    return font;
}

} // namespace

// The callbacks hold the node weakly and do nothing once it is gone. The document is a plain
// pointer that is touched only after the node could be locked, while the host is kept alive by the
// focus callback.
LatexCallbacks latexCallbacksFor(const ComponentContext& context, const std::shared_ptr<BlockHost>& host)
{
    std::weak_ptr<LatexNode> weak = nodeAs<LatexNode>(context.documentNode);
    const MutableDocument* document = &context.document;
    LatexCallbacks callbacks;
    callbacks.onFocusChangeCb = [host](bool focused) { host->setLatexInputFocus(focused); };
    callbacks.changeImageAlign = [weak, document](const QString& alignment) {
        if (const auto node = weak.lock()) {
            node->setAlignment(alignment); // notifies when it changed: the block shows it
            runDocumentChangeCallback(document);
        }
    };
    callbacks.onChangeCb = [weak, document](const QString& source) {
        if (const auto node = weak.lock()) {
            applyLatexSource(*node, source);
            runDocumentChangeCallback(document);
        }
    };
    return callbacks;
}

LatexComponent::LatexComponent(const ComponentContext& context, std::shared_ptr<BlockHost> host)
    : BoxComponent(context.componentKey, nullptr), m_host(std::move(host))
{
    // An item flagged as having no contents is never asked to paint, and this block draws its
    // formula and caret itself.
    setFlag(ItemHasNoContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
    m_blink.setInterval(blinkMs);
    // m_receiver serves as the context object of the connections, so they end when it is destroyed
    // along with the block.
    QObject::connect(&m_blink, &QTimer::timeout, &m_receiver, [this] {
        m_caretVisible = !m_caretVisible;
        update();
    });
    const S texts;
    auto addTool = [this](const QString& asset, const QString& tip, std::function<void()> action) {
        auto* button = new IconButtonItem(asset, tip, std::move(action), this);
        button->setSize(kToolSize, 16);
        m_tools.append(button);
    };
    // The actions read m_callbacks when clicked, not now, so they use the set that the latest
    // apply() stored.
    addTool(QStringLiteral("assets/images/edit.png"), texts.edit(), [this] { edit(); });
    addTool(QStringLiteral("assets/images/toleft.png"), QString(), [this] {
        if (m_callbacks.changeImageAlign)
            m_callbacks.changeImageAlign(QStringLiteral("l"));
    });
    // An empty alignment means centred; contentRect() treats anything other than "l" and "r" that
    // way.
    addTool(QStringLiteral("assets/images/tocenter.png"), QString(), [this] {
        if (m_callbacks.changeImageAlign)
            m_callbacks.changeImageAlign(QString());
    });
    addTool(QStringLiteral("assets/images/toright.png"), QString(), [this] {
        if (m_callbacks.changeImageAlign)
            m_callbacks.changeImageAlign(QStringLiteral("r"));
    });
    // Comes last because it shows, hides and colours the tools created above.
    apply(context, true);
}

// If the source editor still has the focus, the host is told that it is lost; otherwise it would
// go on counting a formula input as focused.
LatexComponent::~LatexComponent()
{
    m_blink.stop();
    if (m_sourceFocused && m_callbacks.onFocusChangeCb)
        m_callbacks.onFocusChangeCb(false);
}

bool LatexComponent::updateContext(const ComponentContext& context)
{
    if (!nodeAs<LatexNode>(context.documentNode))
        return false;
    apply(context, false);
    return true;
}

// Needs a context whose node is a LatexNode, since the node is used unchecked; updateContext() and
// latexNodeBuilder() test for that beforehand.
void LatexComponent::apply(const ComponentContext& context, bool first)
{
    const auto node = nodeAs<LatexNode>(context.documentNode);
    m_callbacks = latexCallbacksFor(context, m_host);
    m_selectionColor = requireSelectionStyle(context, "latexNodeBuilder").selectionColor;
    const ThemePalette theme = m_host->themePalette();
    m_surface = theme.surface.isValid() ? theme.surface : QColor(Qt::black);
    m_secondary = theme.secondary.isValid() ? theme.secondary : QColor(0xFFF5F5F5);
    m_textColor = context.palette.onSurface;
    m_placeholder = S().clickInputLatex();
    // The formula is drawn black on a light page; on a dark page in the page's text colour, where
    // black would not be seen.
    const QColor color = context.palette.dark ? context.palette.onSurface : QColor(Qt::black);
    m_isRight = node->isRight();
    m_alignment = latexAlignment(*node);
    // A formula of nothing but spaces counts as empty, so it gets the placeholder and, when
    // selected, an open editor.
    const QString formula = node->text().trimmed().isEmpty() ? QString() : node->text();
    const bool wasEditing = m_editing;
    m_selected = context.nodeSelection.has_value();
    // The colour is part of the drawing, so a switch between light and dark needs a new rendering
    // even for the same formula. A mere selection change does not.
    if (first || formula != m_formula || color != m_color) {
        m_formula = formula;
        m_color = color;
        requestRendering();
    }
    // Runs after m_formula has been set, because opening the editor fills it from there.
    if (!m_selected)
        setEditing(false); // leaving the block drops the unconfirmed source
    else if (m_formula.isEmpty() && !m_editing)
        setEditing(true);
    updateBlink();
    for (IconButtonItem* tool : std::as_const(m_tools)) {
        tool->setVisible(m_selected && !m_editing);
        tool->setColors(QColor(0xFF424242), QColor(0, 0, 0, 20));
    }
    // setEditing() has already laid the block out if the mode changed. Before the first layout
    // there is no width to work with.
    if (m_size.width() > 0 && wasEditing == m_editing)
        layoutToWidth(m_size.width());
    update();
}

// Resets the shown state and starts a rendering. Until a result arrives the plain source is shown,
// so the block is never blank for a formula that takes time.
void LatexComponent::requestRendering()
{
    // Counted up even for an empty formula, so that a rendering still under way for the previous
    // text cannot replace the placeholder.
    const quint64 request = ++m_request;
    m_svg.reset();
    m_error.clear();
    m_rendered.clear();
    if (m_formula.isEmpty()) {
        m_shownKind = Shown::Placeholder;
        return;
    }
    m_shownKind = Shown::Source;
    auto show = [this, request](const LatexRenderResult& result) {
        // If two renderings overlap, say 5 and 6, the answer to 5 finds m_request at 6 and is
        // dropped, whichever arrives first.
        if (request != m_request)
            return;
        m_rendered = m_formula;
        if (result.ok) {
            // A successful rendering can still hold data that the SVG renderer cannot load; that
            // is shown as an error too.
            auto svg = std::make_unique<QSvgRenderer>(result.svg);
            if (svg->isValid()) {
                m_svg = std::move(svg);
                m_svgSize = result.size;
                m_shownKind = Shown::Drawing;
            } else {
                m_shownKind = Shown::Error;
                m_error = QStringLiteral("invalid drawing");
            }
        } else {
            m_shownKind = Shown::Error;
            m_error = result.error;
        }
        // A cached result can arrive during construction, before any width is known; the first
        // layout then picks up the drawing's size by itself.
        if (m_size.width() > 0) {
            layoutToWidth(m_size.width());
            requestBlockRelayout(this, componentKey()->nodeId());
        }
        update();
    };
    LatexRenderer& renderer = m_host->latexRenderer();
    // The lookup takes the same formula, size and colour as the rendering below; if they differed,
    // the wrong drawing or none would be found.
    if (const std::optional<LatexRenderResult> hit = renderer.cached(m_formula, fontSize, m_color)) {
        show(*hit);
        return;
    }
    renderer.render(m_formula, &m_receiver, show, fontSize, m_color);
}

LatexSourceEditor* LatexComponent::sourceEditor() const
{
    return m_editorProxy ? qobject_cast<LatexSourceEditor*>(m_editorProxy->widget()) : nullptr;
}

// Opens or closes the source editor. Closing keeps nothing of the typed text, so confirm() has to
// read it beforehand.
void LatexComponent::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (editing) {
        auto* editor = new LatexSourceEditor(m_secondary);
        editor->edit()->setPlainText(latexEditText(m_formula));
        editor->edit()->moveCursor(QTextCursor::End);
        auto* proxy = new QGraphicsProxyWidget(this);
        proxy->setWidget(editor);
        // Connected before the focus is set below, so that gaining it already reaches
        // setSourceFocus().
        QObject::connect(editor, &LatexSourceEditor::confirmed, &m_receiver, [this] { confirm(); });
        QObject::connect(editor->edit(), &LatexSourceEdit::focusChanged, &m_receiver,
                         [this](bool focused) { setSourceFocus(focused); });
        // placeChildren() finds the editor through this member, so it is set first.
        m_editorProxy = proxy;
        placeChildren();
        // The source editor takes the focus as it shows.
        proxy->setFocus(Qt::OtherFocusReason);
        editor->edit()->setFocus(Qt::OtherFocusReason);
    } else if (m_editorProxy) {
        QGraphicsProxyWidget* proxy = m_editorProxy;
        // Cleared before the proxy is taken down, so that sourceEditor() and the layout no longer
        // see an editor that is on its way out.
        m_editorProxy = nullptr;
        if (QWidget* widget = proxy->widget()) {
            // The editor lives on until its deferred deletion; without its connections it can no
            // longer report a confirm or a focus change to this block.
            widget->disconnect(&m_receiver);
            if (auto* editor = qobject_cast<LatexSourceEditor*>(widget))
                editor->edit()->disconnect(&m_receiver);
        }
        // The keyboard goes back to the text when the source editor had it (Confirm, Escape).
        QGraphicsScene* page = proxy->scene();
        // Has to be worked out before the proxy is hidden, since hiding an item takes the focus
        // from it.
        const bool hadKeyboard = page && page->focusItem() && (page->focusItem() == proxy || proxy->isAncestorOf(page->focusItem()));
        // Removed from the event loop: this may run inside the editor's own signal (Confirm).
        proxy->hide();
        proxy->deleteLater();
        // The focus signal was disconnected above, so the loss is reported by hand.
        setSourceFocus(false);
        if (hadKeyboard) {
            // The nearest ancestor that can take focus gets the keyboard; if there is none, the
            // focus is left alone.
            for (QGraphicsItem* up = parentItem(); up; up = up->parentItem()) {
                if (up->flags() & QGraphicsItem::ItemIsFocusable) {
                    up->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
        }
    }
    for (IconButtonItem* tool : std::as_const(m_tools))
        tool->setVisible(m_selected && !m_editing);
    // The editor and the formula differ in height, so the block takes its new height first and
    // then asks the page to move its neighbours.
    if (m_size.width() > 0) {
        layoutToWidth(m_size.width());
        requestBlockRelayout(this, componentKey()->nodeId());
    }
    update();
}

// The one place that reports focus to the host while the block lives. Repeated values are
// swallowed, so each gain is matched by one loss.
void LatexComponent::setSourceFocus(bool focused)
{
    if (focused == m_sourceFocused)
        return;
    m_sourceFocused = focused;
    if (m_callbacks.onFocusChangeCb)
        m_callbacks.onFocusChangeCb(focused);
    updateBlink();
}

// The block caret blinks while the block is selected and the keyboard is not in the source editor,
// which has a cursor of its own. A running timer is not restarted, so updates do not disturb the
// rhythm.
void LatexComponent::updateBlink()
{
    if (m_selected && !m_sourceFocused) {
        if (!m_blink.isActive())
            m_blink.start();
    } else {
        m_blink.stop();
    }
}

void LatexComponent::edit()
{
    if (!m_selected)
        return;
    // Pressing edit with the editor open throws away the unconfirmed text and puts the node's
    // formula back.
    if (m_editing) {
        if (LatexSourceEditor* editor = sourceEditor())
            editor->edit()->setPlainText(latexEditText(m_formula));
        return;
    }
    setEditing(true);
}

void LatexComponent::confirm()
{
    LatexSourceEditor* editor = sourceEditor();
    if (!editor)
        return;
    // Read first and copied, because the callback may update this block and closing the editor
    // discards the text.
    const QString source = editor->edit()->toPlainText();
    if (m_callbacks.onChangeCb)
        m_callbacks.onChangeCb(source);
    setEditing(false);
    // An empty formula opens the editor again while the block stays selected.
    if (m_selected && latexBody(source).trimmed().isEmpty()) {
        setEditing(true);
        return;
    }
    continueTypingAfter();
}

void LatexComponent::continueTypingAfter()
{
    // What is typed next goes into the text after the formula (a block without text takes no
    // letters): into the empty paragraph that follows it, or a new one.
    EditContext* context = m_host ? m_host->editContext() : nullptr;
    if (!context || !componentKey())
        return;
    MutableDocument& document = context->editor().document();
    const DocumentNodePtr node = document.getNodeById(componentKey()->nodeId());
    // An index of -1 stands for a node that is no longer in the document; there is nothing to
    // continue after.
    const int index = node ? document.getNodeIndex(node) : -1;
    if (index < 0)
        return;
    // With the formula as the last of five nodes the index is 4 and there is no next node, so a
    // new paragraph is inserted.
    const DocumentNodePtr next = index + 1 < document.nodeCount() ? document.nodeAt(index + 1) : nullptr;
    const auto nextText = nodeAs<TextNode>(next);
    if (nextText && nextText->plainText().isEmpty() && next->ind() == 0)
        context->composer().setSelection(DocumentSelection::collapsed(DocumentPosition(next->id(), TextNodePosition(0))));
    else
        context->operations().insertNewline(node, QString());
}

// The size of what is drawn, never wider than the room between the insets. It depends on
// m_size.width(), so the width must be set before it is called.
QSizeF LatexComponent::contentSize() const
{
    const double room = qMax(0.0, m_size.width() - 2 * inset - 2 * horizontalInset);
    if (m_shownKind == Shown::Drawing) {
        QSizeF size = m_svgSize;
        // Both sides shrink by the same factor: a drawing of 800 by 100 in a room of 400 becomes
        // 400 by 50. A smaller drawing is not enlarged.
        if (size.width() > room && size.width() > 0)
            size *= room / size.width();
        return size;
    }
    const QFontMetricsF metrics(formulaTextFont());
    // An error is measured by the formula too, because paint() shows the source on red and not the
    // message.
    const QString text = m_shownKind == Shown::Placeholder ? m_placeholder : m_formula;
    return QSizeF(qMin(room, metrics.horizontalAdvance(text) + 8), metrics.height() + 4);
}

// With a room of 400 and content 100 wide, the offset from the left edge is 0 for "l", 300 for "r"
// and 150 otherwise. The height is centred in the block.
QRectF LatexComponent::contentRect() const
{
    const QSizeF content = contentSize();
    const double left = inset + horizontalInset;
    const double room = qMax(0.0, m_size.width() - 2 * left);
    double x = left + (room - content.width()) / 2;
    if (m_alignment == QLatin1String("l"))
        x = left;
    else if (m_alignment == QLatin1String("r"))
        x = left + room - content.width();
    const double y = (m_size.height() - content.height()) / 2;
    return QRectF(QPointF(x, y), content);
}

// Sets the size but sends no relayout request; callers outside a page layout do that themselves.
void LatexComponent::layoutToWidth(double width)
{
    prepareGeometryChange();
    // Stored before the height is worked out, since contentSize() reads the width to scale the
    // drawing.
    m_size.setWidth(width);
    double height = minHeight;
    if (m_editing && m_editorProxy && m_editorProxy->widget())
        height = qMax(height, m_editorProxy->widget()->sizeHint().height() + 2 * inset);
    else
        height = qMax(height, contentSize().height() + 2 * (inset + kContentPadding));
    m_size.setHeight(height);
    placeChildren();
}

void LatexComponent::placeChildren()
{
    const double width = m_size.width();
    // The four tools start 120, 90, 60 and 30 pixels left of the right inset, on top of the white
    // bar that paint() draws at the same place.
    for (int i = 0; i < m_tools.size(); ++i)
        m_tools.at(i)->setPos(width - inset - kToolBarWidth + i * kToolSize, inset);
    if (m_editorProxy && m_editorProxy->widget()) {
        m_editorProxy->setPos(inset, inset);
        m_editorProxy->resize(qMax(0.0, width - 2 * inset), m_editorProxy->widget()->sizeHint().height());
    }
}

void LatexComponent::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box(QPointF(), m_size);
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_selected && m_selectionColor.isValid())
        painter->fillRect(box, m_selectionColor);
    // During editing the source editor covers the content area, so the formula and the tool bar
    // are left out.
    if (!(m_selected && m_editing)) {
        const QRectF content = contentRect();
        painter->setFont(formulaTextFont());
        switch (m_shownKind) {
        case Shown::Drawing:
            if (m_svg)
                m_svg->render(painter, content);
            break;
        case Shown::Placeholder:
            painter->setPen(QColor(0xFF9E9E9E));
            painter->drawText(content, Qt::AlignCenter | Qt::TextSingleLine, m_placeholder);
            break;
        case Shown::Source:
            painter->setPen(m_textColor);
            // contentSize() caps the width at the room available, so a long source ends in an
            // ellipsis instead of running out of the block.
            painter->drawText(content, Qt::AlignCenter | Qt::TextSingleLine,
                              QFontMetricsF(painter->font()).elidedText(m_formula, Qt::ElideRight, content.width()));
            break;
        case Shown::Error:
            painter->fillRect(content, QColor(Qt::red));
            painter->setPen(QColor(Qt::yellow));
            painter->drawText(content, Qt::AlignCenter | Qt::TextSingleLine,
                              QFontMetricsF(painter->font()).elidedText(m_formula, Qt::ElideRight, content.width()));
            break;
        }
        // The white bar is painted here and the buttons are child items, which the scene draws
        // after their parent and so above it.
        if (m_selected) {
            const QRectF bar(m_size.width() - inset - kToolBarWidth, inset, kToolBarWidth, kToolSize);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::white);
            painter->drawRoundedRect(bar, 4, 4);
        }
    }
    // The block caret: one pixel on the side the caret stands.
    if (m_selected && m_caretVisible) {
        // On the right the line starts one pixel inside the edge, at 599 in a block 600 wide, so
        // that it stays within the bounds.
        const double x = m_isRight ? m_size.width() - 1 : 0;
        painter->fillRect(QRectF(x, 0, 1, m_size.height()), m_surface);
    }
}

// Gives nothing for any other node, which also meets the need of the constructor for a LatexNode.
std::unique_ptr<BlockView> latexNodeBuilder(const ComponentContext& context, const std::shared_ptr<BlockHost>& host)
{
    if (!nodeAs<LatexNode>(context.documentNode))
        return nullptr;
    return std::make_unique<LatexComponent>(context, host);
}

} // namespace blocks
