// The stone data export: profiles in the settings store, the export by template in ROW and
// COLOUMN layout, and the checks that stop it.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include "records/stone_export.h"
#include "test_support.h"

namespace {

class StoneExport : public ::testing::Test {
protected:
    TestStation ts;
    Station& st = *ts;
    QString exportDir;

    void SetUp() override {
        st.seams.ExportProfilesFile = st.FilePath("profiles.ini");
        QDir(st.ProgramFolder()).mkpath("export");
        exportDir = st.FilePath("export");
        WriteInputs();
        ts.Prompts().History.clear();
    }
    void WriteInputs() {
        ts.WriteFile("out.txt", "Kapan#K7\r\nDia#6.50\r\nTable # 57.0\r\nCrn_Ang#34.5\r\n");
        ts.WriteFile("Shapepath.txt", "Round=tmpl.txt\r\nPear = pear.txt\r\n");
        ts.WriteFile("tmpl.txt", "Dia\r\nTable\r\nKapan\r\nCrn_Ang\r\n");
        ts.WriteFile("pear.txt", "Crn_Ang\r\n");
    }
    ExportProfile Profile(int procedure, int format) const {
        ExportProfile p;
        p.ExpPath = exportDir;
        p.ExProcedure = procedure;
        p.DataFormat = format;
        p.AppendFile = "all";
        p.OverWriteFile = "last";
        return p;
    }
    QByteArray Exported(const QString& name) const { return ts.ReadFile("export/" + name); }
    QStringList Messages() {
        QStringList texts;
        for (const auto& m : ts.Prompts().History) texts << m.Text;
        return texts;
    }
};

TEST_F(StoneExport, ProfileSavedWithTheDefaultsReadsBackAsThem) {
    ASSERT_TRUE(SaveExportProfile(st, "Plain", ExportProfile{}));
    const ExportProfile back = ReadExportProfile(st, "Plain");
    EXPECT_EQ(back, ExportProfile{});
    EXPECT_EQ(back.ExProcedure, 0);
    EXPECT_EQ(back.FileTypes, 0);
    EXPECT_EQ(back.DataFormat, 0);
    EXPECT_FALSE(back.IncludeBookmark || back.IncludeSymbol || back.IncludeTag);
    // Stored as texts under the profile's key.
    QSettings stored(st.seams.ExportProfilesFile, QSettings::IniFormat);
    EXPECT_EQ(stored.value("SOFTWARE/Quarel/brimtok/Plain/ExProcedure").toString(), "0");
    EXPECT_EQ(stored.value("SOFTWARE/Quarel/brimtok/Plain/IncludeTag").toString(), "0");
    EXPECT_EQ(ReadExportProfile(st, "Missing"), ExportProfile{});
}

TEST_F(StoneExport, ProfileNamesThatWouldBeKeyPathsAreRefused) {
    SetLastProfile(st, "Keep");
    for (const char* name : {"a/b", "a\\b", "", "  "}) {
        EXPECT_FALSE(SaveExportProfile(st, name, Profile(0, 0))) << name;
        EXPECT_FALSE(DeleteExportProfile(st, name)) << name;
    }
    EXPECT_TRUE(GetProfiles(st).isEmpty());
    EXPECT_EQ(LastProfile(st), "Keep");
    ASSERT_TRUE(SaveExportProfile(st, "One", Profile(1, 0)));
    ASSERT_TRUE(SaveExportProfile(st, "Two", Profile(2, 1)));
    ASSERT_TRUE(DeleteExportProfile(st, "One"));
    EXPECT_EQ(GetProfiles(st), QStringList{"Two"});
    EXPECT_EQ(ReadExportProfile(st, "Two").ExProcedure, 2);
    EXPECT_EQ(LastProfile(st), "Keep");
}

TEST_F(StoneExport, RowLayoutWritesTagNameSymbolAndValue) {
    struct Case {
        bool tag, name, symbol;
        QByteArray expected;
    };
    // Kapan is out.txt's first item, which cannot be exported.
    const Case cases[] = {
        {true, true, true, "TDIA=6.50\r\nTTABLE=57.0\r\nTCRN_ANG=34.5\r\n"},
        {false, false, false, "6.50\r\n57.0\r\n34.5\r\n"},
        {false, true, false, "DIA6.50\r\nTABLE57.0\r\nCRN_ANG34.5\r\n"},
    };
    for (const Case& c : cases) {
        ExportProfile p = Profile(0, 0);
        p.IncludeTag = c.tag;
        p.IncludeBookmark = c.name;
        p.IncludeSymbol = c.symbol;
        p.Tag = "T";
        p.Symbol = "=";
        ASSERT_EQ(ExportStoneData(st, p, "S1"), ExportResult::Exported);
        EXPECT_EQ(Exported("S1.txt"), c.expected);
    }
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(StoneExport, ColumnLayoutWritesTheHeaderOnceAndKeepsEveryCell) {
    ts.WriteFile("tmpl.txt", "Dia,[NumericalParameters],Missing\r\nTable\r\n");
    ExportProfile over = Profile(2, 1);
    over.IncludeBookmark = true;
    over.FileTypes = 1;
    ASSERT_EQ(ExportStoneData(st, over, ""), ExportResult::Exported);
    ASSERT_EQ(ExportStoneData(st, over, ""), ExportResult::Exported);
    // A value out.txt lacks leaves its cell empty, so Table's value stays under Table.
    EXPECT_EQ(Exported("last.csv"), "Dia,Missing,Table,\r\n6.50,,57.0,\r\n");

    // Appending: the header only into an empty file.
    ExportProfile append = over;
    append.ExProcedure = 1;
    ASSERT_EQ(ExportStoneData(st, append, ""), ExportResult::Exported);
    ASSERT_EQ(ExportStoneData(st, append, ""), ExportResult::Exported);
    EXPECT_EQ(Exported("all.csv"), "Dia,Missing,Table,\r\n6.50,,57.0,\r\n6.50,,57.0,\r\n");
    // Without names: no header.
    append.IncludeBookmark = false;
    append.AppendFile = "plain";
    ASSERT_EQ(ExportStoneData(st, append, ""), ExportResult::Exported);
    EXPECT_EQ(Exported("plain.csv"), "6.50,,57.0,\r\n");
}

TEST_F(StoneExport, ModelNameChoosesTheTemplate) {
    // No MODEL_NAME in out.txt: the first line of Shapepath.txt.
    ASSERT_EQ(ExportStoneData(st, Profile(0, 0), "a"), ExportResult::Exported);
    EXPECT_EQ(Exported("a.txt"), "6.50\r\n57.0\r\n34.5\r\n");
    ts.WriteFile("out.txt", "Kapan#K7\r\nDia#6.50\r\nCrn_Ang#34.5\r\nMODEL_NAME# Pe ar\r\n");
    ASSERT_EQ(ExportStoneData(st, Profile(0, 0), "b"), ExportResult::Exported);
    EXPECT_EQ(Exported("b.txt"), "34.5\r\n");
    ts.WriteFile("out.txt", "Kapan#K7\r\nMODEL_NAME#Oval\r\n");
    EXPECT_EQ(ExportStoneData(st, Profile(0, 0), "c"), ExportResult::Stopped);
    EXPECT_EQ(Messages(), QStringList{"Shape parameter's template file() not found"});
}

TEST_F(StoneExport, BadInputStopsWithItsMessageAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(ExportProfile&, QString&)> spoil;
        ExportResult result;
        QString message;
    };
    const QString outside = st.FilePath("x.txt");
    const Case cases[] = {
        {"identifier with a path",
         [](ExportProfile&, QString& id) { id = "../x"; },
         ExportResult::Stopped,
         {}},
        {"empty identifier", [](ExportProfile&, QString& id) { id.clear(); }, ExportResult::Stopped,
         "Enter Quarel..."},
        {"no export folder", [](ExportProfile& p, QString&) { p.ExpPath += "/none"; }, ExportResult::Stopped,
         "Export path not found."},
        {"no Shapepath.txt",
         [this](ExportProfile&, QString&) { QFile::remove(st.FilePath("Shapepath.txt")); },
         ExportResult::Stopped, "ShapePath.txt file not found"},
        {"no out.txt", [this](ExportProfile&, QString&) { QFile::remove(st.FilePath("out.txt")); },
         ExportResult::CloseWindow, "Out.txt file not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportProfile p = Profile(0, 0);
        QString id = "stone";
        WriteInputs();
        c.spoil(p, id);
        ts.Prompts().History.clear();
        EXPECT_EQ(ExportStoneData(st, p, id), c.result);
        ASSERT_EQ(Messages().size(), 1);
        if (!c.message.isEmpty()) EXPECT_EQ(Messages()[0], c.message);
        EXPECT_TRUE(QDir(exportDir).isEmpty());
        EXPECT_FALSE(QFile::exists(outside));
    }
}

TEST_F(StoneExport, SupervisorPasswordIsKeptAsAHash) {
    EXPECT_FALSE(SupervisorPasswordMatches(st, ""));
    SetSupervisorPassword(st, "sesame");
    EXPECT_TRUE(SupervisorPasswordMatches(st, "sesame"));
    EXPECT_FALSE(SupervisorPasswordMatches(st, "Sesame"));
    EXPECT_FALSE(ts.ReadFile("profiles.ini").contains("sesame"));
}

}  // namespace
