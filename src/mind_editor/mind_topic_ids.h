#pragma once

#include <QString>

// The fixed id of a mind map's root topic.
inline const QString kRootTopicId = QStringLiteral("111111");
