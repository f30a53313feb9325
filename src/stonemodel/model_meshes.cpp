// The imported plan meshes: meshes A, B and C of the shape types 11, 9 and 12, read from the
// model files "Orv_A.orv", "Orv_B.orv" and "Orv_C.orv" of the stone's data folder.
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "base/text_files.h"
#include "core/core_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

enum class Model { A = 0, B = 1, C = 2 };

const char* const FileNames[3] = {"Orv_A.orv", "Orv_B.orv", "Orv_C.orv"};

// Every vertex read is moved by these offsets first.
constexpr double OffsetX = -0.04, OffsetY = -0.1, OffsetZ = 0.08;
// A file vertex number less this is the vertex index.
constexpr int FirstVertexNumber = 41;
// The corner array of the facet builders: indices 0..2000.
constexpr int CornerLast = 2000;
// The plan's mesh store holds 4000 vertices and 2000 quads.
constexpr int VertexLast = PlanMeshWorkLists::Capacity;
constexpr int QuadLast = PlanMeshWorkLists::Capacity / 2;

struct ModelFile {
    std::vector<std::array<double, 3>> Vertices;
    std::vector<std::vector<int>> Facets;  // corner lists, vertex indices from 1
};

// The file of a model in the data folder; empty when the builders may not read it.
QString ModelPath(const Station& st, Model model) {
    const QString folder = st.core.DataFolder;
    if (folder.isEmpty() || !st.stonemodel.RecutExportChecked) return {};
    const QString path = textfile::PathInAnyCase(folder, QString::fromLatin1(FileNames[static_cast<int>(model)]));
    return QFileInfo(path).isFile() ? path : QString();
}

// A vertex item "A?xOyOz": x from the third character to the first "O", y to the next, z the rest.
bool ReadVertexItem(const QString& item, std::array<double, 3>& v) {
    const qsizetype p1 = item.indexOf('O', 2);
    if (p1 < 0) return false;
    const qsizetype p2 = item.indexOf('O', p1 + 1);
    if (p2 < 0) return false;
    v = {num::ReadNumber(item.mid(2, p1 - 2)) + OffsetX,
         num::ReadNumber(item.mid(p1 + 1, p2 - p1 - 1)) + OffsetY,
         num::ReadNumber(item.mid(p2 + 1)) + OffsetZ};
    return true;
}

// A facet item "B?nOnO...n": the file vertex numbers of its corners.
bool ReadFacetItem(const QString& item, std::vector<int>& corners, QString& why) {
    const QString list = item.mid(2);
    if (!list.contains('O')) {
        why = QStringLiteral("a facet item has no \"O\" between its corners");
        return false;
    }
    const QStringList numbers = list.split('O');
    if (numbers.size() > CornerLast) {
        why = QStringLiteral("a facet item has more than %1 corners").arg(CornerLast);
        return false;
    }
    corners.clear();
    for (const QString& text : numbers) {
        const double number = num::Nearest(num::ReadNumber(text));
        if (number < -32768 || number > 32767) {
            why = QStringLiteral("a vertex number is beyond 32767");
            return false;
        }
        corners.push_back(static_cast<int>(number) - FirstVertexNumber);
    }
    return true;
}

