/*
 * Plays media through libmpv, whose functions are looked up by name at run time and called through
 * one shared table. The constructor sets options, starts the core, observes properties and, for
 * video, makes a software render context. libmpv's callbacks mark work as pending in the relay and
 * queue a slot; handleEvents then drains the events and renderFrame draws into the image, both on
 * the player's thread. play() and pause() send requests: the playing state changes when libmpv
 * reports back. Teardown detaches the player from the relay, ends libmpv, then frees the relay.
 */
#include "editor/components/mpv_player.h"

#include "editor/components/editor_components_log.h"
#include "editor/components/media_library.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QMetaObject>
#include <QtEndian>

#include <atomic>
#include <mutex>

// Carries libmpv's callbacks (made on its threads) to the player's thread. The player clears
// `owner` under the lock before it tears libmpv down, so a callback never reaches a player that
// is going away.
struct MpvRelay
{
    std::mutex mutex;
    MpvPlayer* owner = nullptr;
    // True from the first wakeup until handleEvents starts, so a burst of wakeups queues a single
    // call.
    std::atomic<bool> eventsPending{false};
    std::atomic<bool> framePending{false};
};

namespace {

// The entry points, resolved once.
struct Mpv
{
    // decltype takes the exact signature from libmpv's header without referring to the symbol, so
    // the program needs no link to the library.
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&mpv_set_option_string) setOptionString = nullptr;
    decltype(&mpv_set_property_string) setPropertyString = nullptr;
    decltype(&mpv_set_property) setProperty = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_observe_property) observeProperty = nullptr;
    decltype(&mpv_wait_event) waitEvent = nullptr;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&mpv_error_string) errorString = nullptr;
    decltype(&mpv_render_context_create) renderCreate = nullptr;
    decltype(&mpv_render_context_set_update_callback) renderSetUpdateCallback = nullptr;
    decltype(&mpv_render_context_update) renderUpdate = nullptr;
    decltype(&mpv_render_context_render) render = nullptr;
    decltype(&mpv_render_context_free) renderFree = nullptr;
    bool ok = false;
};

const Mpv& mpv()
{
    // The static is filled on first use, under the language's own guard against concurrent
    // initialisation. A failed load is remembered too: it is not tried again while the process
    // runs.
    static const Mpv api = [] {
        Mpv a;
        if (!MediaLibrary::ensureInitialised().loaded)
            return a;
        auto get = [](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(MediaLibrary::resolve(name));
            return slot != nullptr;
        };
        // The chain stops at the first name that does not resolve, leaving the later slots null.
        // Nothing may be called through the table unless `ok` is true.
        a.ok = get(a.create, "mpv_create") && get(a.initialize, "mpv_initialize")
               && get(a.terminateDestroy, "mpv_terminate_destroy")
               && get(a.setOptionString, "mpv_set_option_string")
               && get(a.setPropertyString, "mpv_set_property_string") && get(a.setProperty, "mpv_set_property")
               && get(a.command, "mpv_command") && get(a.observeProperty, "mpv_observe_property")
               && get(a.waitEvent, "mpv_wait_event") && get(a.setWakeupCallback, "mpv_set_wakeup_callback")
               && get(a.errorString, "mpv_error_string") && get(a.renderCreate, "mpv_render_context_create")
               && get(a.renderSetUpdateCallback, "mpv_render_context_set_update_callback")
               && get(a.renderUpdate, "mpv_render_context_update") && get(a.render, "mpv_render_context_render")
               && get(a.renderFree, "mpv_render_context_free");
        return a;
    }();
    return api;
}

// These ids are handed to observeProperty and come back as reply_userdata, by which handleEvents
// tells the properties apart.
enum ObservedProperty : uint64_t { kPause = 1, kTimePos, kDuration, kEofReached, kWidth, kHeight, kIdle };

