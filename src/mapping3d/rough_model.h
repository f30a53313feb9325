#pragma once
// The model of the rough stone: a stack of horizontal sections PlaneHeight pixels apart, top
// plane first, with the calibration and density that turn its pixel volume into cubic
// millimetres and carats, and the fits stored with it. Its file is the ".3dd".
#include <QString>
#include <optional>
#include <vector>

#include "mapping3d/fit_results.h"
#include "mapping3d/plane.h"

class Station;

class clsObject {
public:
    QString ObjectName;
    QString Comments;
    QString SourceDir;
    int16_t PlaneHeight = 0;
    float Offset = 0;
    float calibration = 1;
    float Density = 1;

    std::vector<PlaneRef>& Planes() { return planes_; }
    const std::vector<PlaneRef>& Planes() const { return planes_; }
    std::vector<clsFitResults>& BestDiameters() { return bestDiameters_; }
    const std::vector<clsFitResults>& BestDiameters() const { return bestDiameters_; }

    // Cubic pixels: taken from the file, or the sum of the plane areas times PlaneHeight,
    // computed on first need and kept.
    float PixelVolume() const;
    // Cubic millimetres and carats.
    float Volume() const;
    float Weight() const;
    int16_t MaxY() const;
    int16_t MinY() const;

    // Writes the ".3dd" through a temporary file renamed over the old one: a failure leaves the
    // old file as it was. False with StatusText naming the file on failure.
    bool SaveToFile(const QString& fileName);
    // Reads a ".3dd" into this object. A file that cannot be read to its end changes nothing
    // here: false, StatusText names the file, and the station's AbortFlag (when given) is -1.
    bool LoadFromFile(const QString& fileName, Station* st = nullptr);
    const QString& StatusText() const { return status_; }

    // The bytes SaveToFile writes.
    QByteArray FileBytes() const;

private:
    std::vector<PlaneRef> planes_;
    std::vector<clsFitResults> bestDiameters_;
    mutable std::optional<float> pixelVolume_;
    QString status_;
};
