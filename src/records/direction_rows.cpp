// The direction-table rows and their writer into the data file's twin and "orvik.mdb".
#include "records/direction_rows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "platform/sqlite_services.h"
#include "records/records_internal.h"
#include "records/stone_key.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using records::NameOf;

// The name a new table is made with; a table already in the file is used under the name FindTable
// gives.
const QString TableName = QStringLiteral("DIRECTION_ROWS");
// Joins the series index and the image index into one running frame number for Top8: series 2,
// image 5 gives 81 * 2 + 5 = 167.
constexpr int FramesPerSet = 81;

// A number in its pattern; a value that cannot be computed (a division by zero) gives an empty
// text.
QString F(double x, QStringView pattern) { return std::isfinite(x) ? num::Format(x, pattern) : QString(); }

// A text of exactly n characters: cut, or filled with blanks.
QString Fixed(const QString& text, int n) { return text.left(n).leftJustified(n, QLatin1Char(' ')); }

// The reverse of the factor used for the tangent below: DegreeFactor is radians per degree, so
// dividing by it gives degrees.
double Degrees(double radians) { return radians / num::DegreeFactor; }

// Gathers a row as name and value pairs in the order of the calls. The writers take both the
// column list and the bound values from this one list, so a value cannot slip under another
// column's name. Each name used here must also stand in DirectionTableColumns, or the row does not
// fit a newly made table.
class RowBuilder {
public:
    // Texts are bound as texts, an empty one too (never as NULL).
    void Text(const QString& name, const QString& value) {
        // F gives a null QString for a value that is not finite, and Qt would bind that as NULL;
        // an empty but non-null text takes its place.
        row_.append({name, value.isNull() ? QString(QLatin1String("")) : value});
    }
    // Binds the variant as it is, for the columns made as REAL or INTEGER (CHARNI, EXPECTED,
    // CRITICAL).
    void Value(const QString& name, const QVariant& value) { row_.append({name, value}); }
    // name1 .. name8 (or first .. first + 7) each in the pattern.
    template <typename Fn>
    void Eight(const QString& prefix, int first, Fn value, QStringView pattern) {
        // The function always gets 0 to 7, whatever the suffix: with first = 11, value(0) goes to
        // Di11 and value(7) to Di18.
        for (int k = 0; k < 8; ++k) Text(prefix + QString::number(first + k), F(value(k), pattern));
    }
    // Moves the row out, so it is the last call on a builder.
    DirectionRow Take() { return std::move(row_); }

private:
    DirectionRow row_;
};

