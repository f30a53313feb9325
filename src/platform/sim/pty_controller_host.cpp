#include "platform/sim/pty_controller_host.h"

#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

timespec Timespec(std::chrono::nanoseconds ns) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(ns);
    return {static_cast<time_t>(s.count()), static_cast<long>((ns - s).count())};
}

}  // namespace

PtyControllerHost::LineLock::LineLock() {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&m_, &a);
    pthread_mutexattr_destroy(&a);
}

PtyControllerHost::LineLock::~LineLock() { pthread_mutex_destroy(&m_); }

PtyControllerHost::PtyControllerHost(QObject* parent) : QObject(parent) {
    connect(&sim_, &SimulatedController::Outgoing, this, &PtyControllerHost::Write);
    connect(&sim_, &SimulatedController::HungUp, this, &PtyControllerHost::CloseLine);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    arrivedFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (arrivedFd_ >= 0) {
        arrivedNotifier_ = new QSocketNotifier(arrivedFd_, QSocketNotifier::Read, this);
        connect(arrivedNotifier_, &QSocketNotifier::activated, this, [this] {
            uint64_t n = 0;
            [[maybe_unused]] const ssize_t r = ::read(arrivedFd_, &n, sizeof n);
            TakeArrived();
        });
    }
}

PtyControllerHost::~PtyControllerHost() {
    sim_.disconnect(this);
    {
        std::lock_guard<LineLock> g(lock_);
        stop_ = true;
    }
    Wake();
    if (line_.joinable()) line_.join();
    if (linkMade_) QFile::remove(linkPath_);
    delete arrivedNotifier_;
    if (arrivedFd_ >= 0) ::close(arrivedFd_);
    if (wake_ >= 0) ::close(wake_);
}

bool PtyControllerHost::Start(QString* error) {
    if (lineUp_) return true;
    return Open(error);
}

bool PtyControllerHost::LineBack(QString* error) {
    if (lineUp_) return true;
    return Open(error);
}

