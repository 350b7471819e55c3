#pragma once

#include <QString>

class DocumentNode;
class MutableDocument;
class QGraphicsItem;

// Small steps the special block views share.

// Runs the document's change callback (the note page's autosave hook), when it has one.
void runDocumentChangeCallback(const MutableDocument* document);

// After an in-place change of a node that notifies nobody (a table's cells or lists): notifies the
// node's listeners, so its view shows the change at once, and makes sure the document's change
// callback runs once (through the document's forwarder, or directly when the node has none).
void notifyNodeChanged(DocumentNode& node, const MutableDocument* document);

// Asks the document layout that shows `view` to lay the node's view out again (its size changed
// by its own state, not by a change of the node). False when the view is in no layout now.
bool requestBlockRelayout(const QGraphicsItem* view, const QString& nodeId);
