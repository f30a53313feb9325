/*
 * Turns a stack of horizontal plane sections into volume and weight, and writes the stack to and
 * reads it from a tagged text file. The pixel volume is summed once, kept, and scaled by
 * calibration and density on request. Saving emits lines that begin with a quoted two-digit tag;
 * loading loops over those tags, fills a separate object and takes it over only when the whole
 * file has been accepted. Both file operations return false on failure and leave the reason in
 * status_.
 */
#include "mapping3d/rough_model.h"

#include <QDir>
#include <QFileInfo>

#include "core/station.h"
#include "base/text_files.h"
#include "mapping3d/write_list.h"

namespace {

// Bounds checked before anything is kept: a rough has at most a few thousand planes (one per
// PlaneHeight pixels of image height), a plane at most a 16-bit count of points.
constexpr size_t MaxPlanes = 10000;
constexpr qint64 MaxFileBytes = 64LL * 1024 * 1024;

}  // namespace

float clsObject::PixelVolume() const {
    // The sum runs once; later calls return the kept value. LoadFromFile can also fill it from the
    // "03" line, and then the planes are not summed at all.
    if (!pixelVolume_) {
        // Each slab between two neighbouring sections counts its height times their mean area:
        // n sections from the top to the base hold n - 1 slabs.
        double sum = 0;
        for (size_t i = 1; i < planes_.size(); ++i) {
            const clsPlane& a = *planes_[i - 1];
            const clsPlane& b = *planes_[i];
            // Planes must run from high Y to low Y, or a slab would count negative. Sections at Y
            // 100 and 95 with areas 400 and 600 add 5 x 500 = 2500; fewer than two planes give 0.
            sum += static_cast<double>(a.Y() - b.Y()) * (static_cast<double>(a.Area()) + b.Area()) / 2;
        }
        pixelVolume_ = static_cast<float>(sum);
    }
    return *pixelVolume_;
}

// Calibration is a length per pixel, so it enters three times: 0.01 turns 1,000,000 cubic pixels
// into 1 cubic unit.
float clsObject::Volume() const { return PixelVolume() * calibration * calibration * calibration; }

float clsObject::Weight() const { return Volume() * Density; }

// Relies on the top plane being first, as MinY relies on the base being last; an empty rough gives
// 0.
int16_t clsObject::MaxY() const { return planes_.empty() ? 0 : static_cast<int16_t>(planes_.front()->Y()); }

int16_t clsObject::MinY() const { return planes_.empty() ? 0 : static_cast<int16_t>(planes_.back()->Y()); }

QByteArray clsObject::FileBytes() const {
    QByteArray out;
    auto line = [&out](const QByteArray& l) { out += l + "\r\n"; };
    // Written in millions, so 2,500,000 is stored as 2.5. A volume not yet worked out is stored as
    // 0, which the loader ignores.
    const double pv = pixelVolume_ ? static_cast<double>(*pixelVolume_) / 1000000 : 0;
    line("\"01\"," + WriteListText(ObjectName));
    line("\"02\"," + WriteListText(Comments));
    line("\"03\"," + QByteArray::number(PlaneHeight) + ',' + WriteListNumberText(pv, 15));
    line("\"04\"," + WriteListText(SourceDir));
    line("\"05\"," + WriteListNumberText(Offset, 7));
    for (const PlaneRef& p : planes_) {
        line("\"10\"," + QByteArray::number(p->Y()) + ',' + QByteArray::number(p->Count()));
        line("\"15\"");
        QByteArray pts;
        // The comma after the last value is part of the format: points (3,4) and (5,6) give
        // "3,4,5,6,", and the loader checks for the empty field it leaves.
        for (const EdgePointRef& e : p->Points())
            pts += QByteArray::number(e->XInt()) + ',' + QByteArray::number(e->YInt()) + ',';
        line(pts);
    }
    for (const clsFitResults& f : bestDiameters_) {
        QByteArray l = "\"20\"";
        for (int v : {int(f.ShiftX), int(f.ShiftY), int(f.ShiftZ), int(f.RotationX()), int(f.RotationY()),
                      int(f.RotationZ())})
            l += ',' + QByteArray::number(v);
        line(l + ',' + WriteListNumberText(f.Enlargement, 7));
    }
    return out;
}

bool clsObject::SaveToFile(const QString& fileName) {
    QString error;
    if (!textfile::WriteBytesAtomic(fileName, FileBytes(), &error)) {
        status_ = QStringLiteral("The rough could not be saved to %1: %2")
                      .arg(QDir::toNativeSeparators(fileName), error);
        return false;
    }
    status_.clear();
    return true;
}

