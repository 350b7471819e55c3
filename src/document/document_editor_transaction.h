/*
 * Passes each node-list change straight on to the wrapped document. It keeps no list of changes
 * and has no commit or rollback step, so when a command throws midway, nothing here takes back the
 * calls already forwarded.
 */
#pragma once

#include "document/mutable_document.h"

// The view of the document a command receives: node-list changes forward to the document.
class DocumentEditorTransaction {
public:
    explicit DocumentEditorTransaction(MutableDocument& document) : m_document(document) {}

    MutableDocument& document() const { return m_document; }

    void insertNodeAt(int index, const DocumentNodePtr& node) { m_document.insertNodeAt(index, node); }
    void insertNodeAfter(const DocumentNodePtr& newNode, const DocumentNodePtr& existingNode)
    {
        m_document.insertNodeAfter(newNode, existingNode);
    }
    void insertNodesAfter(const NodeList& nodes, const DocumentNodePtr& existingNode)
    {
        m_document.insertNodesAfter(nodes, existingNode);
    }
    void insertNodeBefore(const DocumentNodePtr& newNode, const DocumentNodePtr& existingNode)
    {
        m_document.insertNodeBefore(newNode, existingNode);
    }
    // The old node comes first here, while the insert calls take the new node first; both have the
    // same type, so swapped arguments still compile.
    void replaceNode(const DocumentNodePtr& oldNode, const DocumentNodePtr& newNode)
    {
        m_document.replaceNode(oldNode, newNode);
    }
    bool deleteNode(const DocumentNodePtr& node) { return m_document.deleteNode(node); }

private:
    // A reference, so the document must outlive the transaction. DocumentEditor::executeCommand
    // makes the transaction as a local, so a command must not keep it after execute returns.
    MutableDocument& m_document;
};
