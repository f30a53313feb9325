// "LOAD ZUZ": the side panel's Command10, the bruting panel's "ZUZ" and the key "L" choose the
// data folder, check its export, offer the converter when the model files are missing, and import.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <QPushButton>
#include <QTest>

#include "core/core_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/commands/commands_services.h"
#include "side_panel_station.h"
#include "test_support.h"

namespace {

QByteArray Export(const QByteArray& version = "PLANNER 1 v4", const QByteArray& cutting = "Bruting_ZUN") {
    return "[NumericalParameters]\r\nSHAPE=Brilliant\r\nVERSION_NUMBER=" + version +
           "\r\nSTONE_FILENAME=R77.ox2z\r\nCUTTING_NAME=" + cutting +
           "\r\nDIAMETER_MM=6.5\r\nCROWN_ANGLE_DEG=34.5\r\nPAVILION_ANGLE_DEG=40.75\r\n"
           "CROWN_HEIGHT_PC=15\r\nGIRDLE_WIDE_BEZEL=3.5\r\n";
}

class LoadZuz : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareSidePanelStation(st);
        panel = &GetAuto_Form3(st);
        QDir(ts.Folder.path()).mkpath("stone");
        stone = ts.Folder.filePath("stone");
    }
    void WriteStone(const char* name, const QByteArray& bytes) {
        ts.WriteFile(QString("stone/") + name, bytes);
    }
    // The operator chooses the stone's folder in the chooser.
    void ChooseStone() { ts.Prompts().FolderAnswers.push_back(stone); }
    QStringList Asked() {
        QStringList texts;
        for (const auto& a : ts.Prompts().History) texts << a.Text;
        return texts;
    }

    TestStation ts;
    Station& st = *ts;
    Auto_Form3* panel = nullptr;
    QString stone;
};

TEST_F(LoadZuz, EveryWayInChecksTheExportsVersion) {
    const std::pair<const char*, std::function<void(Station&)>> ways[] = {
        {"side panel", [](Station& s) { GetAuto_Form3(s).Command10->click(); }},
        {"bruting panel ZUZ", [](Station& s) { GetAuto_Form5(s).Command10->click(); }},
        {"key L", [](Station& s) { HandleCommandKey(s, 'L'); }},
    };
    WriteStone("test.txt", Export("OTHERPROG 1"));
    for (const auto& [name, press] : ways) {
        ts.Prompts().History.clear();
        st.stonemodel.RecutExportChecked = true;
        ChooseStone();
        press(st);
        EXPECT_EQ(st.core.DataFolder, stone) << name;
        EXPECT_FALSE(st.stonemodel.RecutExportChecked) << name;
        ASSERT_EQ(Asked().size(), 2) << name;  // the folder chooser, then the message
        EXPECT_EQ(Asked()[1], "File is not in Correct Version") << name;
        EXPECT_EQ(ts.Prompts().History[1].Icon, PromptIcon::Critical) << name;
    }
}

TEST_F(LoadZuz, ACancelledChooserKeepsTheFolderAndGoesOn) {
    st.core.DataFolder = stone;
    WriteStone("test.txt", Export("PLANNER 1", "Polish"));
    LoadZuzClick(st);  // no folder answer: cancelled
    EXPECT_EQ(st.core.DataFolder, stone);
    EXPECT_FALSE(st.stonemodel.RecutExportChecked);
    EXPECT_TRUE(Asked().last().startsWith("Please run 20. ZUN for Round Bruting Algorithm in "));
}