// The stone's values, the eight-direction row's or (sixteen) the sixteen-direction row's.
DirectionRow BuildRow(Station& st, bool sixteen) {
    // Not const, as building a row touches the station: Kapan and Lot are put in upper case for
    // good, and GirdleClass is put back only after the last girdle name has been looked up.
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    auto& sp = st.records.Particulars;
    const auto& fd = st.definitions.FileDefinition;
    const auto& m = st.measurement;
    const auto& s = m.Stats;
    const auto& d = m.Directions;
    const auto& cut = sm.CutClass;
    const auto& sym = sm.SymmetryClass;
    const auto& c = st.core;
    const int u = sm.PlanSlot;
    // Lengths are held in pixels, and dividing by K gives mm: a diameter of 600 at 100 pixels per
    // mm is written as "6.00".
    const double K = st.definitions.PixelsPerMm;
    const double D = p.Diameter[u];
    const double ratio = p.AspectRatio[u];
    const double pa = p.BottomAngle[u];
    const double tanPA = std::tan(pa * num::DegreeFactor);
    const bool princess = p.ShapeType[u] == Shapes::Princess;
    // The girdle names grade a girdle value each; the stone's own girdle class stays.
    const int girdleClass = sm.GirdleClass;
    // Class names are cut or padded to exactly 5 characters here, while first2 only cuts, so a
    // one-letter name stays one letter.
    auto name5 = [&](int code) { return Fixed(NameOf(st, code), 5); };
    auto first2 = [&](int code) { return NameOf(st, code).left(2); };

    RowBuilder r;
    r.Text("Spread", F(sm.Spread, u"0.00"));
    r.Text("Deduct", F(sm.Deduct, u"0.00"));
    r.Text("Kori", F(sm.Kori, u"0.00"));
    // The upper-case texts go back into the particulars before they are written, so the row and
    // the station hold the same key texts.
    sp.Kapan = records::UpperCaseAsStored(sp.Kapan);
    sp.Lot = records::UpperCaseAsStored(sp.Lot);
    // Padded with blanks to 8 characters, unlike LOT_NO and SER_NO: "AB12" is stored with four
    // blanks after it, which a comparison in SQL has to allow for.
    r.Text("kapan", Fixed(sp.Kapan, 8));
    r.Text("LOT_NO", sp.Lot);
    r.Text("SER_NO", sp.Serial);
    r.Text("SHAPE", st.definitions.CurrentShapeName.left(7));
    r.Text("SIZE", sm.SizeText);
    // The number goes through its text and back, so the column holds what that text reads as.
    r.Value("CHARNI", num::ReadNumber(SingleNumberText(sm.CHARNI)));
    r.Text("DIAMETER", F(D / K, u"0.00"));
    r.Text("WIDTH", F(D / K, u"0.00"));
    // View diameters that no run has measured hold their reset values: no deviation, as in the
    // stone's record.
    const bool diametersMeasured = s.Dia_Min <= s.Dia_Max;
    // A ratio of pixel lengths, so K is not needed: 600 to 606 with a mean of 603 gives 6 * 100 /
    // 603, written as "1.0".
    r.Text("DIA_DEV", diametersMeasured ? F((s.Dia_Max - s.Dia_Min) * 100 / s.Dia_Mean, u"0.0") : QString());
    r.Text("L_W_RAT", F(ratio, u"0.000"));
    // The diameter counts as the width, and the length follows from the ratio: 5 mm at 1.25 gives
    // "6.25".
    r.Text("LENGTH", F(D * ratio / K, u"0.00"));
    r.Text("TABLE", F(sm.TablePercent, u"0.0"));
    r.Text("DEPTH", F(p.TotalDepth[u], u"0.0"));
    // Per cent of the diameter. With a diameter of zero the division is not finite, and F leaves
    // the text empty.
    r.Text("ACT_HGT", F(100 * sm.UsableHeight / D, u"0.0"));
    r.Text("ACT_HGT1", F(100 * sm.SecondHeight / D, u"0.0"));
    r.Text("PAV_ANG", F(pa, u"0.0"));
    // Princess: the pavilion depth along the diagonal (of a square, or of the L/W rectangle).
    const double pavDiagonal = 50 * tanPA * std::sqrt(1 + ratio * ratio);
    if (sixteen) {
        r.Text("PAV_DEPTH", princess ? F(pavDiagonal, u".0") : F(50 * tanPA, u"0.0"));
    } else {
        // Half the width times the tangent, in per cent of the width: at 40 degrees 50 * 0.8391
        // gives "42.0". A Princess is taken along the diagonal of a square, 59.3 at the same
        // angle, whatever its ratio; the sixteen-direction row uses the ratio. Shape codes from
        // Baguette upward store the angle itself, and as that test comes last it wins over the
        // others.
        double depth = 50 * tanPA;
        if (princess) depth = 50 * std::sqrt(2.0) * tanPA;
        if (p.ShapeType[u] >= Shapes::Baguette) depth = pa;
        r.Text("PAV_DEPTH", F(depth, u"0.0"));
    }
    r.Text("CRN_ANG", F(p.TopAngle[u], u"0.0"));
    r.Text("CRN_HGT", F(p.CrownHeight[u], u"0.0"));
    r.Text("GIRDLE", F(p.Girdle[u], u"0.0"));
    r.Text("GRD_DESCR", records::GirdleNameFor(st, p.Girdle[u]));
    r.Text("ROW_WT", F(sm.UserWeight, u"0.0000"));
    r.Text("CAL_WT", F(p.Weight[u], u"0.0000"));
    r.Text("CUT", name5(sm.OverallCutClass));
    r.Text("CUT_SYM", name5(sm.OverallSymmetryClass));
    // Kept in variables because the same two texts are written again as TIKOPN and TIKOPNSYM.
    const QString culet = F(s.Tik_opn_Max, u"0.0");
    const QString culetName = Fixed(records::CuletSizeName(st, sym[SymmetryQuantity::Tkopn]), 7);
    r.Text("CULET", culet);
    r.Text("CULET_DESC", culetName);
    r.Text("CL_VAL", F(sm.CL_value, u"0.00"));
    r.Text("CL_VAL1", F(sm.CL1_value, u"0.00"));
    r.Text("TL_VAL", F(sm.TL_value, u"0.00"));
    r.Text("CLASS_B", name5(cut[CutQuantity::PavilionAngle]));
    r.Text("CLASS_T", name5(cut[CutQuantity::CrownAngle]));
    r.Text("CLASS_G", name5(cut[CutQuantity::Girdle]));
    r.Text("CLASS_L", name5(cut[CutQuantity::Table]));
    r.Text("CLASS_TH", name5(cut[CutQuantity::TotalDepth]));
    r.Text("CLASS_LD", name5(cut[CutQuantity::LengthWidth]));
    r.Text("CLASS_O", name5(sm.OverallCutClass));
    // The two kinds of row differ in width: the sixteen-direction row cuts date and time to 8
    // characters, the eight-direction row keeps the date whole and pads or cuts the time to 10.
    r.Text("DATE", sixteen ? sp.DateText.left(8) : sp.DateText);
    r.Text("TIME", sixteen ? sp.TimeText.left(8) : Fixed(sp.TimeText, 10));
    r.Text("COMPANY", fd.Company);
    r.Text("FILENAME", fd.DataFileName);
    r.Text("OPERATOR", fd.Operator);
    r.Text("PURITY", sp.Clarity);
    // "VS1-G": the clarity before the dash and the colour after it.
    const qsizetype dash = sp.Clarity.indexOf(QLatin1Char('-'));
    // Without a dash the whole text is the clarity and the colour comes from its own field. With
    // one, at most two characters after the first dash are the colour; PURITY above keeps the text
    // undivided.
    r.Text("CLARITY", dash >= 0 ? sp.Clarity.left(dash) : sp.Clarity);
    r.Text("COLOR", dash >= 0 ? sp.Clarity.mid(dash + 1, 2) : sp.Colour);
    r.Value("EXPECTED", sp.ExpectedPercent);
    const auto& crit = c.CriticalFlags;
    // The three flags become decimal digits, the first one in the units: 1, 0, 1 gives 1 + 0 + 100
    // = 101.
    r.Value("CRITICAL", static_cast<int>(crit[0]) + 10 * crit[1] + 100 * crit[2]);
    r.Text("SHEET_NO", sp.SheetNumber);
    r.Text("DIRECTORY", Fixed(fd.DataDirectory, 8));
    // The scale in pixels per 100 mm, not the length to width ratio, which is L_W_RAT: 85.5 pixels
    // per mm gives "8550.00".
    r.Text("RATIO", F(100 * K, u"0.00"));
    r.Text("DIAMIN", diametersMeasured ? F(s.Dia_Min / K, u"0.00") : QString());
    r.Text("DIAMAX", diametersMeasured ? F(s.Dia_Max / K, u"0.00") : QString());
    r.Text("DIAMEAN", diametersMeasured ? F(s.Dia_Mean / K, u"0.00") : QString());
    r.Text("DIA_SYM", first2(sym[SymmetryQuantity::Diameter]));

    // One measured quantity: the start of its column names, its statistics and its symmetry class.
    // The loop below makes four columns of each, such as TOPMIN, TOPMAX, TOPMEAN and TOPSYM.
    struct Group {
        const char* Prefix;
        double Min, Max, Mean;
        int Symmetry;
    };
    const Group groups[] = {
        {"TOP", s.Top_Min, s.Top_Max, s.Top_Mean, sym[SymmetryQuantity::CrownAngle]},
        {"TOPHGT", s.Crn_Hgt_Min, s.Crn_Hgt_Max, s.Crn_Hgt_Mean, sym[SymmetryQuantity::CrownHeight]},
        {"BOT", s.Bot_Min, s.Bot_Max, s.Bot_Mean, sym[SymmetryQuantity::PavilionAngle]},
        {"PAV", s.Pav_Hgt_Min, s.Pav_Hgt_Max, s.Pav_Hgt_Mean, sym[SymmetryQuantity::PavilionDepth]},
        {"TBL", s.Tbl_Min, s.Tbl_Max, s.Tbl_Mean, sym[SymmetryQuantity::Table]},
        {"GRD", s.Grd_Min, s.Grd_Max, s.Grd_Mean, sym[SymmetryQuantity::Girdle]},
    };
    for (const Group& g : groups) {
        const QString prefix = QString::fromLatin1(g.Prefix);
        // Only the first two columns differ for this group; PAVMEAN and PAVSYM come from the
        // statistics in both kinds of row, for a Princess too.
        if (sixteen && prefix == QLatin1String("PAV")) {
            // Maximum first; a Princess takes its diagonal pavilion depth, in per cent and in mm.
            r.Text("PAVMAX", princess ? F(pavDiagonal, u".00") : F(g.Max, u"0.0"));
            r.Text("PAVMIN", princess ? F(D * 0.5 * tanPA * std::sqrt(1 + ratio * ratio) / K, u".00")
                                      : F(g.Min, u"0.0"));
        } else {
            r.Text(prefix + "MIN", F(g.Min, u"0.0"));
            r.Text(prefix + "MAX", F(g.Max, u"0.0"));
        }
        r.Text(prefix + "MEAN", F(g.Mean, u"0.0"));
        r.Text(prefix + "SYM", first2(g.Symmetry));
    }
    r.Text("GRD_DESMIN", records::GirdleNameFor(st, s.Grd_Min));
    r.Text("GRD_DESMAX", records::GirdleNameFor(st, s.Grd_Max));
    r.Text("GRD_DESMEA", records::GirdleNameFor(st, s.Grd_Mean));
    // Undoes what the girdle name lookups did to the class. Any further call of GirdleNameFor in
    // this function has to stand above this line.
    sm.GirdleClass = girdleClass;
    // The fancy circle's radius in mm in both kinds of row. The two columns after it do depend on
    // the kind: twist statistics for sixteen directions, the plan's corner and girdle break for
    // eight.
    r.Text("TWISTMIN", F(st.display.FancyCircleRadius / K, u"0.00"));
    if (sixteen) {
        // The twist statistics over the eight directions.
        const auto twist = m.Twist_.begin();
        // Compares signed values, so a twist of -3 ranks below one of 0.5.
        r.Text("TWISTMAX", F(*std::max_element(twist, twist + 8), u"0.0"));
        double sum = 0;
        for (int k = 0; k < 8; ++k) sum += m.Twist_[k];
        r.Text("TWISTMEAN", F(sum / 8, u"0.0"));
    } else {
        r.Text("TWISTMAX", F(p.Corner[u], u"0.0"));
        r.Text("TWISTMEAN", F(p.GirdleBreak[u], u"0.0"));
    }
    r.Text("TIKOPN", culet);
    r.Text("TIKOPNSYM", culetName);
    r.Text("TIKOUT", F(s.Tik_out, u"0.0"));
    r.Text("TIKOUTSYM", name5(sym[SymmetryQuantity::Tkout]));
    r.Text("TBLOUT", F(s.Tbl_out, u"0.0"));
    r.Text("TBLOUTSYM", name5(sym[SymmetryQuantity::TableOffCentre]));
    r.Text("OVRALLSYM", name5(sm.OverallSymmetryClass));
    // STAR and UPPER carry the classes of pavilion depth and crown height; a reader of the table
    // cannot go by the column names.
    r.Text("STAR", name5(cut[CutQuantity::PavilionDepth]));
    r.Text("UPPER", name5(cut[CutQuantity::CrownHeight]));
    r.Text("ROT", F(p.Obj_Rot_z[u], u"0.0"));
    r.Text("Record", F(static_cast<double>(st.records.CurrentRecordNumber), u"0"));
    // SQLite matches column names without regard to case, so both spellings reach the one column
    // "grdbrk".
    r.Text(sixteen ? "Grdbrk" : "grdbrk", F(p.GirdleBreak[u], u"0.0"));
    r.Eight(
        "Dia", 1, [&](int k) { return d.Diameter[k] / K; }, u"00.00");
    if (sixteen)
        r.Eight(
            "Di", 11, [&](int k) { return d.SecondDiameter[k] / K; }, u"00.00");

    // Bot1 .. Tbl8: the measurements of the eight directions once a side profile has been
    // analysed (always in the sixteen-direction row), else where the stone and the views stand.
    const bool measured = sixteen || m.SideProfileFlag;
    // A Princess keeps the girdle breaks of directions 1, 3, 5 and 7 in place of the last tables.
    auto table = [&](int k) { return princess && k >= 4 ? p.GirdleBreak[(k - 4) * 2] : d.Table[k]; };
    // The columns Bot1 to Tbl8 have two meanings. An eight-direction row written before a side
    // profile was analysed holds positions, rotations and scales in them, not angles and heights
    // of the stone.
    if (measured) {
        r.Eight(
            "Bot", 1, [&](int k) { return d.PavilionAngle[k]; }, u"00.0");
        if (sixteen)
            r.Eight(
                "Bo", 11, [&](int k) { return d.SecondPavilionAngle[k]; }, u"00.0");
        r.Eight(
            "Top", 1, [&](int k) { return d.CrownAngle[k]; }, u"00.0");
        if (sixteen)
            r.Eight(
                "To", 11, [&](int k) { return d.SecondCrownAngle[k]; }, u"00.0");
        r.Eight(
            "Hgt", 1, [&](int k) { return d.CrownHeight[k]; }, u"00.0");
        if (sixteen)
            r.Eight(
                "Hg", 11, [&](int k) { return d.SecondCrownHeight[k]; }, u"00.0");
        r.Eight(
            "Grd", 1, [&](int k) { return d.Girdle[k]; }, u"00.0");
        if (sixteen)
            r.Eight(
                "Gr", 11, [&](int k) { return static_cast<double>(m.Ghalf_[k]); }, u"00.0");
        r.Eight("Tbl", 1, table, u"00.0");
    } else {
        // The bot and top values below belong to the current plan slot u, while hgt reads slot 1
        // whatever slot is current.
        const auto& def = st.definitions;
        const double x = c.XLinePosition;
        // Index k goes to column k + 1, so the order is the file's format. The side view's centre
        // is stored x then y, the top view's y then x.
        const double bot[8] = {
            def.SideViewCentre.x(), def.SideViewCentre.y(), def.TopViewCentre.y(), def.TopViewCentre.x(), x,
            p.Obj_Pos_x[u],         p.Obj_Pos_y[u],         p.Obj_Pos_z[u]};
        const double top[8] = {
            p.Obj_Rot_x[u],
            p.Obj_Rot_y[u],
            p.Obj_Rot_z[u],
            sm.World_Rot_x,
            c.ViewAngle,
            c.EncoderAngle,
            Setting(st, GeneralSlot::SizePercent),
            static_cast<double>(FramesPerSet * c.ImageSeriesIndex + st.display.CurrentImageIndex)};
        // The proportion refresh keeps every X-line entry at the side view's row.
        const double hgt[8] = {p.Obj_Pos_x[1],
                               p.Obj_Pos_y[1],
                               p.Obj_Pos_z[1],
                               p.Obj_Rot_x[1],
                               p.Obj_Rot_y[1],
                               p.Obj_Rot_z[1],
                               x,
                               K};
        // The two-click distance: its second point, its first point, the distance in mm and the
        // line's angle (90 for a vertical line, as the readout shows it).
        const QPointF a = c.TwoClickPressPoint, b = c.DragPoint;
        // From the pressed point to the dragged one, in pixels: 30 across and 40 down at 10 pixels
        // per mm give 5 mm and 53.1 degrees. Two equal points give 0 mm and, as dx is 0, 90
        // degrees.
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        // Each view has its own scale, so the distance is divided by that of the view shown.
        const double scale = c.ViewFlag == 1 ? K : def.SecondViewPixelsPerMm;
        const double grd[8] = {b.x(),
                               b.y(),
                               a.x(),
                               a.y(),
                               std::sqrt(dx * dx + dy * dy) / scale,
                               dx == 0 ? 90 : std::fabs(Degrees(std::atan(dy / dx))),
                               def.SecondViewPixelsPerMm,
                               p.Girdle[u] - sm.CurrentWeightAdjust / 100};
        // The tilt of the plan seen from its rotations (90 with no third rotation).
        const double rz = p.Obj_Rot_z[u];
        // An x rotation of -1 with a z rotation of 1 gives 45, and Tbl2 then gets 45 - 90 = -45.
        // The test for zero avoids the division and gives 90 and 0.
        const double tilt = rz == 0 ? 90 : Degrees(std::atan(-p.Obj_Rot_x[u] / rz));
        // The last three are direction tables even in this branch; only Tbl1 to Tbl5 are replaced.
        const double tbl[8] = {tilt,    tilt - 90,  sm.Tbl3,    sm.Tbl4,
                               sm.Tbl5, d.Table[5], d.Table[6], d.Table[7]};
        r.Eight(
            "Bot", 1, [&](int k) { return bot[k]; }, u"00.0");
        r.Eight(
            "Top", 1, [&](int k) { return top[k]; }, u"00.0");
        r.Eight(
            "Hgt", 1, [&](int k) { return hgt[k]; }, u"00.0");
        r.Eight(
            "Grd", 1, [&](int k) { return grd[k]; }, u"00.0");
        r.Eight(
            "Tbl", 1, [&](int k) { return tbl[k]; }, u"00.0");
    }
    // Written the same way in both kinds of row, measured or not: two total heights, the range of
    // the girdle break, then two pairs of single values.
    const double tothgt[8] = {d.TotalHeight[0], d.TotalHeight[1], s.GirdleBreakMin, s.GirdleBreakMax,
                              s.Tik1,           s.Tik2,           s.Tbl1,           s.Tbl2};
    r.Eight(
        "Tothgt", 1, [&](int k) { return tothgt[k]; }, u"00.0");
    return r.Take();
}

