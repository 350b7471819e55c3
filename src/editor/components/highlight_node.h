#pragma once

#include <QString>

#include <vector>

// One node of the highlighter's parse result: a text run with an optional class name (a leaf),
// or a class name with child nodes. Class names are the highlighter's ("keyword", "string",
// "title", ...) without its "hljs-" prefix; a sub-language run carries the language id.
struct HighlightNode
{
    QString className;
    QString value;                       // the text of a leaf
    std::vector<HighlightNode> children; // empty for a leaf

    [[nodiscard]] bool isLeaf() const { return children.empty(); }
    bool operator==(const HighlightNode&) const = default;
};
