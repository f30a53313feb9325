#pragma once
// Laser marking: the table's parameters, its position and what the marking runs show.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The parameters of "\para.txt" that the marking part holds. The height and focus step delays and
// direction inversions are StepDelay and AxisInversion of axes 2 and 3, and the laser polarity is
// LaserPolarity of the port byte (core state): the stepper and the port read them there.
struct MarkingParameters {
    double LaserOnDelay = 10;
    double HeightHomePosition = -6700;
    double FocusHomePosition = 8700;
    double HeightStepsPerMicron = 0.4;
    float FocusStepsPerMicron = 0.2f;
    double StartOffset = 0;
    double PointGap = 500;
    // Unset (0) until "\para.txt" gives it; only 1 counts.
    double AdjustEnable = 0;
};

// Where the table stands, as the code that moves it has booked it; never sensed.
struct MarkingPosition {
    double MarkAngle = 0;   // degrees
    double MarkHeight = 0;  // microns
    double MarkFocus = 0;   // microns, the radius of the focus
};

namespace HomingStates {
constexpr int16_t Never = 0, Interrupted = 1, Homed = 2;
}

// The manual marking window's settings and run state; the window shows them and writes the
// operator's edits back. The box states are those of "Panel.txt" (0 unchecked, 1 checked).
struct ManualMarkingPanel {
    int All = 0, Upper = 1, Lower = 0, Center = 0, Table = 0, Tik = 0, C16 = 0, P16 = 0, C8M = 0, P8M = 0;
    int Wave = 0, Line = 0, Min = 0;
    // The texts of the focus and the two height allowance boxes (microns) and of the repeat list.
    QString Focus = "0", HeightP = "0", HeightC = "0";
    QString Trial = "1";
    // The message line Label5.
    QString Message;
    // The sequence is going on: the start button reads "&STOP".
    bool Running = false;
    // The window's place in twips, as "Panel.txt" keeps it.
    int Left = 0, Top = 0;
};

// What the marking window's command labels read.
struct MarkingLabels {
    QString RotateAndMark = "ROTATE && MARK";  // Label10
    QString Laser = "  START LASER ";          // Label8
    QString Vacuum = "  STOP VACUUM";          // Label9
    QString Lights = "LIGHTS ON";              // Label12
};

struct MarkingState {
    MarkingParameters Parameters;
    MarkingPosition Position;
    // Added to every radius of a marking run, microns.
    double FocusOffset = 0;
    // Delay counts 2..500 that the marking window sets; unset until then (written as nothing).
    std::optional<int32_t> MarkingDelay;
    std::optional<int32_t> MotorDelay;
    int16_t HomingState = HomingStates::Never;
    // What reading "\para.txt" told the operator in this run (each is said once a run: a homing
    // reads the file again).
    QStringList ParameterProblemsTold;
    // 0 after LaserOn, 1 after LaserOff.
    int16_t LaserOffFlag = 1;
    // The step count of the move in progress, as a 16-bit register holds it.
    int16_t StepCountRegister = 0;
    // The marking window's status line Label7 and its danger label Label6 (" Danger !!! LASER ON").
    QString StatusText;
    bool StatusShown = false;
    bool DangerShown = false;
    // A marking run or a homing is going on: a second one is not started inside it.
    bool RunActive = false;
    // A homing goes on. It never lases: a stop of the laser's deadman before it does not cut it.
    bool HomingRuns = false;
    // The run going on has told the operator that his input for other windows is refused.
    bool InputRefusalTold = false;
    // The refusal a run told in the status line and the manual window's message line, and what
    // they showed before it: they show that again at the run's end, unless the run wrote them since.
    struct RefusalShown {
        QString Line;
        QString StatusBefore;
        bool StatusShownBefore = false;
        QString MessageBefore;
    };
    std::optional<RefusalShown> RefusalLine;
    // Marking activities holding the station (RunHold) one inside the other; 0 when none does.
    int HoldDepth = 0;
    // A look of a marking activity is letting events through: a wait in what it runs takes no look
    // of its own.
    bool Looking = false;
    ManualMarkingPanel Panel;
    MarkingLabels Labels;
};
