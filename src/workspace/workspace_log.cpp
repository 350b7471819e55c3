/*
 * Defines the workspace's logging category, with debug messages off by default.
 */
#include "workspace/workspace_log.h"

Q_LOGGING_CATEGORY(lcWorkspace, "kavenda.workspace", QtInfoMsg)
