/*
 * Defines the two logging categories; debug and info records stay off unless logging rules enable
 * them.
 */
#include "document/document_log.h"

Q_LOGGING_CATEGORY(lcAttributions, "infrastructure.attributions", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDocument, "editor.document", QtWarningMsg)
