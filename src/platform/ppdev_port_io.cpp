#include "platform/ppdev_port_io.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/diagnostic_log.h"

namespace {

// The parallel port devices there are, for a message about a port that did not open.
QString ParallelPortsPresent() {
    const QStringList names = QDir("/dev").entryList({"parport*"}, QDir::System | QDir::Files);
    QStringList paths;
    for (const QString& name : names) paths << "/dev/" + name;
    return paths.isEmpty() ? QString("Parallel ports present: none.")
                           : QString("Parallel ports present: %1.").arg(paths.join(", "));
}

// What the station says of a port that did not open or could not be claimed: the device, the
// system's reason and the usual cure.
QString PortProblem(const QString& device, int error, bool claiming) {
    QString text =
        QString("The parallel port %1 cannot be %2: %3.")
            .arg(device, claiming ? "claimed" : "opened", QString::fromLocal8Bit(std::strerror(error)));
    switch (error) {
    case EACCES:
    case EPERM:
        text +=
            " This user may not use the port: a user of the parallel port belongs in the group \"lp\" "
            "(sudo usermod -aG lp $USER, then log in again).";
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        text +=
            " The port is reached through the ppdev driver: load it (sudo modprobe ppdev; add \"ppdev\" "
            "to /etc/modules to load it at every start) and check port_device in station.ini. " +
            ParallelPortsPresent();
        break;
    case EBUSY: text += " Another program or driver holds the port."; break;
    case ENOTTY: text += " The device is no parallel port: check port_device in station.ini."; break;
    default: break;
    }
    text += " The stage and the laser are not driven.";
    return text;
}

}  // namespace

PpdevPortIo::PpdevPortIo(const QString& device) {
    const QByteArray path = device.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        problem_ = PortProblem(device, errno, false);
    } else if (::ioctl(fd, PPCLAIM) != 0) {
        problem_ = PortProblem(device, errno, true);
        ::close(fd);
    } else {
        fd_ = fd;
        return;
    }
    qCWarning(PlatformLog).noquote() << problem_;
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