// ---- Writing ----

QString Quoted(const QString& name) { return sqlname::Quoted(name); }

// The name of DIRECTION_ROWS in the file (in whatever case it was made), made when missing.
QString EnsureTable(const SqliteFile& file, QString& why) {
    const QString found = file.FindTable(TableName);
    // A table that exists is taken as it is. Its columns are not compared with
    // DirectionTableColumns, so one that lacks a column makes the later statement fail, with the
    // reason in why.
    if (!found.isEmpty()) return found;
    QStringList columns;
    for (const auto& [name, type] : DirectionTableColumns()) columns << Quoted(name) + ' ' + type;
    QSqlQuery q(file.Db());
    // Runs inside WriteRow's transaction, and SQLite can roll back a CREATE TABLE: if the row then
    // fails, the new table goes too.
    if (!q.exec(QStringLiteral("CREATE TABLE ") + Quoted(TableName) + " (" + columns.join(", ") + ')')) {
        why = q.lastError().text();
        return QString();
    }
    return TableName;
}

// Runs an INSERT or UPDATE whose question marks stand in the row's order. An invalid rowId means
// the statement has no mark for it.
bool BindAndRun(QSqlQuery& q, const QString& statement, const DirectionRow& row, const QVariant& rowId,
                QString& why) {
    if (!q.prepare(statement)) {
        why = q.lastError().text();
        return false;
    }
    for (const DirectionColumn& col : row) q.addBindValue(col.Value);
    // Bound last because the mark of "WHERE rowid = ?" follows all the column marks.
    if (rowId.isValid()) q.addBindValue(rowId);
    if (!q.exec()) {
        why = q.lastError().text();
        return false;
    }
    return true;
}

