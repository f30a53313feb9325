#include "app/display_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The platform names that the command line (-platform) or QT_QPA_PLATFORM gives Qt to try, in
// order, without their options; empty when none is named.
QStringList NamedPlatforms(int argc, char** argv, QString* namedAs) {
    QString value;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray a(argv[i]);
        if ((a == "-platform" || a == "--platform") && argv[i + 1][0] != '\0') {
            value = QString::fromLocal8Bit(argv[i + 1]);
            *namedAs = "-platform \"" + value + "\"";
        }
    }
    if (value.isEmpty() && !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        value = qEnvironmentVariable("QT_QPA_PLATFORM");
        *namedAs = "QT_QPA_PLATFORM=\"" + value + "\"";
    }
    QStringList names;
    for (const QString& entry : value.split(';', Qt::SkipEmptyParts)) names << entry.section(':', 0, 0).trimmed();
    return names;
}

// Connects a socket of the family to the address within the wait, without blocking; true when
// the far end took the connection.
bool Connects(int family, int type, int protocol, const sockaddr* address, socklen_t length, int waitMs) {
    const int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) return false;
    bool taken = ::connect(fd, address, length) == 0;
    if (!taken && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        taken = ::poll(&p, 1, waitMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                error == 0;
    }
    ::close(fd);
    return taken;
}

// A local X server's socket: the abstract one Linux servers listen on, then the file.
bool LocalXServerAnswers(const QString& number, int waitMs) {
    const QByteArray path = QFile::encodeName("/tmp/.X11-unix/X" + number);
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t at = abstract ? 1 : 0;
        if (at + size_t(path.size()) >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path + at, path.constData(), size_t(path.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + at + size_t(path.size()) + (abstract ? 0 : 1));
        if (Connects(AF_UNIX, SOCK_STREAM, 0, reinterpret_cast<const sockaddr*>(&address), length, waitMs))
            return true;
    }
    return false;
}

bool RemoteXServerAnswers(const QString& host, int port, int waitMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(QFile::encodeName(host).constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool answers = false;
    for (const addrinfo* a = found; a && !answers; a = a->ai_next)
        answers = Connects(a->ai_family, a->ai_socktype, a->ai_protocol, a->ai_addr, a->ai_addrlen, waitMs);
    ::freeaddrinfo(found);
    return answers;
}

// The socket a Wayland display name stands for: the name itself when it is a path, else in
// XDG_RUNTIME_DIR.
QString WaylandSocket(const QString& name) {
    if (QDir::isAbsolutePath(name)) return name;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + "/" + name;
}

}  // namespace

bool XServerAnswers(const QString& display, int waitMs) {
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0) return false;
    QString host = display.left(colon);
    if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
    bool ok = false;
    const int number = display.mid(colon + 1).section('.', 0, 0).toInt(&ok);
    if (!ok || number < 0 || number > 59535) return false;
    if (host.isEmpty() || host == "unix") return LocalXServerAnswers(QString::number(number), waitMs);
    return RemoteXServerAnswers(host, 6000 + number, waitMs);
}

bool PlatformPluginFault(const QString& fatalText) {
    // "This application failed to start because no Qt platform plugin could be initialized.",
    // "Could not find the Qt platform plugin ...", "Could not load the Qt platform plugin ...".
    return fatalText.contains(QLatin1String("Qt platform plugin"));
}

QString UnusableDisplayText(int argc, char** argv, const QString& qtReason) {
    QString namedAs;
    const QStringList platforms = NamedPlatforms(argc, argv, &namedAs);
    auto tried = [&](const QString& prefix) {
        if (platforms.isEmpty()) return true;
        for (const QString& p : platforms)
            if (p.startsWith(prefix)) return true;
        return false;
    };
    QStringList parts;
    if (!platforms.isEmpty()) {
        static const QRegularExpression available("Available platform plugins are: ([^\\n]*?)\\.?\\s*$",
                                                  QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = available.match(qtReason);
        const QString has = m.hasMatch() ? m.captured(1).trimmed() : QString();
        const QStringList hasList = has.split(QRegularExpression(",\\s*"), Qt::SkipEmptyParts);
        QStringList missing;
        for (const QString& p : platforms)
            if (!hasList.isEmpty() && !hasList.contains(p)) missing << p;
        parts << namedAs + (missing.size() == platforms.size()
                                ? " (a platform this Qt does not have; it has " + has + ")"
                                : QString(" (Qt could not start it)"));
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    if (tried("xcb")) {
        if (!display.isEmpty())
            parts << "DISPLAY=\"" + display + "\"" +
                         (XServerAnswers(display) ? " (the X server there did not let the station in)"
                                                  : " (no X server answers there)");
        else if (!platforms.isEmpty())
            parts << "DISPLAY is not set (the X platform needs it to find its X server)";
    }
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty() && tried("wayland")) {
        const QString socket = WaylandSocket(wayland);
        QString why;
        if (socket.isEmpty())
            why = "no Wayland compositor can be reached: XDG_RUNTIME_DIR is not set";
        else if (QFileInfo::exists(socket))
            why = "the Wayland compositor there did not let the station in";
        else
            why = "no Wayland compositor answers there: " + socket + " is missing";
        parts << "WAYLAND_DISPLAY=\"" + wayland + "\" (" + why + ")";
    }
    if (parts.isEmpty()) parts << "Qt could start no platform";
    return "the display named cannot be used: " + parts.join(", ") +
           ". Start it in a desktop session, or name a display that is there (DISPLAY=:0).";
}
