// The optimize list's logic without its window: the fill from table OPTIMIZE (proportions into
// the current plan, a row per table row, Esc, bad databases and bad values), the row cells and
// applying a row to plan 0.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

#include <cmath>

#include "mapping3d/optimize_list.h"
#include "test_support.h"

namespace {

struct Proportions {
    QVariant table, crown, pavilion, girdle;
};

// Writes "DBases/Optimize.mdb" with table OPTIMIZE holding the rows (columns by name, in an
// order of their own and with one column the list does not read).
void WriteOptimize(Station& st, const std::vector<Proportions>& rows, const QString& tableName = "OPTIMIZE") {
    QDir().mkpath(st.FilePath("DBases"));
    const QString path = st.FilePath("DBases/Optimize.mdb");
    QFile::remove(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "optimize-fixture");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE " + tableName + " (Girdle, Note TEXT, Pavilion, crown, \"table\")"));
        for (const Proportions& r : rows) {
            q.prepare("INSERT INTO " + tableName + " VALUES (?, 'x', ?, ?, ?)");
            q.addBindValue(r.girdle);
            q.addBindValue(r.pavilion);
            q.addBindValue(r.crown);
            q.addBindValue(r.table);
            ASSERT_TRUE(q.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("optimize-fixture");
}

struct Fill {
    std::vector<QStringList> rows;     // what each added row would show
    std::vector<double> crownHeights;  // of the current plan at each added row
    OptimizeFillOutcome outcome;
};

Fill RunFill(Station& st, const std::function<void(int)>& beforeRow = {}) {
    Fill f;
    int seen = 0;
    f.outcome = FillOptimizeList(
        st,
        [&] {
            f.rows.push_back(OptimizeRowCells(st, static_cast<int>(f.rows.size()) + 1));
            f.crownHeights.push_back(st.stonemodel.Plans.CrownHeight[st.stonemodel.PlanSlot]);
        },
        [&] {
            if (beforeRow) beforeRow(seen);
            ++seen;
        });
    return f;
}

}  // namespace

TEST(OptimizeFill, EachTableRowSetsTheCurrentPlanAndAddsARow) {
    TestStation ts;
    Station& st = *ts;
    WriteOptimize(st, {{57, 34.5, 40.8, 3}, {53, 34.5, 40.75, 2}, {60, 33, 41.2, 3.5}});
    const Fill f = RunFill(st);
    EXPECT_EQ(f.outcome.Rows, 3);
    EXPECT_TRUE(f.outcome.Problem.isEmpty());
    ASSERT_EQ(f.rows.size(), 3u);
    // tan(34.5 x 3.14 / 180) x (100 - 57) x 0.5 = 0.686815 x 21.5 = 14.767
    EXPECT_NEAR(f.crownHeights[0], 14.767, 0.0005);
    // 0.686832 x 47 x 0.5 = 16.1406; tan(33 x 3.14 / 180) x 40 x 0.5 = 0.648993 x 20 = 12.9799
    EXPECT_NEAR(f.crownHeights[1], 16.1406, 0.0005);
    EXPECT_NEAR(f.crownHeights[2], 12.9799, 0.0005);
    const auto& p = st.stonemodel.Plans;
    EXPECT_DOUBLE_EQ(p.BottomAngle[0], 41.2);
    EXPECT_FLOAT_EQ(p.TopAngle[0], 33.0f);
    EXPECT_DOUBLE_EQ(p.Girdle[0], 3.5);
    // The rows show plan 0 in the list's formats.
    EXPECT_EQ(f.rows[0][0], "1");
    EXPECT_EQ(f.rows[0][6], "14.77");
    EXPECT_EQ(f.rows[0][7], "40.80");
    EXPECT_EQ(f.rows[0][8], "34.50");
    EXPECT_EQ(f.rows[2][5], "3.50");
    EXPECT_TRUE(f.rows[0][1].startsWith(QString::number(p.ShapeType[0])));
}

TEST(OptimizeFill, WithAnotherPlanCurrentTheRowsShowPlanZero) {
    TestStation ts;
    Station& st = *ts;
    st.stonemodel.PlanSlot = 1;
    st.stonemodel.Plans.BottomAngle[0] = 42.5;
    WriteOptimize(st, {{57, 34.5, 40.8, 3}});
    const Fill f = RunFill(st);
    ASSERT_EQ(f.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(st.stonemodel.Plans.BottomAngle[1], 40.8);
    EXPECT_EQ(f.rows[0][7], "42.50");
}

TEST(OptimizeFill, EscStopsTheFillAtTheNextRow) {
    TestStation ts;
    Station& st = *ts;
    WriteOptimize(st, {{57, 34.5, 40.8, 3}, {53, 34.5, 40.75, 2}, {60, 33, 41.2, 3.5}});
    // Esc reaches the command keys while the events before the second row run.
    const Fill f = RunFill(st, [&](int row) {
        if (row == 1) st.events.Commands.KeyPressed(27);
    });
    EXPECT_EQ(f.outcome.Rows, 1);
    EXPECT_TRUE(f.outcome.Stopped);
    EXPECT_DOUBLE_EQ(st.stonemodel.Plans.BottomAngle[0], 40.8);
}

TEST(OptimizeFill, ADatabaseThatCannotBeReadAddsNoRowAndNamesTheFile) {
    struct Case {
        const char* name;
        std::function<void(Station&)> make;
    };
    const Case cases[] = {
        {"missing", [](Station& st) { QFile::remove(st.FilePath("DBases/Optimize.mdb")); }},
        {"not a database",
         [](Station& st) {
             QDir().mkpath(st.FilePath("DBases"));
             QFile f(st.FilePath("DBases/Optimize.mdb"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         }},
        {"no table OPTIMIZE",
         [](Station& st) {
             WriteOptimize(st, {{57, 34.5, 40.8, 3}}, "OTHER");
         }},
    };
    for (const Case& c : cases) {
        TestStation ts;
        Station& st = *ts;
        c.make(st);
        st.stonemodel.Plans.BottomAngle[0] = 41.5;
        const double before = st.stonemodel.Plans.BottomAngle[0];
        const Fill f = RunFill(st);
        EXPECT_EQ(f.outcome.Rows, 0) << c.name;
        EXPECT_TRUE(f.rows.empty()) << c.name;
        EXPECT_DOUBLE_EQ(st.stonemodel.Plans.BottomAngle[0], before) << c.name;
        ASSERT_EQ(ts.Prompts().History.size(), 1u) << c.name;
        EXPECT_TRUE(ts.Prompts().History[0].Text.contains("Optimize.mdb")) << c.name;
    }
}

TEST(OptimizeFill, AValueThatIsNotANumberLeavesWhatThePreviousRowSet) {
    TestStation ts;
    Station& st = *ts;
    WriteOptimize(st, {{57, 34.5, 40.8, 3}, {55, "abc", 41, QVariant()}});
    const Fill f = RunFill(st);
    ASSERT_EQ(f.rows.size(), 2u);
    const auto& p = st.stonemodel.Plans;
    EXPECT_FLOAT_EQ(p.TopAngle[0], 34.5f);
    EXPECT_NEAR(p.CrownHeight[0], 14.767, 0.0005);  // needs the crown angle: kept
    EXPECT_DOUBLE_EQ(p.BottomAngle[0], 41);
    EXPECT_DOUBLE_EQ(p.Girdle[0], 3);
}

TEST(OptimizeRow, AppliedToPlanZero) {
    TestStation ts;
    Station& st = *ts;
    st.definitions.PixelsPerMm = 100;
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = 1;
    p.AspectRatio[0] = 1.2;
    st.stonemodel.PlanSlot = 2;
    QStringList cells = {"4",     "1Brilliant", "0.512", "5.200", "61.6", "3.00", "14.77", "40.80",
                         "34.50", "57.00",      "5.200", "310",   "0",    "2.5",  "90"};
    ApplyOptimizeRow(st, cells);
    EXPECT_DOUBLE_EQ(p.Diameter[0], 520);
    EXPECT_DOUBLE_EQ(p.BottomAngle[0], 40.8);
    EXPECT_FLOAT_EQ(p.TopAngle[0], 34.5f);
    EXPECT_DOUBLE_EQ(p.Obj_Rot_y[0], 2.5);
    EXPECT_DOUBLE_EQ(p.Obj_Rot_z[0], 90);
    // Length 5.2 mm over a width of 5.2 mm.
    EXPECT_DOUBLE_EQ(p.AspectRatio[0], 1);
    // A diameter of 0 leaves the L/W ratio.
    cells[3] = "0.000";
    cells[10] = "7.000";
    ApplyOptimizeRow(st, cells);
    EXPECT_DOUBLE_EQ(p.Diameter[0], 0);
    EXPECT_DOUBLE_EQ(p.AspectRatio[0], 1);
}
