/*
 * Defines the blocks' logging category; debug messages are off by default.
 */
#include "editor/components/editor_components_log.h"

Q_LOGGING_CATEGORY(lcBlocks, "kavenda.editor.blocks", QtInfoMsg)
