// Why a display named for the station cannot be used: whether a text is a display name, whether an
// X server answers at one (its host looked up within the wait), which fatal message of Qt's start
// is a display fault, and the words for a platform named without the display it needs.
#include <QTcpServer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/display_check.h"

namespace {

// A display number whose TCP port (6000 + N) nobody listens on now, and a server listening there.
int FreeDisplayNumber(QTcpServer& server) {
    for (int n = 150; n < 400; ++n)
        if (server.listen(QHostAddress::LocalHost, quint16(6000 + n))) return n;
    return -1;
}

// A local X server's abstract socket, as Linux servers listen on it, taking connections.
class AbstractXSocket {
public:
    explicit AbstractXSocket(int number) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     ::listen(fd_, 4) == 0;
    }
    ~AbstractXSocket() { Close(); }
    bool Listening() const { return listening_; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool listening_ = false;
};

// An environment variable set (or unset) while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) kept_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (kept_)
            qputenv(name_, *kept_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> kept_;
};

// A host look-up that does not end until the test lets it (as a name server that does not answer
// holds the system's resolver), or a minute has passed.
struct StuckLookUp {
    std::mutex Lock;
    std::condition_variable Freed;
    bool Free = false;
    std::atomic<int> Started{0}, Ended{0};
} stuck;

int LookUpThatHangs(const char*, const char*, const addrinfo*, addrinfo** found) {
    ++stuck.Started;
    std::unique_lock lock(stuck.Lock);
    stuck.Freed.wait_for(lock, std::chrono::minutes(1), [] { return stuck.Free; });
    *found = nullptr;
    ++stuck.Ended;
    return EAI_AGAIN;
}

}  // namespace

TEST(DisplayCheck, ADisplayNameIsAHostAColonAndANumber) {
    struct Case {
        const char* Name;
        bool Display;
    } cases[] = {
        {":0", true}, {":12.1", true}, {"unix:3", true}, {"localhost:10.0", true}, {"[::1]:0", true},
        {"garbage", false}, {"localhost", false}, {":", false}, {":x", false}, {"host:0.", false}, {"host:1.2.3", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsXDisplayName(c.Name), c.Display) << c.Name;
}

TEST(DisplayCheck, AHostWhoseLookUpDoesNotEndIsGivenUpWithinTheWait) {
    // The check returns (no X server answers there) while the look-up still hangs.
    EXPECT_FALSE(XServerAnswers("slow-name-server.example:0", 200, LookUpThatHangs));
    EXPECT_EQ(stuck.Started, 1);
    EXPECT_EQ(stuck.Ended, 0);
    {
        const std::lock_guard lock(stuck.Lock);
        stuck.Free = true;
    }
    stuck.Freed.notify_all();
    // The look-up, left to end alone, ends once freed (within two minutes: a failure bound only).
    for (int i = 0; i < 12000 && stuck.Ended == 0; ++i) usleep(10000);
    EXPECT_EQ(stuck.Ended, 1);
}

TEST(DisplayCheck, AnXServerAnswersOnlyWhereSomethingTakesTheConnection) {
    // A remote display ("localhost:N", as ssh forwarding names one) is TCP port 6000 + N.
    QTcpServer server;
    const int n = FreeDisplayNumber(server);
    ASSERT_GT(n, 0) << "no free port from 6150 on";
    for (const QString& name : {QString("localhost:%1").arg(n), QString("localhost:%1.0").arg(n),
                                QString("127.0.0.1:%1.0").arg(n)})
        EXPECT_TRUE(XServerAnswers(name, 2000)) << name.toStdString();
    server.close();
    // What ssh leaves behind when its X server is gone, and a display nobody serves.
    for (const QString& name : {QString("localhost:%1.0").arg(n), QString("127.0.0.1:%1").arg(n)})
        EXPECT_FALSE(XServerAnswers(name, 2000)) << name.toStdString();
    EXPECT_FALSE(XServerAnswers("no-such-host.invalid:0", 2000));
    EXPECT_FALSE(XServerAnswers("localhost", 2000));  // no display number

    // A local display (":N", "unix:N") is the server's socket.
    AbstractXSocket local(n);
    ASSERT_TRUE(local.Listening());
    EXPECT_TRUE(XServerAnswers(QString(":%1").arg(n), 2000));
    EXPECT_TRUE(XServerAnswers(QString("unix:%1.0").arg(n), 2000));
    local.Close();
    EXPECT_FALSE(XServerAnswers(QString(":%1").arg(n), 2000));
}

TEST(DisplayCheck, OnlyThePlatformPluginsFatalMessageIsADisplayFault) {
    struct Case {
        const char* Text;
        bool Display;
    } cases[] = {
        {"qt.qpa.xcb: could not connect to display :199\nqt.qpa.plugin: Could not load the Qt platform plugin "
         "\"xcb\" in \"\" even though it was found.\nThis application failed to start because no Qt platform "
         "plugin could be initialized. Reinstalling the application may fix this problem.\n\nAvailable platform "
         "plugins are: offscreen, xcb.",
         true},
        {"This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
         "application may fix this problem.",
         true},
        {"Could not find the Qt platform plugin \"nosuch\" in \"\"", true},
        {"Unknown scale factor rounding policy: Bogus. Supported values are: Round, Ceil.", false},
        {"ASSERT failure in QList::at: \"index out of range\"", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatformPluginFault(c.Text), c.Display) << c.Text;
}

TEST(DisplayCheck, TheXPlatformNamedWithoutADisplayOrWithNoDisplayNameSaysWhichIsMissing) {
    const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    const QString reason = "This application failed to start because no Qt platform plugin could be initialized.\n"
                           "Available platform plugins are: offscreen, xcb.";
    char program[] = "station";
    char* argv[] = {program, nullptr};
    {
        const ScopedVariable platform("QT_QPA_PLATFORM", QByteArray("xcb"));
        const ScopedVariable display("DISPLAY", std::nullopt);
        const QString said = UnusableDisplayText(1, argv, reason);
        EXPECT_TRUE(said.contains("QT_QPA_PLATFORM=\"xcb\" (Qt could not start it), DISPLAY is not set"))
            << said.toStdString();
    }
    {
        // A DISPLAY that names no display, where no X server could answer.
        const ScopedVariable platform("QT_QPA_PLATFORM", std::nullopt);
        const ScopedVariable display("DISPLAY", QByteArray("garbage"));
        const QString said = UnusableDisplayText(1, argv, reason);
        EXPECT_TRUE(said.contains("DISPLAY=\"garbage\" (not a display name, which reads [HOST]:NUMBER)"))
            << said.toStdString();
        EXPECT_FALSE(said.contains("answers")) << said.toStdString();
    }
    {
        // A platform of its own needs no DISPLAY: none is named.
        const ScopedVariable platform("QT_QPA_PLATFORM", QByteArray("nosuch"));
        const ScopedVariable display("DISPLAY", std::nullopt);
        EXPECT_FALSE(UnusableDisplayText(1, argv, reason).contains("DISPLAY is not set"));
    }
}
