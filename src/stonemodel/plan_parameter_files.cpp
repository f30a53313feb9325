// Small text files that carry plan proportions in or keep a shape's extra values: the plan data
// file named in "diamread.txt" (Alt+Y), the emerald step values of "emr.txt", and two readers of
// plan parameter texts that the station keeps but does not call. Every reader takes its file
// whole before it changes anything: a file that cannot be used leaves the plans as they were and
// the operator is told which file and which value.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

#include "base/numeric.h"
#include "base/text_files.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

const QString PlanDataTitle = QStringLiteral("Plan data file");
const QString EmeraldTitle = QStringLiteral("Emerald parameters");

bool ValidShape(int shape) { return shape >= Shapes::Brilliant && shape <= Shapes::SquareRadiant; }

QString Quoted(const Station& st, const QString& path) { return "\"" + FileLabel(st, path) + "\""; }

// A path named inside a file: Windows separators read as "/", and a relative path taken in the
// program folder, never in the current directory.
QString NamedPath(const Station& st, QString path) {
    path.replace('\\', '/');
    if (QDir::isRelativePath(path)) path = st.ProgramFolder() + '/' + path;
    return QDir::cleanPath(path);
}

// The nine records of a plan data file, as read.
struct PlanDataRecords {
    double Values[9] = {};
};

const char* const PlanDataFields[9] = {"shape",       "diameter",       "length",
                                       "crown angle", "pavilion angle", "crown height",
                                       "girdle",      "star ratio",     "lower-girdle depth"};

// Reads the nine "label, value" records; the problem text, empty when all nine are numbers.
QString ReadPlanDataRecords(const QStringList& lines, PlanDataRecords& r) {
    for (int i = 0; i < 9; ++i) {
        const QString record = QStringLiteral("record %1 (%2)").arg(i + 1).arg(PlanDataFields[i]);
        if (i >= lines.size() || lines[i].trimmed().isEmpty()) return record + " is missing";
        const QStringList items = textfile::SplitItems(lines[i]);
        if (items.size() < 2) return record + " has no value after its label";
        bool ok = false;
        r.Values[i] = num::ReadNumber(items[1], &ok);
        if (!ok || !std::isfinite(r.Values[i]))
            return record + " is not a number: \"" + Excerpt(items[1]) + "\"";
    }
    bool ok = false;
    const int16_t shape = num::ToInt16(r.Values[0], &ok);
    if (!ok || !ValidShape(shape)) return "record 1 (shape) is no shape code from 1 to 12";
    if (!(r.Values[1] > 0)) return "record 2 (diameter) is not above 0";
    return QString();
}

// The eight emerald values of "emr.txt": the three header lines, then the values separated by
// blanks, commas or line ends. The problem text, empty when all eight were read.
QString ParseEmeraldValues(const QStringList& lines, EmeraldStepValues& v) {
    if (lines.size() < 3) return QStringLiteral("the three header lines are missing");
    const QString rest = lines.mid(3).join('\n');
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList tokens = rest.split(separators, Qt::SkipEmptyParts);
    double values[8];
    static const char* const Names[8] = {"B1", "P1", "B3", "P3", "T1", "C1", "T3", "C3"};
    for (int i = 0; i < 8; ++i) {
        if (i >= tokens.size()) return QStringLiteral("the value %1 is missing").arg(Names[i]);
        bool ok = false;
        values[i] = num::ReadNumber(tokens[i], &ok);
        if (!ok || !std::isfinite(values[i]))
            return QStringLiteral("the value %1 is not a number: \"%2\"").arg(Names[i], Excerpt(tokens[i]));
    }
    v.B1 = values[0], v.P1 = values[1], v.B3 = values[2], v.P3 = values[3];
    v.T1 = values[4], v.C1 = values[5], v.T3 = values[6];
    v.C3 = static_cast<float>(values[7]);
    return QString();
}

// A value as the station prints it into a text file: a blank before it when it is not negative,
// one after it.
QString PrintedNumber(const QString& text) { return (text.startsWith('-') ? "" : " ") + text + " "; }

}  // namespace

// ---- Plan data file ----

