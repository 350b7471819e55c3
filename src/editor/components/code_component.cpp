/*
 * Draws an editable code block and keeps it in step with its node. A new context goes through
 * apply(), which compares source, language and theme with those last shown, paints the best
 * highlight at hand and asks the shared highlighter for a fresh one. The answer comes back later
 * through a signal, is checked against the current state and may wait for a pause in the typing.
 * Layout derives the size and scroll range from the text, and painting, wheel and mouse handling
 * all use that same scroll offset. The user's actions leave through callbacks that change the
 * node.
 */
#include "editor/components/code_component.h"

#include "document/code_node.h"
#include "document/edit_context.h"
#include "document_editor/component_styles.h"
#include "editor/components/block_host.h"
#include "editor/components/block_view_support.h"
#include "editor/components/code_language.h"
#include "editor/components/code_text.h"
#include "editor/components/highlight_view.h"
#include "editor/components/icon_button_item.h"
#include "editor/components/searchable_dropdown.h"
#include "l10n/s.h"

#include <cmath>
#include <tuple>
#include <utility>

#include <QClipboard>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

namespace blocks {

// Clips the code to the scrolling area.
class CodeComponent::Viewport : public QGraphicsItem
{
public:
    explicit Viewport(QGraphicsItem* parent) : QGraphicsItem(parent)
    {
        // The text is wider than the area when it scrolls; without this flag it would paint over
        // the block's side margins.
        setFlag(ItemClipsChildrenToShape);
        setFlag(ItemHasNoContents);
        // The viewport takes no press itself, so Qt offers it to the item beneath.
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void setRect(const QRectF& rect)
    {
        // Unchanged on most keystrokes: a change repaints the whole block.
        if (rect == m_rect)
            return;
        // Must come before m_rect changes: the scene still needs the old bounds to repaint and
        // reindex the item.
        prepareGeometryChange();
        m_rect = rect;
    }
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QRectF m_rect;
};

namespace {

QFont codeFont(double size)
{
    QFont font;
    font.setFamilies({QStringLiteral("monospace"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    // Qt rejects a pixel size of zero or less, so a tiny size is raised to 1; 15.6 becomes 16.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// Makes exactly one format per style in the same order, so an index into the styles is also an
// index into the result.
std::vector<QTextCharFormat> formatsOf(const std::vector<HighlightStyle>& styles)
{
    std::vector<QTextCharFormat> formats;
    formats.reserve(styles.size());
    for (const HighlightStyle& style : styles) {
        QTextCharFormat format;
        format.setForeground(style.color ? *style.color : QColor(Qt::black));
        if (style.background)
            format.setBackground(*style.background);
        if (style.bold)
            format.setFontWeight(QFont::Bold);
        if (style.italic)
            format.setFontItalic(true);
        if (style.underline)
            format.setFontUnderline(true);
        formats.push_back(format);
    }
    return formats;
}

// Works out where the chooser sits in its window by mapping scene to viewport to window. Gives
// nothing while the proxy is gone, in no scene, or in a scene without a view; with several views
// the first one counts.
std::optional<SearchableDropdown::Placement> placementOf(QGraphicsProxyWidget* proxy)
{
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return std::nullopt;
    QGraphicsView* view = proxy->scene()->views().first();
    QWidget* window = view->window();
    const QRect inViewport = view->mapFromScene(proxy->sceneBoundingRect()).boundingRect();
    const QPoint topLeft = view->viewport()->mapTo(window, inViewport.topLeft());
    const double width = proxy->size().width();
    // The last value is the zoom: a proxy 140 wide that covers 210 pixels gives 1.5. A proxy with
    // no width yet gives 1.0 instead of a division by zero.
    return SearchableDropdown::Placement{double(window->height()), QRectF(topLeft, QSizeF(inViewport.size())),
                                         window->mapToGlobal(QPoint(0, 0)),
                                         width > 0 ? inViewport.width() / width : 1.0};
}

// Runs `draw` clipped to one band of device rows of `area` (item coordinates) after the other.
// The raster engine hands a translucent fill of more than about a hundred rows to its worker
// threads and waits for them all, which on a loaded machine can take longer than the fill; bands
// of whole device rows keep it on this thread and give the same pixels.
template <typename Draw>
void paintInBands(QPainter* painter, const QRectF& area, const Draw& draw)
{
    constexpr double band = 40; // device rows
    const QTransform device = painter->deviceTransform();
    const QRectF onDevice = device.mapRect(area);
    const double top = std::floor(onDevice.top());
    const double bottom = std::ceil(onDevice.bottom());
    // Drawn in one go when it fits one band, and also when the painter is rotated or sheared,
    // because a band of device rows would then not map back to an upright rectangle.
    if (bottom - top <= band || device.type() > QTransform::TxScale || !device.isInvertible()) {
        draw();
        return;
    }
    const QTransform back = device.inverted();
    // Each band a hair inside its rows, so that rounding back to whole rows gives them exactly.
    constexpr double hair = 0.01;
    // Rows 10 to 100 give the bands 10–50, 50–90 and 90–100; the last is cut short by the qMin
    // below.
    for (double y = top; y < bottom; y += band) {
        painter->save();
        // Two extra pixels on either side keep the band's clip away from the left and right edges
        // of the area.
        const QRectF rows(onDevice.left() - 2, y + hair, onDevice.width() + 4, qMin(band, bottom - y) - 2 * hair);
        // Intersecting keeps a clip the painter already had; save and restore drop this band's
        // clip before the next one is set.
        painter->setClipRect(back.mapRect(rows), Qt::IntersectClip);
        draw();
        painter->restore();
    }
}

} // namespace

// Ties the callbacks to one node. They hold the node weakly, so one that runs after the node is
// gone does nothing, but they share ownership of the host. The document is kept as a plain pointer
// and has to be alive when the language callback runs.
CodeCallbacks codeCallbacksFor(const ComponentContext& context, const std::shared_ptr<BlockHost>& host)
{
    const auto node = nodeAs<CodeNode>(context.documentNode);
    std::weak_ptr<CodeNode> weak = node;
    const MutableDocument* document = &context.document;
    CodeCallbacks callbacks;
    callbacks.onFocusChange = [host](bool open) { host->switchOverLayerModel(open); };
    callbacks.onLanguageChange = [host, weak, document](const QString& language) {
        const auto code = weak.lock();
        if (!code)
            return;
        code->setAltText(language);
        runDocumentChangeCallback(document);
        // The host is told as well, because apply() passes its code language along with the node's
        // own when it determines the language of a block.
        host->setCodeLanguage(language);
    };
    callbacks.onDelete = [host, weak] {
        EditContext* context = host->editContext();
        if (!context)
            return;
        // Removed from the event loop: the node's view (whose button runs this) goes with it.
        std::weak_ptr<DocumentEditor> editor = context->editorPtr();
        QTimer::singleShot(0, qApp, [editor, weak] {
            const auto code = weak.lock();
            const auto documentEditor = editor.lock();
            // Locked anew when the timer fires: the node or the editor may have gone between the
            // click and this turn of the event loop.
            if (!code || !documentEditor)
                return;
            MutableDocument& document = documentEditor->document();
            // The change callback runs only when the document reports that it really removed the
            // node.
            if (document.deleteNode(code))
                runDocumentChangeCallback(&document);
        });
    };
    callbacks.onCopy = [host, weak] {
        const auto code = weak.lock();
        if (!code)
            return;
        QGuiApplication::clipboard()->setText(code->plainText());
        host->showToast(S().copyTip(), BlockToastKind::Success, 3000);
    };
    return callbacks;
}

// The viewport is created before the text, which is its child. The buttons look up m_callbacks at
// the moment of the click, so apply() can replace the callbacks without touching the buttons.
CodeComponent::CodeComponent(const ComponentContext& context, std::shared_ptr<BlockHost> host)
    : BlockView(context.componentKey), m_host(std::move(host)), m_viewport(new Viewport(this)),
      m_text(new CodeText(context.componentKey, m_viewport)),
      m_copy(new IconButtonItem(QStringLiteral("assets/images/copy.png"), S().copy() + S().code(),
                                [this] {
                                    if (m_callbacks.onCopy)
                                        m_callbacks.onCopy();
                                },
                                this)),
      m_delete(new IconButtonItem(QStringLiteral("assets/images/recycle.png"), S().deleteCodeBlock(),
                                  [this] {
                                      if (m_callbacks.onDelete)
                                          m_callbacks.onDelete();
                                  },
                                  this))
{
    setAcceptedMouseButtons(Qt::LeftButton);
    // Makes Qt fill in the exact exposed rectangle, which paint() relies on to fill only the
    // visible part of a long block.
    setFlag(ItemUsesExtendedStyleOption);
    // The view's address is part of the id, so two views alive for the same node have separate
    // requests, and cancelling one leaves the other's alone.
    m_blockId = context.documentNode->id() + QLatin1Char('#') + QString::number(quintptr(this), 16);
    m_copy->setSize(24, 18);
    m_delete->setSize(24, 18);
    m_pendingTimer.setSingleShot(true);
    // m_receiver is the context of these connections, so they end when it is destroyed with the
    // view.
    QObject::connect(&m_pendingTimer, &QTimer::timeout, &m_receiver, [this] { showPendingHighlight(); });
    QObject::connect(&m_host->highlighter(), &CodeHighlighter::highlighted, &m_receiver,
                     [this](const QString& blockId, const QString& source, const QString& language,
                            const HighlightSpanPtr& span) { onHighlighted(blockId, source, language, span); });
    // Comes last because it uses the children, the timer and the block id set up above.
    apply(context, true);
}

CodeComponent::~CodeComponent()
{
    // Drops a waiting request and lets the highlighter forget what it keeps for this id, which no
    // later view will ask for.
    m_host->highlighter().cancel(m_blockId);
    removeChooser();
}

bool CodeComponent::updateContext(const ComponentContext& context)
{
    // A context with another kind of node is refused before anything changes; apply() uses the
    // node without checking it.
    if (!nodeAs<CodeNode>(context.documentNode))
        return false;
    apply(context, false);
    return true;
}

// Brings the view in line with a context, both for the first time and on every update. The steps
// build on each other: theme and colours come first, then content, selection and chooser, then
// layout, and the caret is scrolled into view last, once the sizes are right.
void CodeComponent::apply(const ComponentContext& context, bool first)
{
    const auto node = nodeAs<CodeNode>(context.documentNode);
    // What the block's own painting shows: its box and hint, repainted whole only when one of
    // them changes, and the scroll thumb, whose bar alone is repainted when it moves or resizes
    // (a line growing past the block's width on every key). An edit repaints just the lines it
    // changed (CodeText).
    const auto look = [this] { return std::make_tuple(m_size, m_selected, m_dark, showsHint()); };
    const auto thumb = [this] { return std::make_pair(maxScrollOffset(), m_scroll); };
    const auto lookBefore = look();
    const auto thumbBefore = thumb();
    // Made anew each time, since the context can bring a different node object.
    m_callbacks = codeCallbacksFor(context, m_host);
    const SelectionStyle style = requireSelectionStyle(context, "codeNodeBuilder");
    const bool dark = context.palette.dark;
    const HighlightTheme& theme = HighlightTheme::forScheme(dark);
    const double fontSize = textStyleBuilderOf(context)(AttributionSet()).effectiveFontSize();
    if (first || fontSize != m_fontSize) {
        m_fontSize = fontSize;
        const QFont font = codeFont(fontSize);
        m_text->setFont(font, 1.8 * fontSize);
        m_placeholderWidth = QFontMetricsF(font).horizontalAdvance(emptyCodePlaceholder());
        // During construction the block has no width yet, so the visible width is 0 and the
        // placeholder's width decides.
        m_text->setMinimumWidth(qMax(m_placeholderWidth, visibleTextWidth()));
    }
    if (dark != m_dark)
        update();
    // Has to be up to date before a highlight arrives: onHighlighted() picks the theme by this
    // flag and compares it with m_themeName.
    m_dark = dark;
    m_baseColor = highlightBaseStyle(theme).color.value_or(QColor(Qt::black));

    const QString& source = node->plainText();
    const QString language = codeBlockLanguage(node->altText(), m_host->codeLanguage());
    const bool sourceChanged = first || source != m_source;
    const bool languageChanged = first || language != m_language;
    const bool themeChanged = first || theme.name() != m_themeName;
    if (sourceChanged || languageChanged || themeChanged) {
        // The first content does not count as typing. The clock stays invalid, and the first
        // highlight is shown as soon as it arrives.
        if (!first && sourceChanged)
            m_lastEdit.start();
        // A waiting highlight belongs to the old text, language or theme. Left in place,
        // showPendingHighlight() would lay it over the new source.
        m_pendingTimer.stop();
        m_pendingSpan.reset();
        m_source = source;
        m_language = language;
        m_themeName = theme.name();
        CodeHighlighter& highlighter = m_host->highlighter();
        // A new view, language or theme looks for a kept highlight at once; an edit asks the
        // highlighter, which answers from its cache in the next turn of the event loop.
        const bool lookUp = first || languageChanged || themeChanged;
        if (source.isEmpty()) {
            // Empty text needs no highlight, so a request still under way for the earlier text is
            // withdrawn.
            highlighter.cancel(m_blockId);
            showRuns(plainCodeRuns(source, theme));
        } else if (const HighlightSpanPtr cached = lookUp ? highlighter.cached(source, language, theme)
                                                          : HighlightSpanPtr()) {
            // The final highlight is already at hand, so the worker need not finish an older
            // request of this block.
            highlighter.cancel(m_blockId);
            showRuns(codeRunsOf(*cached, source, theme));
        } else {
            // Until the highlight arrives: the previous one carried over the edit (same theme),
            // or plain text.
            if (themeChanged || m_runs.themeName != theme.name()) {
                // Colours of another theme would be wrong on this background, so plain text is
                // shown meanwhile. The first pass also lands here if nothing was cached, as no
                // runs exist yet.
                showRuns(plainCodeRuns(source, theme));
            } else {
                // The runs are altered where they are, so they go straight to the text item
                // instead of through showRuns(), which replaces them.
                carryCodeRunsInPlace(m_runs, source);
                m_text->setContent(m_runs.text, m_runs.runs, formatsOf(m_runs.styles));
            }
            highlighter.request(m_blockId, source, language, theme);
        }
    }

    const std::optional<TextNodeSelection> selection = context.textSelection();
    // Set before the buttons and updateChooser(), which both depend on it.
    m_selected = selection.has_value();
    m_text->setSelection(selection, style.selectionColor);
    m_text->setCaretStyle(context.caretInNode(), dark ? QColor(Qt::white) : QColor::fromRgbF(0, 0, 0, 0.87));
    m_copy->setColors(m_baseColor, dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 20));
    m_delete->setColors(m_baseColor, dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 20));
    m_copy->setVisible(m_selected);
    m_delete->setVisible(m_selected);
    updateChooser();
    // A width of 0 means the block was never laid out; its size then waits for the first
    // layoutToWidth().
    if (m_size.width() > 0)
        layoutToWidth(m_size.width());
    // Only after the layout, because the scroll offset is limited by the new text width.
    if (context.caretInNode())
        keepCaretInView();
    if (first || look() != lookBefore)
        update();
    else if (thumb() != thumbBefore)
        updateScrollBar();
}

void CodeComponent::updateScrollBar()
{
    // The margin of 2 covers the soft edges that antialiasing leaves around the thumb.
    update(scrollBarRect().adjusted(-2, -2, 2, 2));
}

void CodeComponent::showRuns(CodeRuns runs)
{
    m_runs = std::move(runs);
    m_text->setContent(m_runs.text, m_runs.runs, formatsOf(m_runs.styles));
}

// The highlighter is shared and its signal reaches the view of every block, so the id is checked
// first. Source and language are compared too, because an answer can arrive after the text has
// moved on.
void CodeComponent::onHighlighted(const QString& blockId, const QString& source, const QString& language,
                                  const HighlightSpanPtr& span)
{
    if (blockId != m_blockId || !span || source != m_source || language != m_language)
        return;
    const HighlightTheme& theme = HighlightTheme::forScheme(m_dark);
    if (theme.name() != m_themeName || (span->style && !(*span->style == highlightBaseStyle(theme))))
        return; // asked for in another theme
    // Without any edit so far the pause counts as already over.
    const qint64 sinceEdit = m_lastEdit.isValid() ? m_lastEdit.elapsed() : typingPauseMs;
    if (sinceEdit < typingPauseMs) {
        m_pendingSpan = span;
        // With a pause of 150 ms, an answer 60 ms after the last edit waits another 90. A further
        // edit stops the timer and discards the span in apply().
        m_pendingTimer.start(int(typingPauseMs - sinceEdit));
        return;
    }
    showRuns(codeRunsOf(*span, source, theme));
}

void CodeComponent::showPendingHighlight()
{
    const HighlightSpanPtr span = std::move(m_pendingSpan);
    m_pendingSpan.reset();
    // Using the current source is correct here: apply() clears the waiting span whenever source,
    // language or theme changes, so a span that is left matches them.
    if (span)
        showRuns(codeRunsOf(*span, m_source, HighlightTheme::forScheme(m_dark)));
}

bool CodeComponent::showsHint() const { return showsEmptyCodeHint(m_source); }

SearchableDropdown* CodeComponent::chooser() const
{
    // The guarded pointer turns null by itself when the proxy is deleted, so this never reads a
    // dead proxy.
    return m_chooserProxy ? qobject_cast<SearchableDropdown*>(m_chooserProxy->widget()) : nullptr;
}

// Creates, keeps or removes the language chooser to match the selection and the language. An open
// list is left alone in every case, so that an update does not close it under the user's hand.
void CodeComponent::updateChooser()
{
    const QString value = highlightLanguageId(m_language);
    SearchableDropdown* current = chooser();
    if (!m_selected) {
        // With its list open the chooser outlives the selection; a later update removes it once
        // the list is closed.
        if (current && !current->isListOpen())
            removeChooser();
        return;
    }
    if (current && (current->isListOpen() || m_chooserValue == value))
        return;
    // A changed language is shown by building a new dropdown with the new value, not by altering
    // the old one.
    removeChooser();
    QList<SearchableDropdownMenuItem> items;
    items.reserve(codeLanguageIds().size());
    for (const QString& id : codeLanguageIds())
        items.append({id, id});
    const S texts;
    auto* dropdown = new SearchableDropdown(
        {items, value, QStringLiteral("Language"), texts.searchLanguage(), texts.noMatch()});
    dropdown->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = dropdown->palette();
    palette.setColor(QPalette::WindowText, m_baseColor);
    dropdown->setPalette(palette);
    QFont font = dropdown->font();
    font.setPixelSize(14);
    dropdown->setFont(font);
    auto* proxy = new QGraphicsProxyWidget(this);
    proxy->setWidget(dropdown);
    proxy->setPos(insetLeft, 6);
    proxy->resize(chooserWidth, dropdown->sizeHint().height());
    // The dropdown can ask for its placement after the proxy has gone; placementOf() then gets
    // null and returns nothing.
    QPointer<QGraphicsProxyWidget> guard(proxy);
    dropdown->setPlacement([guard] { return placementOf(guard.data()); });
    QObject::connect(dropdown, &SearchableDropdown::tapped, dropdown, [this] { setOverLayer(true); });
    QObject::connect(dropdown, &SearchableDropdown::changed, dropdown, [this](const QVariant& picked) {
        if (m_callbacks.onLanguageChange)
            m_callbacks.onLanguageChange(storedLanguageId(picked.toString()));
        // Reported here at once; the later call from listClosed then finds the flag already
        // cleared and reports nothing.
        setOverLayer(false);
    });
    // Closed without a pick (a click outside, Escape): the over-layer flag is cleared as well.
    QObject::connect(dropdown, &SearchableDropdown::listClosed, &m_receiver,
                     [this] { QTimer::singleShot(0, &m_receiver, [this] { setOverLayer(false); }); });
    m_chooserProxy = proxy;
    m_chooserValue = value;
}

void CodeComponent::removeChooser()
{
    if (m_chooserProxy) {
        QGraphicsProxyWidget* proxy = m_chooserProxy;
        // Cleared first, so chooser() returns null from now on, even though the proxy lives until
        // the event loop deletes it.
        m_chooserProxy = nullptr;
        if (QWidget* widget = proxy->widget())
            widget->disconnect(&m_receiver);
        // Removed from the event loop: this can run inside the chooser's own event (a pick
        // that moves the focus makes the layout rebuild this view at once).
        proxy->hide();
        proxy->deleteLater();
    }
    m_chooserValue.clear();
    setOverLayer(false);
}

// Reports only real changes, so callers may clear the flag repeatedly, and an open is followed by
// a single close.
void CodeComponent::setOverLayer(bool open)
{
    if (open == m_overLayer)
        return;
    m_overLayer = open;
    if (m_callbacks.onFocusChange)
        m_callbacks.onFocusChange(open);
}

double CodeComponent::visibleTextWidth() const
{
    // A block 600 wide leaves 600 - 12 - 12 - 6 - 2 = 568 for the text; the 2 is the same spare
    // room maxScrollOffset() adds at the right.
    return qMax(0.0, m_size.width() - insetLeft - insetRight - textInset - 2);
}

// How far the code can be moved left. In a block 600 wide the area is 576: text of 568 gives 6 +
// 568 + 2 - 576 = 0, thus no scroll bar, while text of 700 gives 132.
double CodeComponent::maxScrollOffset() const
{
    const double area = qMax(0.0, m_size.width() - insetLeft - insetRight);
    return qMax(0.0, textInset + m_text->size().width() + 2 - area);
}

void CodeComponent::setScrollOffset(double offset)
{
    // Callers may pass any value, for example a drag beyond the end of the bar; it is brought into
    // the valid range here.
    const double clamped = qBound(0.0, offset, maxScrollOffset());
    if (clamped == m_scroll)
        return;
    m_scroll = clamped;
    // The code moves (which repaints where it was and where it is); of the block's own painting
    // only the thumb changes.
    placeChildren();
    updateScrollBar();
}

// Scrolls just enough to show the caret. With an area of 576 and the caret at 700 in much longer
// text, x is 706, so the offset becomes 6 + 700 - 576 + 24 = 154 and the caret ends up 24 inside
// the right edge. A caret off the left side is given 8 of room.
void CodeComponent::keepCaretInView()
{
    const std::optional<QRectF> caret = m_text->caretRect();
    if (!caret)
        return;
    const double area = qMax(0.0, m_size.width() - insetLeft - insetRight);
    const double x = textInset + caret->left() - m_scroll;
    if (x < 0)
        setScrollOffset(textInset + caret->left() - 8);
    else if (x > area - 4)
        setScrollOffset(textInset + caret->left() - area + 24);
}

void CodeComponent::layoutToWidth(double width)
{
    const QSizeF before = m_size;
    // Set ahead of the rest because visibleTextWidth() reads it.
    m_size.setWidth(width);
    // The code spans at least the visible part of the block, so that a click right of a line's
    // end (or in an empty block) puts the caret on that line.
    m_text->setMinimumWidth(qMax(m_placeholderWidth, visibleTextWidth()));
    const QSizeF text = m_text->size();
    const QSizeF after(width, insetTop + text.height() + insetBottom);
    if (after != before) {
        // The old size is put back for a moment, since prepareGeometryChange() has to be called
        // while the item still reports its old bounds.
        m_size = before;
        prepareGeometryChange();
    }
    m_size = after;
    // A wider block has less to scroll: text of 700 allows 132 at a width of 600 but only 32 at
    // 700, so an old offset could lie past the end.
    m_scroll = qBound(0.0, m_scroll, maxScrollOffset());
    placeChildren();
}

void CodeComponent::placeChildren()
{
    const double width = m_size.width();
    // Two units of room above and below keep the clip from cutting into the first and last line.
    m_viewport->setRect(QRectF(insetLeft, insetTop - 2, qMax(0.0, width - insetLeft - insetRight),
                               m_text->size().height() + 4));
    // Scrolling shifts the text inside the fixed clip. The viewport itself stays at the block's
    // origin, so these are block coordinates.
    m_text->setPos(insetLeft + textInset - m_scroll, insetTop);
    // Both buttons are 24 wide and touch: copy ends 30 from the right edge, where delete begins,
    // and delete ends 6 from it.
    m_copy->setPos(width - 30 - 24, 4);
    m_delete->setPos(width - 6 - 24, 4);
}

QRectF CodeComponent::scrollBarRect() const
{
    const double area = qMax(0.0, m_size.width() - insetLeft - insetRight);
    // The bar lies in the bottom inset of 26: 12 below the text, 6 high, with 8 left underneath.
    return QRectF(insetLeft, m_size.height() - insetBottom + 12, area, 6);
}

// Call only while maxScrollOffset() is above 0, as it divides by it. A bar of 576 with a range of
// 132 gives a thumb of 576 × 576 / 708, about 469, which leaves about 107 to travel.
QRectF CodeComponent::thumbRect() const
{
    const QRectF bar = scrollBarRect();
    const double total = bar.width() + maxScrollOffset();
    // Very long lines would shrink the thumb to almost nothing, so it keeps at least 24 to remain
    // easy to grab.
    const double thumb = qMax(24.0, bar.width() * bar.width() / total);
    const double x = bar.left() + (bar.width() - thumb) * (m_scroll / maxScrollOffset());
    return QRectF(x, bar.top(), thumb, bar.height());
}

void CodeComponent::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QColor tint = m_dark ? QColor(255, 255, 255, 26) : QColor(135, 111, 58, 26);
    const QRectF box(QPointF(), m_size);
    const QRectF exposed = option ? option->exposedRect.intersected(box) : box;
    constexpr double radius = 6;
    paintInBands(painter, exposed, [&] {
        // Between the rounded corners the box is a plain rectangle, so the exposed part can be
        // filled directly.
        if (exposed.top() >= radius && exposed.bottom() <= box.bottom() - radius) {
            painter->fillRect(exposed, tint); // no corner in sight: a long block paints its part only
        } else {
            painter->setBrush(tint);
            painter->drawRoundedRect(box, radius, radius);
        }
    });
    if (showsHint()) {
        QFont font = painter->font();
        font.setPixelSize(14);
        painter->setFont(font);
        painter->setPen(QColor(0xFF9E9E9E));
        painter->drawText(QRectF(insetLeft + textInset, insetTop, qMax(0.0, m_size.width() - 40), m_text->lineHeight()),
                          Qt::AlignLeft | Qt::AlignVCenter, S().inputCode());
    }
    // Without anything to scroll there is no thumb, and thumbRect() must not be called.
    if (maxScrollOffset() > 0) {
        painter->setBrush(m_dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 50));
        painter->drawRoundedRect(thumbRect(), 3, 3);
    }
}

void CodeComponent::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    const bool sideways = event->orientation() == Qt::Horizontal || (event->modifiers() & Qt::ShiftModifier);
    if (!sideways || maxScrollOffset() <= 0) {
        // Vertical turns, and sideways ones when all the code fits, are passed on so that the page
        // around the block can scroll.
        event->ignore();
        return;
    }
    // One usual wheel step of 120 moves the code by 60; a positive delta moves it back towards the
    // line start.
    setScrollOffset(m_scroll - event->delta() / 2.0);
    event->accept();
}

void CodeComponent::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Only the scroll bar is this item's own; every other press goes on to the editor.
    if (maxScrollOffset() <= 0 || !scrollBarRect().adjusted(0, -4, 0, 4).contains(event->pos())) {
        event->ignore();
        return;
    }
    const QRectF thumb = thumbRect();
    if (!thumb.adjusted(0, -4, 0, 4).contains(event->pos())) {
        // A press beside the thumb centres the thumb on the pointer as far as the ends allow. The
        // divisor is at least 1 in case the thumb fills the bar.
        const double ratio = (event->pos().x() - scrollBarRect().left() - thumb.width() / 2)
                             / qMax(1.0, scrollBarRect().width() - thumb.width());
        setScrollOffset(ratio * maxScrollOffset());
    }
    m_dragFrom = event->pos().x();
    // Taken after a possible jump, so a drag continues from where the thumb is now.
    m_dragScroll = m_scroll;
    event->accept();
}

void CodeComponent::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // A negative start means no drag is under way; a press on the bar stores a position of 12 or
    // more.
    if (m_dragFrom < 0)
        return;
    const double travel = qMax(1.0, scrollBarRect().width() - thumbRect().width());
    // Measured from the start of the drag, not from the last move, so running past an end adds up
    // no error. With a travel of 107 and a range of 132, moving 50 scrolls by about 62.
    setScrollOffset(m_dragScroll + (event->pos().x() - m_dragFrom) / travel * maxScrollOffset());
}

void CodeComponent::mouseReleaseEvent(QGraphicsSceneMouseEvent*) { m_dragFrom = -1; }

std::unique_ptr<BlockView> codeNodeBuilder(const ComponentContext& context, const std::shared_ptr<BlockHost>& host)
{
    // The constructor runs apply(), which needs a CodeNode, so other nodes are turned away before
    // a view is made.
    if (!nodeAs<CodeNode>(context.documentNode))
        return nullptr;
    return std::make_unique<CodeComponent>(context, host);
}

} // namespace blocks
