/*
 * Defines the export log category, silent below info level by default.
 */
#include "export/export_log.h"

Q_LOGGING_CATEGORY(lcExport, "kavenda.export", QtInfoMsg)
