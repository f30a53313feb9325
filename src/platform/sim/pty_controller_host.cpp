#include "platform/sim/pty_controller_host.h"

#include <QSocketNotifier>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyControllerHost::PtyControllerHost(QObject* parent) : QObject(parent) {
    connect(&sim_, &SimulatedController::Outgoing, this, &PtyControllerHost::Write);
    connect(&sim_, &SimulatedController::HungUp, this, &PtyControllerHost::CloseLine);
}

PtyControllerHost::~PtyControllerHost() {
    sim_.disconnect(this);
    CloseLine();
}

bool PtyControllerHost::Start(QString* error) {
    if (master_ >= 0) return true;
    int master = -1, slave = -1;
    char name[PATH_MAX] = {};
    struct termios raw {};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    master_ = master;
    // The slave end stays open here as well, so that the master does not see a hang-up while
    // the station has not opened the device yet or has closed it.
    slave_ = slave;
    slaveName_ = QString::fromLocal8Bit(name);
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PtyControllerHost::OnReadable);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PtyControllerHost::OnWritable);
    sim_.Reconnect();
    return true;
}

void PtyControllerHost::OnReadable() {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            const QByteArray bytes(buf, static_cast<qsizetype>(n));
            sim_.Receive(bytes);
            emit BytesReceived(bytes);
            if (master_ < 0) return;  // the simulation hung up on what it read
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // EAGAIN, or nothing more to read
    }
}

void PtyControllerHost::Write(const QByteArray& bytes) {
    if (master_ < 0) return;
    pending_ += bytes;
    Flush();
}

void PtyControllerHost::OnWritable() { Flush(); }

void PtyControllerHost::Flush() {
    while (master_ >= 0 && !pending_.isEmpty()) {
        const ssize_t n = ::write(master_, pending_.constData(), static_cast<size_t>(pending_.size()));
        if (n > 0) {
            pending_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // the terminal's buffer is full: go on when it drains
    }
    if (writeNotifier_) writeNotifier_->setEnabled(master_ >= 0 && !pending_.isEmpty());
}

void PtyControllerHost::CloseLine() {
    if (master_ < 0) return;
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    pending_.clear();
    ::close(master_);
    master_ = -1;
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
    emit Closed();
}