// Names and marks grow in one loop, so their counts agree. Columns the row does not name, such as
// Di11 to Di18 for eight directions, are NULL in the new row.
bool Insert(const QSqlDatabase& db, const QString& table, const DirectionRow& row, QString& why) {
    QStringList names, marks;
    for (const DirectionColumn& col : row) {
        names << Quoted(col.Name);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db);
    return BindAndRun(q,
                      QStringLiteral("INSERT INTO ") + Quoted(table) + " (" + names.join(", ") +
                          ") VALUES (" + marks.join(", ") + ')',
                      row, QVariant(), why);
}

// The first row (the lowest rowid) takes the values; a table without rows gets the row.
bool RewriteFirstRow(const QSqlDatabase& db, const QString& table, const DirectionRow& row, QString& why) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT rowid FROM ") + Quoted(table) + " ORDER BY rowid LIMIT 1")) {
        why = q.lastError().text();
        return false;
    }
    if (!q.next()) return Insert(db, table, row, why);
    const QVariant rowId = q.value(0);
    // Ends the SELECT before the same query object is prepared again for the UPDATE; the rowid has
    // been copied out by then.
    q.finish();
    QStringList sets;
    // Only the columns the row names are set; the others keep what the first row held before.
    for (const DirectionColumn& col : row) sets << Quoted(col.Name) + " = ?";
    return BindAndRun(
        q, QStringLiteral("UPDATE ") + Quoted(table) + " SET " + sets.join(", ") + " WHERE rowid = ?", row,
        rowId, why);
}

