#pragma once
// Why a display named for the station cannot be used, in the station's own words: what the start
// names (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM or -platform) and what stands in the way of
// each. main() says it when Qt can start none of the platforms named.
#include <QString>
#include <netdb.h>

// Whether a text is an X display name: "[host]:N[.S]", N and S numbers.
bool IsXDisplayName(const QString& display);

// How a host name is looked up (getaddrinfo's arguments and answer).
using HostLookUp = int (*)(const char* host, const char* service, const addrinfo* hints, addrinfo** found);

// Whether an X server answers at an X display name: a connection to its local socket (no host, or
// "unix") or to TCP port 6000 + N of the host is taken, the host looked up and the connection
// taken within waitMs in all. An X server that answers may still refuse the station (its access
// control).
bool XServerAnswers(const QString& display, int waitMs = 2000, HostLookUp lookUp = ::getaddrinfo);

// Whether a fatal message of Qt's start is the platform plugin's: Qt could start none of the
// platforms named. Any other fatal message is no display fault.
bool PlatformPluginFault(const QString& fatalText);

// What is said when Qt could start none of the platforms that the start names (the command line
// and the environment): each name that Qt tried, with what stands in its way. qtReason is Qt's
// own fatal message, which lists the platforms this Qt has.
QString UnusableDisplayText(int argc, char** argv, const QString& qtReason);
