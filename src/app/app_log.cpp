/*
 * Defines the logging category lcApp, which drops debug messages by default.
 */
#include "app/app_log.h"

Q_LOGGING_CATEGORY(lcApp, "kavenda.app", QtInfoMsg)
