/*
 * Renders Markdown syntax trees and document nodes as compact strings, so that parser and
 * serializer results can be compared as text. dumpTree walks a tree recursively, while
 * describeNode prints the fields of a single document node and describeText adds the attributed
 * spans in the notation of the included fixture. The list versions apply these to each entry in
 * order.
 */
#pragma once

// Readable one-line forms of syntax trees and document nodes for the Markdown tests.

#include "attributed_text_fixture.h"

#include "document/code_node.h"
#include "document/file_node.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/list_item_node.h"
#include "document/markdown/markdown_ast.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"

// <tag a="v">children</tag>, <tag/> for an element without children list, T(text), U(text).
inline QString dumpTree(const markdown::NodePtr& node)
{
    using namespace markdown;
    if (auto* e = dynamic_cast<Element*>(node.get())) {
        QString s = QLatin1Char('<') + e->tag();
        for (const auto& a : e->attributes()) {
            // The "raw" attribute is left out, so expected strings do not have to repeat it.
            if (a.first != QLatin1String("raw"))
                s += QLatin1Char(' ') + a.first + QStringLiteral("=\"") + a.second + QLatin1Char('"');
        }
        // Keeps two cases apart: an element without a children list prints as <p/>, one whose list
        // has no entries as <p></p>.
        if (e->isEmpty())
            return s + QStringLiteral("/>");
        s += QLatin1Char('>');
        for (const auto& c : e->children())
            s += dumpTree(c);
        return s + QStringLiteral("</") + e->tag() + QLatin1Char('>');
    }
    if (auto* t = dynamic_cast<Text*>(node.get()))
        return QStringLiteral("T(") + t->text() + QLatin1Char(')');
    if (auto* u = dynamic_cast<UnparsedContent*>(node.get()))
        return QStringLiteral("U(") + u->text() + QLatin1Char(')');
    // Reached for other node types and also for a null pointer, since dynamic_cast of null gives
    // null.
    return QStringLiteral("?");
}

// Siblings are joined without a separator, and an empty list gives an empty string.
inline QString dumpTree(const markdown::NodeList& nodes)
{
    QString out;
    for (const auto& node : nodes)
        out += dumpTree(node);
    return out;
}

inline QString describeText(const AttributedText& text)
{
    // For "ab" with its first letter bold the result is "ab" {bold 0-0}, quotes included. Without
    // spans the braces are left out. Quotes inside the text are not escaped.
    QString s = QLatin1Char('"') + text.text() + QLatin1Char('"');
    const QString spans = describe(text);
    if (!spans.isEmpty())
        s += QStringLiteral(" {") + spans + QLatin1Char('}');
    return s;
}

// Everything the note text stores of a node (not its id).
inline QString describeNode(const DocumentNodePtr& node)
{
    QString s;
    if (auto p = nodeAs<ParagraphNode>(node)) {
        s = QStringLiteral("P");
        if (!p->blockType().isEmpty())
            s += QLatin1Char('[') + p->blockType() + QLatin1Char(']');
        s += QLatin1Char(' ') + describeText(*p->text());
    } else if (auto li = nodeAs<ListItemNode>(node)) {
        // Indexed by the enumerator's integer value, so the order must match the declaration of
        // ListItemType; a new enumerator needs a name here as well.
        static const char* names[] = {"ordered", "unordered", "checkbox", "blockquote"};
        s = QStringLiteral("LI %1 indent=%2").arg(QLatin1String(names[int(li->type())])).arg(li->indent());
        // The index is printed for ordered items and the check state for checkboxes, so a stray
        // value on another type does not show.
        if (li->type() == ListItemType::ordered)
            s += QStringLiteral(" index=%1").arg(li->index());
        if (li->type() == ListItemType::checkbox)
            s += li->isCheck() ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
        s += QLatin1Char(' ') + describeText(*li->text());
    } else if (auto code = nodeAs<CodeNode>(node)) {
        s = QStringLiteral("CODE[%1] %2").arg(code->altText(), describeText(*code->text()));
    } else if (nodeAs<HorizontalRuleNode>(node)) {
        s = QStringLiteral("HR");
    } else if (auto latex = nodeAs<LatexNode>(node)) {
        s = QStringLiteral("LATEX[%1] \"%2\"").arg(latex->altText(), latex->text());
    } else if (auto image = nodeAs<ImageNode>(node)) {
        s = QStringLiteral("IMG \"%1\" \"%2\"").arg(image->altText(), image->imageUrl());
    } else if (auto file = nodeAs<FileNode>(node)) {
        s = QStringLiteral("FILE \"%1\" \"%2\"").arg(file->altText(), file->src());
    } else if (auto table = nodeAs<TableNode>(node)) {
        QStringList rows;
        for (const QStringList& row : table->rows())
            rows << row.join(QLatin1Char(','));
        // Cells are joined by commas and rows by bars: two rows of two cells give TABLE [a,b|c,d].
        s = QStringLiteral("TABLE [%1]").arg(rows.join(QLatin1Char('|')));
        if (table->hasHeader())
            s += QStringLiteral(" header");
        // Alignment and widths are optional. A missing list prints nothing, which differs from an
        // empty one, printed as " align=".
        if (table->colAlign())
            s += QStringLiteral(" align=") + table->colAlign()->join(QLatin1Char(','));
        if (table->colWidth()) {
            QStringList widths;
            for (int w : *table->colWidth())
                widths << QString::number(w);
            s += QStringLiteral(" width=") + widths.join(QLatin1Char(','));
        }
    } else {
        s = QStringLiteral("?");
    }
    // Printed when either value differs from its default of 0 and 1, and then both appear: ind 0
    // with wid 2 gives " @0|2".
    if (node->ind() != 0 || node->wid() != 1)
        s += QStringLiteral(" @%1|%2").arg(node->ind()).arg(node->wid());
    return s;
}

inline QStringList describeNodes(const QList<DocumentNodePtr>& nodes)
{
    QStringList out;
    for (const auto& node : nodes)
        out << describeNode(node);
    return out;
}