void ReadPlanDataFile(Station& st) {
    const QString pointer = st.FilePath("diamread.txt");
    auto tell = [&st](const QString& text) {
        ReportFileProblem(st, text + QStringLiteral("; plan 0 stays as it was."), PlanDataTitle);
    };
    if (!QFileInfo::exists(pointer)) {
        tell(Quoted(st, pointer) + " is missing: it names the plan data file");
        return;
    }
    QStringList items;
    QString why;
    if (!textfile::ReadItems(pointer, items, &why)) {
        tell(Quoted(st, pointer) + ": " + why);
        return;
    }
    if (items.isEmpty() || items[0].trimmed().isEmpty()) {
        tell(Quoted(st, pointer) + " names no plan data file");
        return;
    }
    const QString path = NamedPath(st, items[0].trimmed());
    QStringList lines;
    if (!textfile::ReadLines(path, lines, &why)) {
        tell(Quoted(st, path) + ": " + why);
        return;
    }
    PlanDataRecords r;
    const QString problem = ReadPlanDataRecords(lines, r);
    if (!problem.isEmpty()) {
        tell(Quoted(st, path) + ": " + problem);
        return;
    }

    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    sm.PlanSlot = 0;
    auto single = [&r](int i) { return static_cast<float>(r.Values[i]); };
    p.ShapeType[0] = num::ToInt16(r.Values[0]);
    p.Diameter[0] = static_cast<float>(single(1) * st.definitions.PixelsPerMm);
    p.AspectRatio[0] = single(2) / single(1);
    p.TopAngle[0] = single(3);
    p.BottomAngle[0] = single(4);
    p.CrownHeight[0] = single(5);
    p.Girdle[0] = single(6);
    sm.ImportedStarRatio = single(7);
    sm.ImportedLowerGirdleDepth = single(8);

    // The tables of the new shape, then the refresh and the shape's own values.
    DefinitionProblems problems;
    LoadSymmetryTable(st, problems);
    LoadCutClassTable(st, problems);
    LoadStandardsTable(st, problems);
    problems.Tell(st);
    RefreshProportions(st);
    ApplyPlanShape(st);
}

// ---- Emerald parameters ----

bool ReadEmeraldParameters(Station& st) {
    const QString path = st.FilePath("emr.txt");
    if (!QFileInfo::exists(path)) return false;
    QStringList lines;
    QString why;
    EmeraldStepValues v = st.stonemodel.EmeraldParameters;
    if (textfile::ReadLines(path, lines, &why)) why = ParseEmeraldValues(lines, v);
    if (!why.isEmpty()) {
        ReportFileProblem(st, Quoted(st, path) + ": " + why + "; the emerald parameters stay as they were.",
                          EmeraldTitle);
        return false;
    }
    st.stonemodel.EmeraldParameters = v;
    return true;
}

bool WriteEmeraldParameters(Station& st) {
    const EmeraldStepValues& v = st.stonemodel.EmeraldParameters;
    QString values;
    for (const double x : {v.B1, v.P1, v.B3, v.P3, v.T1, v.C1, v.T3})
        values += PrintedNumber(num::GeneralText(x));
    values += PrintedNumber(SingleNumberText(v.C3));
    const QStringList lines = {QStringLiteral("EMARALD-PARAMETERS"),
                               QStringLiteral("deg-%-deg-%-deg-%-deg-%"),
                               QStringLiteral("B1-P1-B3-P3-T1-C1-T3-C3"), values};
    const QString path = st.FilePath("emr.txt");
    QString why;
    if (!textfile::WriteLines(path, lines, &why)) {
        ReportFileProblem(st, Quoted(st, path) + ": " + why + "; the emerald parameters were not saved.",
                          EmeraldTitle);
        return false;
    }
    return true;
}

// ---- Readers that nothing calls ----

namespace {

// One tag of a shape parameter file: how many values follow it.
struct ShapeFileTag {
    const char* Tag;
    int Count;
};
const ShapeFileTag ShapeFileTags[] = {{"S1", 1},  {"S2", 6},  {"S3", 1}, {"S10", 3},
                                      {"S11", 3}, {"S12", 1}, {"S4", 1}};

// Clears the view's turn as a newly read plan starts from it.
void ResetViewTurn(Station& st) {
    st.stonemodel.World_Rot_x = 0;
    st.core.ViewAngle = 0;
    st.core.StoneAngle = 0;
    st.core.EncoderAngle = 0;
    st.core.AngleOffset = 0;
}

}  // namespace

