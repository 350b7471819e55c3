/*
 * Turns the highlighter's node tree into styled spans, then into the flat text and format ranges
 * that a text layout takes. highlightView resolves class names against a theme, and
 * plainHighlightView builds the same shape without any classes. flattenHighlight takes either
 * result and works out inheritance by merging styles on the way down. Both tree walks use an
 * explicit stack, so deep nesting does not deepen the call stack.
 */
#include "editor/components/highlight_view.h"

#include <QTextCharFormat>

QString highlightSourceText(const QString& source)
{
    QString text = source;
    // Four spaces go in whatever the column, so "a\tb" grows from 3 to 6 characters and positions
    // in the result no longer match the source.
    text.replace(QLatin1Char('\t'), QLatin1String("    "));
    return text;
}

HighlightStyle highlightBaseStyle(const HighlightTheme& theme)
{
    HighlightStyle base;
    const std::optional<HighlightStyle> root = theme.style(QStringLiteral("root"));
    // Just the colour is taken from "root"; its background and weight are not carried into the
    // base style.
    base.color = root && root->color ? *root->color : QColor(Qt::black);
    base.fontFamily = QStringLiteral("monospace");
    base.letterSpacing = 0.6;
    return base;
}

HighlightSpan highlightView(const std::vector<HighlightNode>& nodes, const HighlightTheme& theme)
{
    HighlightSpan result;
    result.style = highlightBaseStyle(theme);
    // Each frame: the node list being converted, the next index, and the span list it fills.
    struct Frame
    {
        const std::vector<HighlightNode>* nodes;
        size_t index;
        std::vector<HighlightSpan>* out;
    };
    std::vector<Frame> stack{{&nodes, 0, &result.children}};
    while (!stack.empty()) {
        // This reference dies when the stack grows, so the push at the end of the loop body must
        // stay the last step that follows its use.
        Frame& frame = stack.back();
        if (frame.index >= frame.nodes->size()) {
            stack.pop_back();
            continue;
        }
        const HighlightNode& node = (*frame.nodes)[frame.index++];
        HighlightSpan span;
        // A class the theme lacks gives no style, which leaves the span to inherit from its
        // parent.
        if (!node.className.isEmpty())
            span.style = theme.style(node.className);
        if (node.isLeaf()) {
            span.text = node.value;
            frame.out->push_back(std::move(span));
            continue;
        }
        frame.out->push_back(std::move(span));
        // The pointer stays valid while the child frame is on the stack: the list holding this
        // span grows again only after that frame is popped.
        std::vector<HighlightSpan>* children = &frame.out->back().children;
        children->reserve(node.children.size());
        stack.push_back({&node.children, 0, children});
    }
    return result;
}

HighlightSpan plainHighlightView(const QString& text, const HighlightTheme& theme)
{
    HighlightSpan result;
    result.style = highlightBaseStyle(theme);
    if (!text.isEmpty()) {
        HighlightSpan leaf;
        leaf.text = text;
        result.children.push_back(std::move(leaf));
    }
    return result;
}

namespace {

// Lays a style over an inherited format. Unset values leave the format alone, so a child can add
// bold, italic or underline but cannot switch off what its parent set.
void merge(QTextCharFormat& format, const HighlightStyle& style)
{
    if (style.color)
        format.setForeground(*style.color);
    if (style.background)
        format.setBackground(*style.background);
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    if (style.italic)
        format.setFontItalic(true);
    if (style.underline)
        format.setFontUnderline(true);
    if (!style.fontFamily.isEmpty())
        format.setFontFamilies({style.fontFamily});
    if (style.letterSpacing != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(style.letterSpacing);
    }
}

} // namespace

HighlightedText flattenHighlight(const HighlightSpan& span)
{
    HighlightedText out;
    struct Frame
    {
        const HighlightSpan* span;
        size_t index; // next child
        QTextCharFormat format;
    };
    QTextCharFormat rootFormat;
    if (span.style)
        merge(rootFormat, *span.style);
    std::vector<Frame> stack{{&span, 0, rootFormat}};
    auto appendRun = [&out](const QString& text, const QTextCharFormat& format) {
        if (text.isEmpty())
            return;
        const int start = int(out.text.size());
        out.text += text;
        // A run that directly follows one of equal format extends it: "ab" at 0 and then "c"
        // become one range of length 3, not two.
        if (!out.formats.isEmpty() && out.formats.last().format == format
            && out.formats.last().start + out.formats.last().length == start) {
            out.formats.last().length += int(text.size());
            return;
        }
        out.formats.append({start, int(text.size()), format});
    };
    appendRun(span.text, rootFormat);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.index >= frame.span->children.size()) {
            stack.pop_back();
            continue;
        }
        const HighlightSpan& child = frame.span->children[frame.index++];
        // The child starts from a copy of its parent's merged format, so its style does not leak
        // into its siblings.
        QTextCharFormat format = frame.format;
        if (child.style)
            merge(format, *child.style);
        // A span's own text comes before that of its children, and this order fixes the offsets of
        // the ranges.
        appendRun(child.text, format);
        if (!child.children.empty())
            stack.push_back({&child, 0, format});
    }
    return out;
}