// Reads the vertex and facet items of a model file (from its second line for skipFirstLine).
// False with the reason when the file cannot be read or names a corner that is not there.
bool ReadModelFile(const QString& path, bool skipFirstLine, ModelFile& out, QString& why) {
    QStringList lines;
    if (!textfile::ReadLines(path, lines, &why)) return false;
    for (qsizetype l = skipFirstLine ? 1 : 0; l < lines.size(); ++l) {
        for (const QString& item : textfile::SplitItems(lines[l])) {
            if (item.startsWith('A')) {
                std::array<double, 3> v{};
                if (!ReadVertexItem(item, v)) {
                    why = QStringLiteral("a vertex item lacks its \"O\" separators");
                    return false;
                }
                out.Vertices.push_back(v);
            } else if (item.startsWith('B')) {
                std::vector<int> corners;
                if (!ReadFacetItem(item, corners, why)) return false;
                out.Facets.push_back(std::move(corners));
            }
        }
    }
    if (static_cast<int>(out.Vertices.size()) > VertexLast) {
        why = QStringLiteral("it holds more than %1 vertices").arg(VertexLast);
        return false;
    }
    const int count = static_cast<int>(out.Vertices.size());
    for (const auto& corners : out.Facets)
        for (int c : corners)
            if (c < 1 || c > count) {
                why = QStringLiteral("a facet names vertex number %1, and the file has %2 vertices")
                          .arg(c + FirstVertexNumber)
                          .arg(count);
                return false;
            }
    return true;
}

// Which builder reads a file: each tells the operator once why it refuses the file (again only when
// the reason changes and its partner builder of the same file has not just told it), and forgets
// the reason once it builds.
enum class Builder { Facets = 0, Vertices = 1 };

void NoteModelFile(Station& st, Model model, Builder builder, const QString& why) {
    auto& notes = st.stonemodel.ModelFileNotes;
    const int m = static_cast<int>(model), b = static_cast<int>(builder);
    QString& note = notes[2 * m + b];
    if (why.isEmpty()) {
        note.clear();
        return;
    }
    const QString text =
        QStringLiteral("The model file \"%1\" is refused: %2. The plan's mesh stays as it was.")
            .arg(QString::fromLatin1(FileNames[m]), why);
    if (note == text) return;
    note = text;
    if (notes[2 * m + 1 - b] == text) return;
    st.Ask().Message(text, QStringLiteral("Model file"), PromptIcon::Warning);
}

bool ReadModel(Station& st, Model model, Builder builder, bool skipFirstLine, ModelFile& file) {
    const QString path = ModelPath(st, model);
    if (path.isEmpty()) return false;
    QString why;
    if (!ReadModelFile(path, skipFirstLine, file, why)) {
        NoteModelFile(st, model, builder, why);
        return false;
    }
    return true;
}

// The facet builders' quads, as (A, B, C, D) corner indices.
using Quad = std::array<int, 4>;

// The corner array as the facet items leave it: indices 0..2000, zero at the start, entries
// beyond an item's corners keeping those of an earlier longer item.
struct CornerArray {
    std::array<int, CornerLast + 1> a{};
    int n = 0;
    void Take(const std::vector<int>& corners) {
        n = static_cast<int>(corners.size());
        for (int i = 1; i <= n; ++i) a[i] = corners[i - 1];
    }
    // Corner i with the wrap of i + 1 and i + 2 past n.
    int c(int i) const { return a[i > n ? i - n : i]; }
    bool Holds(double position) const { return position >= 0 && position <= CornerLast; }
    int At(double position) const { return a[static_cast<size_t>(position)]; }
};

// Stores the quads; false (and the note) when there are more than the store holds.
bool StoreQuads(Station& st, Model model, const std::vector<Quad>& quads) {
    if (static_cast<int>(quads.size()) > QuadLast) {
        NoteModelFile(st, model, Builder::Facets,
                      QStringLiteral("it makes more than %1 faces").arg(2 * QuadLast));
        return false;
    }
    auto& w = st.stonemodel.PlanMeshWork;
    for (size_t i = 0; i < quads.size(); ++i) {
        w.A[i + 1] = quads[i][0];
        w.B[i + 1] = quads[i][1];
        w.C[i + 1] = quads[i][2];
        w.D[i + 1] = static_cast<int16_t>(quads[i][3]);
    }
    w.WorkQuadCount = static_cast<int>(quads.size());
    StoreTriangles(st);
    NoteModelFile(st, model, Builder::Facets, {});
    return true;
}

