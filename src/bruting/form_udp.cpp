/*
 * Sends a typed request to a device over UDP a set number of times and shows what comes back.
 * Start checks the boxes, copies the target and loop count into members, binds the socket if
 * needed and starts the timer; each timer tick then sends one datagram. Replies arrive on their
 * own through the socket's signal, so sending doesn't wait for them. The peer address and port
 * kept at Start serve both sides: they aim the requests and decide which datagrams are accepted.
 */
#include "bruting/form_udp.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>

#include "base/numeric.h"
#include "core/core_services.h"

namespace {

// A whole number in [low, high] as the box holds it (blanks around it allowed).
bool WholeNumberIn(const QString& text, int low, int high, int& value) {
    // Empty text, "1.5" and numbers too large for an int all fail in toInt. The caller's value is
    // written only on success, so a refused text leaves it as it was.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < low || v > high) return false;
    value = v;
    return true;
}

}  // namespace

Form_UDP::Form_UDP(Station& st) : st_(st) {
    setObjectName("Form_UDP");
    setWindowTitle("Form_UDP");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Whole-number division: 305 by 189 pixels.
    resize(4575 / 15, 2835 / 15);
    auto* grid = new QGridLayout(this);
    auto box = [this](QLineEdit*& member, const char* name) {
        member = new QLineEdit(this);
        member->setObjectName(name);
    };
    box(address, "address");
    box(port, "port");
    box(text, "text");
    box(loopcnt, "loopcnt");
    box(Text1, "Text1");
    responce = new QPlainTextEdit(this);
    responce->setObjectName("responce");
    responce->setReadOnly(true);
    responce->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto button = [this](QPushButton*& member, const QString& caption, const char* name) {
        member = new QPushButton(caption, this);
        member->setObjectName(name);
    };
    button(Command1, "&Start", "Command1");
    button(Command2, "S&top", "Command2");
    button(Command3, "CLEAR", "Command3");
    Command1->setDefault(true);
    status2 = new QLabel("Packet's Sent: 0", this);
    status2->setObjectName("status2");
    Status1 = new QLabel("Bytes Recieved: 0", this);
    Status1->setObjectName("Status1");
    grid->addWidget(new QLabel("Address:", this), 0, 0);
    grid->addWidget(address, 0, 1);
    grid->addWidget(new QLabel("Port:", this), 0, 2);
    grid->addWidget(port, 0, 3);
    grid->addWidget(new QLabel("String:", this), 1, 0);
    grid->addWidget(text, 1, 1);
    grid->addWidget(new QLabel("Loop:", this), 1, 2);
    grid->addWidget(loopcnt, 1, 3);
    grid->addWidget(responce, 2, 0, 1, 3);
    grid->addWidget(Text1, 2, 3);
    grid->addWidget(Command1, 3, 0);
    grid->addWidget(Command2, 3, 1);
    grid->addWidget(Command3, 3, 2);
    grid->addWidget(status2, 4, 0, 1, 2);
    grid->addWidget(Status1, 4, 2, 1, 2);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Winsock1 = new QUdpSocket(this);
    Winsock1->setObjectName("Winsock1");

    // Load: the proposed device, as the station's settings name it.
    address->setText(st_.platform.Ini.Value("bruting/sensor_address"));
    port->setText("64000");
    text->setText("M0");
    loopcnt->setText("1");

    connect(Command1, &QPushButton::clicked, this, &Form_UDP::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form_UDP::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form_UDP::Command3_Click);
    connect(Timer1, &QTimer::timeout, this, &Form_UDP::Timer1_Timer);
    connect(Winsock1, &QUdpSocket::readyRead, this, &Form_UDP::Winsock1_DataArrival);
    connect(Winsock1, &QUdpSocket::errorOccurred, this, [this] {
        // The timer stops before the message goes up, so that the loop doesn't go on sending after
        // a socket error.
        Timer1->stop();
        st_.Ask().Message(Winsock1->errorString(), QString(), PromptIcon::Critical);
    });
}