// Runs on a libmpv thread, where calling back into libmpv is not allowed, so it just queues
// handleEvents. With three wakeups before the slot runs, the first exchange returns false and
// queues; the other two return true and leave.
void onWakeup(void* data)
{
    auto* relay = static_cast<MpvRelay*>(data);
    if (relay->eventsPending.exchange(true))
        return;
    // Held across the post as well as the check: the destructor needs the same lock to clear
    // `owner`, so the player cannot vanish between the two.
    std::lock_guard lock(relay->mutex);
    if (relay->owner)
        QMetaObject::invokeMethod(relay->owner, "handleEvents", Qt::QueuedConnection);
}

// Same scheme as onWakeup, with a flag of its own so that a pending event call does not swallow a
// frame.
void onRenderUpdate(void* data)
{
    auto* relay = static_cast<MpvRelay*>(data);
    if (relay->framePending.exchange(true))
        return;
    std::lock_guard lock(relay->mutex);
    if (relay->owner)
        QMetaObject::invokeMethod(relay->owner, "renderFrame", Qt::QueuedConnection);
}

} // namespace

bool MpvPlayer::isAvailable()
{
    return mpv().ok;
}

QString MpvPlayer::unavailableReason()
{
    if (mpv().ok)
        return QString();
    const MediaLibrary::Status& status = MediaLibrary::ensureInitialised();
    // An empty error here means the library did load but a name in the table was not found.
    return status.error.isEmpty() ? QStringLiteral("libmpv lacks an entry point this player needs") : status.error;
}

MpvPlayer::MpvPlayer(QObject* parent) : MpvPlayer(Options(), parent) {}

