#pragma once
// A measured Brilliant set directly into the working state, for the result record tests.
#include <QFile>
#include <QSysInfo>
#include <memory>
#include <sys/stat.h>

#include "../stonemodel/class_tables_fixture.h"
#include "app/app_services.h"
#include "base/result_record.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "display/display_services.h"
#include "core/station.h"
#include "records/station_name.h"

namespace fixtures {

// The first line of the owner file of a data file's copies in a backup folder: the computer's id
// (`machine`, else this one's; its host name where it has none) and the file's device and inode.
inline QString BackupOwnerMark(const QString& dataFile, const QString& machine = {}) {
    struct stat sb {};
    if (::stat(QFile::encodeName(dataFile).constData(), &sb) != 0) return {};
    const QString id = machine.isEmpty() ? records::MachineId() : machine;
    return (id.isEmpty() ? "host=" + QSysInfo::machineHostName() : id) +
           QString(":%1:%2").arg(qulonglong(sb.st_dev)).arg(qulonglong(sb.st_ino));
}

inline void SetRecordStone(Station& st) {
    InitTextTables(st);
    FillBrilliantClassTables(st.definitions);
    st.definitions.PixelsPerMm = 100;
    auto& boxes = st.records.Entry.TxtEntries;
    boxes[4] = "k7a";
    boxes[5] = " l12";
    boxes[6] = "5";
    st.records.CurrentRecordNumber = 0;
    st.records.Particulars.DateText = "131226";

    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    sm.PlanSlot = 0;
    p.ShapeType[0] = 1;
    p.AspectRatio[0] = 1;
    p.Diameter[0] = 650;
    p.CrownHeight[0] = 15;
    p.Obj_Rot_z[0] = 90;
    p.BottomAngle[0] = 41;
    p.TopAngle[0] = 34.5f;
    p.Girdle[0] = 3;
    p.Weight[0] = 0.183;
    p.TotalDepth[0] = 61.5f;
    p.Obj_Pos_x[0] = 384;
    p.Obj_Pos_y[0] = 300;
    p.Obj_Pos_x_Top[0] = 380;
    p.Obj_Pos_z[0] = 290;
    p.Obj_Pos_x[1] = 401.25;
    p.GirdleBreak[0] = 12.5;
    p.Corner[0] = 3.25;
    sm.UsableHeight = 0;
    SetSceneMeshVisible(st, 1, true);
    sm.TablePercent = 57.5f;
    sm.UserWeight = 0.2;
    sm.TL_value = 0.42;
    sm.CL_value = 3.65;
    sm.Spread = 2.5;
    sm.Deduct = 1;
    sm.SizeText = "+.90";
    sm.CurrentGirdleAllowance = 130;

    auto& s = st.measurement.Stats;
    s.Dia_Min = 645;
    s.Dia_Max = 656;
    s.Dia_Mean = 650;
    s.Top_Min = 34.1, s.Top_Max = 35.2, s.Top_Mean = 34.6;
    s.Crn_Hgt_Min = 14.6, s.Crn_Hgt_Max = 15.3, s.Crn_Hgt_Mean = 15;
    s.Bot_Min = 40.7, s.Bot_Max = 41.3, s.Bot_Mean = 41;
    s.Pav_Hgt_Min = 42.9, s.Pav_Hgt_Max = 43.8, s.Pav_Hgt_Mean = 43.4;
    s.Tbl_Min = 56.5, s.Tbl_Max = 58.1, s.Tbl_Mean = 57.2;
    s.Grd_Min_Min = 2.1, s.Grd_Min_Max = 3.4, s.Grd_Min_Mean = 2.7;
    s.Grd_Min = 2.8, s.Grd_Max = 3.6, s.Grd_Mean = 3.1;
    s.Tik_opn_Max = 0.35, s.Tik_out = 0.6, s.Tbl_out = 0.45;
    s.Tik1 = 1.5, s.Tik2 = 2.5, s.Tbl1 = 0.5, s.Tbl2 = 4.5;
    s.MaxTotalHeight = 61.9;

    auto& d = st.measurement.Directions;
    for (int k = 0; k < 8; ++k) {
        d.Diameter[k] = 645 + k;
        d.PavilionAngle[k] = 40.8 + 0.1 * k;
        d.CrownAngle[k] = 34.1 + 0.1 * k;
        d.CrownHeight[k] = 14.7 + 0.1 * k;
        d.Girdle[k] = 2.9 + 0.1 * k;
        d.Table[k] = 56.6 + 0.2 * k;
        d.SecondDiameter[k] = 646.5 + k;
        d.SecondPavilionAngle[k] = 40.9 + 0.1 * k;
        d.SecondCrownAngle[k] = 34.3 + 0.1 * k;
        d.SecondCrownHeight[k] = 14.9 + 0.1 * k;
    }
    for (int k = 0; k < 4; ++k) st.measurement.Ghalf_[k] = 2.25f + 0.5f * k;
    st.core.BrutLine = 212.5;
    st.core.AdjustLineColumn = 530;
    st.core.XLinePosition = 338.4f;
    for (int i = 0; i < 6; ++i) {
        auto& o = st.measurement.OverlayColorTable[i];
        o.Color = 0x10203 * (i + 1);
        o.Opacity = static_cast<int16_t>(50 + i);
        o.Fill = static_cast<int16_t>(i % 2);
    }
}

// `count` stored stones of the working stone's kapan and lot ("k7a", " l12"), serials 1 to count,
// as the data file holds them.
inline QByteArray StoredStones(int count) {
    QByteArray all;
    for (int i = 1; i <= count; ++i) {
        ResultRecord r;
        r.SetCut7(0, QStringLiteral("k7a"));
        r.SetCut7(1, QStringLiteral(" l12"));
        r.SetCut7(2, QString::number(i));
        all += r.Bytes();
    }
    return all;
}

// A station of the program folder that saves its stones into "stones.dpf" without asking.
inline void PrepareSaving(Station& st) {
    SetRecordStone(st);
    st.definitions.FileDefinition.DataFileName = "stones";
    auto& g = st.definitions.GeneralSettings;
    g[44] = 1;  // no "Save ?"
    g[45] = 0;
    g[26] = 0;  // no Auto-In
    g[34] = 0;  // no ORACLE.BAT
    g[42] = 0;  // the data file in the program folder
}

// A station of the program folder of `st` made afresh, as its next run: the same stone, file
// definition and settings.
inline std::unique_ptr<Station> NextRun(const Station& st) {
    auto next = std::make_unique<Station>(st.ProgramFolder(), Platform::CreateSimulated());
    WireStation(*next);
    SetRecordStone(*next);
    next->definitions.FileDefinition = st.definitions.FileDefinition;
    next->definitions.GeneralSettings = st.definitions.GeneralSettings;
    return next;
}

}  // namespace fixtures
