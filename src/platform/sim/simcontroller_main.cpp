// The simulated controller behind a pseudo-terminal.
//
// Prints the device to open on its first line, then takes commands on stdin, one a line:
//   send TEXT        send TEXT (C escapes: \\ \n \r \t \xHH)
//   hex HEX          send the bytes written in hexadecimal
//   split N TEXT     send TEXT in pieces of N bytes, 30 ms apart
//   frame COUNT      send "<C>COUNT</C>"
//   status TEXT      send "<U>TEXT</U>"
//   garbage N        send N characters of printable text without tags
//   flood N          send N characters of text without frames
//   rotate on|off    turn the stone (encoder frames) or stop it
//   speed 7|8|9      speed level
//   cpr N            counts per revolution
//   interval MS      milliseconds between encoder frames
//   count N          set the encoder count
//   wiring straight|inverted   how the feed motor is wired (inverted: line 19 = 1)
//   state            print the machine state (place: the feed's steps toward the wheel)
//   hangup [N]       drop the line, or once N more characters have arrived
//   back             the line back after a hang-up (on the link, when one was asked)
//   quit             end
// and prints "recv TEXT" (escaped the same way) for every piece the station writes, "ok VERB"
// after each command, "state ..." and "hungup" when the line is dropped, "back DEVICE" when it is
// back. --baud RATE reads the line at RATE baud (ten bits a character); --link PATH keeps PATH a
// link to the device in use while the line is up.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

#include "platform/sim/pty_controller_host.h"

namespace {

void Print(const QString& line) {
    const QByteArray b = line.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray Unescape(const QString& text) {
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '\\' || i + 1 >= in.size()) {
            out += c;
            continue;
        }
        const char k = in[++i];
        switch (k) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x': {
            const QByteArray hex = in.mid(i + 1, 2);
            bool ok = false;
            const int v = hex.toInt(&ok, 16);
            if (ok && hex.size() == 2) {
                out += static_cast<char>(v);
                i += 2;
            } else {
                out += 'x';
            }
            break;
        }
        default: out += k; break;
        }
    }
    return out;
}

QString Escape(const QByteArray& bytes) {
    QString s;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\')
            s += "\\\\";
        else if (c >= 32 && c < 127)
            s += QChar(c);
        else
            s += QString("\\x%1").arg(c, 2, 16, QChar('0'));
    }
    return s;
}

class Script : public QObject {
public:
    Script(PtyControllerHost& host) : host_(host) {
        notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadInput(); });
    }

