/*
 * Keeps the id given at construction and prints it after the run-time class name, as in
 * "[ParagraphNode] - id: 7".
 */
#include "document/document_node.h"

DocumentNode::DocumentNode(QString id) : m_id(std::move(id)) {}

DocumentNode::~DocumentNode() = default;

QString DocumentNode::toString() const
{
    return QStringLiteral("[") + typeName() + QStringLiteral("] - id: ") + m_id;
}
