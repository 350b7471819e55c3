#pragma once

#include "editor/components/editable/editable_style.h"
#include "editor/components/table_tool_menus.h"

#include <functional>

class ContextualMenu;
class QGraphicsItem;

// Opens the contextual menu of a table tool at `anchor`: one cell per entry (its icon in the
// menu-icon colour, its label as tooltip) that calls `run` with the entry. The cells rest on the
// theme's onSecondary colour, turn primary while pressed and are divided by outline lines. The
// menu deletes itself once closed.
ContextualMenu* openTableMenu(const QGraphicsItem* anchor, const QList<TableMenuEntry>& entries,
                              const std::function<void(const TableMenuEntry&)>& run, const EditableStyle& style);
