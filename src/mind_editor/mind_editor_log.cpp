/*
 * Defines the mind-map log category, with debug messages off by default.
 */
#include "mind_editor/mind_editor_log.h"

Q_LOGGING_CATEGORY(lcMind, "kavenda.mind", QtInfoMsg)
