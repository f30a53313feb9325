/*
 * Turns the exit signals into one callback in the event loop. The handler writes the signal's
 * number as a byte into a socket pair, and the notifier on the reading end wakes Arrived, which
 * passes the number on. The descriptors are shared by the whole process, because a signal handler
 * has no object to ask, so one ExitSignals may live at a time.
 */
#include "app/exit_signals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};
const int Handled[] = {SIGTERM, SIGHUP, SIGINT};

void OnSignal(int signal) {
    // Only async-signal-safe calls here.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
    if (signal == SIGINT) std::signal(SIGINT, SIG_DFL);
    errno = saved;
}

void OnFileSizeSignal(int) {}

}  // namespace

void CatchFileSizeSignal() {
    struct sigaction action = {};
    action.sa_handler = OnFileSizeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
}

ExitSignals::ExitSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) return;
    // With a full buffer the write fails at once, instead of blocking inside the handler.
    fcntl(SignalPipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ExitSignals::Arrived);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : Handled) sigaction(signal, &action, nullptr);
}

ExitSignals::~ExitSignals() {
    // The default actions come back before the descriptors close, so the handler cannot write to a
    // closed or reused number.
    for (int signal : Handled) std::signal(signal, SIG_DFL);
    delete notifier_;
    for (int& fd : SignalPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void ExitSignals::Arrived() {
    unsigned char byte = 0;
    if (read(SignalPipe[0], &byte, 1) != 1) return;
    if (handled_) return;
    handled_ = true;
    if (onSignal_) onSignal_(byte);
}