// The boxes are checked in order and the first problem is the one told. Everything is read into
// locals first, so a refused Start leaves the peer and loop count of a running loop untouched.
void Form_UDP::Command1_Click() {
    const QHostAddress peer(address->text().trimmed());
    int devicePort = 0, loops = 0;
    QString problem;
    if (peer.isNull())
        problem = "The address \"" + Excerpt(address->text().trimmed()) +
                  "\" is not an IP address (such as 192.168.1.10).";
    else if (!WholeNumberIn(port->text(), 1, 65535, devicePort))
        problem = "The port must be a whole number from 1 to 65535.";
    else if (!WholeNumberIn(loopcnt->text(), 1, 1000000, loops))
        problem = "The loop count must be a whole number of at least 1.";
    if (!problem.isEmpty()) {
        st_.Ask().Message(problem + " Nothing was sent.", QString(), PromptIcon::Information);
        return;
    }
    peer_ = peer;
    peerPort_ = static_cast<quint16>(devicePort);
    loops_ = loops;
    // The socket stays bound between loops, so a second Start skips this and keeps the same local
    // port. A local port of 0 lets the system pick a free one.
    if (Winsock1->state() != QAbstractSocket::BoundState) {
        // 0 to 65535, checked as station.ini is read.
        const int localPort = st_.platform.Ini.Whole("bruting/sensor_local_port");
        if (!Winsock1->bind(QHostAddress::Any, static_cast<quint16>(localPort)))
            st_.Ask().Message("Couldn't send packets", QString(), PromptIcon::Information);
    }
    Timer1->setInterval(1);
    Timer1->start();
}

void Form_UDP::Timer1_Timer() {
    // With loops_ = 3 the ticks send at counts 1, 2 and 3; the third sets the count back to 0 and
    // stops the timer, while the label goes on showing 3. SentCount then gives 0.
    ++count_;
    // The request text is read from the box at each tick, so an edit during a loop goes out with
    // the next datagram; the peer and port stay those taken at Start.
    Winsock1->writeDatagram(text->text().toLatin1() + "\r\n", peer_, peerPort_);
    status2->setText("Packet's Sent: " + QString::number(count_));
    if (count_ >= loops_) {
        count_ = 0;
        Timer1->stop();
    }
}

void Form_UDP::Winsock1_DataArrival() {
    // Takes all waiting datagrams in one go, since readyRead isn't emitted again for those left
    // unread.
    while (Winsock1->hasPendingDatagrams()) {
        const qint64 size = Winsock1->pendingDatagramSize();
        // The buffer holds at most 513 bytes, and a size of -1 becomes 0. A datagram of 600 bytes
        // is cut to 513 here but still refused below, because the test uses its announced size.
        QByteArray data(static_cast<int>(std::clamp<qint64>(size, 0, MaxReplyBytes + 1)), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        // Every datagram is read before it is judged: a refused one has to leave the queue too, or
        // the loop would meet it again. The tolerant comparison below lets an IPv4 sender match
        // when the socket reports it in its IPv6-mapped form.
        Winsock1->readDatagram(data.data(), data.size(), &sender, &senderPort);
        // Only the device the requests went to answers; anything else, or too long, is dropped.
        if (size > MaxReplyBytes || senderPort != peerPort_ ||
            !sender.isEqual(peer_, QHostAddress::TolerantConversion))
            continue;
        const QString reply = QString::fromLatin1(data.left(static_cast<int>(size)));
        // The first three characters are skipped and the number after them is scaled: 12345 shows
        // as 1.2345.
        Text1->setText(num::GeneralText(num::ReadNumber(reply.mid(3)) * 0.0001));
        // Replaces the text, so the box shows just the latest accepted reply.
        responce->setPlainText(reply + "\r\n");
    }
}

void Form_UDP::Command2_Click() {
    Timer1->stop();
    // Without this a stopped loop's count would carry over, and the next Start would send fewer
    // requests than asked. The socket stays bound, so late replies are still shown.
    count_ = 0;
}

void Form_UDP::Command3_Click() { responce->clear(); }

void Form_UDP::keyPressEvent(QKeyEvent* e) {
    // Esc acts as Stop and goes no further; other keys get the usual handling.
    if (e->key() == Qt::Key_Escape) {
        Command2_Click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Form_UDP::closeEvent(QCloseEvent* e) {
    Timer1->stop();
    e->accept();
    // Release stays last, after the timer is stopped and the event accepted, so that nothing here
    // uses the form once it is let go.
    st_.windows.Release<Form_UDP>();
}
