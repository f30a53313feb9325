// The mark-point chain: "\abc4.txt" (pixels) -> "\abc1.txt" (sorted, microns) -> "\abc3.txt" (a closed
// ring with its gaps filled) -> "\abc.txt" (radius, height, angle). 100 pixels a millimetre: a
// pixel is 10 microns.
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

#include "marking_fixture.h"

namespace {

struct ChainStation {
    MarkingStation ms;
    Station& st = ms.st;
    ChainStation() { st.definitions.PixelsPerMm = 100; }
    QStringList Lines(const QString& name) {
        return QString::fromLatin1(ms.ts.ReadFile(name)).split("\r\n", Qt::SkipEmptyParts);
    }
    void WriteSplit(const QByteArray& text) { ms.ts.WriteFile("abc4.txt", text); }
    QStringList Files() { return QDir(st.ProgramFolder()).entryList(QDir::Files); }
};

struct MarkPoints : ::testing::Test, ChainStation {};

const char* const ChainFiles[] = {"abc1.txt", "abc3.txt", "abc.txt"};

}  // namespace

TEST_F(MarkPoints, OnePointMakesARingOfTwoEqualLines) {
    struct Case {
        const char* split;
        const char* microns;
        const char* polar;
    } cases[] = {
        // radius sqrt(125^2 + 40^2) = 131.244..., angle atan(-40 / 125) = -17.7447 + 360
        {"12.5 3 -4\r\n", "125 30 -40", "131.24 30 342.26"},
        // x < 0: atan(-40 / -125) = 17.7447 + 180
        {"-12.5,3,-4\r\n", "-125 30 -40", "131.24 30 197.74"},
        // on the axis: radius 0, angle 270
        {"0.0 5.0 0.0\r\n", "0 50 0", "0 50 270"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.split);
        WriteSplit(c.split);
        ASSERT_TRUE(OrderMarkPoints(st));
        EXPECT_EQ(Lines("abc1.txt"), QStringList({c.microns}));
        EXPECT_EQ(Lines("abc3.txt"), QStringList({c.microns, c.microns}));
        EXPECT_EQ(Lines("abc.txt"), QStringList({c.polar, c.polar}));
        EXPECT_EQ(st.marking.StatusText, "Data Ordering Convertion Over ");
    }
    EXPECT_TRUE(ms.Messages().empty());
}

