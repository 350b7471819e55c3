#pragma once

#include <QString>

#include <functional>

// Moving attachments between the data folder's file directory and the file host, for the image and
// file blocks. The cloud subsystem installs the real one; this default reports that cloud sync is
// not available: nothing is uploaded and every fetch fails with that reason.
class AttachmentCloud
{
public:
    // Transfer progress as a fraction: positive while uploading (0..1), negative while fetching.
    using Progress = std::function<void(double fraction)>;
    // A fetch ended: whether `destination` now holds the whole file, and why not.
    using FetchDone = std::function<void(bool ok, const QString& destination, const QString& message)>;

    virtual ~AttachmentCloud();

    // Empty when cloud sync is usable (a user is signed in, sync is on, the sync key is present in
    // the encrypted mode); otherwise why not.
    [[nodiscard]] virtual QString unavailableReason() const;
    [[nodiscard]] bool isUsable() const { return unavailableReason().isEmpty(); }

    // The address on the file host that the attachment `fileName` gets when uploaded; empty when
    // cloud sync is not usable or no user id is known.
    [[nodiscard]] virtual QString cloudAddressFor(const QString& fileName) const;

    // Starts uploading the file-directory file named by the first "||" part of `reference` to the
    // address in its last part. False at once when it cannot start (cloud sync not usable, no
    // address on the file host, no storage credentials). Progress ends with 1 on completion.
    virtual bool upload(const QString& reference, const QString& extension, Progress progress);

    // Fetches `address` into `destination` (a file of the file directory). A fetch to a destination
    // that is still being fetched joins it. `done` is called exactly once, possibly at once.
    virtual void fetch(const QString& address, const QString& destination, Progress progress, FetchDone done);
};
