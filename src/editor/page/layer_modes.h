#pragma once

#include <QString>

// The editor's layer modes, as the note page stores them and the tool bar names its tabs.
namespace LayerModes {
inline const QString kText = QStringLiteral("TEXT");
inline const QString kPaint = QStringLiteral("PAINT");
inline const QString kFlow = QStringLiteral("FLOW");
inline const QString kMind = QStringLiteral("MIND");
} // namespace LayerModes
