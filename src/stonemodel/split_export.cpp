// The split points handed on: into the plan region of the vertex pool and into "abc4.txt", the
// first file of the marking point chain.
#include <algorithm>

#include "base/text_files.h"
#include "core/core_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// The plan region: the first entries of the pool (its stride is 0 once a plan mesh was stored).
constexpr int RegionStart = 0;
constexpr int RegionSize = PlanMeshWorkLists::Capacity;

// A value as the file holds it: its shortest single-precision text, a blank before it unless it is
// negative, and a blank after it.
QString PointValue(float v) { return (v < 0 ? QString() : QStringLiteral(" ")) + SingleNumberText(v) + ' '; }

}  // namespace

bool ExportSplitPoints(Station& st) {
    const SplitPoints& s = st.stonemodel.SplitPointSet;
    // Without a split there is nothing to hand on, and the marking chain keeps its "abc4.txt".
    if (!s.Made) return false;
    const int n = static_cast<int>(std::min({s.X.size(), s.Y.size(), s.Z.size()}));
    if (n > RegionSize) {
        st.Ask().Message(QStringLiteral("There are %1 split points, more than the %2 the plan mesh holds: "
                                        "nothing is exported and \"abc4.txt\" stays as it was.")
                             .arg(n)
                             .arg(RegionSize),
                         InformationTitle, PromptIcon::Warning);
        return false;
    }
    auto& pool = st.display.Scene.VertexPool;
    const int S = RegionStart;
    st.stonemodel.PlanMeshWork.WorkVertexCount = n;
    auto point = [&s](int i) {
        return viewer3d::Vector3{s.X[i - 1], static_cast<float>(s.Y[i - 1]), -static_cast<float>(s.Z[i - 1])};
    };
    if (s.Mode == -1) {
        for (int i = 1; i <= n; ++i) pool[S + i] = point(i);
    } else {
        // The first points of the pairs from the front, the second ones from the back: the outline
        // runs once from start to end. An odd count's last point is the middle one, written once.
        int k = 1;
        for (int i = 1; i <= n; i += 2, ++k) {
            pool[S + k] = point(i);
            if (i + 1 <= n) pool[S + n + 1 - k] = point(i + 1);
        }
    }
    QStringList lines;
    lines.reserve(n);
    for (int i = S + 1; i <= S + n; ++i) {
        const viewer3d::Vector3& v = pool[i];
        lines << PointValue(v.x) + PointValue(v.y) + PointValue(v.z);
    }
    QString why;
    if (!textfile::WriteLines(st.FilePath(QStringLiteral("abc4.txt")), lines, &why)) {
        st.Ask().Message("\"abc4.txt\" could not be written: " + why, InformationTitle, PromptIcon::Warning);
        return false;
    }
    return true;
}

void ClearSplitMeshFaces(Station& st) {
    auto& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = static_cast<int>(st.stonemodel.SplitPointSet.X.size());
    w.WorkQuadCount = 0;
    StoreTriangles(st);
}