// New adds a row at every write, as the data file's twin needs with its row per saved stone; First
// keeps rewriting one row, as in "orvik.mdb".
enum class RowPlace { New, First };

// Writes the row into the file's DIRECTION_ROWS in one transaction. False with why (naming the
// file) when nothing was written.
bool WriteRow(const QString& path, const DirectionRow& row, RowPlace place, QString& why) {
    SqliteFile file(path, SqliteFile::Access::ReadWrite);
    QString problem = file.Problem();
    if (file.IsOpen()) {
        QSqlDatabase db = file.Db();
        if (!db.transaction()) {
            problem = db.lastError().text();
        } else {
            // The table is looked up or made after the transaction has begun, so table and row are
            // kept or dropped together.
            const QString table = EnsureTable(file, problem);
            const bool written =
                !table.isEmpty() && (place == RowPlace::New ? Insert(db, table, row, problem)
                                                            : RewriteFirstRow(db, table, row, problem));
            if (written && db.commit()) return true;
            // Read before the rollback, which may replace the connection's last error. A failed
            // commit ends here as well, and the row does not count as written.
            if (written) problem = db.lastError().text();
            db.rollback();
        }
    }
    why = QStringLiteral("The direction row could not be written to \"") + path + QStringLiteral("\": ") +
          problem;
    return false;
}

