/*
 * Wraps a text selection or a whole-block selection in one value type, so that a node method can
 * take or return either kind. The converting constructors accept both alternatives directly, and
 * callers branch on asText() or asBinary(), which give nullptr for the kind not held.
 */
#pragma once

#include "document/binary_node_position.h"
#include "document/text_node_position.h"

#include <variant>

// A selection inside one node: a TextNodeSelection or the BinarySelection (whole block).
class NodeSelection {
public:
    // A default-constructed selection is binary, so asText() on it gives nullptr.
    NodeSelection() : m_value(BinarySelection()) {}
    NodeSelection(const TextNodeSelection& selection) : m_value(selection) {}
    NodeSelection(const BinarySelection& selection) : m_value(selection) {}

    bool isText() const { return std::holds_alternative<TextNodeSelection>(m_value); }
    bool isBinary() const { return std::holds_alternative<BinarySelection>(m_value); }
    const TextNodeSelection* asText() const { return std::get_if<TextNodeSelection>(&m_value); }
    const BinarySelection* asBinary() const { return std::get_if<BinarySelection>(&m_value); }
    // "TextNodeSelection" or "BinarySelection".
    QString typeName() const;
    QString toString() const;

    // Variant comparison looks at the held alternative first, so a text and a binary selection are
    // unequal.
    friend bool operator==(const NodeSelection& a, const NodeSelection& b) { return a.m_value == b.m_value; }
    friend bool operator!=(const NodeSelection& a, const NodeSelection& b) { return !(a == b); }

private:
    std::variant<TextNodeSelection, BinarySelection> m_value;
};

size_t qHash(const NodeSelection& selection, size_t seed = 0) noexcept;
