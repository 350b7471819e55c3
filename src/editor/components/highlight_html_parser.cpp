/*
 * Rebuilds a node tree from the span markup of highlight.js in a single pass, and can flatten such
 * a tree back into its text. Open spans wait on a stack; text and closed spans go to the innermost
 * open one, or to the result when none is open. Markup that does not fit is kept as text or passed
 * over, so parsing has no failure result.
 */
#include "editor/components/highlight_html_parser.h"

namespace {

// Appends the unescaped text of html[from, to) to `out`.
void appendUnescaped(QStringView html, QString& out)
{
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c != QLatin1Char('&')) {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype semi = html.indexOf(QLatin1Char(';'), i);
        // A "&" without a near ";" is ordinary text. The limit still admits the longest plain code
        // point form, "&#x10FFFF;", whose semicolon is 9 characters on.
        if (semi < 0 || semi - i > 10) {
            out.append(c);
            ++i;
            continue;
        }
        const QStringView entity = html.mid(i + 1, semi - i - 1);
        if (entity == QLatin1String("amp"))
            out.append(QLatin1Char('&'));
        else if (entity == QLatin1String("lt"))
            out.append(QLatin1Char('<'));
        else if (entity == QLatin1String("gt"))
            out.append(QLatin1Char('>'));
        else if (entity == QLatin1String("quot"))
            out.append(QLatin1Char('"'));
        else if (entity == QLatin1String("apos"))
            out.append(QLatin1Char('\''));
        else if (entity.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // "&#x27;" is read as hexadecimal 27, which is 39, the apostrophe; without the x the
            // digits are decimal.
            const uint code = entity.startsWith(QLatin1String("#x")) || entity.startsWith(QLatin1String("#X"))
                                  ? entity.mid(2).toUInt(&ok, 16)
                                  : entity.mid(1).toUInt(&ok, 10);
            // Zero, unreadable numbers and values beyond the Unicode range stay in the text as
            // written.
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t ch = code;
                out.append(QString::fromUcs4(&ch, 1));
            } else {
                out.append(html.mid(i, semi - i + 1));
            }
        } else {
            out.append(html.mid(i, semi - i + 1));
        }
        i = semi + 1;
    }
}

void appendText(std::vector<HighlightNode>& list, QStringView raw)
{
    if (raw.isEmpty())
        return;
    // Joins neighbouring text runs. Text such as "a<b" arrives in three pieces, and a span around
    // it can become a single leaf only if they are merged.
    if (!list.empty() && list.back().isLeaf() && list.back().className.isEmpty()) {
        appendUnescaped(raw, list.back().value);
        return;
    }
    HighlightNode leaf;
    appendUnescaped(raw, leaf.value);
    list.push_back(std::move(leaf));
}

QString classOf(QStringView tag)
{
    // tag is the text between "<span" and ">".
    const qsizetype at = tag.indexOf(QLatin1String("class=\""));
    if (at < 0)
        return QString();
    // 7 is the length of the searched text, so ` class="hljs-keyword"` gives "keyword" once the
    // prefix is removed. Without a closing quote the rest of the tag is taken.
    const qsizetype start = at + 7;
    const qsizetype end = tag.indexOf(QLatin1Char('"'), start);
    QString name = tag.mid(start, end < 0 ? -1 : end - start).toString();
    if (name.startsWith(QLatin1String("hljs-")))
        name.remove(0, 5);
    return name;
}

} // namespace

std::vector<HighlightNode> parseHighlightHtml(const QString& html)
{
    const QStringView view(html);
    std::vector<HighlightNode> result;
    // Open spans: each holds its node while its children are gathered.
    std::vector<HighlightNode> open;
    // Look this up anew for each use: pushing to or popping from `open` can invalidate the
    // reference.
    auto current = [&]() -> std::vector<HighlightNode>& { return open.empty() ? result : open.back().children; };
    auto closeOne = [&] {
        // Taken off the stack first, so that current() below means the parent.
        HighlightNode node = std::move(open.back());
        open.pop_back();
        if (node.children.empty()) // an empty span shows nothing
            return;
        // A span of class hljs-number around "42" becomes one leaf with class "number" and value
        // "42". A child with a class of its own is not folded in, as that class would be lost.
        if (node.children.size() == 1 && node.children.front().isLeaf()
            && node.children.front().className.isEmpty()) {
            // A span holding one text run is a classed leaf.
            HighlightNode leaf;
            leaf.className = node.className;
            leaf.value = std::move(node.children.front().value);
            current().push_back(std::move(leaf));
            return;
        }
        current().push_back(std::move(node));
    };
    qsizetype i = 0;
    while (i < view.size()) {
        const qsizetype lt = view.indexOf(QLatin1Char('<'), i);
        const qsizetype textEnd = lt < 0 ? view.size() : lt;
        appendText(current(), view.mid(i, textEnd - i));
        if (lt < 0)
            break;
        if (view.mid(lt).startsWith(QLatin1String("<span"))) {
            const qsizetype gt = view.indexOf(QLatin1Char('>'), lt);
            // A tag cut off before its ">" is kept as text to the end.
            if (gt < 0) {
                appendText(current(), view.mid(lt));
                break;
            }
            HighlightNode node;
            node.className = classOf(view.mid(lt + 5, gt - lt - 5));
            open.push_back(std::move(node));
            i = gt + 1;
        } else if (view.mid(lt).startsWith(QLatin1String("</span>"))) {
            // A closing tag with no open span is dropped.
            if (!open.empty())
                closeOne();
            i = lt + 7;
        } else {
            // Any other "<" counts as one character of text, and scanning resumes right after it.
            appendText(current(), view.mid(lt, 1));
            i = lt + 1;
        }
    }
    // Spans still open at the end are closed from the inside out, so their text is kept.
    while (!open.empty())
        closeOne();
    return result;
}

QString highlightPlainText(const std::vector<HighlightNode>& nodes)
{
    QString out;
    // Walks the tree in document order with a stack of its own, so deep nesting does not deepen
    // the call stack.
    std::vector<std::pair<const std::vector<HighlightNode>*, size_t>> stack{{&nodes, 0}};
    while (!stack.empty()) {
        auto& [list, index] = stack.back();
        if (index >= list->size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before a child list is pushed, because the push may relocate the
        // stack and invalidate `list` and `index`. `node` lies in the tree itself and stays valid.
        const HighlightNode& node = (*list)[index++];
        if (node.isLeaf())
            out += node.value;
        else
            stack.push_back({&node.children, 0});
    }
    return out;
}