// The closing quad (a(1), a(m - 2), a(m - 1), a(m)); false when a position lies outside the array.
bool ClosingQuad(const CornerArray& a, int m, Quad& quad) {
    if (!a.Holds(m - 2) || !a.Holds(m)) return false;
    quad = {a.At(1), a.At(m - 2), a.At(m - 1), a.At(m)};
    return true;
}

// The vertices scaled and centred; mesh A takes the depth centre the other way.
void StoreModelVertices(Station& st, const ModelFile& file, bool addDepthCentre) {
    auto& sm = st.stonemodel;
    auto& w = sm.PlanMeshWork;
    const double s = sm.ModelMeshScale;
    const auto& c = sm.ModelMeshCentre;
    const int n = static_cast<int>(file.Vertices.size());
    for (int i = 1; i <= n; ++i) {
        const auto& v = file.Vertices[i - 1];
        w.X[i] = s * v[0] - c[0];
        w.Y[i] = s * v[1] - c[1];
        w.Z[i] = addDepthCentre ? s * v[2] + c[2] : s * v[2] - c[2];
    }
    w.WorkVertexCount = n;
    StoreVertices(st);
}

bool VertexBuildAllowed(const Station& st) {
    const auto& sm = st.stonemodel;
    return sm.Plans.Diameter[sm.PlanSlot] != 0;
}

}  // namespace

void ModelAFacets(Station& st) {
    ModelFile file;
    if (!ReadModel(st, Model::A, Builder::Facets, false, file)) return;
    CornerArray a;
    std::vector<Quad> quads;
    for (const auto& corners : file.Facets) {
        a.Take(corners);
        if (a.n <= 3) {
            quads.push_back({a.c(1), a.c(3), a.c(2), a.c(1)});
            continue;
        }
        // Triangles along the rim: the odd corners' inner polygon stays open.
        for (int i = 1; i <= a.n; i += 2) quads.push_back({a.c(i + 2), a.c(i + 1), a.c(i), a.c(i)});
    }
    StoreQuads(st, Model::A, quads);
}

void ModelBFacets(Station& st) {
    ModelFile file;
    if (!ReadModel(st, Model::B, Builder::Facets, false, file)) return;
    CornerArray a;
    int counted = 0;
    for (const auto& corners : file.Facets) {
        a.Take(corners);
        counted += a.n <= 3 ? 1 : a.n;
    }
    // Six quads from the corner array as the last item left it.
    const int m = counted - 1;
    const double q1 = num::Nearest(m / 4.0), q2 = num::Nearest(m / 2.0), q3 = num::Nearest(3 * m / 4.0),
                 q6 = num::Nearest(3 * m / 2.0);
    for (double position : {double(m - 2), double(m - 1), double(m), q1, q2, q3, q6}) {
        if (!a.Holds(position)) {
            NoteModelFile(st, Model::B, Builder::Facets,
                          file.Facets.empty() ? QStringLiteral("it has no facet items")
                                              : QStringLiteral("its facets are too few to make the mesh"));
            return;
        }
    }
    const std::vector<Quad> quads = {
        {a.At(1), a.At(m - 2), a.At(m - 1), a.At(m)}, {a.At(q3), a.At(q2), a.At(q1), 1},
        {a.At(q3), a.At(q2), a.At(q3), a.At(q1)},     {a.At(q2), a.At(m), a.At(q3), a.At(q2)},
        {a.At(q2), a.At(q3), a.At(m), a.At(q2)},      {a.At(q1), a.At(q3), a.At(q2), a.At(q6)},
    };
    StoreQuads(st, Model::B, quads);
}

