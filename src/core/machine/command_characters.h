#pragma once
// The controller's command characters: each goes out alone, as one byte, with no terminator. Only
// the machine's verbs (machine_verbs.cpp) and the feed pulses (motor.cpp) send them; every other
// room calls the verbs.
namespace CommandCharacter {
constexpr char RunStart = '0';
constexpr char StrokeMotorOn = '1';
constexpr char StrokeMotorOff = '2';
constexpr char FeedDirection0 = '3';
constexpr char FeedDirection1 = '4';
constexpr char FeedStepFirstEdge = '5';
constexpr char FeedStepSecondEdge = '6';
constexpr char SpeedSlow = '7';
constexpr char SpeedMedium = '8';
constexpr char SpeedFast = '9';  // also the last character before the station ends
constexpr char ProbeOn = 'A';
constexpr char ProbeOff = 'B';
constexpr char EncoderReset = 'C';
constexpr char TenFeedStepsDirection0 = 'F';
constexpr char TenFeedStepsDirection1 = 'G';
constexpr char RotationOff = 'H';
constexpr char RotationOn = 'I';
constexpr char SlideOff = 'J';
constexpr char SlideOn = 'K';

// The commands that move the machine by themselves (the feed's pulse characters and ten steps are
// granted as pulses where they are sent).
constexpr bool MovesTheMachine(char c) {
    switch (c) {
    case RunStart:
    case StrokeMotorOn:
    case StrokeMotorOff:
    case SpeedSlow:
    case SpeedMedium:
    case SpeedFast:
    case RotationOff:
    case RotationOn:
    case SlideOff:
    case SlideOn: return true;
    default: return false;
    }
}
}  // namespace CommandCharacter
