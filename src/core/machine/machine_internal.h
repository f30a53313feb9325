#pragma once
// What the machine room's own files share: the one writer of the controller line.
#include <cstdint>

#include "platform/platform_services.h"

class Station;

// Sends one command character through the line's writer, which returns once the character has
// left (LineWrite::Left) or at a failure, when the line is lost. Nothing is sent while the line is
// closed. It asks no one: the callers ask the holder of the machine first.
LineWrite SendCharacter(Station& st, char command);
// Whether the line is open for a move of the feed. While the line is down (lost, or not opened as
// the station started), a manual move of the feed tries it again first, as START does; a manual
// move that still cannot go is told that the line is lost or not open (once for the command).
bool FeedLineOpen(Station& st);
// Of a move of `left` feed commands (pulses, or tens) that all left the line, and one more the line
// cut short when `cut` (`cutOneHanded`: its step was handed to the line), those the machine's side
// of the line may have, taken where the feed's place never stands behind the feed: toward the wheel
// (direction 1) every command handed, since one the line cut short may have moved the feed; away
// from it only those that left, and of a move the line cut short not the last of them either, since
// it may still have been in the line's buffer when the line went.
int64_t MachineSideCount(int64_t left, int direction, bool cut, bool cutOneHanded);
