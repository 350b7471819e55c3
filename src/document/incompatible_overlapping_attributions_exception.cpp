/*
 * Builds the conflict message and keeps both attributions and the start index for the catcher.
 */
#include "document/incompatible_overlapping_attributions_exception.h"

// The base class is initialised before the members, so the message reads both parameters before
// they are moved from.
IncompatibleOverlappingAttributionsException::IncompatibleOverlappingAttributionsException(
    Attribution existingAttribution, Attribution newAttribution, int conflictStart)
    : DocumentException(QStringLiteral("Tried to insert attribution (") + newAttribution.toString()
                        + QStringLiteral(") over a conflicting existing attribution (")
                        + existingAttribution.toString() + QStringLiteral("). The overlap began at index ")
                        + QString::number(conflictStart))
    , m_existing(std::move(existingAttribution))
    , m_new(std::move(newAttribution))
    , m_conflictStart(conflictStart)
{
}
