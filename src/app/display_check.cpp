#include "app/display_check.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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

// The host's addresses for a TCP connection to the port, looked up within the wait; none when the
// look-up fails or takes longer. The system's resolver may take far longer than the wait (a name
// server that does not answer is asked again), and cannot be stopped: it runs on a thread of its
// own, touching only the look-up's own state, and is left to end alone when the wait is over.
addrinfo* LookUpWithin(HostLookUp lookUp, const QByteArray& host, const QByteArray& port, int waitMs) {
    struct LookUp {
        std::mutex Lock;
        std::condition_variable Ended;
        bool Done = false;
        bool GivenUp = false;
        addrinfo* Found = nullptr;
    };
    const auto state = std::make_shared<LookUp>();
    try {
        std::thread([state, lookUp, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            if (lookUp(host.constData(), port.constData(), &hints, &found) != 0) found = nullptr;
            const std::lock_guard lock(state->Lock);
            if (state->GivenUp) {
                if (found) ::freeaddrinfo(found);
                return;
            }
            state->Found = found;
            state->Done = true;
            state->Ended.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    std::unique_lock lock(state->Lock);
    if (!state->Ended.wait_for(lock, std::chrono::milliseconds(std::max(waitMs, 0)), [&] { return state->Done; })) {
        state->GivenUp = true;
        return nullptr;
    }
    return state->Found;
}

bool RemoteXServerAnswers(const QString& host, int port, int waitMs, HostLookUp lookUp) {
    const QDeadlineTimer deadline(waitMs);
    addrinfo* found =
        LookUpWithin(lookUp, QFile::encodeName(host), QByteArray::number(port), int(deadline.remainingTime()));
    bool answers = false;
    for (const addrinfo* a = found; a && !answers; a = a->ai_next)
        answers = Connects(a->ai_family, a->ai_socktype, a->ai_protocol, a->ai_addr, a->ai_addrlen,
                           int(deadline.remainingTime()));
    if (found) ::freeaddrinfo(found);
    return answers;
}

// A display name's number (N of "[host]:N[.S]"), and where its host ends; false when the text is
// no display name.
bool DisplayNumber(const QString& display, int& number, qsizetype& colon) {
    static const QRegularExpression numbers("^([0-9]+)(\\.[0-9]+)?$");
    colon = display.lastIndexOf(':');
    if (colon < 0) return false;
    const QRegularExpressionMatch m = numbers.match(display.mid(colon + 1));
    bool ok = false;
    number = m.hasMatch() ? m.captured(1).toInt(&ok) : -1;
    return ok;
}

// The socket a Wayland display name stands for: the name itself when it is a path, else in
// XDG_RUNTIME_DIR.
QString WaylandSocket(const QString& name) {
    if (QDir::isAbsolutePath(name)) return name;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + "/" + name;
}

// Why an X server that answers may not have let the station in: a screen it may not have (the
// number after the display's ".", other than 0), or its refusal.
QString XServerRefusalText(const QString& display) {
    const QString screen = display.mid(display.lastIndexOf(':') + 1).section('.', 1);
    if (!screen.isEmpty() && screen.toInt() != 0)
        return " (the X server there has no screen " + screen + ", or did not let the station in)";
    return " (the X server there did not let the station in)";
}

}  // namespace

bool IsXDisplayName(const QString& display) {
    int number = 0;
    qsizetype colon = 0;
    return DisplayNumber(display, number, colon);
}

bool XServerAnswers(const QString& display, int waitMs, HostLookUp lookUp) {
    int number = 0;
    qsizetype colon = 0;
    if (!DisplayNumber(display, number, colon) || number > 59535) return false;
    QString host = display.left(colon);
    if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
    if (host.isEmpty() || host == "unix") return LocalXServerAnswers(QString::number(number), waitMs);
    return RemoteXServerAnswers(host, 6000 + number, waitMs, lookUp);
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
                         (!IsXDisplayName(display) ? " (not a display name, which reads [HOST]:NUMBER)"
                          : XServerAnswers(display) ? XServerRefusalText(display)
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
