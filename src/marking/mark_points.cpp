// The mark points: the split points of "\abc4.txt" sorted by angle, closed into a ring with points
// filled into its gaps and written as the marking file "\abc.txt".
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <memory>

#include "core/core_services.h"
#include "marking/mark_points.h"
#include "marking/marking_internal.h"
#include "marking/marking_services.h"

namespace marking {

namespace {

// Degrees of an arc tangent.
double Degrees(double radians) { return radians / num::DegreeFactor; }

// A file of the chain, written whole: its lines, each ended by CR LF.
struct ChainFile {
    QString Name;
    QStringList Lines;
};

// Writes every file of the chain to a temporary file first and puts them in place only when all
// of them were written, so a failed write changes none of them.
bool WriteChainFiles(Station& st, const std::vector<ChainFile>& files, QString& error) {
    // QSaveFile can be neither copied nor moved, so the vector owns the files by pointer. One
    // destroyed without commit() drops its temporary file and leaves the target as it was.
    std::vector<std::unique_ptr<QSaveFile>> staged;
    for (const ChainFile& f : files) {
        QByteArray bytes;
        for (const QString& l : f.Lines) bytes += textfile::EncodeCp1252(l) + "\r\n";
        auto out = std::make_unique<QSaveFile>(st.FilePath(f.Name));
        // The flush brings out a write error, such as a full disk, while nothing is in place yet;
        // a short write counts as a failure too.
        if (!out->open(QIODevice::WriteOnly) || out->write(bytes) != bytes.size() || !out->flush()) {
            error = "\"" + f.Name + "\" cannot be written: " + out->errorString();
            return false;  // the staged files are dropped
        }
        staged.push_back(std::move(out));
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (!staged[i]->commit()) {
            error = "\"" + files[i].Name + "\" cannot be written: " + staged[i]->errorString();
            return false;
        }
    }
    return true;
}

QString PointLine(const Point3& p) {
    return num::GeneralText(p.A) + ' ' + num::GeneralText(p.B) + ' ' + num::GeneralText(p.C);
}

// The sorted points go into plan 2's region of the plan mesh store, vertices 1, 2, ...
void StorePlanTwoVertices(Station& st, const std::vector<Point3>& sorted) {
    constexpr int PlanVertexStride = 5000;
    auto& pool = st.display.Scene.VertexPool;
    // Point 0 lands at index 10001 and point 4999 at 15000; further points are not stored, so they
    // cannot run into the region behind.
    for (size_t i = 1; i <= sorted.size() && i <= PlanVertexStride; ++i) {
        const size_t at = 2 * PlanVertexStride + i;
        if (at > static_cast<size_t>(viewer3d::PoolLast)) break;
        const Point3& p = sorted[i - 1];
        pool[at] = {static_cast<float>(p.A), static_cast<float>(p.B), static_cast<float>(p.C)};
    }
}

void Refuse(Station& st, const QString& text) {
    st.Ask().Message(text + "\r\nNo file of the marking chain was changed.", MessageTitle,
                     PromptIcon::Warning);
}

}  // namespace

// Measured from the +v axis towards +u, since it takes the arc tangent of u / v. With v == 0 a
// positive u gives 90 and anything else 270, the centre itself (0, 0) included.
double PointSortAngle(double u, double v) {
    double a;
    if (v == 0)
        a = u > 0 ? 90 : -90;
    else {
        a = Degrees(std::atan(u / v));
        // The arc tangent covers only -90..90, so the half plane v < 0 is turned by half a circle:
        // (1, -1) gives -45 and then 135. (-1, 1) also gives -45, but is lifted to 315 by the step
        // below.
        if (v < 0) a += 180;
    }
    if (a < 0) a += 360;
    return a;
}

// Ties go to B first, then to A. Extents of 300, 900, 400 give 1: A is the thinnest, and the angle
// is then taken in the B-C plane.
int SortAxisCode(const Point3& extent) {
    if (extent.B <= extent.A && extent.B <= extent.C) return 0;
    if (extent.A <= extent.C) return 1;
    return 2;
}

// Works on the unrounded pixel values. On failure `sorted` is empty and the table's earlier rows
// are rolled back.
bool OrderPointsByAngle(Station& st, const std::vector<Point3>& split, std::vector<Point3>& sorted,
                        QString& error) {
    sorted.clear();
    const QString path = st.FilePath("db1.mdb");
    // Opening a missing file would make an empty one without the table.
    if (!QFileInfo(path).isFile()) {
        error = "The marking database \"db1.mdb\" is missing.";
        return false;
    }
    // 2., 3. The centre and extent per coordinate.
    Point3 lo{9999, 9999, 9999}, hi{-9999, -9999, -9999};
    for (const Point3& p : split) {
        lo = {std::min(lo.A, p.A), std::min(lo.B, p.B), std::min(lo.C, p.C)};
        hi = {std::max(hi.A, p.A), std::max(hi.B, p.B), std::max(hi.C, p.C)};
    }
    // The middle of the bounding box, not the mean, so a dense cluster of points does not pull the
    // centre towards itself.
    const Point3 c{(lo.A + hi.A) * 0.5, (lo.B + hi.B) * 0.5, (lo.C + hi.C) * 0.5};
    const Point3 e{std::fabs(hi.A - lo.A), std::fabs(hi.B - lo.B), std::fabs(hi.C - lo.C)};
    // 4. The angle is taken about the thinnest coordinate.
    const int code = SortAxisCode(e);
    // The differences run from the point to the centre, which turns every angle by 180 degrees:
    // with code 0, a point straight along +C from the centre gets 180, not 0. This moves the start
    // of the ring, not its direction.
    auto angleOf = [&](const Point3& p) {
        switch (code) {
        case 0: return PointSortAngle(c.A - p.A, c.C - p.C);
        case 1: return PointSortAngle(c.B - p.B, c.C - p.C);
        default: return PointSortAngle(c.B - p.B, c.A - p.A);
        }
    };
    // 1., 5., 6. The table sorts; equal angles keep the file's order.
    const QString connection = QString("marking_db1_%1").arg(reinterpret_cast<quintptr>(&st));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = "The marking database \"db1.mdb\" cannot be opened: " + db.lastError().text().trimmed();
        } else {
            // One transaction spans the emptying, the filling and the reading, so a failure at any
            // step can restore the former rows. It also spares SQLite a commit per inserted point.
            db.transaction();
            QSqlQuery q(db);
            // Returns false so that it can end an `||` chain: it runs only when the query failed,
            // and `ok` then skips the steps that follow.
            auto failed = [&](const QString& what) {
                error = "The marking database \"db1.mdb\" " + what + ": " + q.lastError().text().trimmed();
                return false;
            };
            ok = q.exec("DELETE FROM \"ABC-TBL\"") || failed("cannot empty its table [ABC-TBL]");
            if (ok)
                ok = q.prepare("INSERT INTO \"ABC-TBL\" (X1, Y1, z1, ang) VALUES (?, ?, ?, ?)") ||
                     failed("cannot fill its table [ABC-TBL]");
            for (size_t i = 0; ok && i < split.size(); ++i) {
                const Point3& p = split[i];
                q.bindValue(0, p.A);
                q.bindValue(1, p.B);
                q.bindValue(2, p.C);
                q.bindValue(3, angleOf(p));
                ok = q.exec() || failed("cannot fill its table [ABC-TBL]");
            }
            // In the freshly emptied table rowid rises with each insert, so as second key it
            // settles equal angles by the order of `split`.
            if (ok)
                ok = q.exec("SELECT X1, Y1, z1 FROM \"ABC-TBL\" ORDER BY ang, rowid") ||
                     failed("cannot sort its table [ABC-TBL]");
            while (ok && q.next())
                sorted.push_back({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()});
            // Releases the SELECT first, as a statement still active can hinder the commit or the
            // rollback.
            q.finish();
            // next() returns false at the end of the rows and on an error alike; the count tells a
            // read that broke off from a complete one.
            if (ok && sorted.size() != split.size()) {
                ok = false;
                error = "The marking database \"db1.mdb\" gave back other rows than it was given.";
            }
            if (ok && !db.commit()) {
                ok = false;
                error = "The marking database \"db1.mdb\" cannot keep its rows: " +
                        db.lastError().text().trimmed();
            }
            if (!ok) db.rollback();
            db.close();
        }
    }
    // Must stay behind the block: `db` and `q` have to be destroyed before Qt can remove their
    // connection cleanly.
    QSqlDatabase::removeDatabase(connection);
    if (!ok) sorted.clear();
    return ok;
}

