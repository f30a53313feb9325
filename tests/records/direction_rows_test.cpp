// The direction-table rows: the columns and texts of the eight- and sixteen-direction rows, and
// their writer into the data file's twin and "orvik.mdb".
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "platform/sqlite_services.h"
#include "record_fixture.h"
#include "records/direction_rows.h"
#include "test_support.h"

namespace {

QString ValueOf(const DirectionRow& row, const QString& name) {
    for (const auto& c : row)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return c.Value.toString();
    ADD_FAILURE() << "no column " << name.toStdString();
    return QString();
}

QStringList NamesOf(const DirectionRow& row) {
    QStringList names;
    for (const auto& c : row) names << c.Name;
    return names;
}

QSet<QString> UpperSet(const QStringList& names) {
    QSet<QString> set;
    for (const QString& n : names) set.insert(n.toUpper());
    return set;
}

class DirectionRows : public ::testing::Test {
protected:
    TestStation ts;
    Station& st = *ts;

    void SetUp() override {
        fixtures::SetRecordStone(st);
        auto& sp = st.records.Particulars;
        sp.Kapan = "k7a     ";
        sp.Lot = "l12";
        sp.Serial = "5";
        sp.Clarity = "VS1-G";
        sp.Colour = "H";
        sp.TimeText = "101530    ";
        sp.DateText = "14/12/2026";
        st.definitions.FileDefinition.DataFileName = "STONES  ";
        st.definitions.FileDefinition.DataDirectory = "NOWHERE ";
        st.core.ClassNames[1] = "VG";
        st.stonemodel.OverallCutClass = 19;  // "IDEAL"
        st.stonemodel.OverallSymmetryClass = 2;
    }

