#pragma once

#include <QLoggingCategory>

// The cloud library's log. Debug output is off unless turned on (QT_LOGGING_RULES).
Q_DECLARE_LOGGING_CATEGORY(lcCloud)
// The HTTP client's request log: addresses, methods and headers, never bodies or the login token.
Q_DECLARE_LOGGING_CATEGORY(lcCloudHttp)
