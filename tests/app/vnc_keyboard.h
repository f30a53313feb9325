#pragma once
// Typing into a station program that runs on Qt's VNC platform, as an operator types.
#include <QByteArray>
#include <QTcpSocket>

// A free TCP port on this computer (for the program's VNC server).
int FreePort();

// A VNC viewer that only types: the RFB handshake of Qt's VNC server (protocol 3.3, no
// security), then key presses and releases as X key symbols.
class VncKeyboard {
public:
    static constexpr quint32 AltKey = 0xffe9;
    // Connects to the server on `port`, trying again until `timeoutMs` has passed.
    bool Connect(int port, int timeoutMs);
    void Key(quint32 symbol, bool down);
    // A Latin-1 key, pressed and released (its key symbol is its character).
    void Type(char key);
    // A chord as a person types it: the modifier down first, released last.
    void TypeWith(quint32 modifier, char key);

private:
    QByteArray Read(int n);
    bool Handshake();
    QTcpSocket socket_;
};