// Adds to what the caller's text already holds, each problem on a line of its own. A caller that
// wants no reasons passes null.
void AddProblem(QString* why, const QString& problem) {
    if (!why) return;
    if (!why->isEmpty()) *why += '\n';
    *why += problem;
}

// Opened through SqliteFile like the twin: an SQLite database in spite of its ending.
QString ProgramDatabasePath(const Station& st) { return st.FilePath(QStringLiteral("orvik.mdb")); }

}  // namespace

DirectionRow EightDirectionRowValues(Station& st) { return BuildRow(st, false); }

DirectionRow SixteenDirectionRowValues(Station& st) { return BuildRow(st, true); }

// The columns of a new table in order, built once at the first call. It has to cover every name
// BuildRow uses for either kind of row; the order matters only when the table is made, since the
// statements name their columns.
QList<std::pair<QString, QString>> DirectionTableColumns() {
    static const QList<std::pair<QString, QString>> columns = [] {
        const char* const head[] = {
            "Spread",     "Deduct",     "Kori",      "kapan",    "LOT_NO",     "SER_NO",     "SHAPE",
            "SIZE",       "CHARNI",     "DIAMETER",  "WIDTH",    "DIA_DEV",    "L_W_RAT",    "LENGTH",
            "TABLE",      "DEPTH",      "ACT_HGT",   "ACT_HGT1", "PAV_ANG",    "PAV_DEPTH",  "CRN_ANG",
            "CRN_HGT",    "GIRDLE",     "GRD_DESCR", "ROW_WT",   "CAL_WT",     "CUT",        "CUT_SYM",
            "CULET",      "CULET_DESC", "CL_VAL",    "CL_VAL1",  "TL_VAL",     "CLASS_B",    "CLASS_T",
            "CLASS_G",    "CLASS_L",    "CLASS_TH",  "CLASS_LD", "CLASS_O",    "DATE",       "TIME",
            "COMPANY",    "FILENAME",   "OPERATOR",  "PURITY",   "CLARITY",    "COLOR",      "EXPECTED",
            "CRITICAL",   "SHEET_NO",   "DIRECTORY", "RATIO",    "DIAMIN",     "DIAMAX",     "DIAMEAN",
            "DIA_SYM",    "TOPMIN",     "TOPMAX",    "TOPMEAN",  "TOPSYM",     "TOPHGTMIN",  "TOPHGTMAX",
            "TOPHGTMEAN", "TOPHGTSYM",  "BOTMIN",    "BOTMAX",   "BOTMEAN",    "BOTSYM",     "PAVMIN",
            "PAVMAX",     "PAVMEAN",    "PAVSYM",    "TBLMIN",   "TBLMAX",     "TBLMEAN",    "TBLSYM",
            "GRDMIN",     "GRDMAX",     "GRDMEAN",   "GRDSYM",   "GRD_DESMIN", "GRD_DESMAX", "GRD_DESMEA",
            "TWISTMIN",   "TWISTMAX",   "TWISTMEAN", "TIKOPN",   "TIKOPNSYM",  "TIKOUT",     "TIKOUTSYM",
            "TBLOUT",     "TBLOUTSYM",  "OVRALLSYM", "STAR",     "UPPER",      "ROT",        "Record",
            "grdbrk",
        };
        QList<std::pair<QString, QString>> list;
        for (const char* name : head) {
            const QString n = QString::fromLatin1(name);
            // The three numeric types match the columns bound through RowBuilder::Value. The rest
            // are TEXT, so SQLite keeps a formatted number such as "6.00" with its zeros.
            const QString type = n == QLatin1String("CHARNI") || n == QLatin1String("EXPECTED") ? "REAL"
                                 : n == QLatin1String("CRITICAL")                               ? "INTEGER"
                                                                                                : "TEXT";
            list.append({n, type});
        }
        // Each group of the eight directions, followed by the same group of the second set.
        const std::pair<const char*, const char*> groups[] = {
            {"Dia", "Di"}, {"Bot", "Bo"},    {"Top", "To"},       {"Hgt", "Hg"},
            {"Grd", "Gr"}, {"Tbl", nullptr}, {"Tothgt", nullptr},
        };
        for (const auto& [first, second] : groups) {
            for (int k = 1; k <= 8; ++k)
                list.append({QString::fromLatin1(first) + QString::number(k), "TEXT"});
            // Tbl and Tothgt have no second set; the others go on with the suffixes 11 to 18.
            if (second)
                for (int k = 11; k <= 18; ++k)
                    list.append({QString::fromLatin1(second) + QString::number(k), "TEXT"});
        }
        return list;
    }();
    return columns;
}