    // The rows of DIRECTION_ROWS in a database file, each as upper-cased column name -> value.
    QList<QMap<QString, QVariant>> Rows(const QString& file) {
        QList<QMap<QString, QVariant>> rows;
        SqliteFile db(st.FilePath(file), SqliteFile::Access::ReadOnly);
        EXPECT_TRUE(db.IsOpen()) << db.Problem().toStdString();
        const QString table = db.FindTable("DIRECTION_ROWS");
        if (table.isEmpty()) return rows;
        QSqlQuery q(db.Db());
        EXPECT_TRUE(q.exec("SELECT * FROM \"" + table + "\" ORDER BY rowid"));
        while (q.next()) {
            QMap<QString, QVariant> row;
            for (int i = 0; i < q.record().count(); ++i) row[q.record().fieldName(i).toUpper()] = q.value(i);
            rows << row;
        }
        return rows;
    }
    bool HasTable(const QString& file) {
        SqliteFile db(st.FilePath(file), SqliteFile::Access::ReadOnly);
        return db.IsOpen() && !db.FindTable("DIRECTION_ROWS").isEmpty();
    }
    void MakeEmptyDatabase(const QString& file) { QFile::copy(st.FilePath("DBF.MDB"), st.FilePath(file)); }
    void Exec(const QString& file, const QString& statement) {
        SqliteFile db(st.FilePath(file), SqliteFile::Access::ReadWrite);
        QSqlQuery q(db.Db());
        ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
    }
};

TEST_F(DirectionRows, BothRowsNameTheTablesColumnsInTheirOrder) {
    const QStringList eight = NamesOf(EightDirectionRowValues(st));
    const QStringList sixteen = NamesOf(SixteenDirectionRowValues(st));
    QStringList table;
    for (const auto& [name, type] : DirectionTableColumns()) table << name;
    EXPECT_EQ(UpperSet(eight).size(), 155);
    EXPECT_EQ(UpperSet(sixteen).size(), 195);
    // The table holds every column of both rows; the sixteen-direction row fills all of them.
    EXPECT_EQ(UpperSet(sixteen), UpperSet(table));
    EXPECT_TRUE(UpperSet(table).contains(UpperSet(eight)));
    EXPECT_EQ(eight.mid(0, 5), QStringList({"Spread", "Deduct", "Kori", "kapan", "LOT_NO"}));
    EXPECT_EQ(eight.last(), "Tothgt8");
    EXPECT_EQ(sixteen.last(), "Tothgt8");
    // The eight-direction row: min, max, mean; the sixteen-direction row: max first.
    EXPECT_LT(eight.indexOf("PAVMIN"), eight.indexOf("PAVMAX"));
    EXPECT_LT(sixteen.indexOf("PAVMAX"), sixteen.indexOf("PAVMIN"));
    // The second set follows each group of the first.
    EXPECT_EQ(sixteen.indexOf("Di11"), sixteen.indexOf("Dia8") + 1);
    EXPECT_EQ(sixteen.indexOf("Bo11"), sixteen.indexOf("Bot8") + 1);
    EXPECT_EQ(sixteen.indexOf("Top1"), sixteen.indexOf("Bo18") + 1);
    EXPECT_EQ(sixteen.indexOf("Gr18") + 1, sixteen.indexOf("Tbl1"));
    EXPECT_TRUE(eight.contains("grdbrk"));
    EXPECT_TRUE(sixteen.contains("Grdbrk"));
}

TEST_F(DirectionRows, ClaritySplitsIntoClarityAndColour) {
    struct Case {
        const char* Clarity;
        const char* Purity;
        const char* ClarityColumn;
        const char* Color;
    };
    const Case cases[] = {
        {"VS1-G", "VS1-G", "VS1", "G"},
        {"VS1", "VS1", "VS1", "H"},  // no dash: the stone's colour
        {"-GH", "-GH", "", "GH"},
        {"SI2-FGH", "SI2-FGH", "SI2", "FG"},  // two characters after the dash
    };
    for (const Case& c : cases) {
        st.records.Particulars.Clarity = c.Clarity;
        for (const DirectionRow& row : {EightDirectionRowValues(st), SixteenDirectionRowValues(st)}) {
            EXPECT_EQ(ValueOf(row, "PURITY"), c.Purity) << c.Clarity;
            EXPECT_EQ(ValueOf(row, "CLARITY"), c.ClarityColumn) << c.Clarity;
            EXPECT_EQ(ValueOf(row, "COLOR"), c.Color) << c.Clarity;
        }
    }
}

TEST_F(DirectionRows, PavilionDepthFollowsTheShape) {
    // tan 41 deg = 0.869287: 50 tan = 43.464; x sqrt 2 = 61.468; x sqrt(1 + 1.2^2) = 1.562050
    // gives 67.894. In millimetres at 650 px and 100 px/mm: 6.5 x 0.5 x 0.869287 x 1.562050 =
    // 4.4130.
    struct Case {
        int Shape;
        double Ratio;
        const char* Eight;
        const char* Sixteen;
        const char* PavMax;
        const char* PavMin;
    };
    const Case cases[] = {
        {Shapes::Princess, 1.2, "61.5", "67.9", "67.89", "4.41"},
        {Shapes::Brilliant, 1.0, "43.5", "43.5", "43.8", "42.9"},  // statistics of the fixture
        {Shapes::Baguette, 1.2, "41.0", "43.5", "43.8", "42.9"},
    };
    auto& p = st.stonemodel.Plans;
    for (const Case& c : cases) {
        p.ShapeType[0] = static_cast<int16_t>(c.Shape);
        p.AspectRatio[0] = c.Ratio;
        p.BottomAngle[0] = 41;
        const DirectionRow sixteen = SixteenDirectionRowValues(st);
        EXPECT_EQ(ValueOf(EightDirectionRowValues(st), "PAV_DEPTH"), c.Eight) << c.Shape;
        EXPECT_EQ(ValueOf(sixteen, "PAV_DEPTH"), c.Sixteen) << c.Shape;
        EXPECT_EQ(ValueOf(sixteen, "PAVMAX"), c.PavMax) << c.Shape;
        EXPECT_EQ(ValueOf(sixteen, "PAVMIN"), c.PavMin) << c.Shape;
    }
    // The current plan slot counts, not plan 0.
    st.stonemodel.PlanSlot = 2;
    p.ShapeType[2] = Shapes::Brilliant;
    p.BottomAngle[2] = 40;
    p.Diameter[2] = 700;
    p.AspectRatio[2] = 1;
    const DirectionRow row = EightDirectionRowValues(st);
    EXPECT_EQ(ValueOf(row, "PAV_DEPTH"), "42.0");  // 50 x tan 40 deg = 41.955
    EXPECT_EQ(ValueOf(row, "DIAMETER"), "7.00");
}

TEST_F(DirectionRows, FixedWidthTextsAndUpperCasedIdentity) {
    const DirectionRow eight = EightDirectionRowValues(st);
    EXPECT_EQ(ValueOf(eight, "kapan"), "K7A     ");
    EXPECT_EQ(ValueOf(eight, "LOT_NO"), "L12");
    EXPECT_EQ(ValueOf(eight, "TIME"), "101530    ");
    EXPECT_EQ(ValueOf(eight, "DATE"), "14/12/2026");
    EXPECT_EQ(ValueOf(eight, "CUT"), "IDEAL");
    EXPECT_EQ(ValueOf(eight, "CUT_SYM"), "VG   ");
    EXPECT_EQ(ValueOf(eight, "OVRALLSYM"), "VG   ");
    EXPECT_EQ(ValueOf(eight, "DIRECTORY"), "NOWHERE ");
    EXPECT_EQ(ValueOf(eight, "SHAPE"), st.definitions.CurrentShapeName.left(7));
    // The working state keeps the upper-cased kapan and lot.
    EXPECT_EQ(st.records.Particulars.Kapan, "K7A     ");
    EXPECT_EQ(st.records.Particulars.Lot, "L12");

    const DirectionRow sixteen = SixteenDirectionRowValues(st);
    EXPECT_EQ(ValueOf(sixteen, "TIME"), "101530  ");
    EXPECT_EQ(ValueOf(sixteen, "DATE"), "14/12/20");
    EXPECT_EQ(ValueOf(sixteen, "kapan"), "K7A     ");
    // A short kapan is filled to 8 characters, blanks included.
    st.records.Particulars.Kapan = " k9";
    EXPECT_EQ(ValueOf(EightDirectionRowValues(st), "kapan"), " K9     ");
}

TEST_F(DirectionRows, StatisticGroupsAndClassColumnsByValue) {
    // The fixture's view diameters are 645, 656 and 650 px at 100 px/mm and every statistic group
    // has distinct minimum, maximum and mean; each class column gets a code and a name of its own.
    for (int i = 0; i < 9; ++i) st.core.ClassNames[i] = QString("%1%2cls").arg(QChar('A' + i)).arg(i + 1);
    auto& sm = st.stonemodel;
    namespace C = CutQuantity;
    namespace S = SymmetryQuantity;
    const std::pair<int, int> cutCodes[] = {{C::PavilionAngle, 9}, {C::CrownAngle, 8},   {C::Girdle, 7},
                                            {C::Table, 6},         {C::TotalDepth, 5},   {C::LengthWidth, 4},
                                            {C::PavilionDepth, 3}, {C::CrownHeight, 2}};
    for (auto [q, code] : cutCodes) sm.CutClass[q] = static_cast<int16_t>(code);
    sm.OverallCutClass = 1;
    const std::pair<int, int> symCodes[] = {{S::Diameter, 1},      {S::CrownAngle, 2}, {S::CrownHeight, 3},
                                            {S::PavilionAngle, 4}, {S::PavilionDepth, 5}, {S::Table, 6},
                                            {S::Girdle, 7},        {S::Tkout, 8},      {S::TableOffCentre, 9}};
    for (auto [q, code] : symCodes) sm.SymmetryClass[q] = static_cast<int16_t>(code);
    sm.OverallSymmetryClass = 3;

    const DirectionRow row = EightDirectionRowValues(st);
    const std::pair<const char*, const char*> cells[] = {
        // (656 - 645) x 100 / 650 = 1.69
        {"DIAMIN", "6.45"},     {"DIAMAX", "6.56"},     {"DIAMEAN", "6.50"},     {"DIA_DEV", "1.7"},
        {"DIA_SYM", "A1"},      {"TOPMIN", "34.1"},     {"TOPMAX", "35.2"},      {"TOPMEAN", "34.6"},
        {"TOPSYM", "B2"},       {"TOPHGTMIN", "14.6"},  {"TOPHGTMAX", "15.3"},   {"TOPHGTMEAN", "15.0"},
        {"TOPHGTSYM", "C3"},    {"BOTMIN", "40.7"},     {"BOTMAX", "41.3"},      {"BOTMEAN", "41.0"},
        {"BOTSYM", "D4"},       {"PAVMIN", "42.9"},     {"PAVMAX", "43.8"},      {"PAVMEAN", "43.4"},
        {"PAVSYM", "E5"},       {"TBLMIN", "56.5"},     {"TBLMAX", "58.1"},      {"TBLMEAN", "57.2"},
        {"TBLSYM", "F6"},       {"GRDMIN", "2.8"},      {"GRDMAX", "3.6"},       {"GRDMEAN", "3.1"},
        {"GRDSYM", "G7"},       {"CLASS_B", "I9cls"},   {"CLASS_T", "H8cls"},    {"CLASS_G", "G7cls"},
        {"CLASS_L", "F6cls"},   {"CLASS_TH", "E5cls"},  {"CLASS_LD", "D4cls"},   {"CLASS_O", "A1cls"},
        {"CUT", "A1cls"},       {"STAR", "C3cls"},      {"UPPER", "B2cls"},      {"CUT_SYM", "C3cls"},
        {"OVRALLSYM", "C3cls"}, {"TIKOUTSYM", "H8cls"}, {"TBLOUTSYM", "I9cls"},
    };
    for (auto [column, text] : cells) EXPECT_EQ(ValueOf(row, column), text) << column;
}

TEST_F(DirectionRows, SideColumnsHoldMeasurementsOnlyOnceAProfileWasAnalysed) {
    auto& c = st.core;
    auto& p = st.stonemodel.Plans;
    st.definitions.SideViewCentre = QPointF(384, 288);
    p.Obj_Rot_x[0] = 5;
    p.Obj_Rot_z[0] = 0;  // no third rotation: Tbl1 takes 90
    c.ImageSeriesIndex = 1;
    st.display.CurrentImageIndex = 5;
    // A vertical two-click line of 300 px in the side view at 100 px/mm.
    c.ViewFlag = 1;
    c.TwoClickPressPoint = QPointF(200, 100);
    c.DragPoint = QPointF(200, 400);
    st.measurement.SideProfileFlag = false;
    DirectionRow row = EightDirectionRowValues(st);
    EXPECT_EQ(ValueOf(row, "Bot1"), "384.0");
    EXPECT_EQ(ValueOf(row, "Bot2"), "288.0");
    EXPECT_EQ(ValueOf(row, "Top8"), "86.0");  // 81 x 1 + 5
    EXPECT_EQ(ValueOf(row, "Hgt8"), "100.0");
    EXPECT_EQ(ValueOf(row, "Grd1"), "200.0");
    EXPECT_EQ(ValueOf(row, "Grd2"), "400.0");
    EXPECT_EQ(ValueOf(row, "Grd4"), "100.0");
    EXPECT_EQ(ValueOf(row, "Grd5"), "03.0");
    EXPECT_EQ(ValueOf(row, "Grd6"), "90.0");
    EXPECT_EQ(ValueOf(row, "Tbl1"), "90.0");
    EXPECT_EQ(ValueOf(row, "Tbl2"), "00.0");
    // A 3-4-5 line in the top view at 50 px/mm; rotations 5 and 10: atan(-0.5) = -26.565 deg.
    c.ViewFlag = 0;
    st.definitions.SecondViewPixelsPerMm = 50;
    c.DragPoint = QPointF(230, 140);
    p.Obj_Rot_z[0] = 10;
    row = EightDirectionRowValues(st);
    EXPECT_EQ(ValueOf(row, "Grd5"), "01.0");  // 50 px / 50
    EXPECT_EQ(ValueOf(row, "Grd6"), "53.1");  // atan(40 / 30)
    EXPECT_EQ(ValueOf(row, "Tbl1"), "-26.6");
    EXPECT_EQ(ValueOf(row, "Tbl2"), "-116.6");

    // Once analysed: the directions' measurements; a Princess the girdle breaks 1, 3, 5, 7.
    st.measurement.SideProfileFlag = true;
    p.ShapeType[0] = Shapes::Princess;
    for (int k = 0; k < 8; ++k) p.GirdleBreak[k] = 10 + k;
    row = EightDirectionRowValues(st);
    EXPECT_EQ(ValueOf(row, "Bot1"), "40.8");
    EXPECT_EQ(ValueOf(row, "Grd8"), "03.6");
    EXPECT_EQ(ValueOf(row, "Tbl4"), "57.2");
    EXPECT_EQ(ValueOf(row, "Tbl5"), "10.0");
    EXPECT_EQ(ValueOf(row, "Tbl8"), "16.0");
    p.ShapeType[0] = Shapes::Brilliant;
    EXPECT_EQ(ValueOf(EightDirectionRowValues(st), "Tbl8"), "58.0");

    // The sixteen-direction row always carries the measurements and the second set.
    st.measurement.SideProfileFlag = false;
    row = SixteenDirectionRowValues(st);
    EXPECT_EQ(ValueOf(row, "Bot1"), "40.8");
    EXPECT_EQ(ValueOf(row, "Bo11"), "40.9");
    EXPECT_EQ(ValueOf(row, "Di11"), "06.47");  // 646.5 px / 100 rounds half away from zero
    EXPECT_EQ(ValueOf(row, "Gr11"), "02.3");   // girdle half 2.25
}

TEST_F(DirectionRows, NotSavedWritesOnlyTheProgramFolderRow) {
    MakeEmptyDatabase("orvik.mdb");
    MakeEmptyDatabase("STONES.mdb");
    st.records.SaveAcceptedFlag = false;
    QString why;
    ASSERT_TRUE(WriteEightDirectionRow(st, &why)) << why.toStdString();
    EXPECT_FALSE(HasTable("STONES.mdb"));
    EXPECT_EQ(st.definitions.FileDefinition.DataDirectory, "NOWHERE ");
    const auto rows = Rows("orvik.mdb");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["KAPAN"].toString(), "K7A     ");
    EXPECT_EQ(rows[0]["DIRECTORY"].toString(), "NOWHERE ");
}

