/*
 * Routes termination signals into the event loop through a socket pair. The handler writes one
 * byte to one end. A notifier on the other end drains the bytes and calls the callback on the
 * event loop's thread.
 */
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
}
} // namespace

void handleTerminationSignals(std::function<void()> callback)
{
    // A second call does nothing, because the first call has already set the pair.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK); // a flood of signals never blocks the handler
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [callback = std::move(callback)] {
        char bytes[64];
        // Several signals may arrive before the notifier fires, and draining every byte turns them
        // into one callback.
        while (::recv(g_pipe[1], bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
        }
        callback();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}
