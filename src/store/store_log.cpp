/*
 * Defines the store's logging category, with debug messages off by default.
 */
#include "store/store_log.h"

Q_LOGGING_CATEGORY(lcStore, "kavenda.store", QtInfoMsg)
