/*
 * Loads libmpv at run time and hands out its functions by name. initialise() picks the file, loads
 * it, checks the needed symbols and stores the outcome; status() and resolve() go by that stored
 * outcome, and one process-wide library object serves them.
 */
#include "app/media_library.h"

#include <QLibrary>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMedia, "kavenda.app.media")

namespace {

QLibrary &library()
{
    static QLibrary lib;
    return lib;
}

MediaLibrary::Status &statusSlot()
{
    static MediaLibrary::Status s;
    return s;
}

} // namespace

MediaLibrary::Status MediaLibrary::initialise()
{
    Status s;
    const QString fromEnv = qEnvironmentVariable("LIBMPV_LIBRARY_PATH");
    QLibrary &lib = library();
    // A repeated call lets go of the earlier library first, so function pointers taken from
    // resolve() before it must not be used afterwards.
    if (lib.isLoaded())
        lib.unload();
    if (!fromEnv.isEmpty()) {
        lib.setFileName(fromEnv);
        s.path = fromEnv;
    } else {
        lib.setFileNameAndVersion(QStringLiteral("mpv"), 2);
        s.path = QStringLiteral("libmpv.so.2");
    }
    if (!lib.load()) {
        s.error = lib.errorString();
    } else {
        // The client interface every player needs.
        for (const char *name : {"mpv_client_api_version", "mpv_create", "mpv_initialize",
                                 "mpv_terminate_destroy", "mpv_command", "mpv_set_property",
                                 "mpv_observe_property", "mpv_wait_event"}) {
            // An empty error after this loop means success, so one missing symbol is enough to
            // have the library unloaded again.
            if (!lib.resolve(name)) {
                s.error = QStringLiteral("missing symbol %1").arg(QLatin1String(name));
                break;
            }
        }
        if (s.error.isEmpty()) {
            s.loaded = true;
        } else {
            lib.unload();
        }
    }
    if (s.loaded)
        qCInfo(lcMedia) << "media library loaded from" << s.path;
    else
        qCWarning(lcMedia) << "media library not available (" << s.path << "):" << s.error
                           << "- audio and video playback is off";
    statusSlot() = s;
    return s;
}

const MediaLibrary::Status &MediaLibrary::status()
{
    return statusSlot();
}

void *MediaLibrary::resolve(const char *symbol)
{
    // QLibrary::resolve loads the library itself when needed; this check keeps a rejected one from
    // coming back that way.
    if (!statusSlot().loaded)
        return nullptr;
    return reinterpret_cast<void *>(library().resolve(symbol));
}