MpvPlayer::MpvPlayer(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    const Mpv& api = mpv();
    if (!api.ok) {
        m_error = QStringLiteral("media playback is not available: %1").arg(unavailableReason());
        return;
    }
    mpv_handle* handle = api.create();
    if (!handle) {
        m_error = QStringLiteral("media playback is not available: libmpv could not make a player");
        return;
    }
    // A refused option is logged and the setup goes on.
    auto option = [&](const char* name, const QByteArray& value) {
        const int rc = api.setOptionString(handle, name, value.constData());
        if (rc < 0)
            qCWarning(lcBlocks) << "mpv option" << name << "refused:" << api.errorString(rc);
    };
    // The options up to initialize() must be set before it, because libmpv acts on them while
    // starting. "idle" keeps the core alive with no file loaded; "keep-open" holds a finished file
    // open at its end, which lets play() seek back and start it again.
    option("config", "no");
    option("load-scripts", "no");
    option("ytdl", "no");
    option("terminal", "no");
    option("idle", "yes");
    option("keep-open", "yes");
    option("hwdec", "no");
    option("input-default-bindings", "no");
    option("osc", "no");
    if (m_options.video) {
        // Sends the frames to the render context made below instead of a window of libmpv's own.
        option("vo", "libmpv");
    } else {
        option("vid", "no");
        option("vo", "null");
    }
    if (!m_options.audioOutput.isEmpty())
        option("ao", m_options.audioOutput.toUtf8());
    if (const int rc = api.initialize(handle); rc < 0) {
        m_error = QStringLiteral("media playback is not available: %1").arg(QString::fromUtf8(api.errorString(rc)));
        // m_handle and m_relay are still null here, so the destructor will do nothing and the
        // handle has to be released now.
        api.terminateDestroy(handle);
        return;
    }
    // From here on a non-null relay tells the destructor that there is something to tear down.
    m_relay = new MpvRelay;
    m_relay->owner = this;
    api.observeProperty(handle, kPause, "pause", MPV_FORMAT_FLAG);
    api.observeProperty(handle, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    api.observeProperty(handle, kDuration, "duration", MPV_FORMAT_DOUBLE);
    api.observeProperty(handle, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    api.observeProperty(handle, kIdle, "idle-active", MPV_FORMAT_FLAG);
    if (m_options.video) {
        api.observeProperty(handle, kWidth, "width", MPV_FORMAT_INT64);
        api.observeProperty(handle, kHeight, "height", MPV_FORMAT_INT64);
        char apiType[] = MPV_RENDER_API_TYPE_SW;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType}, {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context* context = nullptr;
        // A failure here is not fatal: the handle is still stored, isValid() stays true, and
        // renderFrame returns early on the null context.
        if (const int rc = api.renderCreate(&context, handle, params); rc < 0) {
            m_error = QStringLiteral("video frames are not available: %1").arg(QString::fromUtf8(api.errorString(rc)));
            qCWarning(lcBlocks) << m_error;
        } else {
            m_renderContext = context;
            api.renderSetUpdateCallback(context, onRenderUpdate, m_relay);
        }
    }
    m_handle = handle;
    api.setWakeupCallback(handle, onWakeup, m_relay);
}

MpvPlayer::~MpvPlayer()
{
    if (!m_relay)
        return;
    {
        // The lock is released before libmpv is ended: a callback waiting for it must be able to
        // finish, or the teardown would wait on that callback for ever.
        std::lock_guard lock(m_relay->mutex);
        m_relay->owner = nullptr;
    }
    const Mpv& api = mpv();
    // libmpv requires the render context to be freed before the core it was made from.
    if (m_renderContext)
        api.renderFree(static_cast<mpv_render_context*>(m_renderContext));
    if (m_handle)
        api.terminateDestroy(static_cast<mpv_handle*>(m_handle));
    delete m_relay; // libmpv's threads are gone: no callback can come any more
}

bool MpvPlayer::open(const QString& source)
{
    if (!m_handle)
        return false;
    const QByteArray path = source.toUtf8();
    const char* args[] = {"loadfile", path.constData(), "replace", nullptr};
    // Success means that the command was accepted. A file that cannot be opened is reported later,
    // through MPV_EVENT_END_FILE.
    if (const int rc = mpv().command(static_cast<mpv_handle*>(m_handle), args); rc < 0) {
        m_error = QString::fromUtf8(mpv().errorString(rc));
        emit errorOccurred(m_error);
        return false;
    }
    m_completed = false;
    // The pause property carries over from the file before, so it is cleared for the new one to
    // start.
    mpv().setPropertyString(static_cast<mpv_handle*>(m_handle), "pause", "no");
    return true;
}

void MpvPlayer::play()
{
    if (!m_handle)
        return;
    // A finished file stays at its end, so clearing pause alone would have nothing left to play.
    if (m_completed)
        seek(0);
    mpv().setPropertyString(static_cast<mpv_handle*>(m_handle), "pause", "no");
}

void MpvPlayer::pause()
{
    if (m_handle)
        mpv().setPropertyString(static_cast<mpv_handle*>(m_handle), "pause", "yes");
}

void MpvPlayer::seek(double seconds)
{
    if (!m_handle)
        return;
    // Fixed notation with three decimals: 83.5 becomes "83.500", and a large value never turns
    // into an exponent.
    const QByteArray to = QByteArray::number(seconds, 'f', 3);
    const char* args[] = {"seek", to.constData(), "absolute", nullptr};
    mpv().command(static_cast<mpv_handle*>(m_handle), args);
}

void MpvPlayer::setFrameSize(const QSize& size)
{
    // Takes effect with the next frame libmpv delivers; the current image is not redrawn.
    m_frameSize = size;
}

// Derives the playing state from three flags and signals only a real change, so handleEvents can
// call it after touching any of them.
void MpvPlayer::updatePlaying()
{
    const bool playing = m_loaded && !m_paused && !m_completed;
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}

void MpvPlayer::handleEvents()
{
    // Cleared before the queue is drained: a wakeup during the loop then queues another call.
    // Cleared afterwards, it could lose that wakeup and leave events waiting.
    m_relay->eventsPending = false;
    auto* handle = static_cast<mpv_handle*>(m_handle);
    for (;;) {
        // A timeout of 0 never blocks. The event's data is valid only until the next waitEvent, so
        // values are copied out within each pass.
        const mpv_event* event = mpv().waitEvent(handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_FILE_LOADED:
            m_loaded = true;
            m_completed = false;
            updatePlaying();
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event->data);
            m_loaded = false;
            // Other reasons, such as a file replaced by open(), clear the loaded flag without an
            // error or completed().
            if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
                m_error = QString::fromUtf8(mpv().errorString(end->error));
                emit errorOccurred(m_error);
            } else if (end && end->reason == MPV_END_FILE_REASON_EOF && !m_completed) {
                m_completed = true;
                emit completed();
            }
            updatePlaying();
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event->data);
            // A property without a value, such as the duration when nothing is loaded, arrives as
            // MPV_FORMAT_NONE and its data must not be read.
            const bool has = property->format != MPV_FORMAT_NONE && property->data;
            switch (event->reply_userdata) {
            case kPause:
                m_paused = has && *static_cast<int*>(property->data);
                updatePlaying();
                break;
            case kTimePos:
                if (has && *static_cast<double*>(property->data) != m_position) {
                    m_position = *static_cast<double*>(property->data);
                    emit positionChanged(m_position);
                }
                break;
            case kDuration:
                if (has && *static_cast<double*>(property->data) != m_duration) {
                    m_duration = *static_cast<double*>(property->data);
                    emit durationChanged(m_duration);
                }
                break;
            case kEofReached:
                if (has && *static_cast<int*>(property->data) && !m_completed) {
                    m_completed = true;
                    // Updated before the signal, so a slot on completed() already reads
                    // isPlaying() as false.
                    updatePlaying();
                    emit completed();
                } else if (has && !*static_cast<int*>(property->data) && m_completed) {
                    // A seek away from the end resets eof-reached, which arms completed() for the
                    // next time.
                    m_completed = false;
                    updatePlaying();
                }
                break;
            case kWidth:
            case kHeight: {
                QSize size = m_videoSize;
                const int value = has ? int(*static_cast<int64_t*>(property->data)) : 0;
                if (event->reply_userdata == kWidth)
                    size.setWidth(value);
                else
                    size.setHeight(value);
                // Width and height come as separate events. From the initial -1 x -1, a width of
                // 1920 gives 1920 x -1 and no signal; the height of 1080 then completes the size
                // and signals it.
                if (size != m_videoSize) {
                    m_videoSize = size;
                    if (size.width() > 0 && size.height() > 0)
                        emit videoSizeChanged(size);
                }
                break;
            }
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
}

void MpvPlayer::renderFrame()
{
    // Cleared first for the same reason as in handleEvents: an update arriving during the drawing
    // queues another call.
    m_relay->framePending = false;
    auto* context = static_cast<mpv_render_context*>(m_renderContext);
    if (!context)
        return;
    const uint64_t flags = mpv().renderUpdate(context);
    if (!(flags & MPV_RENDER_UPDATE_FRAME))
        return;
    const QSize size = m_frameSize.isEmpty() ? m_videoSize : m_frameSize;
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // The buffer is reused while the size stays the same. bits() below detaches it if someone
    // holds a copy, so that copy keeps its picture.
    if (m_frame.size() != size)
        m_frame = QImage(size, QImage::Format_RGB32);
    int wh[2] = {size.width(), size.height()};
    size_t stride = size_t(m_frame.bytesPerLine());
    char format[] = "0bgr";
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, wh},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, m_frame.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv().render(context, params) < 0)
        return;
    // "0bgr" puts the bytes X, B, G, R in memory: as a little-endian word that is R:G:B:X, so one
    // shift gives Qt's 0xffRRGGBB with a defined alpha.
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(m_frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 v = qFromLittleEndian(line[x]);
            // For example bytes 00 10 20 30 (hex; X, B, G, R) read as 0x30201000; shifted they
            // give 0x00302010, and with alpha 0xff302010: red 30, green 20, blue 10.
            line[x] = 0xff000000u | (v >> 8);
        }
    }
    emit frameReady();
}

#include "moc_mpv_player.cpp"
