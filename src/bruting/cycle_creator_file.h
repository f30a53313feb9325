#pragma once
// The cycle file as the Cycle Creator reads and writes it, and the values it derives from a row
// with the machine settings.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace cyclecreator {

// One row as the file holds it: the texts after the "~" of its five value lines (threshold,
// "N/A", "Total_Time", off-time multiplier, feed steps), trailing blanks removed.
struct FileRow {
    std::vector<QString> Values;  // 0 to 5 texts: fewer when the file ended inside the block
};

// What reading a file gave: its rows in file order, and whether the file ended inside a row
// block (the rows read so far are kept, the last one may be short).
struct FileContent {
    std::vector<FileRow> Rows;
    bool EndedEarly = false;
};

// Reads a cycle file: four header lines, then blocks of a heading, five value lines and a
// separator line, up to a line "End Cycle" or the end of the file. False with the reason when the
// file cannot be read at all.
bool ReadCycleFile(const QString& path, FileContent& content, QString* error = nullptr);

// The lines the Creator writes for rows of (threshold, N/A, total time, off-time multiplier,
// feed steps), in the given order.
QStringList CycleFileLines(const std::vector<std::array<double, 5>>& rows);

// ".CYS" appended when the name does not hold it in that exact case.
QString WithCycleExtension(const QString& path);

// The machine settings the derived columns use.
struct MachineSettings {
    double M2Multiplier = 0;    // TxtM2Multi
    double M2MaxSpeed = 0;      // M2SpdMax
    double PulsesPerStep = 0;   // M3MoveSteps
    double StepMultiplier = 0;  // TxtStepMulti
};

// Microns of one feed: (steps / pulses per step, to 3 decimals) x step multiplier; none when the
// pulses per step are 0.
std::optional<double> FeedMicrons(double steps, const MachineSettings& m);
// Seconds a stretch of `span` microns takes at `feedTime` seconds a feed of `microns`; none
// when the feed is 0 or the result is not a finite number.
std::optional<double> StretchTime(double feedTime, double span, std::optional<double> microns);

}  // namespace cyclecreator