// Needs a point gap that rounds to at least 1, because the rounded gap is a divisor;
// OrderMarkPoints checks this beforehand. An empty ring stays empty, and a single point comes out
// twice, as start and as end.
std::vector<Point3> FillPointGaps(const std::vector<Point3>& ring, double pointGap) {
    std::vector<Point3> out;
    if (ring.empty()) return out;
    const int64_t gap = static_cast<int64_t>(num::Nearest(pointGap));
    auto fill = [&](const Point3& p, const Point3& q) {
        // The distance is the largest difference in one coordinate, not the straight line.
        const double d = std::max({std::fabs(q.A - p.A), std::fabs(q.B - p.B), std::fabs(q.C - p.C)});
        if (!(d > pointGap)) return;
        // With a gap of 30 and d = 100, n is 3 and the points stand at 25, 50 and 75. Dividing by
        // n + 1 leaves both end points out, since the caller adds them.
        const int64_t n = static_cast<int64_t>(num::Nearest(d)) / gap;
        for (int64_t i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(n + 1);
            out.push_back({num::Nearest(p.A + (q.A - p.A) * t), num::Nearest(p.B + (q.B - p.B) * t),
                           num::Nearest(p.C + (q.C - p.C) * t)});
        }
    };
    const Point3& p0 = ring.front();
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        out.push_back(ring[i]);
        fill(ring[i], ring[i + 1]);
    }
    out.push_back(ring.back());
    fill(ring.back(), p0);
    out.push_back(p0);
    return out;
}

