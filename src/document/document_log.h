#pragma once

#include <QLoggingCategory>

// Diagnostic records of the attributed-text operations and of the document.
Q_DECLARE_LOGGING_CATEGORY(lcAttributions)
Q_DECLARE_LOGGING_CATEGORY(lcDocument)
