#pragma once

#include <QLoggingCategory>

// The one logging category of the block back ends.
Q_DECLARE_LOGGING_CATEGORY(lcBlocks)
