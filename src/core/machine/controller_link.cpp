// The controller link: open/close, sending command characters, the receive parser.
#include <limits>

#include "core/core_services.h"
#include "core/machine/command_characters.h"
#include "core/machine/machine_internal.h"
#include "core/machine/machine_services.h"
#include "platform/platform_services.h"

namespace {

// Above this many characters the receive buffer keeps only what may still become a frame.
constexpr int ReceiveBufferLimit = 4096;

// 1-based position of the last occurrence of tag in text, 0 when absent.
int LastPosition(const QString& text, QLatin1StringView tag) {
    return static_cast<int>(text.lastIndexOf(tag)) + 1;
}

// Mid$(text, start, length) with a 1-based start.
QString Mid(const QString& text, int start, int length) { return text.mid(start - 1, length); }

// An encoder count is a whole number, optionally signed, with blanks allowed around it, within
// the controller's 32-bit counter: a longer number is no count the machine can send.
bool IsWholeCount(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const int digits = static_cast<int>(t.size()) - i;
    if (digits < 1 || digits > 10) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

void KeepLast(QString& buffer, int count) {
    if (count >= 0 && buffer.size() > count) buffer = buffer.right(count);
}

// Text that forms no frame piles up while the angle stays the same; keep the buffer bounded but
// never drop a frame that is still arriving.
void BoundReceiveBuffer(QString& buffer) {
    if (buffer.size() <= ReceiveBufferLimit) return;
    qsizetype from =
        std::max(buffer.lastIndexOf(QLatin1StringView("<C>")), buffer.lastIndexOf(QLatin1StringView("<U>")));
    if (from < 0 || buffer.size() - from > ReceiveBufferLimit) from = buffer.lastIndexOf('<');
    if (from < 0 || buffer.size() - from > ReceiveBufferLimit)
        buffer.clear();
    else
        buffer = buffer.mid(from);
}

const QString LinkTitle = QStringLiteral("Controller link");

void ControllerLineLost(Station& st, const QString& reason) {
    if (st.platform.Controller) st.platform.Controller->Close();
    qCWarning(CoreLog).noquote() << "controller line lost:"
                                 << (reason.isEmpty() ? QString("no reason given") : reason);
    if (st.core.LinkLost) return;
    st.core.LinkLost = true;
    // A running job pauses first, so that nothing more of it goes into a dead line.
    Tell(st.events.ControllerLineLost);
    QString text = "The line to the machine controller was lost";
    if (!reason.isEmpty()) text += " (" + reason + ")";
    text +=
        ". The machine keeps its last command and may still be moving: stop it at the machine.\n"
        "Commands are no longer sent and the stone angle is no longer updated; a bruting run is "
        "paused. START and the feed's manual moves try the line again.";
    st.Ask().Ask(text, "Controller link", PromptIcon::Warning, PromptButtons::Ok);
}

// Opens the port of the link; a port that cannot be opened leaves the link closed (every sender
// then sends nothing) and its reason in the log.
bool OpenLine(Station& st) {
    ControllerPort* port = st.platform.Controller.get();
    if (!port) return false;
    port->OnReceived = [&st](const QByteArray& bytes) { HandleInput(st, textfile::DecodeCp1252(bytes)); };
    port->OnError = [&st](const QString& reason) { ControllerLineLost(st, reason); };
    port->OnLineNews = [&st] { PumpLine(st); };
    if (port->IsOpen()) return true;
    // 9600 baud, no parity, 8 data bits, 1 stop bit, DTR off.
    if (!port->Open(st.core.ControllerPort)) {
        qCWarning(CoreLog).noquote() << QString("controller line: port %1 cannot be opened%2")
                                            .arg(st.core.ControllerPort)
                                            .arg(port->Problem().isEmpty() ? QString()
                                                                           : ": " + port->Problem());
        return false;
    }
    qCInfo(CoreLog) << "controller line opened on port" << st.core.ControllerPort;
    st.core.LinkLost = false;
    st.core.LinkOpenedOnce = true;
    return true;
}

}  // namespace

bool OpenControllerLink(Station& st) {
    if (OpenLine(st)) return true;
    // A line that did not open is tried again as a lost one is: by START and the feed's manual
    // moves, once the controller or its adapter is there.
    st.core.LinkLost = true;
    // The operator is told which device did not open, and why.
    if (st.platform.Controller && !st.platform.Controller->Problem().isEmpty())
        st.Ask().Message(st.platform.Controller->Problem(), "Controller link", PromptIcon::Warning);
    return false;
}

QString ControllerLineProblem(const Station& st) {
    return st.platform.Controller ? st.platform.Controller->Problem() : QString();
}

QString ControllerLineDown(const Station& st) {
    return st.core.LinkOpenedOnce ? QString("The line to the machine controller is lost")
                                  : QString("The line to the machine controller is not open");
}

bool ControllerLineBack(Station& st) {
    if (!st.core.LinkLost) return true;
    // The device of a line that was lost may be there again (a cable plugged back in).
    return OpenLine(st);
}

void CloseControllerLink(Station& st) {
    if (ControllerLinkOpen(st)) {
        // The moves stop between characters; the commands asked go first, for a while.
        CutFeedMoves(st);
        PumpLine(st);
        const bool gone = st.platform.Controller->Writer().WaitIdle(std::chrono::steady_clock::now() + ExitLineBound);
        if (!gone)
            qCWarning(CoreLog) << "controller line: the last characters had not gone within"
                               << ExitLineBound.count() << "s; the line closes all the same";
        qCInfo(CoreLog) << "controller line closed";
    }
    if (st.platform.Controller) st.platform.Controller->Close();
    // The moves still on the line end with what went.
    PumpLine(st);
}

bool ControllerLinkOpen(const Station& st) {
    return st.platform.Controller && st.platform.Controller->IsOpen();
}

bool SendMachineCommand(Station& st, char command) {
    if (!ControllerLinkOpen(st)) return false;
    // Every command that moves the machine goes only for the one who holds it; the feed's own
    // characters are granted pulse by pulse (PulseMotorSteps, FeedTenSteps), and the probe and the
    // encoder's reset move nothing.
    if (CommandCharacter::MovesTheMachine(command)) {
        if (RefuseMachineOutput(st, MachineOutput::Command)) return false;
        LaserOutBeforeMove(st, "a command that moves the machine");
    }
    return HandCommand(st, command);
}

bool FeedLineOpen(Station& st) {
    // A notice that the line was down goes once a move finds it open.
    if (ControllerLinkOpen(st)) {
        st.Ask().EndNotice(LinkTitle);
        return true;
    }
    if (!st.core.LinkLost || !IsManualFeedMove(MachineAsker(st))) return false;
    if (ControllerLineBack(st)) {
        st.Ask().EndNotice(LinkTitle);
        return true;
    }
    const QString why = ControllerLineProblem(st);
    TellOncePerCommand(st,
                       ControllerLineDown(st) + ", so the feed does not move.\n" +
                           (why.isEmpty() ? QString() : why + "\n") +
                           "Check the line and the controller, then try again.",
                       LinkTitle);
    return false;
}

void HandleInput(Station& st, const QString& text) {
    CoreState& c = st.core;
    QString& buffer = c.ReceiveBuffer;
    buffer += text;
    if (buffer.size() < 14) {
        Tell(st.events.ReceiveBufferChanged);
        return;
    }

    // Encoder frame: the last "<C>" and the last "</C>".
    int s = LastPosition(buffer, QLatin1StringView("<C>"));
    int e = LastPosition(buffer, QLatin1StringView("</C>"));
    if (s > 0 && e > 0 && e > s) {
        const QString countText = Mid(buffer, s + 3, e - s - 3);
        if (c.CountsPerRevolution <= 0 || !IsWholeCount(countText)) {
            // No angle can be had from this frame: the angle stays, and so does the buffer, which
            // is cut only after a changed angle (its bound keeps it small).
        } else {
            const double count = num::ReadNumber(countText);
            const QString angleText = num::GeneralText(count * 360.0 / c.CountsPerRevolution);
            c.EncoderAngle = num::RoundTo(num::ReadNumber(angleText), 2);
            c.StoneAngle = num::RoundTo(c.EncoderAngle + c.AngleOffset, 2);
            Tell(st.events.EncoderFrameRead, angleText, num::GeneralText(c.StoneAngle));
            if (c.StoneAngle != static_cast<double>(c.LastShownAngle)) {
                c.LastShownAngle = static_cast<float>(c.StoneAngle);
                KeepLast(buffer, e - s + 8);
                Tell(st.events.PlanInputsChanged);
            }
        }
    }

    // Status frame: the last "<U>" and the last "</U>".
    s = LastPosition(buffer, QLatin1StringView("<U>"));
    e = LastPosition(buffer, QLatin1StringView("</U>"));
    if (s > 0 && e > 0 && e > s) {
        c.ControllerStatus = Mid(buffer, s + 3, e - s - 3);
        buffer.clear();
    }
    BoundReceiveBuffer(buffer);
    Tell(st.events.ReceiveBufferChanged);
}
