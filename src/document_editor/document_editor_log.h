#pragma once

#include <QLoggingCategory>

// Levelled diagnostics of the editor framework. Nothing is attached by default (warnings only).
Q_DECLARE_LOGGING_CATEGORY(lcEditorLayout)
Q_DECLARE_LOGGING_CATEGORY(lcEditorGestures)
Q_DECLARE_LOGGING_CATEGORY(lcEditorKeys)
Q_DECLARE_LOGGING_CATEGORY(lcEditorIme)
// The touch text-editing aids (toolbar placement).
Q_DECLARE_LOGGING_CATEGORY(lcTextField)
