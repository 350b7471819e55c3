/*
 * Builds small documents from node makers and wires them to an editor, a composer, a fake layout
 * and the editing operations, all held by one Editor object. makeEditor gives the nodes their ids
 * and connects the parts; a test then sets a selection, runs an operation and compares describe()
 * and describeSelection() with plain strings. The layout answers position queries by arithmetic on
 * the current node text, so no real view is needed. PrintedLines stands apart and captures log
 * messages while it is in scope.
 */
#pragma once

// A tiny document builder for editing tests, a fake layout with fixed line boxes, and one
// description of a whole document that an edit's expected result is compared with.
//
//   auto e = makeEditor({p("abcd"), ul(2, "item"), img()});   // ids "n0", "n1", "n2"
//   e->caret(1, 0);
//   e->ops->deleteUpstream();
//   QCOMPARE(e->describe(), QStringList({"p:abcd", "ul1:item", "img"}));

#include "document/code_node.h"
#include "document/common_editor_operations.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/list_item_node.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"

#include <QLoggingCategory>
#include <QTest>
#include <QSet>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

// QFETCH for use inside an expression.
template <typename T>
T fetch(const char* name)
{
    // qData returns an untyped pointer to the current row's value, so T must be the type the
    // column was added with. The value is copied out.
    return *static_cast<T*>(QTest::qData(name, qMetaTypeId<T>()));
}

using NodeMaker = std::function<DocumentNodePtr(const QString& id)>;