bool ReadShapeParameterFile(Station& st, const QString& path) {
    if (!QFileInfo::exists(path)) return false;
    QStringList items;
    QString why;
    auto tell = [&](const QString& text) {
        ReportFileProblem(st, Quoted(st, path) + ": " + text + "; the plan stays as it was.", PlanDataTitle);
        return false;
    };
    if (!textfile::ReadItems(path, items, &why)) return tell(why);

    // The tags act on a copy of the plans, in their order (S12 reads the shape as S1 left it).
    auto& sm = st.stonemodel;
    const int k = sm.PlanSlot;
    PlanParameters p = sm.Plans;
    double userWeight = sm.UserWeight;
    const auto& d = st.definitions;
    for (int i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        const ShapeFileTag* tag = nullptr;
        for (const ShapeFileTag& t : ShapeFileTags)
            if (item == QLatin1String(t.Tag)) tag = &t;
        if (!tag) continue;
        double v[6] = {};
        for (int j = 0; j < tag->Count; ++j) {
            bool ok = false;
            if (i + 1 + j < items.size()) v[j] = num::ReadNumber(items[i + 1 + j], &ok);
            if (!ok || !std::isfinite(v[j]))
                return tell(QStringLiteral("value %1 after \"%2\" is missing or not a number")
                                .arg(j + 1)
                                .arg(tag->Tag));
        }
        i += tag->Count;
        const QString name = QLatin1String(tag->Tag);
        if (name == "S1") {
            bool ok = false;
            const int16_t shape = num::ToInt16(v[0], &ok);
            if (!ok || !ValidShape(shape)) return tell("\"S1\" is no shape code from 1 to 12");
            p.ShapeType[k] = shape;
        } else if (name == "S2") {
            p.Diameter[k] = v[0], p.AspectRatio[k] = v[1], p.TopAngle[k] = static_cast<float>(v[2]);
            p.BottomAngle[k] = v[3], p.Girdle[k] = v[4], p.CrownHeight[k] = v[5];
        } else if (name == "S3") {
            p.TaperAngle[k] = v[0];
        } else if (name == "S10") {
            p.Obj_Rot_x[k] = v[0], p.Obj_Rot_y[k] = v[1], p.Obj_Rot_z[k] = v[2];
        } else if (name == "S11") {
            p.Obj_Pos_x[k] = v[0] + d.SideViewCentre.x();
            p.Obj_Pos_y[k] = 230 - v[1];
            p.Obj_Pos_z[k] = v[2] + d.TopViewCentre.y();
        } else if (name == "S12") {
            p.Diameter[k] = 100 * v[0];
            if (p.ShapeType[k] >= 3) p.Diameter[k] /= 2;
        } else if (name == "S4") {
            userWeight = v[0] / 230000;
        }
    }
    sm.Plans = p;
    sm.UserWeight = userWeight;
    ResetViewTurn(st);
    LoadShapeClassTables(st);
    ApplyPlanShape(st);
    return true;
}

bool ReadParameterText(Station& st, const QString& path) {
    if (!QFileInfo::exists(path)) return false;
    QStringList lines;
    QString why;
    auto tell = [&](const QString& text) {
        ReportFileProblem(st, Quoted(st, path) + ": " + text + "; the plan stays as it was.", PlanDataTitle);
        return false;
    };
    if (!textfile::ReadLines(path, lines, &why)) return tell(why);
    if (lines.size() < 5) return tell(QStringLiteral("it has %1 of its five lines").arg(lines.size()));

    // Field n of a line is the text between its n-th and (n+1)-th comma; the last field of a line
    // is the ten characters after its n-th comma. Each value is taken as a 16-bit whole number.
    std::optional<QString> problem;
    auto commaAt = [&](int line, int n) {
        int at = -1;
        for (int i = 0; i < n && (i == 0 || at >= 0); ++i) at = lines[line].indexOf(',', at + 1);
        if (at < 0 && !problem)
            problem = QStringLiteral("line %1 has fewer than %2 commas").arg(line + 1).arg(n);
        return at;
    };
    auto whole = [&](const QString& text, int line) {
        bool ok = false;
        const int16_t v = num::ToInt16(num::ReadNumber(text), &ok);
        if (!ok && !problem)
            problem = QStringLiteral("line %1 holds a value beyond a 16-bit number").arg(line + 1);
        return double(v);
    };
    auto field = [&](int line, int n) {
        const int from = commaAt(line, n), to = from < 0 ? -1 : lines[line].indexOf(',', from + 1);
        if (from < 0) return 0.0;
        return whole(lines[line].mid(from + 1, to < 0 ? -1 : to - from - 1), line);
    };
    auto last = [&](int line, int n) {
        const int from = commaAt(line, n);
        return from < 0 ? 0.0 : whole(lines[line].mid(from + 1, 10), line);
    };

    auto& sm = st.stonemodel;
    const int k = sm.PlanSlot;
    PlanParameters p = sm.Plans;
    const int first = commaAt(0, 1);
    const double shape = first < 0 ? 0 : whole(lines[0].mid(first + 1, 1), 0) + 1;
    p.ShapeType[k] = static_cast<int16_t>(shape);
    p.Diameter[k] = 4.8 * field(1, 1);
    p.AspectRatio[k] = field(1, 2);
    p.TopAngle[k] = static_cast<float>(field(1, 3));
    p.BottomAngle[k] = field(1, 4);
    p.Girdle[k] = field(1, 5);
    p.CrownHeight[k] = last(1, 6);
    p.Obj_Rot_x[k] = field(2, 1);
    p.Obj_Rot_y[k] = field(2, 2);
    p.Obj_Rot_z[k] = -last(2, 3);
    const auto& d = st.definitions;
    p.Obj_Pos_x[k] = field(3, 1) + d.SideViewCentre.x();
    p.Obj_Pos_y[k] =
        field(3, 2) + st.core.XLinePosition - (p.Girdle[k] + p.CrownHeight[k]) * p.Diameter[k] / 100;
    p.Obj_Pos_z[k] = last(3, 3) + d.TopViewCentre.y();
    p.Diameter[k] *= last(4, 1);
    if (problem) return tell(*problem);
    if (!ValidShape(p.ShapeType[k])) return tell("line 1 gives no shape code from 1 to 12");
    sm.Plans = p;
    return true;
}
