/*
 * Loads the mpv client library at run time through one shared QLibrary and hands out its functions
 * by name. A load counts only when each listed symbol resolves. The outcome is kept in a shared
 * status, which ensureInitialised() fills on first use and resolve() checks before it asks the
 * library for anything.
 */
#include "editor/components/media_library.h"

#include <QLibrary>
#include "editor/components/editor_components_log.h"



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

bool &triedSlot()
{
    // Set after a failed attempt too, so ensureInitialised() does not search again for a missing
    // library; only a direct initialise() retries.
    static bool tried = false;
    return tried;
}

} // namespace

MediaLibrary::Status MediaLibrary::initialise()
{
    Status s;
    const QString fromEnv = qEnvironmentVariable("LIBMPV_LIBRARY_PATH");
    QLibrary &lib = library();
    // A repeated call starts from an unloaded library so that a changed path takes effect.
    // Pointers resolved before may no longer hold afterwards.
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
        // The client interface every player needs, and the software render interface that
        // turns video frames into images.
        for (const char *name :
             {"mpv_client_api_version", "mpv_create", "mpv_initialize", "mpv_terminate_destroy",
              "mpv_command", "mpv_set_property", "mpv_set_property_string", "mpv_set_option_string",
              "mpv_observe_property", "mpv_wait_event", "mpv_set_wakeup_callback", "mpv_error_string",
              "mpv_render_context_create", "mpv_render_context_set_update_callback",
              "mpv_render_context_update", "mpv_render_context_render", "mpv_render_context_free"}) {
            // The first missing symbol ends the check, and the error text it leaves is what marks
            // the load as failed below.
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
        qCInfo(lcBlocks) << "media library loaded from" << s.path;
    else
        qCWarning(lcBlocks) << "media library not available (" << s.path << "):" << s.error
                           << "- audio and video playback is off";
    statusSlot() = s;
    triedSlot() = true;
    return s;
}

const MediaLibrary::Status &MediaLibrary::ensureInitialised()
{
    if (!triedSlot())
        initialise();
    return statusSlot();
}

const MediaLibrary::Status &MediaLibrary::status()
{
    return statusSlot();
}

void *MediaLibrary::resolve(const char *symbol)
{
    // QLibrary::resolve() would itself try to load the library, so a failed or rejected load has
    // to be stopped here.
    if (!statusSlot().loaded)
        return nullptr;
    return reinterpret_cast<void *>(library().resolve(symbol));
}
