// Ctrl+J's fit on a traced 1280 x 1024 silhouette (both passes, the second scanning the frame),
// and reading the three plan model files of a few thousand items each.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>

#include "app/app_services.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// An upright stone 700 pixels wide on the X-line 900 of a 1280 x 1024 frame, its crown widening
// over 100 rows, its pavilion narrowing to the culet at row 200.
void TracedStone(Station& st) {
    auto& m = st.measurement;
    m.ScaleWidth = 1280;
    m.ScaleHeight = 1024;
    st.core.MachineModel = 1;
    st.core.XLinePosition = 900;
    st.definitions.SideViewCentre = {640, 512};
    st.definitions.TopViewCentre = {640, 512};
    st.definitions.Calibration1[15] = 10;
    m.ProfileLandmarks[28] = 200;
    m.SilhouetteEdges.EnsureSize(1024);
    m.MeasuringPicture = QImage(1280, 1024, QImage::Format_RGB32);
    m.MeasuringPicture.fill(Qt::white);
    for (int r = 200; r <= 900; ++r) {
        const double half = r > 800 ? 350 - (r - 800) * 0.5 : 350.0 * (r - 200) / 600;
        m.SilhouetteEdges.Left[r] = 640 - half;
        m.SilhouetteEdges.Right[r] = 640 + half;
        for (int c = static_cast<int>(640 - half); c <= 640 + half; ++c) m.MeasuringPicture.setPixel(c, r, 0);
    }
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::KgJ)] = 2;
}

void BM_AutoPlanFit(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    TracedStone(st);
    auto& p = st.stonemodel.Plans;
    for (auto _ : state) {
        p.TotalDepth[0] = 60;
        p.CrownHeight[0] = 15;
        p.Girdle[0] = 3;
        p.BottomAngle[0] = 41;
        p.Obj_Rot_z[0] = 90;
        FitPlanToSilhouette(st);
        benchmark::DoNotOptimize(p.Diameter[0]);
    }
}

// n vertex items on a sphere and n facet items of three corners each.
QByteArray ModelFile(int n, bool header) {
    QByteArray text = header ? "converted\r\n" : "";
    for (int i = 0; i < n; ++i) {
        const double a = i * 0.37, b = i * 0.11;
        text += "A:" + QByteArray::number(std::cos(a) * std::cos(b), 'f', 4) + "O" +
                QByteArray::number(std::sin(b), 'f', 4) + "O" +
                QByteArray::number(std::sin(a) * std::cos(b), 'f', 4) + "\r\n";
    }
    for (int i = 0; i < n; ++i) {
        const int c = 42 + i % (n - 2);
        text += "B:" + QByteArray::number(c) + "O" + QByteArray::number(c + 1) + "O" +
                QByteArray::number(c + 2) + "\r\n";
    }
    return text;
}

void BM_ReadModelFiles(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    PrepareScene(st);
    const int n = static_cast<int>(state.range(0));
    for (const char* name : {"Orv_A.orv", "Orv_B.orv", "Orv_C.orv"}) {
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(ModelFile(n, QByteArray(name) == "Orv_C.orv"));
    }
    st.core.DataFolder = folder.path();
    st.stonemodel.RecutExportChecked = true;
    st.stonemodel.Plans.Diameter[0] = 500;
    st.core.ViewFlag = 1;
    for (auto _ : state) {
        ModelBFacets(st), ModelBVertices(st);
        ModelAFacets(st), ModelAVertices(st);
        ModelCFacets(st), ModelCVertices(st);
        benchmark::DoNotOptimize(st.stonemodel.ModelCRadiusTable[0]);
    }
}

}  // namespace

BENCHMARK(BM_AutoPlanFit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadModelFiles)->Arg(1800)->Unit(benchmark::kMillisecond);