// A point (-3, 10, 4) becomes radius 5, height 10 and angle 126.87: the arc tangent gives -53.13,
// and the negative x adds 180. With x == 0 the angle is 90 for a positive z, otherwise 270.
Point3 PolarMarkPoint(const Point3& p) {
    const double x = p.A, y = p.B, z = p.C;
    double a;
    if (x != 0) {
        a = Degrees(std::atan(z / x));
        if (x < 0) a += 180;
    } else {
        a = z > 0 ? 90 : 270;
    }
    if (a < 0) a += 360;
    return {num::RoundTo(std::sqrt(z * z + x * x), 2), num::RoundTo(y, 2), num::RoundTo(a, 2)};
}

}  // namespace marking

using namespace marking;

// Takes the points from pixels through the angle sort to whole microns, then to the filled ring
// and its polar form. Each stage needs the result of the one before, and a failure returns false
// before the plan mesh is touched.
bool OrderMarkPoints(Station& st) {
    // 1.
    ShowMarkingStatus(st, QString());
    // 2.
    const double ppm = st.definitions.PixelsPerMm;
    if (ppm == 0) return false;
    // 3., 4.
    const QString abc4 = st.FilePath("abc4.txt");
    if (!QFileInfo::exists(abc4)) {
        st.Ask().Message("File Not found! ");
        return false;
    }
    if (QFileInfo(abc4).size() < 10) {
        st.Ask().Message("File Not Proper! ");
        return false;
    }
    const double pointGap = st.marking.Parameters.PointGap;
    // Written as a negated comparison so that a NaN is refused as well. A gap of 0.4 rounds to 0
    // and would make FillPointGaps divide by zero.
    if (!(num::Nearest(pointGap) >= 1)) {
        Refuse(st, "The point gap of \"para.txt\" is " + num::GeneralText(pointGap) +
                       " microns: it must be at least 1 micron.");
        return false;
    }
    std::vector<Point3> split;
    QString error;
    if (!ReadPointFile(abc4, split, error)) {
        Refuse(st, error);
        return false;
    }
    // 5. The three stages, in memory; the files are written together at the end.
    std::vector<Point3> sorted;
    if (!OrderPointsByAngle(st, split, sorted, error)) {
        Refuse(st, error);
        return false;
    }
    std::vector<Point3> microns;
    microns.reserve(sorted.size());
    // With 50 pixels per mm, 12.34 pixels are 246.8 and become 247 microns. Rounding comes after
    // the sort, so it cannot change the order.
    const auto toMicrons = [ppm](double v) { return num::Nearest(v * 1000 / ppm); };
    for (const Point3& p : sorted) microns.push_back({toMicrons(p.A), toMicrons(p.B), toMicrons(p.C)});
    const std::vector<Point3> ring = FillPointGaps(microns, pointGap);
    std::vector<ChainFile> files(3);
    files[0].Name = "abc1.txt";
    files[1].Name = "abc3.txt";
    files[2].Name = "abc.txt";
    for (const Point3& p : microns) files[0].Lines << PointLine(p);
    // Both files get one line per ring point in the same order, so the same line of "abc3.txt" and
    // "abc.txt" describes the same point, once as coordinates and once in polar form.
    for (const Point3& p : ring) {
        files[1].Lines << PointLine(p);
        files[2].Lines << PointLine(PolarMarkPoint(p));
    }
    if (!WriteChainFiles(st, files, error)) {
        Refuse(st, error);
        return false;
    }
    // The mesh takes the sorted points in pixels, without the filled ones, and only once the files
    // are in place.
    StorePlanTwoVertices(st, sorted);
    // 6.
    ShowMarkingStatus(st, "Data Ordering Convertion Over ");
    return true;
}
