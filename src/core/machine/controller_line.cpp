// The controller line as the user-interface thread keeps it: what it hands the line's writer (a
// thread of its own, platform/line_writer.h) and when, the feed moves on the line, their count on
// the machine's side of the line, their cuts, and the sequences that wait for their end. The
// window's thread never writes to the line or waits on it: it hands characters over and reads
// what became of them when the writer has news.
#include <algorithm>

#include "core/core_services.h"
#include "core/machine/machine_internal.h"
#include "core/machine/machine_services.h"
#include "platform/platform_services.h"

namespace {

using std::chrono::nanoseconds;

// With no rate on the line (the in-process controller), a held move's tick asks for this many
// characters' pulses.
constexpr int TickCharactersWithNoRate = 64;

LineWriter* Writer(Station& st) {
    ControllerPort* port = st.platform.Controller.get();
    return port ? &port->Writer() : nullptr;
}

int CharactersOf(const LineMove& m) { return m.Tens ? 1 : 4; }

// Pulses a command of the move counts: ten for a ten-step command.
int64_t PulsesOf(const LineMove& m) { return m.Tens ? 10 : 1; }

// The line's time of one command of the move, its waits included.
nanoseconds CommandTime(const LineMove& m, nanoseconds character) {
    if (m.Tens) return character + m.PulseDelay;
    return 4 * character + 3 * m.StepDelay + m.PulseDelay;
}

// The characters of `commands` commands of the move. A pulse is its direction signal, its first
// edge, the direction signal again and its second edge: a cut may stop it before its first edge
// has gone, not after (LineCut::Within).
std::vector<LineCharacter> Characters(const LineMove& m, int64_t commands) {
    std::vector<LineCharacter> chars;
    chars.reserve(static_cast<size_t>(commands * CharactersOf(m)));
    for (int64_t i = 0; i < commands; ++i) {
        if (m.Tens) {
            chars.push_back({m.Chars[0], LineCut::Before, m.PulseDelay});
            continue;
        }
        chars.push_back({m.Chars[0], LineCut::Before, m.StepDelay});
        chars.push_back({m.Chars[1], LineCut::Before, m.StepDelay});
        chars.push_back({m.Chars[2], LineCut::Within, m.StepDelay});
        chars.push_back({m.Chars[3], LineCut::Within, m.PulseDelay});
    }
    return chars;
}

LineMove* FindMove(ControllerLineWork& work, uint64_t id) {
    for (LineMove& m : work.Moves)
        if (m.Id == id) return &m;
    return nullptr;
}

// Hands the writer what waits, in order: a command as it stands, a feed move whole (its command's
// characters, their count and the waits between them), which the writer makes as the line takes
// it, so that the line never waits for this thread.
void HandWaiting(Station& st) {
    LineWriter* writer = Writer(st);
    auto& work = st.core.LineWork;
    if (!writer) return;
    while (!work.Waiting.empty()) {
        const ControllerLineWork::Entry e = work.Waiting.front();
        work.Waiting.pop_front();
        if (e.MoveId == 0) {
            if (const uint64_t n = writer->Hand({{e.Command, LineCut::Keep, nanoseconds(0)}})) work.LastChar = n;
            continue;
        }
        LineMove* m = FindMove(work, e.MoveId);
        if (!m || m->Cut || m->Handed >= m->Granted) continue;
        const int64_t n = m->Granted - m->Handed;
        const uint64_t first = writer->HandMove(Characters(*m, 1), n);
        // A line closed or lost takes nothing: its news end the move.
        if (first == 0) continue;
        m->FirstChar = first;
        m->Handed = m->Granted;
        // The waits the line's schedule takes for them, summed as Delay sums its own.
        st.core.DelayedCounts += n * m->DelayCounts;
        work.LastChar = first + static_cast<uint64_t>(n * CharactersOf(*m)) - 1;
    }
}

// Where a move stands by what the writer did.
struct MoveState {
    int64_t Made = 0;       // commands the machine's side of the line has
    int64_t Unsure = 0;     // of a move the line lost, commands the machine may or may not have made
    bool Finished = false;  // nothing more of it will go
    bool LostHere = false;  // the line went before all of it had gone
};

// Of the first `chars` characters of a move, the commands whose moving character is among them
// (a pulse moves the feed at its first edge, its second character; a ten-step command is one).
int64_t CommandsMoved(const LineMove& m, int64_t chars) {
    if (m.Tens) return std::max<int64_t>(0, chars);
    return chars >= 2 ? (chars - 2) / 4 + 1 : 0;
}

// Of a move that is still on the line or that the line lost, the machine surely has the commands
// moved by its characters that left before the last of the line's hidden characters that went to
// the device and left (the line may hold those past what the writer sees: p.SureLeft), and at
// most those moved by every character handed to the device. The count takes the side where the
// feed's place is never behind the feed: the most toward the wheel, the fewest away from it.
MoveState Settle(const LineMove& m, const LineProgress& p, const std::vector<std::pair<uint64_t, uint64_t>>& cuts,
                 bool lineDown) {
    const bool more = !m.Cut && m.Handed < m.Granted;
    if (m.FirstChar == 0) return {0, 0, m.Cut || lineDown, lineDown && more};
    const int per = CharactersOf(m);
    const uint64_t lastHanded = m.FirstChar + static_cast<uint64_t>(m.Handed * per) - 1;
    // Of what was handed, the characters that go: up to the first the writer cut.
    uint64_t last = lastHanded;
    for (const auto& c : cuts)
        if (c.first <= lastHanded && c.second >= m.FirstChar) last = std::min(last, c.first - 1);
    const int64_t going = static_cast<int64_t>(last + 1 - m.FirstChar);
    auto within = [&](uint64_t upTo) {
        return std::clamp<int64_t>(static_cast<int64_t>(upTo) - static_cast<int64_t>(m.FirstChar) + 1, 0, going);
    };
    const int64_t left = within(p.Left);
    const int64_t sure = within(p.SureLeft);
    const int64_t inDevice = within(p.Handed);
    const bool allLeft = left == going;
    MoveState s;
    s.Finished = lineDown || (allLeft && !more);
    s.LostHere = lineDown && (!allLeft || more || sure < going);
    if (s.Finished && !s.LostHere) {
        s.Made = CommandsMoved(m, going);
        return s;
    }
    // Until the move ends its count stands as if the line went now, so it only grows.
    const int64_t low = CommandsMoved(m, sure);
    const int64_t high = CommandsMoved(m, inDevice);
    s.Made = MachineSideCount(low, high, m.Direction);
    if (s.LostHere) s.Unsure = high - low;
    return s;
}

// The characters the line may hold past what its writer sees (a UART's FIFO, a USB adapter): the
// serial line's setting; the in-process controller takes each character as it is handed.
int HiddenCharacters(const Station& st) {
    if (st.platform.SimController || !st.platform.Controller) return 0;
    return std::max(0, st.platform.Ini.Whole(QStringLiteral("platform/serial_hidden_buffer")));
}

QString OwnerText(MachineActor owner);

// A move counted whole once its characters left by the writer's clock may still have been in the
// line's hidden characters: when the loss is seen (however much later), of each such move whose
// characters lay among the last ones that left (after p.SureLeft, counted in characters that went
// to the device), the commands whose moving character lay there may not have reached the machine.
// Those of a move away from the wheel are taken back toward it, so that the place never stands
// behind the feed; those of either direction are noted against the stone's count (a move toward
// the wheel counted as fed what it may not have cut).
// While the line is up, a move whose last character left before those has surely reached the
// machine.
void SettleHiddenTail(Station& st, const LineProgress& p, bool newlyLost) {
    auto& tail = st.core.LineWork.HiddenTail;
    const uint64_t sureUpTo = p.SureLeft;
    auto chars = [](const LineMove& m) { return m.Counted * CharactersOf(m); };
    if (!newlyLost) {
        tail.erase(std::remove_if(tail.begin(), tail.end(),
                                  [&](const LineMove& m) {
                                      return m.FirstChar + static_cast<uint64_t>(chars(m)) - 1 <= sureUpTo;
                                  }),
                   tail.end());
        return;
    }
    for (const LineMove& m : tail) {
        const int64_t sureChars =
            std::clamp<int64_t>(static_cast<int64_t>(sureUpTo) - static_cast<int64_t>(m.FirstChar) + 1, 0, chars(m));
        const int64_t back = m.Counted - CommandsMoved(m, sureChars);
        if (back <= 0) continue;
        const int64_t per = PulsesOf(m);
        const bool away = m.Direction != 1;
        if (away) CountFeedPulses(st, back * per, 1);
        NoteFeedCountUnsure(st, back * per, m.Tens, m.Direction, m.Fed);
        qCWarning(CoreLog).noquote()
            << QString("lost: %1 feed move %2, counted whole as it left, may have made only %3 of its %4 %5: %6")
                   .arg(OwnerText(m.Owner), away ? "away from the wheel" : "toward the wheel")
                   .arg((m.Counted - back) * per)
                   .arg(m.Counted * per)
                   .arg(m.Tens ? "pulses (in ten-step commands)" : "pulses",
                        away ? QString("the place is taken %1 pulses nearer the wheel").arg(back * per)
                             : QString("the place stays on the wheel's side"));
    }
    tail.clear();
}

QString OwnerText(MachineActor owner) {
    switch (owner) {
    case MachineActor::BrutingJob: return QStringLiteral("the bruting job's");
    case MachineActor::Jog: return QStringLiteral("the feed jog's");
    case MachineActor::ScrollMove: return QStringLiteral("the feed scroll's");
    case MachineActor::LiftMove: return QStringLiteral("MOVE-FORWARD's or MOVE-BACK's");
    case MachineActor::MicronMove: return QStringLiteral("the micron move's");
    case MachineActor::TwoClickMove: return QStringLiteral("the two-click move's");
    default: return QStringLiteral("a");
    }
}

void Pump(Station& st, bool runAfters) {
    auto& work = st.core.LineWork;
    if (work.Pumping) {
        work.PumpAgain = true;
        return;
    }
    work.Pumping = true;
    std::vector<ControllerLineWork::After> ready;
    do {
        work.PumpAgain = false;
        LineWriter* writer = Writer(st);
        const int hidden = HiddenCharacters(st);
        LineProgress p;
        if (writer) p = writer->Progress(hidden);
        const bool lineDown = !writer || p.Lost || !ControllerLinkOpen(st);
        const bool newlyLost = p.Lost && !work.LossSeen;
        work.LossSeen = p.Lost;
        if (!p.LeftBytes.isEmpty() || newlyLost) Tell(st.seams.LineCarried, p.LeftBytes, newlyLost);
        work.Cuts.insert(work.Cuts.end(), p.Cuts.begin(), p.Cuts.end());
        SettleHiddenTail(st, p, newlyLost);
        for (size_t i = 0; i < work.Moves.size();) {
            LineMove& m = work.Moves[i];
            const MoveState s = Settle(m, p, work.Cuts, lineDown);
            const int64_t per = PulsesOf(m);
            if (s.Made > m.Counted) {
                CountFeedPulses(st, (s.Made - m.Counted) * per, m.Direction);
                m.Counted = s.Made;
            }
            if (!s.Finished) {
                if (m.Direction == 1) FeedMoveReserves(st, m.Id, (m.Granted - m.Counted) * per);
                ++i;
                continue;
            }
            if (s.Unsure > 0) NoteFeedCountUnsure(st, s.Unsure * per, m.Tens, m.Direction, m.Fed);
            if (s.Unsure > 0)
                qCWarning(CoreLog).noquote()
                    << QString("lost: %1 feed move %2 counted %3 %5; the machine may have made %6 %4")
                           .arg(OwnerText(m.Owner), m.Direction == 1 ? "toward the wheel" : "away from it")
                           .arg(m.Counted * per)
                           .arg((m.Direction == 1 ? m.Counted - s.Unsure : m.Counted + s.Unsure) * per)
                           .arg(m.Tens ? "pulses (in ten-step commands)" : "pulses",
                                m.Direction == 1 ? "as few as" : "as many as");
            if (m.Cut)
                qCInfo(CoreLog).noquote() << QString("cut: %1 feed move %2 after %3 of %4 %5")
                                                 .arg(OwnerText(m.Owner), m.Direction == 1 ? "toward the wheel" : "away from it")
                                                 .arg(m.Counted * per)
                                                 .arg(m.Granted * per)
                                                 .arg(m.Tens ? "pulses (in ten-step commands)" : "pulses");
            for (auto& a : work.Afters)
                if (a.UpTo >= m.Id && m.Id >= a.From) {
                    a.End.Pulses += m.Counted * per;
                    a.End.Cut = a.End.Cut || m.Cut;
                    a.End.Lost = a.End.Lost || s.LostHere;
                }
            // A move that ended whole with the line up may still lie among the hidden characters
            // (one the loss found whole was settled by the same rule above).
            if (hidden > 0 && !lineDown && m.Counted > 0) work.HiddenTail.push_back(m);
            FeedMoveEnds(st, m.Id);
            work.Moves.erase(work.Moves.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (lineDown)
            work.Waiting.clear();
        else
            HandWaiting(st);
        // A cut range ending before the first character of every move left is of no more use.
        uint64_t oldest = work.LastChar + 1;
        for (const LineMove& m : work.Moves)
            if (m.FirstChar != 0) oldest = std::min(oldest, m.FirstChar);
        work.Cuts.erase(std::remove_if(work.Cuts.begin(), work.Cuts.end(),
                                       [oldest](const auto& c) { return c.second < oldest; }),
                        work.Cuts.end());
        const uint64_t firstLeft = work.Moves.empty() ? work.NextMove : work.Moves.front().Id;
        if (runAfters)
            for (auto it = work.Afters.begin(); it != work.Afters.end();) {
                if (it->UpTo < firstLeft) {
                    ready.push_back(std::move(*it));
                    it = work.Afters.erase(it);
                } else {
                    ++it;
                }
            }
    } while (work.PumpAgain);
    work.Pumping = false;
    TellLateFeedCountUnsure(st);
    // A sequence that waited goes on once the line's count is settled, outside of it.
    for (auto& a : ready) a.Then(a.End);
    // One waiting for moves that ended inside another call goes on from the event loop.
    if (!runAfters && !work.Afters.empty()) {
        const uint64_t firstLeft = work.Moves.empty() ? work.NextMove : work.Moves.front().Id;
        for (const auto& a : work.Afters)
            if (a.UpTo < firstLeft) {
                if (LineWriter* writer = Writer(st)) writer->Nudge();
                break;
            }
    }
}

}  // namespace

void PumpLine(Station& st) { Pump(st, true); }

bool HandCommand(Station& st, char command) {
    if (!ControllerLinkOpen(st)) return false;
    st.core.LineWork.Waiting.push_back({command, 0});
    Pump(st, false);
    return true;
}

int64_t StartFeedMove(Station& st, LineMove move) {
    auto& work = st.core.LineWork;
    if (move.Granted <= 0 || work.Ending) return 0;
    move.Id = work.NextMove++;
    move.Fed = MachineHolder(st) == MachineActor::BrutingJob;
    FeedMoveBegins(st, move.Id, move.Owner, move.Direction == 1 ? move.Granted * PulsesOf(move) : 0);
    const int64_t granted = move.Granted;
    work.Moves.push_back(std::move(move));
    work.Waiting.push_back({0, work.Moves.back().Id});
    Pump(st, false);
    return granted;
}

void CutFeedMoves(Station& st) {
    // A held jog or feed scroll arrow ends with its tick on the line, its button still down: it
    // gives the machine back, so that its next tick or repeat moves nothing until it is pressed again.
    ReleaseMachine(st, MachineActor::Jog);
    ReleaseMachine(st, MachineActor::ScrollMove);
    CutFeedMovesOf(st, MachineActor::Nobody);
}

void CutFeedMovesOf(Station& st, MachineActor owner) {
    auto& work = st.core.LineWork;
    uint64_t from = 0;
    bool any = false;
    for (LineMove& m : work.Moves) {
        if (m.Cut || (owner != MachineActor::Nobody && m.Owner != owner)) continue;
        m.Cut = true;
        any = true;
        FeedMoveIsCut(st, m.Id);
        if (m.FirstChar != 0 && (from == 0 || m.FirstChar < from)) from = m.FirstChar;
    }
    if (!any) return;
    if (LineWriter* writer = Writer(st); writer && from != 0) writer->Cut(from, work.LastChar);
    Pump(st, false);
}

void EndFeedMoves(Station& st) {
    st.core.LineWork.Ending = true;
    CutFeedMoves(st);
}

void AfterFeedMoves(Station& st, std::function<void(const FeedMovesEnd&)> then) {
    auto& work = st.core.LineWork;
    if (work.Moves.empty()) {
        then(FeedMovesEnd{});
        return;
    }
    work.Afters.push_back({work.NextMove - 1, 0, 0, FeedMovesEnd{}, std::move(then)});
}

uint64_t OpenFeedMovesWait(Station& st) {
    auto& work = st.core.LineWork;
    const uint64_t key = work.NextWaitKey++;
    work.Afters.push_back({ControllerLineWork::OpenWait, work.NextMove, key, FeedMovesEnd{}, nullptr});
    return key;
}

void AfterFeedMovesSince(Station& st, uint64_t wait, std::function<void(const FeedMovesEnd&)> then) {
    auto& work = st.core.LineWork;
    const auto it = std::find_if(work.Afters.begin(), work.Afters.end(),
                                 [wait](const ControllerLineWork::After& a) { return a.Key == wait; });
    if (it == work.Afters.end()) return;
    if (work.Moves.empty()) {
        // Every move it counts has ended already.
        const FeedMovesEnd end = it->End;
        work.Afters.erase(it);
        then(end);
        return;
    }
    it->UpTo = work.NextMove - 1;
    it->Then = std::move(then);
}

nanoseconds FeedMoveTimeAhead(Station& st) {
    LineWriter* writer = Writer(st);
    if (!writer) return nanoseconds(0);
    nanoseconds ahead = writer->Ahead();
    for (const LineMove& m : st.core.LineWork.Moves)
        if (!m.Cut) ahead += (m.Granted - m.Handed) * CommandTime(m, writer->CharacterTime());
    return ahead;
}

int64_t PulsesInLineTick(Station& st, int32_t delay) {
    LineWriter* writer = Writer(st);
    const nanoseconds character = writer ? writer->CharacterTime() : nanoseconds(0);
    const nanoseconds pulse = 4 * character + 3 * DelayTime(st, st.core.StepDelay[0]) + DelayTime(st, delay);
    if (pulse <= nanoseconds(0)) return TickCharactersWithNoRate / 4;
    return std::max<int64_t>(1, LineTick / pulse);
}

bool ControllerLineIdle(Station& st) {
    const auto& work = st.core.LineWork;
    LineWriter* writer = Writer(st);
    return work.Moves.empty() && work.Waiting.empty() && work.Afters.empty() && (!writer || writer->Idle());
}
