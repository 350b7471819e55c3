/*
 * Defines the flowchart's log category, with debug messages off by default.
 */
#include "flow_editor/flow_log.h"

Q_LOGGING_CATEGORY(lcFlow, "kavenda.flow", QtInfoMsg)