void ModelCFacets(Station& st) {
    ModelFile file;
    if (!ReadModel(st, Model::C, Builder::Facets, true, file)) return;
    CornerArray a;
    std::vector<Quad> quads;
    for (const auto& corners : file.Facets) {
        a.Take(corners);
        if (a.n <= 3) {
            quads.push_back({a.c(1), a.c(3), a.c(2), a.c(1)});
            continue;
        }
        for (int i = 1; i <= a.n; ++i) quads.push_back({a.c(1), a.c(i + 1), a.c(i), a.c(1)});
    }
    Quad closing{};
    if (!ClosingQuad(a, static_cast<int>(quads.size()) - 1, closing)) {
        NoteModelFile(st, Model::C, Builder::Facets,
                      QStringLiteral("its facets are too few to close the mesh"));
        return;
    }
    quads.push_back(closing);
    StoreQuads(st, Model::C, quads);
}

void ModelAVertices(Station& st) {
    ModelFile file;
    if (!ReadModel(st, Model::A, Builder::Vertices, false, file) || !VertexBuildAllowed(st)) return;
    StoreModelVertices(st, file, true);
    auto& sm = st.stonemodel;
    const auto& w = sm.PlanMeshWork;
    double largest = -10000, smallest = 10000;
    for (int i = 1; i <= w.WorkVertexCount; ++i) {
        for (double v : {w.X[i], w.Z[i]}) {
            largest = std::max(largest, v);
            smallest = std::min(smallest, v);
        }
    }
    sm.MeshALimitRow = sm.Plans.Obj_Pos_y[0] - std::max(std::fabs(largest), std::fabs(smallest));
    NoteModelFile(st, Model::A, Builder::Vertices, {});
}

void ModelBVertices(Station& st) {
    ModelFile file;
    if (!ReadModel(st, Model::B, Builder::Vertices, false, file) || !VertexBuildAllowed(st)) return;
    std::array<double, 3> lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const auto& v : file.Vertices)
        for (int j = 0; j < 3; ++j) {
            lo[j] = std::min(lo[j], v[j]);
            hi[j] = std::max(hi[j], v[j]);
        }
    if (file.Vertices.empty() || !(hi[0] > lo[0])) {
        NoteModelFile(st, Model::B, Builder::Vertices,
                      QStringLiteral("its vertices have no width (one x for all)"));
        return;
    }
    auto& sm = st.stonemodel;
    const auto& d = st.definitions;
    // Plan 0's diameter, in top-view pixels while plan 0 is built in the top view.
    double planDiameter = sm.Plans.Diameter[0];
    if (sm.PlanSlot == 0 && st.core.ViewFlag == 0 && d.PixelsPerMm != 0)
        planDiameter *= d.SecondViewPixelsPerMm / d.PixelsPerMm;
    const double s = planDiameter / (hi[0] - lo[0]);
    sm.ModelMeshScale = s;
    for (int j = 0; j < 3; ++j) sm.ModelMeshCentre[j] = s * (lo[j] + hi[j]) / 2;
    StoreModelVertices(st, file, false);
    NoteModelFile(st, Model::B, Builder::Vertices, {});
}

void ModelCVertices(Station& st) {
    ModelFile file;
    if (!ReadModel(st, Model::C, Builder::Vertices, false, file) || !VertexBuildAllowed(st)) return;
    StoreModelVertices(st, file, false);
    auto& sm = st.stonemodel;
    const auto& w = sm.PlanMeshWork;
    const double K = st.definitions.PixelsPerMm;
    sm.ModelCRadiusTable.assign(400, 0);
    for (int k = 0; k < 400; ++k) {
        const double theta = 0.9 * k;
        double r = -1000000;
        for (int i = 1; i <= w.WorkVertexCount; ++i) {
            const double x = w.X[i], z = w.Z[i];
            const double rho = std::sqrt(x * x + z * z);
            double phi;
            if (x == 0)
                phi = z > 0 ? 90 : -90;
            else
                phi = std::atan(z / x) / num::DegreeFactor + (x < 0 ? (z >= 0 ? 180 : -180) : 0);
            r = std::max(r, rho * std::cos((theta + phi) * num::DegreeFactor));
        }
        sm.ModelCRadiusTable[k] = static_cast<float>(r / K);
    }
    NoteModelFile(st, Model::C, Builder::Vertices, {});
}
