/*
 * Defines the diagram's logging category, which by default lets warnings and worse through.
 */
#include "diagram_editor/diagram_log.h"

Q_LOGGING_CATEGORY(lcDiagram, "kavenda.diagram", QtWarningMsg)