TEST_F(MarkPoints, GapsWiderThanThePointGapAreFilled) {
    // A (100, 50, 200) and B microns; B 1200 microns away in X and 100 in Y: 1200 \ 500 = 2
    // points at a third and two thirds, each way round the ring. Exactly 500 apart: none.
    struct Case {
        const char* split;
        QStringList ring;
    } cases[] = {
        {"10 5 20\r\n130 15 20\r\n",
         {"100 50 200", "500 83 200", "900 117 200", "1300 150 200", "900 117 200", "500 83 200",
          "100 50 200"}},
        {"10 5 20\r\n60 15 20\r\n", {"100 50 200", "600 150 200", "100 50 200"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.split);
        WriteSplit(c.split);
        ASSERT_TRUE(OrderMarkPoints(st));
        EXPECT_EQ(Lines("abc3.txt"), c.ring);
        EXPECT_EQ(Lines("abc.txt").size(), c.ring.size());
    }
}

TEST_F(MarkPoints, PointsAreSortedByTheirAngleAboutTheThinnestAxis) {
    // Rings of radius 10 about the centre (50, 50) with the third coordinate 7: flat in X-Z (Y
    // thinnest, angle of (cX - x, cZ - z)), standing in X-Y (Z thinnest, angle of (cY - y, cX - x))
    // and in Y-Z (X thinnest, angle of (cY - y, cZ - z)). The second and fifth points of each file
    // lie on one ray (angle 0): equal angles keep the file's order.
    struct Case {
        const char* name;
        QByteArray split;
        QStringList sortedMicrons;
    } cases[] = {
        // (60,7,50): (-10,0) 270; (50,7,45): (0,5) 0; (50,7,60): (0,-10) 180; (40,7,50): (10,0) 90;
        // (50,7,40): (0,10) 0
        {"X-Z",
         "60 7 50\r\n50 7 45\r\n50 7 60\r\n40 7 50\r\n50 7 40\r\n",
         {"500 70 450", "500 70 400", "400 70 500", "500 70 600", "600 70 500"}},
        // (60,50,7): (0,-10) 180; (45,50,7): (0,5) 0; (50,60,7): (-10,0) 270; (40,50,7): (0,10) 0;
        // (50,40,7): (10,0) 90
        {"X-Y",
         "60 50 7\r\n45 50 7\r\n50 60 7\r\n40 50 7\r\n50 40 7\r\n",
         {"450 500 70", "400 500 70", "500 400 70", "600 500 70", "500 600 70"}},
        // (7,60,50): (-10,0) 270; (7,50,45): (0,5) 0; (7,50,60): (0,-10) 180; (7,40,50): (10,0) 90;
        // (7,50,40): (0,10) 0
        {"Y-Z",
         "7 60 50\r\n7 50 45\r\n7 50 60\r\n7 40 50\r\n7 50 40\r\n",
         {"70 500 450", "70 500 400", "70 400 500", "70 500 600", "70 600 500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSplit(c.split);
        ASSERT_TRUE(OrderMarkPoints(st));
        EXPECT_EQ(Lines("abc1.txt"), c.sortedMicrons);
        // Plan 2's vertices 1, 2, ... hold the sorted points in pixels.
        const auto& pool = st.display.Scene.VertexPool;
        const QStringList first = c.sortedMicrons[0].split(' ');
        EXPECT_FLOAT_EQ(pool[10001].x * 10, first[0].toFloat());
        EXPECT_FLOAT_EQ(pool[10001].y * 10, first[1].toFloat());
        EXPECT_FLOAT_EQ(pool[10001].z * 10, first[2].toFloat());
        const QStringList last = c.sortedMicrons[4].split(' ');
        EXPECT_FLOAT_EQ(pool[10005].x * 10, last[0].toFloat());
    }
}

TEST(MarkPointChain, ASplitFileThatCannotBeOrderedChangesNoFileOfTheChain) {
    struct Case {
        const char* name;
        std::function<void(ChainStation&)> setup;
        QString message;  // the start of the message, empty: nothing shown
    } cases[] = {
        {"missing", [](ChainStation& t) { QFile::remove(t.st.FilePath("abc4.txt")); }, "File Not found! "},
        {"under 10 bytes", [](ChainStation& t) { t.WriteSplit("1 2 3\r\n"); }, "File Not Proper! "},
        {"no pixel scale", [](ChainStation& t) { t.st.definitions.PixelsPerMm = 0; }, ""},
        {"ends inside a point", [](ChainStation& t) { t.WriteSplit("1 2 3\r\n4 5\r\n"); },
         "\"abc4.txt\" ends inside a point"},
        {"not a number", [](ChainStation& t) { t.WriteSplit("1 2 3\r\n4 five 6\r\n"); },
         "\"abc4.txt\" holds \"five\""},
        {"point gap below 1", [](ChainStation& t) { t.st.marking.Parameters.PointGap = 0.4; },
         "The point gap of \"para.txt\" is 0.4"},
        {"no database", [](ChainStation& t) { QFile::remove(t.st.FilePath("db1.mdb")); },
         "The marking database \"db1.mdb\" is missing."},
        {"no table",
         [](ChainStation& t) {
             QFile::remove(t.st.FilePath("db1.mdb"));
             {
                 QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "no_table");
                 db.setDatabaseName(t.st.FilePath("db1.mdb"));
                 ASSERT_TRUE(db.open());
                 QSqlQuery(db).exec("CREATE TABLE other (a REAL)");
                 db.close();
             }
             QSqlDatabase::removeDatabase("no_table");
         },
         "The marking database \"db1.mdb\" cannot empty its table [ABC-TBL]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChainStation t;
        for (const char* f : ChainFiles) t.ms.ts.WriteFile(f, QByteArray("kept ") + f);
        t.WriteSplit("10 5 20\r\n130 15 20\r\n");
        c.setup(t);
        const QStringList files = t.Files();
        EXPECT_FALSE(OrderMarkPoints(t.st));
        const auto messages = t.ms.Messages();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        }
        for (const char* f : ChainFiles) EXPECT_EQ(t.ms.ts.ReadFile(f), QByteArray("kept ") + f) << f;
        EXPECT_EQ(t.Files(), files) << "no staged file is left behind";
        EXPECT_EQ(t.st.display.Scene.VertexPool[10001].x, 0.0f);
    }
}
