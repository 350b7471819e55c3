/*
 * Supplies the defaults of a block view: it refuses every new context, so it gets rebuilt, and
 * paints nothing.
 */
#include "document_editor/block_view.h"

BlockView::BlockView(ComponentKeyPtr key, QGraphicsItem* parent) : QGraphicsItem(parent), m_key(std::move(key)) {}

BlockView::~BlockView() = default;

bool BlockView::updateContext(const ComponentContext&) { return false; }

void BlockView::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