bool PtyControllerHost::Open(QString* error) {
    if (line_.joinable()) line_.join();
    int master = -1, slave = -1;
    char name[PATH_MAX] = {};
    struct termios raw {};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    if (wake_ < 0 || arrivedFd_ < 0 || openpty(&master, &slave, name, &raw, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(wake_ < 0 || arrivedFd_ < 0 ? EMFILE : errno));
        return false;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    slaveName_ = QString::fromLocal8Bit(name);
    if (!linkPath_.isEmpty()) {
        // The link is made in one step: a new link renamed over whatever stands at its path.
        const QByteArray link = QFile::encodeName(linkPath_);
        const QByteArray next = link + ".next";
        ::unlink(next.constData());
        if (::symlink(name, next.constData()) != 0 || ::rename(next.constData(), link.constData()) != 0) {
            if (error) *error = QString::fromLocal8Bit(std::strerror(errno)) + ": " + linkPath_;
            ::close(master);
            ::close(slave);
            return false;
        }
        linkMade_ = true;
    }
    {
        std::lock_guard<LineLock> g(lock_);
        stop_ = false;
        hangUpAfter_ = -1;
        outgoing_.clear();
    }
    lineUp_ = true;
    ++lineNumber_;
    sim_.Reconnect();
    // The slave end stays open on the line's thread as well, so that the master does not see a
    // hang-up while the station has not opened the device yet or has closed it.
    line_ = std::thread([this, master, slave, baud = baud_, number = lineNumber_,
                         link = linkMade_ ? QFile::encodeName(linkPath_) : QByteArray()] {
        RunLine(master, slave, baud, number, link);
    });
    return true;
}

void PtyControllerHost::Wake() {
    const uint64_t one = 1;
    if (wake_ < 0) return;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void PtyControllerHost::HangUpAfter(int characters) {
    {
        std::lock_guard<LineLock> g(lock_);
        hangUpAfter_ = std::max(0, characters);
    }
    Wake();
}

void PtyControllerHost::Write(const QByteArray& bytes) {
    if (!lineUp_ || bytes.isEmpty()) return;
    {
        std::lock_guard<LineLock> g(lock_);
        outgoing_ += bytes;
    }
    Wake();
}

// The far end of the line, on its own thread: the master's file and the slave's are its own until
// it hangs up or stops, when it closes both.
void PtyControllerHost::RunLine(int master, int slave, int baud, int number, const QByteArray& link) {
    // A controller's receiver takes each character as the line delivers it, whatever the host is
    // busy with: the far end runs ahead of the other threads where the system lets it.
    sched_param priority{};
    priority.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    const std::chrono::nanoseconds characterTime(baud > 0 ? 10'000'000'000LL / baud : 0);
    const int hidden = hidden_;
    // When the line is free to carry the next character: one that waits starts then, or when the
    // terminal was last seen empty if that was later (it came after), and arrives one character's
    // time after its start. So a character arrives no later than the line's time after it was
    // written: a character lost with the line never had its time on it.
    Clock::time_point lineFree = Clock::now(), seenEmpty = lineFree;
    QByteArray out;
    bool hungUp = false;
    char buf[4096];

    // Hands what arrived to the user-interface thread.
    const auto hand = [&](const std::vector<SimulatedController::ReceivedByte>& got) {
        {
            std::lock_guard<LineLock> g(lock_);
            arrived_.insert(arrived_.end(), got.begin(), got.end());
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(arrivedFd_, &one, sizeof one);
    };
    // The line goes when the far end hangs up, which may be later than the last character's
    // arrival when this thread waited on the machine: what the line carried up to then, one
    // character in each character's time, has arrived as well (the station may have had its
    // time); what it had not carried is lost.
    const auto carriedUntilNow = [&] {
        std::vector<SimulatedController::ReceivedByte> got;
        char c = 0;
        while (baud > 0 && lineFree + characterTime <= Clock::now() && ::read(master, &c, 1) == 1) {
            lineFree += characterTime;
            got.push_back({sim_.MsAt(lineFree), c});
        }
        hand(got);
    };
    // What arrived, from `start`: at the line's rate, one character at a time; else at once.
    // False once the line hangs up.
    const auto arrive = [&](qsizetype n, Clock::time_point start) {
        std::vector<SimulatedController::ReceivedByte> got;
        bool hangUp = false;
        for (qsizetype i = 0; i < n && !hangUp; ++i) {
            const Clock::time_point at = baud > 0 ? start + characterTime : start;
            if (baud > 0) {
                std::this_thread::sleep_until(at);
                lineFree = at;
            }
            got.push_back({sim_.MsAt(at), buf[i]});
            std::lock_guard<LineLock> g(lock_);
            if (hangUpAfter_ > 0) --hangUpAfter_;
            hangUp = hangUpAfter_ == 0;
        }
        hand(got);
        if (hangUp) carriedUntilNow();
        return !hangUp;
    };

    for (;;) {
        {
            std::lock_guard<LineLock> g(lock_);
            if (stop_) break;
            hungUp = hangUpAfter_ == 0;
            if (!hungUp) out += outgoing_;
            outgoing_.clear();
        }
        if (hungUp) {
            carriedUntilNow();
            break;
        }
        while (!out.isEmpty()) {
            const ssize_t n = ::write(master, out.constData(), static_cast<size_t>(out.size()));
            if (n > 0)
                out.remove(0, n);
            else if (!(n < 0 && errno == EINTR))
                break;  // the terminal's buffer is full: go on when it drains
        }
        const short writeWait = out.isEmpty() ? 0 : POLLOUT;
        const Clock::time_point now = Clock::now();
        pollfd fds[2] = {{wake_, POLLIN, 0}, {master, writeWait, 0}};
        if (now < lineFree) {
            // The line still carries the last character.
            const timespec t = Timespec(lineFree - now);
            ::ppoll(fds, 2, &t, nullptr);
        } else {
            // The line is free: a character that waits goes now, as much as comes when the line
            // has no rate.
            const ssize_t n = ::read(master, buf, baud > 0 ? 1 : sizeof buf);
            if (n > 0) {
                // A character that comes to a line at rest waits behind the hidden queue first.
                if (!arrive(n, baud > 0 ? std::max(lineFree, seenEmpty + hidden * characterTime) : now)) {
                    hungUp = true;
                    break;
                }
                continue;
            }
            // Nothing waits. At the line's rate the terminal is looked at again within half a
            // character's time: a read hands over all the other end has written up to then, where
            // the terminal's own word that something came may be late when the machine is busy.
            // Without a rate, until something comes.
            seenEmpty = Clock::now();
            fds[1].events = static_cast<short>(writeWait | (baud > 0 ? 0 : POLLIN));
            const timespec half = Timespec(characterTime / 2);
            ::ppoll(fds, 2, baud > 0 ? &half : nullptr, nullptr);
            // (The slave stays open here, so the master hangs up only if the terminal fails.)
            if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                hungUp = true;
                break;
            }
            if (baud == 0 && (fds[1].revents & POLLIN)) {
                const Clock::time_point came = Clock::now();
                const ssize_t m = ::read(master, buf, sizeof buf);
                if (m > 0 && !arrive(m, came)) {
                    hungUp = true;
                    break;
                }
            }
        }
        uint64_t woken = 0;
        [[maybe_unused]] const ssize_t w = ::read(wake_, &woken, sizeof woken);
    }
    // A line that hangs up takes its link with it, as an adapter pulled out takes its device name:
    // the number of the terminal is free for another to take.
    if (hungUp && !link.isEmpty()) ::unlink(link.constData());
    ::close(master);
    ::close(slave);
    if (hungUp)
        QMetaObject::invokeMethod(
            this, [this, number] { LineClosed(number); }, Qt::QueuedConnection);
}

void PtyControllerHost::TakeArrived() {
    std::vector<SimulatedController::ReceivedByte> got;
    {
        std::lock_guard<LineLock> g(lock_);
        got.swap(arrived_);
    }
    if (got.empty()) return;
    sim_.Arrived(got);
    // The pieces as they arrived: a character at a time on a line with a rate, else what came
    // together.
    for (size_t i = 0; i < got.size();) {
        QByteArray piece;
        const qint64 at = got[i].Ms;
        do piece += got[i++].Byte;
        while (baud_ == 0 && i < got.size() && got[i].Ms == at);
        emit BytesReceived(piece);
    }
}

void PtyControllerHost::CloseLine() {
    if (!lineUp_) return;
    HangUpAfter(0);
    if (line_.joinable()) line_.join();
    LineClosed(lineNumber_);
}

void PtyControllerHost::LineClosed(int number) {
    if (!lineUp_ || number != lineNumber_) return;
    if (line_.joinable()) line_.join();
    lineUp_ = false;
    // What arrived before the line went is the controller's.
    TakeArrived();
    if (!sim_.IsHungUp()) sim_.HangUp();
    emit Closed();
}
