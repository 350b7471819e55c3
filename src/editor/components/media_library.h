#pragma once

#include <QString>

// The media player library (libmpv), loaded once at run time (at start-up by the app, or on the
// first player) so that the program starts without it. Audio and video attachments use it
// through the entry points resolved here (see MpvPlayer).
class MediaLibrary
{
public:
    struct Status
    {
        bool loaded = false;
        QString path;  // the file that was tried or loaded
        QString error; // why loading failed; empty when loaded
    };

    // Loads the library from LIBMPV_LIBRARY_PATH, or else the system's libmpv.so.2, and checks its
    // client interface. A missing library is reported in the status and the log, never fatal.
    static Status initialise();
    // initialise() unless it already ran; the status.
    static const Status &ensureInitialised();
    // The status of the last initialise().
    [[nodiscard]] static const Status &status();
    // Resolves a symbol of the loaded library; null when the library is not loaded.
    [[nodiscard]] static void *resolve(const char *symbol);
};
