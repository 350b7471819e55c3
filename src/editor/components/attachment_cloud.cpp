/*
 * Answers for a cloud that is not there: no address, no upload, and a fetch that fails at once.
 */
#include "editor/components/attachment_cloud.h"

AttachmentCloud::~AttachmentCloud() = default;

QString AttachmentCloud::unavailableReason() const
{
    return QStringLiteral("cloud sync is not available");
}

QString AttachmentCloud::cloudAddressFor(const QString&) const
{
    return QString();
}

bool AttachmentCloud::upload(const QString&, const QString&, Progress)
{
    return false;
}

void AttachmentCloud::fetch(const QString&, const QString& destination, Progress, FetchDone done)
{
    // Runs before fetch() returns, so callers must be ready for that.
    if (done)
        done(false, destination, unavailableReason());
}