TEST_F(DirectionRows, SavedStoneAddsATwinRowAndRewritesTheFirstProgramRow) {
    MakeEmptyDatabase("STONES.mdb");  // a twin as the data file's save makes it: no table
    MakeEmptyDatabase("orvik.mdb");
    st.records.SaveAcceptedFlag = true;
    st.stonemodel.CHARNI = 34.35f;
    st.core.CriticalFlags = {1, 0, 1};
    st.records.Particulars.ExpectedPercent = 42.5;
    st.records.Particulars.SheetNumber = QString();  // never given: an empty text, not NULL
    ASSERT_TRUE(WriteEightDirectionRow(st));
    // The directory names no folder: it becomes "." before the first row.
    EXPECT_EQ(st.definitions.FileDefinition.DataDirectory, ".       ");
    ASSERT_EQ(Rows("STONES.mdb").size(), 1);
    st.records.Particulars.Serial = "6";
    ASSERT_TRUE(WriteEightDirectionRow(st));

    const auto twin = Rows("STONES.mdb");
    ASSERT_EQ(twin.size(), 2);
    EXPECT_EQ(twin[0]["SER_NO"].toString(), "5");
    EXPECT_EQ(twin[1]["SER_NO"].toString(), "6");
    const auto& r = twin[1];
    EXPECT_EQ(r["DIRECTORY"].toString(), ".       ");
    EXPECT_EQ(r["CHARNI"].typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(r["CHARNI"].toDouble(), 34.35);
    EXPECT_EQ(r["CRITICAL"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(r["CRITICAL"].toInt(), 101);  // weight + 10 x diameter + 100 x cut
    EXPECT_DOUBLE_EQ(r["EXPECTED"].toDouble(), 42.5);
    EXPECT_FALSE(r["SHEET_NO"].isNull());
    EXPECT_EQ(r["SHEET_NO"].toString(), "");
    EXPECT_EQ(r["TIME"].toString(), "101530    ");
    EXPECT_EQ(r["DIAMETER"].toString(), "6.50");
    EXPECT_EQ(r["GRDBRK"].toString(), "12.5");
    // The program folder's table keeps one row, the latest stone's.
    const auto program = Rows("orvik.mdb");
    ASSERT_EQ(program.size(), 1);
    EXPECT_EQ(program[0]["SER_NO"].toString(), "6");
}

TEST_F(DirectionRows, SixteenDirectionRowRewritesOnlyTheFirstProgramRow) {
    MakeEmptyDatabase("orvik.mdb");
    ASSERT_TRUE(WriteSixteenDirectionRow(st));
    // A second row made outside stays as it was.
    Exec("orvik.mdb", "INSERT INTO DIRECTION_ROWS (kapan, SER_NO) VALUES ('OTHER', '99')");
    st.records.Particulars.Serial = "7";
    st.stonemodel.Plans.GirdleBreak[0] = 9.25;
    ASSERT_TRUE(WriteSixteenDirectionRow(st));
    const auto rows = Rows("orvik.mdb");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["SER_NO"].toString(), "7");
    EXPECT_EQ(rows[0]["GRDBRK"].toString(), "9.3");
    EXPECT_EQ(rows[0]["DI18"].toString(), "06.54");
    EXPECT_EQ(rows[0]["TIME"].toString(), "101530  ");
    EXPECT_EQ(rows[1]["KAPAN"].toString(), "OTHER");
    EXPECT_EQ(rows[1]["SER_NO"].toString(), "99");
}

TEST_F(DirectionRows, AFailedWriteIsToldAndTheOtherRowStillWritten) {
    st.records.SaveAcceptedFlag = true;
    // No twin (the data file was never opened) and a program database whose table lacks a column.
    MakeEmptyDatabase("orvik.mdb");
    Exec("orvik.mdb", "CREATE TABLE Direction_Rows (kapan TEXT, SER_NO TEXT)");
    Exec("orvik.mdb", "INSERT INTO Direction_Rows VALUES ('OLD', '1')");
    QString why;
    EXPECT_FALSE(WriteEightDirectionRow(st, &why));
    EXPECT_TRUE(why.contains("STONES.mdb")) << why.toStdString();
    EXPECT_TRUE(why.contains("orvik.mdb")) << why.toStdString();
    // Nothing half-written; the kapan and lot stay upper-cased.
    const auto rows = Rows("orvik.mdb");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["KAPAN"].toString(), "OLD");
    EXPECT_EQ(st.records.Particulars.Kapan, "K7A     ");

    // A missing program database fails alone: the twin still takes its row.
    QFile::remove(st.FilePath("orvik.mdb"));
    MakeEmptyDatabase("STONES.mdb");
    why.clear();
    EXPECT_FALSE(WriteEightDirectionRow(st, &why));
    EXPECT_TRUE(why.contains("orvik.mdb")) << why.toStdString();
    EXPECT_FALSE(why.contains("STONES.mdb")) << why.toStdString();
    EXPECT_EQ(Rows("STONES.mdb").size(), 1);
    EXPECT_FALSE(QFile::exists(st.FilePath("orvik.mdb")));
    EXPECT_FALSE(WriteSixteenDirectionRow(st, &why));
}

}  // namespace
