#pragma once

#include <QLoggingCategory>

// Start-up, the instance lock and shutdown.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
