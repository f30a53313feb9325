#include "platform/ppdev_port_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

PpdevPortIo::PpdevPortIo(const QString& device) {
    const QByteArray path = device.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error_ = device + ": " + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::ioctl(fd, PPCLAIM) != 0) {
        error_ = device + ": " + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return;
    }
    fd_ = fd;
}

PpdevPortIo::~PpdevPortIo() {
    if (fd_ < 0) return;
    ::ioctl(fd_, PPRELEASE);
    ::close(fd_);
}

uint8_t PpdevPortIo::ReadByte(uint16_t address) {
    if (fd_ < 0) return 0xFF;
    unsigned char v = 0xFF;
    int r = -1;
    switch (address & 3) {
    case 0: r = ::ioctl(fd_, PPRDATA, &v); break;
    case 1: r = ::ioctl(fd_, PPRSTATUS, &v); break;
    case 2: r = ::ioctl(fd_, PPRCONTROL, &v); break;
    default: break;
    }
    return r == 0 ? v : 0xFF;
}

void PpdevPortIo::WriteByte(uint16_t address, uint8_t value) {
    if (fd_ < 0) return;
    unsigned char v = value;
    switch (address & 3) {
    case 0: ::ioctl(fd_, PPWDATA, &v); break;
    case 2: ::ioctl(fd_, PPWCONTROL, &v); break;
    default: break;
    }
}