bool clsObject::LoadFromFile(const QString& fileName, Station* st) {
    const QString shown = QDir::toNativeSeparators(fileName);
    auto fail = [&](const QString& why) {
        status_ = QStringLiteral("Rough file %1 is unreadable: %2.").arg(shown, why);
        if (st) st->core.AbortFlag = -1;
        return false;
    };
    // A missing file has size 0 here and is reported by the read below instead.
    if (QFileInfo(fileName).size() > MaxFileBytes)
        return fail(QStringLiteral("it is too large to be a rough file"));
    QByteArray bytes;
    QString why;
    if (!textfile::ReadRegularFile(fileName, bytes, MaxFileBytes, &why)) return fail(why);
    const std::vector<WriteListField> fields = ReadWriteListFields(bytes);

    // Read into a new object, so that a file that fails leaves this rough as it was.
    clsObject loaded;
    loaded.calibration = calibration;
    loaded.Density = Density;
    try {
        WriteListReader r(fields);
        PlaneRef current;
        int pendingCount = 0;
        while (!r.AtEnd()) {
            const QByteArray tag = r.Next("").Text;
            if (tag == "01") {
                loaded.ObjectName = r.Text("01");
            } else if (tag == "02") {
                loaded.Comments = r.Text("02");
            } else if (tag == "04") {
                loaded.SourceDir = r.Text("04");
            } else if (tag == "03") {
                loaded.PlaneHeight = r.Int16("03");
                const float v = r.Single("03");
                // Zero or less leaves the volume unset, so PixelVolume sums the loaded planes when
                // first asked.
                if (v > 0) loaded.pixelVolume_ = v * 1000000.0f;
            } else if (tag == "05") {
                loaded.Offset = r.Single("05");
            } else if (tag == "10") {
                if (loaded.planes_.size() >= MaxPlanes)
                    throw WriteListError{QStringLiteral("more than %1 planes").arg(MaxPlanes)};
                // A plane arrives in two records: "10" gives its height and point count, and only
                // the following "15" fills it and adds it to the rough.
                current = std::make_shared<clsPlane>();
                current->SetY(r.Int16("10"));
                const int16_t n = r.Int16("10");
                if (n < 0)
                    throw WriteListError{
                        QStringLiteral("line %1: a negative point count").arg(r.LineOfLast())};
                pendingCount = n;
            } else if (tag == "15") {
                if (!current)
                    throw WriteListError{
                        QStringLiteral("line %1: points before any plane").arg(r.LineOfLast())};
                // The points stand on one line of their own, each value followed by a comma.
                const int line = r.AtEnd() ? 0 : r.Peek().Line;
                for (int k = 0; k < pendingCount; ++k) {
                    const int16_t x = r.Int16("15");
                    const int16_t z = r.Int16("15");
                    // Keeps a short line from taking the fields of the next record as coordinates.
                    if (r.LineOfLast() != line)
                        throw WriteListError{
                            QStringLiteral("line %1: the plane's points are cut short").arg(line)};
                    current->AddPoint(x, z);
                }
                const WriteListField& end = r.Next("15");
                // Catches a count that is too small: with count 1 and "3,4,5,6," the field read
                // here is 5, not the empty end field. A plane without points skips the line test.
                if (!end.Text.isEmpty() || end.Quoted || (pendingCount > 0 && end.Line != line))
                    throw WriteListError{
                        QStringLiteral("line %1: the plane's points do not end as written").arg(end.Line)};
                loaded.planes_.push_back(current);
                current.reset();
                pendingCount = 0;
            } else if (tag == "20") {
                clsFitResults f;
                f.ShiftX = r.Int16("20");
                f.ShiftY = r.Int16("20");
                f.ShiftZ = r.Int16("20");
                f.SetRotationX(r.Int16("20"));
                f.SetRotationY(r.Int16("20"));
                f.SetRotationZ(r.Int16("20"));
                f.Enlargement = r.Single("20");
                loaded.bestDiameters_.push_back(f);
            }
            // Any other field is not a record of ours: the next one is read as a tag.
        }
        // "15" clears current, so one still held here never received its points.
        if (current)
            throw WriteListError{QStringLiteral("the file ends before the points of its last plane")};
        if (loaded.planes_.empty()) throw WriteListError{QStringLiteral("it holds no plane")};
    } catch (const WriteListError& e) {
        return fail(e.What);
    }
    // The assignment replaces the whole object, and the file stores neither of these two values,
    // so they are held across it.
    const float keepCalibration = calibration, keepDensity = Density;
    *this = std::move(loaded);
    calibration = keepCalibration;
    Density = keepDensity;
    status_.clear();
    return true;
}