// Writes up to two places: a new row in the data file's twin if the save was accepted, and the
// first row of "orvik.mdb" in any case. A failure of the twin does not stop the second write, so
// false can mean that one of them was written.
bool WriteEightDirectionRow(Station& st, QString* why) {
    auto& fd = st.definitions.FileDefinition;
    bool ok = true;
    QString problem;
    if (st.records.SaveAcceptedFlag) {
        // Has to come before the row is built, whose DIRECTORY column takes this text. The changed
        // directory stays in the file definition afterwards.
        if (!fd.DataDirectory.trimmed().isEmpty() && records::DirectoryText(st) == QLatin1String("."))
            fd.DataDirectory = Fixed(QStringLiteral("."), 8);
        const DirectionRow row = EightDirectionRowValues(st);
        const QString twin = records::TwinDatabasePath(st);
        if (twin.isEmpty()) {
            ok = false;
            AddProblem(why, QStringLiteral("The direction row has no database twin: the data file name \"") +
                                fd.DataFileName.trimmed() + QStringLiteral("\" is not a plain file name."));
        } else if (!WriteRow(twin, row, RowPlace::New, problem)) {
            ok = false;
            AddProblem(why, problem);
        }
    }
    // The row is built afresh because the one above exists only for an accepted save.
    if (!WriteRow(ProgramDatabasePath(st), EightDirectionRowValues(st), RowPlace::First, problem)) {
        ok = false;
        AddProblem(why, problem);
    }
    return ok;
}

// Writes to "orvik.mdb" only, whether or not the save was accepted. It rewrites the same first row
// as WriteEightDirectionRow, so the columns both fill show whichever ran last.
bool WriteSixteenDirectionRow(Station& st, QString* why) {
    QString problem;
    if (WriteRow(ProgramDatabasePath(st), SixteenDirectionRowValues(st), RowPlace::First, problem))
        return true;
    AddProblem(why, problem);
    return false;
}
