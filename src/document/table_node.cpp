/*
 * Builds a table with at least one row and changes its column settings and flags. The column
 * setters notify on every call, while the two flag setters return early when the value is
 * unchanged.
 */
#include "document/table_node.h"

TableNode::TableNode(QString id, QList<QStringList> rows, std::optional<QStringList> colAlign,
                     std::optional<QList<int>> colWidth, bool hasHeader)
    : BlockNode(std::move(id))
    , m_rows(std::move(rows))
    , m_colAlign(std::move(colAlign))
    , m_colWidth(std::move(colWidth))
    , m_hasHeader(hasHeader)
{
    // A table always has a row: an empty list would leave the table view and the writer
    // nothing to stand on.
    if (m_rows.isEmpty())
        m_rows.append(QStringList{QString()});
}

void TableNode::setColAlign(const QStringList& colAlign)
{
    // The calls below need a list inside the optional, so an unset one first receives an empty
    // list. From then on the setting counts as present, even if the new list is empty.
    if (!m_colAlign)
        m_colAlign.emplace();
    m_colAlign->clear();
    m_colAlign->append(colAlign);
    notifyListeners();
}

void TableNode::setColWidth(const QList<int>& colWidth)
{
    if (!m_colWidth)
        m_colWidth.emplace();
    m_colWidth->clear();
    m_colWidth->append(colWidth);
    notifyListeners();
}

void TableNode::setHasHeader(bool hasHeader)
{
    if (hasHeader == m_hasHeader)
        return;
    m_hasHeader = hasHeader;
    notifyListeners();
}

void TableNode::setIsRight(bool isRight)
{
    if (isRight == m_isRight)
        return;
    m_isRight = isRight;
    notifyListeners();
}
