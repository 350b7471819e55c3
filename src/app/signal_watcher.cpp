/*
 * Carries a signal from the handler into the event loop through a socket pair, because a signal
 * handler may not run Qt code. The write end is non-blocking, so the handler cannot hang on a full
 * buffer. Set-up makes the pair, then the notifier, then installs the handlers; the destructor
 * goes the other way, so the handler always finds an open descriptor.
 */
#include "app/signal_watcher.h"

#include "app/app_log.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
// [0] written by the handler, [1] read by the notifier.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignals.size()];

void onSignal(int number)
{
    // The write may change `errno`, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = char(number);
    // Async-signal-safe; when the pipe is full a termination is already pending.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(g_pipe[0] < 0);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        qCWarning(lcApp) << "signals end the program without its close: no socket pair";
        // Without a pair no handler is installed, and -1 tells the destructor that there is
        // nothing to undo.
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::readSignal);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted go on after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

SignalWatcher::~SignalWatcher()
{
    if (g_pipe[0] < 0)
        return;
    // The old handlers come back before the descriptors close, or a late signal would write to a
    // closed one.
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void SignalWatcher::readSignal()
{
    // Reads one signal for each activation; with more bytes waiting the notifier fires again.
    // SIGTERM arrives as 15.
    char byte = 0;
    if (::read(g_pipe[1], &byte, 1) != 1)
        return;
    qCWarning(lcApp) << "signal" << int(byte) << "received: closing";
    // Set before the emit, so that slots already see `terminationRequested()` as true.
    m_requested = true;
    emit termination(int(byte));
}

#include "moc_signal_watcher.cpp"
