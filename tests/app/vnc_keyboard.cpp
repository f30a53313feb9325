#include "vnc_keyboard.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

#include "test_support.h"

int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool VncKeyboard::Connect(int port, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        socket_.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket_.waitForConnected(500)) return Handshake();
        socket_.abort();
        QThread::msleep(200);
    }
    return false;
}

void VncKeyboard::Key(quint32 symbol, bool down) {
    QByteArray event(8, '\0');
    event[0] = 4;  // KeyEvent
    event[1] = down ? 1 : 0;
    for (int i = 0; i < 4; ++i) event[4 + i] = char((symbol >> (8 * (3 - i))) & 0xff);
    socket_.write(event);
    socket_.waitForBytesWritten(1000);
    ProcessEventsFor(60);
}

void VncKeyboard::Type(char key) {
    Key(quint32(uchar(key)), true);
    Key(quint32(uchar(key)), false);
}

void VncKeyboard::TypeWith(quint32 modifier, char key) {
    Key(modifier, true);
    Type(key);
    Key(modifier, false);
}

QByteArray VncKeyboard::Read(int n) {
    QByteArray b;
    while (b.size() < n && (socket_.bytesAvailable() > 0 || socket_.waitForReadyRead(5000)))
        b += socket_.read(n - b.size());
    return b;
}

bool VncKeyboard::Handshake() {
    const QByteArray version = Read(12);
    if (!version.startsWith("RFB ")) return false;
    socket_.write(version);
    if (Read(4).size() != 4) return false;  // the security type
    socket_.write(QByteArray(1, '\1'));     // shared
    const QByteArray init = Read(24);
    if (init.size() != 24) return false;
    const int nameLength =
        (uchar(init[20]) << 24) | (uchar(init[21]) << 16) | (uchar(init[22]) << 8) | uchar(init[23]);
    return Read(nameLength).size() == nameLength;
}
