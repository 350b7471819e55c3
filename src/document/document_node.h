#pragma once

#include "document/change_notifier.h"
#include "document/node_position.h"
#include "document/node_selection.h"

#include <QString>
#include <memory>

// One block of a note page. Observable: content setters notify; the common layout fields
// (`ind`, `wid`, `height`, `width`, `position`, `isShow`) are plain fields whose writes notify
// nobody. Nodes are shared (`DocumentNodePtr`) and never copied.
class DocumentNode : public ChangeNotifier {
public:
    explicit DocumentNode(QString id);
    DocumentNode(const DocumentNode&) = delete;
    DocumentNode& operator=(const DocumentNode&) = delete;
    ~DocumentNode() override;

    const QString& id() const { return m_id; }

    // Row group: 0 = own row; consecutive nodes with one non-zero value share a row.
    int ind() const { return m_ind; }
    void setInd(int ind) { m_ind = ind; }
    // Width weight inside the row, 1 to 6.
    int wid() const { return m_wid; }
    void setWid(int wid) { m_wid = wid; }
    // Last measured geometry of the node's component (logical pixels), never persisted.
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    double position() const { return m_position; }
    void setPosition(double position) { m_position = position; }
    // false: the layout shows a plain box of width x height instead of the component.
    bool isShow() const { return m_isShow; }
    void setIsShow(bool isShow) { m_isShow = isShow; }

    // The run-time class name ("ParagraphNode", "TableNode", ...), used in messages.
    virtual QString typeName() const = 0;

    virtual NodePosition beginningPosition() const = 0;
    virtual NodePosition endPosition() const = 0;
    // The earlier / later of two positions of this node. Throw DocumentException when a position
    // is of the wrong kind.
    virtual NodePosition selectUpstreamPosition(const NodePosition& position1, const NodePosition& position2) const = 0;
    virtual NodePosition selectDownstreamPosition(const NodePosition& position1,
                                                  const NodePosition& position2) const = 0;
    virtual NodeSelection computeSelection(const NodePosition& base, const NodePosition& extent) const = 0;
    // The plain text a copy of the selected part yields.
    virtual QString copyContent(const NodeSelection& selection) const = 0;

    // Value equality (class, id and content as each class defines); hashCode agrees with it.
    virtual bool equals(const DocumentNode& other) const = 0;
    virtual size_t hashCode() const = 0;
    virtual QString toString() const;

    // Drops every listener.
    virtual void dispose() { disposeListeners(); }

private:
    QString m_id;
    int m_ind = 0;
    int m_wid = 1;
    double m_height = 0;
    double m_width = 0;
    double m_position = 0;
    bool m_isShow = true;
};

using DocumentNodePtr = std::shared_ptr<DocumentNode>;

inline bool operator==(const DocumentNode& a, const DocumentNode& b) { return a.equals(b); }
inline bool operator!=(const DocumentNode& a, const DocumentNode& b) { return !a.equals(b); }
inline size_t qHash(const DocumentNode& node, size_t seed = 0) noexcept { return node.hashCode() ^ seed; }

// Casts a shared node to a node class; nullptr when it is of another class.
template <typename T>
std::shared_ptr<T> nodeAs(const DocumentNodePtr& node)
{
    return std::dynamic_pointer_cast<T>(node);
}

// Text nodes are part of the node contract most callers need.
#include "document/text_node.h"
