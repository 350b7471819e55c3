/*
 * Defines the editor's logging categories, each passing warnings and worse until logging rules
 * enable its lower levels.
 */
#include "document_editor/document_editor_log.h"

Q_LOGGING_CATEGORY(lcEditorLayout, "editor.layout", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEditorGestures, "editor.gestures", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEditorKeys, "editor.keys", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEditorIme, "editor.ime", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTextField, "textfield", QtWarningMsg)
