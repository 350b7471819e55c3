/*
 * Defines the cloud library's two log categories, both enabled from info level upward by default.
 */
#include "cloud/cloud_log.h"

Q_LOGGING_CATEGORY(lcCloud, "kavenda.cloud", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCloudHttp, "kavenda.cloud.http", QtInfoMsg)