private:
    void ReadInput() {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            notifier_->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        input_.append(buf, static_cast<qsizetype>(n));
        qsizetype eol;
        while ((eol = input_.indexOf('\n')) >= 0) {
            QByteArray line = input_.left(eol);
            input_.remove(0, eol + 1);
            if (line.endsWith('\r')) line.chop(1);
            Run(QString::fromLatin1(line));
        }
    }

    void Run(const QString& line) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) return;
        const QString trimmed = line.trimmed();
        const qsizetype space = trimmed.indexOf(' ');
        const QString verb = space < 0 ? trimmed : trimmed.left(space);
        // The argument keeps its blanks (only the one blank after the verb is taken).
        const QString arg = space < 0 ? QString() : line.mid(line.indexOf(verb) + verb.size() + 1);
        SimulatedController& sim = host_.Sim();
        bool ok = true;
        if (verb == "send") {
            sim.SendBytes(Unescape(arg));
        } else if (verb == "hex") {
            sim.SendBytes(QByteArray::fromHex(arg.toLatin1()));
        } else if (verb == "split") {
            const qsizetype sp = arg.indexOf(' ');
            const int size = arg.left(sp).toInt(&ok);
            if (ok && size > 0 && sp > 0)
                sim.SendInPieces(Unescape(arg.mid(sp + 1)), size, 30);
            else
                ok = false;
        } else if (verb == "frame") {
            sim.SendEncoderFrame(Unescape(arg));
        } else if (verb == "status") {
            sim.SendStatus(Unescape(arg));
        } else if (verb == "garbage") {
            sim.SendGarbage(arg.toInt(&ok));
        } else if (verb == "flood") {
            sim.Flood(arg.toInt(&ok));
        } else if (verb == "rotate") {
            if (arg.trimmed() == "on")
                sim.Receive("I");
            else if (arg.trimmed() == "off")
                sim.Receive("H");
            else
                ok = false;
        } else if (verb == "speed") {
            const int level = arg.toInt(&ok);
            ok = ok && level >= 7 && level <= 9;
            if (ok) sim.Receive(QByteArray(1, static_cast<char>('0' + level)));
        } else if (verb == "cpr") {
            const int cpr = arg.toInt(&ok);
            if (ok) sim.SetCountsPerRevolution(cpr);
        } else if (verb == "interval") {
            const int ms = arg.toInt(&ok);
            if (ok) sim.SetFrameIntervalMs(ms);
        } else if (verb == "count") {
            const qlonglong count = arg.toLongLong(&ok);
            if (ok) sim.SetEncoderCount(count);
        } else if (verb == "wiring") {
            if (arg.trimmed() == "straight" || arg.trimmed() == "inverted")
                sim.SetFeedWiringInverted(arg.trimmed() == "inverted");
            else
                ok = false;
        } else if (verb == "state") {
            Print("state " + sim.StateText());
        } else if (verb == "hangup") {
            if (arg.trimmed().isEmpty()) {
                sim.HangUp();
            } else {
                const int after = arg.toInt(&ok);
                ok = ok && after >= 0;
                if (ok) host_.HangUpAfter(after);
            }
        } else if (verb == "back") {
            QString error;
            ok = host_.LineBack(&error);
            Print(ok ? "back " + host_.SlaveName() : "error no pseudo-terminal: " + error);
            if (!ok) return;
        } else if (verb == "quit") {
            Print("ok quit");
            QCoreApplication::quit();
            return;
        } else {
            Print("error unknown command " + verb);
            return;
        }
        Print(ok ? "ok " + verb : "error bad argument for " + verb);
    }

    PtyControllerHost& host_;
    QSocketNotifier* notifier_;
    QByteArray input_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("station-simcontroller");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The simulated controller of the bruting machine, for trying a station's real serial path\n"
        "without the machine: it opens a pseudo-terminal, prints its device (such as /dev/pts/7)\n"
        "on its first line and answers the station's command characters there with encoder and\n"
        "status frames, as the machine's controller does.\n"
        "\n"
        "Point a station at it in the program folder's station.ini, then start the station while\n"
        "this program runs:\n"
        "  [platform]\n"
        "  controller=serial\n"
        "  serial_device=/dev/pts/7     (the device it printed, or the --link path)\n"
        "\n"
        "With --baud 9600 it reads the line as the machine's controller does, 960 characters a\n"
        "second, what the station wrote meanwhile waiting in the terminal as in a serial port;\n"
        "\"recv\" lines then come a character at a time. Without it, it reads what comes at once.\n"
        "With --link PATH it keeps PATH a link to the device in use while the line is up: a hang-up\n"
        "removes it and \"back\" makes it again, so that the station finds the line again on the\n"
        "same device name, as a USB adapter's stable name goes and comes back with the adapter.\n"
        "\n"
        "It takes commands on its standard input, one a line, and prints \"recv TEXT\" for what the\n"
        "station writes and \"ok COMMAND\" after each command:\n"
        "  send TEXT         send TEXT (C escapes: \\\\ \\n \\r \\t \\xHH)\n"
        "  hex HEX           send the bytes written in hexadecimal\n"
        "  split N TEXT      send TEXT in pieces of N bytes, 30 ms apart\n"
        "  frame COUNT       send an encoder frame <C>COUNT</C>\n"
        "  status TEXT       send a status frame <U>TEXT</U>\n"
        "  garbage N         send N characters of printable text without tags\n"
        "  flood N           send N characters of text without frames\n"
        "  rotate on|off     turn the stone (encoder frames) or stop it\n"
        "  speed 7|8|9       speed level\n"
        "  cpr N             counts per revolution\n"
        "  interval MS       milliseconds between encoder frames\n"
        "  count N           set the encoder count\n"
        "  wiring straight|inverted\n"
        "                    how the feed motor is wired: inverted when direction signal 0\n"
        "                    takes the feed toward the wheel (the station's register line 19 = 1)\n"
        "  state             print the machine state (place: the feed's steps toward the wheel,\n"
        "                    reach: the farthest it stood)\n"
        "  hangup            drop the line (a controller switched off, a cable pulled)\n"
        "  hangup N          drop the line once N more characters have arrived, in the middle\n"
        "                    of what the station sends (a feed move: four characters a pulse)\n"
        "  back              the line back after a hang-up: a new pseudo-terminal, printed as\n"
        "                    \"back DEVICE\" (the --link path names it)\n"
        "  quit              end (so does the end of the input)");
    parser.addHelpOption();
    QCommandLineOption baudOption("baud", "Read the line at RATE baud (ten bits a character).", "RATE");
    QCommandLineOption linkOption(
        "link", "Keep PATH a symbolic link to the device in use while the line is up.", "PATH");
    parser.addOption(baudOption);
    parser.addOption(linkOption);
    parser.process(app);
    PtyControllerHost host;
    if (parser.isSet(baudOption)) {
        bool ok = false;
        const int baud = parser.value(baudOption).toInt(&ok);
        if (!ok || baud < 10) {
            std::fprintf(stderr, "--baud takes a rate of 10 baud or more, not \"%s\"\n",
                         parser.value(baudOption).toLocal8Bit().constData());
            return 2;
        }
        host.SetBaud(baud);
    }
    if (parser.isSet(linkOption)) host.SetLinkPath(parser.value(linkOption));
    QString error;
    if (!host.Start(&error)) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    Print(host.SlaveName());
    QObject::connect(&host, &PtyControllerHost::BytesReceived,
                     [](const QByteArray& bytes) { Print("recv " + Escape(bytes)); });
    QObject::connect(&host, &PtyControllerHost::Closed, [] { Print("hungup"); });
    Script script(host);
    return app.exec();
}