TEST_F(LoadZuz, MissingModelFilesOfferTheConverter) {
    WriteStone("test.txt", Export());
    // The fake converter leaves a mark in the program folder, where it runs.
    ts.WriteFile("zuz.bat", "echo ran > zuz-ran.txt\n");
    st.definitions.PixelsPerMm = 40;
    const double before = st.stonemodel.Plans.Diameter[0];

    ChooseStone();
    ts.Prompts().Answers = {PromptAnswer::No};
    LoadZuzClick(st);
    EXPECT_TRUE(Asked().last().startsWith("Files are absent. Do you wish to run Orv-R.exe ?\n\r"));
    EXPECT_EQ(st.stonemodel.Plans.Diameter[0], before);

    ChooseStone();
    ts.Prompts().Answers = {PromptAnswer::Yes};
    LoadZuzClick(st);
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(ts.Folder.filePath("zuz-ran.txt")); }));
    // Yes goes on with the import at once: 6.5 mm at 40 px/mm.
    EXPECT_DOUBLE_EQ(st.stonemodel.Plans.Diameter[0], 260);
}

TEST_F(LoadZuz, ACompleteFolderIsImportedLyingWithTheBrutLineOutsideModelA) {
    WriteStone("test.txt", Export());
    // At 40 px/mm plan 0 is 260 pixels wide and lies on the axis row 288: its upper girdle edge is
    // row 158. Mesh A's vertices reach 1 unit (x 1.04 - 0.04) at the mesh scale 135 of "diam_.txt":
    // the limit row is 288 - 135 = 153, the brut line 3 rows above it, 8 rows (200 microns) outside
    // the girdle.
    st.definitions.PixelsPerMm = 40;
    ts.WriteFile("diam_.txt", "1\r\n135\r\n0\r\n0\r\n0\r\n400\r\n");
    WriteStone("Orv_A.orv", "A:1.04O0.1O-0.08\r\nA:-0.96O0.1O-0.08\r\nA:0.04O0.1O0.92\r\n");
    auto& p = st.stonemodel.Plans;
    for (int k = 0; k < 3; ++k) p.Obj_Rot_z[k] = 0;
    st.bruting.JobStartTime = QDateTime::currentDateTime().addDays(-1);
    st.core.PictureCounter = 9;
    ChooseStone();
    LoadZuzClick(st);
    ASSERT_TRUE(st.stonemodel.RecutExportChecked);
    EXPECT_EQ(panel->Command7->text(), "FLIP");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.Obj_Rot_z[k], 90) << k;
        EXPECT_DOUBLE_EQ(p.Obj_Pos_y[k], 288) << k;
        EXPECT_DOUBLE_EQ(p.Diameter[k], 260) << k;
    }
    EXPECT_DOUBLE_EQ(st.stonemodel.MeshALimitRow, 153);
    EXPECT_DOUBLE_EQ(st.core.BrutLine, 150);
    EXPECT_EQ(st.core.PictureCounter, 1);
    EXPECT_LT(st.bruting.JobStartTime.secsTo(QDateTime::currentDateTime()), 60);
    EXPECT_EQ(JobAmountText(st.core.Job.Target), "200");
}

TEST_F(LoadZuz, TheFolderIsReadWhateverTheCaseOfItsFileNames) {
    // The export and the model files as a file system that does not tell case apart may leave them.
    WriteStone("TEST.TXT", Export());
    st.definitions.PixelsPerMm = 40;
    // A new folder holds the machine file by its own name; here only the other case does.
    ASSERT_TRUE(QFile::remove(st.FilePath("diam_.txt")));
    ts.WriteFile("DIAM_.TXT", "1\r\n135\r\n0\r\n0\r\n0\r\n400\r\n");
    WriteStone("orv_a.ORV", "A:1.04O0.1O-0.08\r\nA:-0.96O0.1O-0.08\r\nA:0.04O0.1O0.92\r\n");
    ChooseStone();
    LoadZuzClick(st);
    ASSERT_TRUE(st.stonemodel.RecutExportChecked);
    for (const QString& asked : Asked()) EXPECT_FALSE(asked.startsWith("Files are absent")) << asked.toStdString();
    EXPECT_DOUBLE_EQ(st.stonemodel.Plans.Diameter[0], 260);
    // Mesh A read at the scale of the machine file: 288 - 135.
    EXPECT_DOUBLE_EQ(st.stonemodel.MeshALimitRow, 153);
}

}  // namespace