// A maker captures its arguments by value and creates the node when makeEditor calls it with an
// id, so one maker can be run several times and yields a new node each time.
inline NodeMaker p(const QString& text, const AttributedSpans& spans = AttributedSpans())
{
    return [=](const QString& id) { return std::make_shared<ParagraphNode>(id, AttributedText(text, spans)); };
}
inline NodeMaker h(int level, const QString& text)
{
    return [=](const QString& id) {
        auto node = std::make_shared<ParagraphNode>(id, AttributedText(text));
        // The block type lives in the metadata, and describeNode reads it back through
        // blockType(): h(2, "x") is printed as "header2:x".
        node->metadata().insert(ParagraphNode::blockTypeKey, blockTypeValue(Attributions::header(level).id()));
        return node;
    };
}
inline NodeMaker li(ListItemType type, int indent, const QString& text, int index = 0, bool isCheck = false)
{
    return [=](const QString& id) {
        return std::make_shared<ListItemNode>(id, type, indent, AttributedText(text), index, isCheck);
    };
}
inline NodeMaker ul(int indent, const QString& text) { return li(ListItemType::unordered, indent, text); }
inline NodeMaker ol(int indent, int index, const QString& text) { return li(ListItemType::ordered, indent, text, index); }
inline NodeMaker code(const QString& text)
{
    return [=](const QString& id) { return std::make_shared<CodeNode>(id, AttributedText(text)); };
}
inline NodeMaker img(const QString& url = QStringLiteral("{FILE}/a.png"))
{
    return [=](const QString& id) { return std::make_shared<ImageNode>(QString(), id, url); };
}
inline NodeMaker hr()
{
    return [=](const QString& id) { return std::make_shared<HorizontalRuleNode>(id); };
}
inline NodeMaker table()
{
    return [=](const QString& id) {
        return std::make_shared<TableNode>(id, QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b")}});
    };
}

inline QString listPrefix(ListItemType type)
{
    // There is no default case, so a compiler that checks switches can point out an enumerator
    // added later. The return after the switch covers values outside the enumeration.
    switch (type) {
    case ListItemType::ordered: return QStringLiteral("ol");
    case ListItemType::unordered: return QStringLiteral("ul");
    case ListItemType::checkbox: return QStringLiteral("cb");
    case ListItemType::blockquote: return QStringLiteral("bq");
    }
    return QString();
}

// "p:text", "header2:text", "ul1:text" (type and indent), "ol0.4:text" (with index), "cb0x:text"
// (checked), "code:text", "img", "hr", "table".
inline QString describeNode(const DocumentNode& node)
{
    // The first cast that succeeds decides the form. If one of these node types derives from
    // another, the derived one has to be tested first.
    if (const auto* item = dynamic_cast<const ListItemNode*>(&node)) {
        QString prefix = listPrefix(item->type()) + QString::number(item->indent());
        if (item->type() == ListItemType::ordered)
            prefix += QLatin1Char('.') + QString::number(item->index());
        if (item->isCheck())
            prefix += QLatin1Char('x');
        return prefix + QLatin1Char(':') + item->plainText();
    }
    if (const auto* codeNode = dynamic_cast<const CodeNode*>(&node))
        return QStringLiteral("code:") + codeNode->plainText();
    if (const auto* paragraph = dynamic_cast<const ParagraphNode*>(&node)) {
        const QString type = paragraph->blockType();
        return (type.isEmpty() ? QStringLiteral("p") : type) + QLatin1Char(':') + paragraph->plainText();
    }
    if (dynamic_cast<const ImageNode*>(&node))
        return QStringLiteral("img");
    if (dynamic_cast<const HorizontalRuleNode*>(&node))
        return QStringLiteral("hr");
    if (dynamic_cast<const TableNode*>(&node))
        return QStringLiteral("table");
    // Node types without a form of their own show up under their type name, so an unexpected node
    // still makes a comparison fail readably.
    return node.typeName();
}

// "bold 0-2; italics 4-4" in marker order of first appearance.
inline QString describeSpans(const AttributedText& text)
{
    // The set drops repeats: an attribution with two spans has four markers but is visited once
    // below, where spansOf yields both of its spans.
    AttributionSet seen;
    for (const SpanMarker& marker : text.spans().markers())
        seen.insert(marker.attribution());
    QStringList parts;
    for (const Attribution& attribution : seen)
        for (const AttributionSpan& span : text.spans().spansOf(attribution))
            parts << attribution.id() + QLatin1Char(' ') + QString::number(span.start) + QLatin1Char('-')
                         + QString::number(span.end);
    return parts.join(QStringLiteral("; "));
}

// A component with fixed line boxes: text wraps every `charsPerLine` characters, each 10 wide
// and each line 20 high. Blocks without text are one box. It looks its node up on every call,
// so a node replaced under the same id is answered for correctly.
class FakeComponent : public DocumentComponent {
public:
    static constexpr int charsPerLine = 4;
    static constexpr double charWidth = 10;

    FakeComponent(const MutableDocument& document, QString nodeId) : m_document(document), m_nodeId(std::move(nodeId)) {}

    std::shared_ptr<TextNode> textNode() const { return nodeAs<TextNode>(m_document.getNodeById(m_nodeId)); }
    int length() const { return textNode() ? textNode()->text()->length() : 0; }
    int lineOf(int offset) const { return length() == 0 ? 0 : std::min(offset, length() - 1) / charsPerLine; }
    int lastLine() const { return lineOf(length()); }
    // A position that is not a text position counts as offset 0. The movement methods test
    // textNode() as well, so this value does not lead to a move inside a block.
    static int offsetOf(const NodePosition& position) { return position.asText() ? position.asText()->offset : 0; }

    NodePosition getBeginningPosition() const override
    {
        // A node without text has one position, so its beginning and its end are the same binary
        // position.
        return textNode() ? NodePosition(TextNodePosition(0)) : NodePosition(BinaryNodePosition());
    }
    NodePosition getEndPosition() const override
    {
        return textNode() ? NodePosition(TextNodePosition(length())) : NodePosition(BinaryNodePosition());
    }
    // One code unit at a time: the operations must widen steps to whole characters themselves.
    std::optional<NodePosition> movePositionRight(const NodePosition& position,
                                                  const MovementModifiers& modifiers) const override
    {
        const int offset = offsetOf(position);
        if (!textNode() || offset >= length())
            return std::nullopt;
        // Goes to the start of the next line, or to the end of the text on the last one. In
        // "abcdef", offset 1 gives min(4, 6) = 4 and offset 4 gives min(8, 6) = 6.
        if (modifiers.contains(MovementModifier::line()))
            return TextNodePosition(std::min((lineOf(offset) + 1) * charsPerLine, length()));
        return TextNodePosition(offset + 1);
    }
    std::optional<NodePosition> movePositionLeft(const NodePosition& position,
                                                 const MovementModifiers& modifiers) const override
    {
        const int offset = offsetOf(position);
        if (!textNode() || offset <= 0)
            return std::nullopt;
        // From offset 6 of "abcdefgh" this gives 4. From offset 4 it gives 4 again, a result equal
        // to the input rather than nullopt.
        if (modifiers.contains(MovementModifier::line()))
            return TextNodePosition(lineOf(offset) * charsPerLine);
        return TextNodePosition(offset - 1);
    }
    std::optional<NodePosition> movePositionUp(const NodePosition& position) const override
    {
        const int offset = offsetOf(position);
        if (!textNode() || lineOf(offset) == 0)
            return std::nullopt;
        // Cannot become negative: a line above 0 means the offset is at least charsPerLine.
        return TextNodePosition(offset - charsPerLine);
    }
    std::optional<NodePosition> movePositionDown(const NodePosition& position) const override
    {
        const int offset = offsetOf(position);
        if (!textNode() || lineOf(offset) == lastLine())
            return std::nullopt;
        // A shorter last line is met by clamping to the text's end: in "abcdef", offset 3 gives
        // min(7, 6) = 6.
        return TextNodePosition(std::min(offset + charsPerLine, length()));
    }
    std::optional<QPointF> getOffsetForPosition(const NodePosition& position) const override
    {
        // A block without text answers with one fixed point, whatever the position.
        if (!textNode())
            return QPointF(50, 10);
        const int offset = offsetOf(position);
        // The end of a full last line lies at its right edge, because lineOf keeps it on that
        // line: offset 4 of "abcd" gives x = 40, y = 0.
        return QPointF((offset - lineOf(offset) * charsPerLine) * charWidth, lineOf(offset) * 20.0);
    }
    NodePosition getBeginningPositionNearX(double x) const override
    {
        if (!textNode())
            return BinaryNodePosition();
        // The conversion cuts off the fraction, so x = 25 gives offset 2. The limits keep a large
        // x within the first line's width and within the text.
        return TextNodePosition(std::min({int(x / charWidth), charsPerLine, length()}));
    }
    NodePosition getEndPositionNearX(double x) const override
    {
        if (!textNode())
            return BinaryNodePosition();
        // Counts from the start of the last line: for "abcdef" and x = 10 that is 4 + 1 = 5. A
        // larger x stops at the text's end, 6.
        return TextNodePosition(std::min(lastLine() * charsPerLine + int(x / charWidth), length()));
    }

private:
    // Held by reference, so the document must outlive the component.
    const MutableDocument& m_document;
    QString m_nodeId;
};

// Hands out one FakeComponent per node id, created on first request. A null result stands for a
// node that is hidden or no longer in the document, which lets tests try operations on nodes
// without a view.
class FakeLayout : public DocumentLayout {
public:
    explicit FakeLayout(const MutableDocument& document) : m_document(document) {}

    DocumentComponent* getComponentByNodeId(const QString& nodeId) const override
    {
        if (hidden.contains(nodeId) || !m_document.getNodeById(nodeId))
            return nullptr;
        // Components are cached, so repeated calls return the same pointer. Hiding a node does not
        // drop its component; the pointer is given out again once the id leaves the hidden set.
        auto& component = m_components[nodeId];
        if (!component)
            component = std::make_unique<FakeComponent>(m_document, nodeId);
        return component.get();
    }

    // Nodes that have no view (not built yet).
    QSet<QString> hidden;

private:
    const MutableDocument& m_document;
    // Mutable because the const lookup fills it. The layout owns the components, so returned
    // pointers are valid no longer than the layout.
    mutable std::map<QString, std::unique_ptr<FakeComponent>> m_components;
};

// A document with editor, composer, fake layout and operations, and shorthands for positions
// by node index.
struct Editor {
    // Members are destroyed in reverse order. The layout refers to the document by reference and
    // the operations reach the layout through a callback, so both are declared after what they
    // use.
    std::shared_ptr<MutableDocument> doc;
    std::shared_ptr<DocumentEditor> editor;
    std::shared_ptr<DocumentComposer> composer;
    std::unique_ptr<FakeLayout> layout;
    std::shared_ptr<CommonEditorOperations> ops;
    // Raised by the document's change callback that makeEditor installs. Tests can compare it
    // before and after an edit.
    int changeCallbacks = 0;

    QString id(int index) const { return doc->nodeAt(index)->id(); }
    DocumentNodePtr node(int index) const { return doc->nodeAt(index); }
    std::shared_ptr<TextNode> text(int index) const { return nodeAs<TextNode>(doc->nodeAt(index)); }

    DocumentPosition at(int index, int offset) const { return {id(index), TextNodePosition(offset)}; }
    // For nodes without text, such as images and rules. Text nodes take at() with an offset.
    DocumentPosition onBlock(int index) const { return {id(index), BinaryNodePosition()}; }
    void caret(int index, int offset) { composer->setSelection(DocumentSelection::collapsed(at(index, offset))); }
    void caretOnBlock(int index) { composer->setSelection(DocumentSelection::collapsed(onBlock(index))); }
    // Base and extent are passed on in the given order, so a backward selection is made by naming
    // the later position first.
    void select(int baseIndex, int baseOffset, int extentIndex, int extentOffset)
    {
        composer->setSelection(DocumentSelection(at(baseIndex, baseOffset), at(extentIndex, extentOffset)));
    }

    // One entry per node (describeNode). The invariants every edit must keep are checked on the
    // way: a node whose spans do not balance is marked "!unbalanced", one that does not pass its
    // changes on to the document (so the autosave would miss them) "!detached".
    QStringList describe() const
    {
        QStringList nodes;
        for (const DocumentNodePtr& node : doc->nodes()) {
            QString entry = describeNode(*node);
            // Both marks can appear on one entry, as in "p:ab !unbalanced !detached". Since
            // expected lists contain neither, every comparison with describe() checks these
            // invariants too.
            if (const auto textNode = nodeAs<TextNode>(node); textNode && !textNode->text()->spans().isBalanced())
                entry += QStringLiteral(" !unbalanced");
            if (!doc->isForwarding(*node))
                entry += QStringLiteral(" !detached");
            nodes << entry;
        }
        return nodes;
    }

    // "1:3" (node index, offset), "0:block", "0:1-2:1" for an expanded selection, "none".
    QString describeSelection() const
    {
        const auto& selection = composer->selection();
        if (!selection)
            return QStringLiteral("none");
        const auto describePosition = [this](const DocumentPosition& position) {
            const DocumentNodePtr node = doc->getNode(position);
            // A selection can name a node that an edit has removed; "?" makes that visible instead
            // of using a null node.
            const QString index = node ? QString::number(doc->getNodeIndex(node)) : QStringLiteral("?");
            const TextNodePosition* text = position.nodePosition.asText();
            return index + QLatin1Char(':') + (text ? QString::number(text->offset) : QStringLiteral("block"));
        };
        // Base and extent are equal here, so one position is enough: a caret is "1:3", not
        // "1:3-1:3".
        if (selection->isCollapsed())
            return describePosition(selection->extent);
        return describePosition(selection->base) + QLatin1Char('-') + describePosition(selection->extent);
    }
};

// Creates the document from the makers, registers its listeners and callback, and then builds the
// parts that depend on it. The returned object must stay where it is on the heap, because two
// callbacks hold its address; moving the unique_ptr is fine, moving the Editor out of it is not.
inline std::unique_ptr<Editor> makeEditor(const QList<NodeMaker>& makers)
{
    auto e = std::make_unique<Editor>();
    NodeList nodes;
    // Ids follow the starting order, "n0", "n1" and so on. They stay with their nodes, so after an
    // edit id "n2" need not be at index 2; Editor::id() looks up the current one.
    for (int i = 0; i < makers.size(); ++i)
        nodes << makers.at(i)(QStringLiteral("n") + QString::number(i));
    e->doc = std::make_shared<MutableDocument>(nodes);
    e->doc->addListeners();
    Editor* raw = e.get();
    e->doc->setChangeCallback([raw] { ++raw->changeCallbacks; });
    e->editor = std::make_shared<DocumentEditor>(e->doc);
    e->composer = std::make_shared<DocumentComposer>();
    e->layout = std::make_unique<FakeLayout>(*e->doc);
    // The callback reads the layout at each call, so a test may replace e->layout and the
    // operations will use the new one.
    e->ops = std::make_shared<CommonEditorOperations>(e->editor, e->composer,
                                                      [raw]() -> DocumentLayout* { return raw->layout.get(); });
    return e;
}

// Collects the lines printed to the debug output while it lives (debug output switched on for
// the default category, whatever the logging rules of the environment say).
class PrintedLines {
public:
    PrintedLines()
    {
        // Must be set before the handler and the filter are installed, because both are static
        // functions that find the object through it, and installing a filter runs it at once over
        // the existing categories.
        s_current = this;
        m_previousHandler = qInstallMessageHandler(&PrintedLines::handle);
        // During this call m_previousFilter is still null, so the first pass just switches debug
        // output on. Categories registered later go through the previous filter first.
        m_previousFilter = QLoggingCategory::installFilter(&PrintedLines::filter);
    }
    ~PrintedLines()
    {
        // Reinstalling the old filter runs it over the categories again. s_current is cleared
        // last, when neither static function is installed any more.
        QLoggingCategory::installFilter(m_previousFilter);
        qInstallMessageHandler(m_previousHandler);
        s_current = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    // Takes messages of every type, warnings included, and does not forward them to the previous
    // handler, so they are missing from the normal output.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_current)
            s_current->m_lines << message;
    }
    static void filter(QLoggingCategory* category)
    {
        // Runs before the lines below, so that what it decides for these two categories is
        // overridden and its decisions for the others stay.
        if (s_current && s_current->m_previousFilter)
            s_current->m_previousFilter(category);
        // The editing log goes to the document's category, silent unless turned on.
        if (qstrcmp(category->categoryName(), "default") == 0
            || qstrcmp(category->categoryName(), "editor.document") == 0)
            category->setEnabled(QtDebugMsg, true);
    }

    // One pointer serves both callbacks, so objects of this class must not overlap in time.
    static inline PrintedLines* s_current = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    QLoggingCategory::CategoryFilter m_previousFilter = nullptr;
    QStringList m_lines;
};
