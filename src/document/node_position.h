#pragma once

#include "document/binary_node_position.h"
#include "document/text_node_position.h"

#include <variant>

// A position inside one node: a TextNodePosition in a text node, the BinaryNodePosition in a
// block without text. A value; compares and hashes by its content.
class NodePosition {
public:
    NodePosition() : m_value(BinaryNodePosition()) {}
    NodePosition(const TextNodePosition& position) : m_value(position) {}
    NodePosition(const BinaryNodePosition& position) : m_value(position) {}

    bool isText() const { return std::holds_alternative<TextNodePosition>(m_value); }
    bool isBinary() const { return std::holds_alternative<BinaryNodePosition>(m_value); }
    // The text position, or nullptr for a binary one.
    const TextNodePosition* asText() const { return std::get_if<TextNodePosition>(&m_value); }
    const BinaryNodePosition* asBinary() const { return std::get_if<BinaryNodePosition>(&m_value); }
    // "TextNodePosition" or "BinaryNodePosition".
    QString typeName() const;
    QString toString() const;

    friend bool operator==(const NodePosition& a, const NodePosition& b) { return a.m_value == b.m_value; }
    friend bool operator!=(const NodePosition& a, const NodePosition& b) { return !(a == b); }

private:
    std::variant<TextNodePosition, BinaryNodePosition> m_value;
};

size_t qHash(const NodePosition& position, size_t seed = 0) noexcept;
