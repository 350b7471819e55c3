#pragma once

#include <QString>

#include <functional>

// An attachment reference: "{FILE}/" + file name, optionally "||" + size in bytes, optionally
// "||" + the cloud address on the file host; or "{Link}/" + a web address.
struct AttachmentReference
{
    QString fileName;     // the first "||" part without "{FILE}/"
    QString second;       // the second part ("" when absent)
    QString last;         // the last part (the cloud address when it is on the file host)
    int partCount = 0;

    [[nodiscard]] static AttachmentReference parse(const QString& reference);
};

// Where an attachment is read from.
struct AttachmentSource
{
    enum class Kind {
        Local,   // `location` is the file in the data folder's file directory
        Cloud,   // the local file is missing; `location` is its address on the file host
        Link,    // a web address ("{Link}/...")
        Missing, // neither
        Refused  // the name would leave the file directory: never opened
    };
    Kind kind = Kind::Missing;
    QString location;
};

// Resolves `reference` against `fileDir` (the data folder's "file" directory). The file name
// must be one plain name (no "/", "\", "..", NUL) that stays inside `fileDir`; a reference such
// as "{FILE}/../note.json" is Refused. A local file that does not exist falls back to the
// reference's last part when it has at least two parts and that part is on the file host.
[[nodiscard]] AttachmentSource resolveAttachment(const QString& reference, const QString& fileDir,
                                                 const std::function<bool(const QString&)>& isOnFileHost);
