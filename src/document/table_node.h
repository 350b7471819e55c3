#pragma once

#include "document/block_node.h"

#include <QList>
#include <QStringList>
#include <optional>

// A table: rows of cell strings, optional per-column alignment ("left", "center", "right") and
// width (dash units). `rows` is never empty.
class TableNode : public BlockNode {
public:
    TableNode(QString id, QList<QStringList> rows, std::optional<QStringList> colAlign = std::nullopt,
              std::optional<QList<int>> colWidth = std::nullopt, bool hasHeader = false);

    // The cells; the table view edits them in place and then runs the document's change callback.
    QList<QStringList>& rows() { return m_rows; }
    const QList<QStringList>& rows() const { return m_rows; }

    const std::optional<QStringList>& colAlign() const { return m_colAlign; }
    // Always notifies.
    void setColAlign(const QStringList& colAlign);
    const std::optional<QList<int>>& colWidth() const { return m_colWidth; }
    // Always notifies.
    void setColWidth(const QList<int>& colWidth);
    bool hasHeader() const { return m_hasHeader; }
    void setHasHeader(bool hasHeader);
    // Caret edge: true = after the block.
    bool isRight() const { return m_isRight; }
    void setIsRight(bool isRight);

    QString typeName() const override { return QStringLiteral("TableNode"); }
    bool equals(const DocumentNode& other) const override { return sameClassAndId(other); }
    size_t hashCode() const override { return qHash(id()); }

protected:
    QString binaryContent() const override { return QString(); }

private:
    QList<QStringList> m_rows;
    std::optional<QStringList> m_colAlign;
    std::optional<QList<int>> m_colWidth;
    bool m_hasHeader;
    bool m_isRight = true;
};
