#pragma once
// What the machine room's own files share: the hand-over to the controller line's writer.
#include <chrono>
#include <cstdint>

#include "core/station.h"
#include "platform/platform_services.h"

// Hands one command character to the line, after everything asked before it (a feed move's
// pulses included); false when the line is closed and nothing will go. It asks no one: the callers
// ask the holder of the machine first.
bool HandCommand(Station& st, char command);
// Hands a feed move of `move.Granted` commands (the holder of the machine let them go) to the
// line, after everything asked before it; its count, its cut and its end follow from what the
// line's writer does. The commands handed over.
int64_t StartFeedMove(Station& st, LineMove move);
// Reads what the line's writer did: counts the feed moves on the machine's side of the line, ends
// those that are through and lets the sequences waiting for them go on; hands the writer what waits
// for it (the line's news, on the user-interface thread).
void PumpLine(Station& st);
// A laser left on by the operator's '5' goes off before `move` moves the machine: the bit, the
// laser-off byte on the configured port and in the record, the windows told
// (StationEvents::LaserOutBeforeMove) and the log. Nothing when the laser is off or a holder of the
// machine lit it (a marking run's own steps).
void LaserOutBeforeMove(Station& st, const char* move);
// The time `counts` counts of a delay last once start-up is done (Delay's), as a wait between a
// move's characters.
std::chrono::nanoseconds DelayTime(const Station& st, int32_t counts);
// Whether the line is open for a move of the feed. While the line is down (lost, or not opened as
// the station started), a manual move of the feed tries it again first, as START does; a manual
// move that still cannot go is told that the line is lost or not open (once for the command).
bool FeedLineOpen(Station& st);
// Of a move the machine surely made `surelyMade` commands of (pulses, or tens) and may have made
// up to `mayHaveMade`, those counted into the feed's place, taken where the place never stands
// behind the feed: toward the wheel (direction 1) every one it may have made, away from it only
// those it surely made.
int64_t MachineSideCount(int64_t surelyMade, int64_t mayHaveMade, int direction);
