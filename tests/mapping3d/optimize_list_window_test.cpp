// The optimize list window: its headers, rows numbered on from what the list holds, delete,
// clear, hide and close, and the double click onto plan 0.
#include <QDir>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

#include "mapping3d/auto_form19.h"
#include "mapping3d/mapping3d_services.h"
#include "test_support.h"

namespace {

void WriteThreeRows(Station& st) {
    QDir().mkpath(st.FilePath("DBases"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "optimize-window-fixture");
        db.setDatabaseName(st.FilePath("DBases/Optimize.mdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("DROP TABLE IF EXISTS OPTIMIZE"));
        ASSERT_TRUE(q.exec("CREATE TABLE OPTIMIZE (\"table\" REAL, crown REAL, Pavilion REAL, Girdle REAL)"));
        ASSERT_TRUE(q.exec(
            "INSERT INTO OPTIMIZE VALUES (57, 34.5, 40.8, 3), (53, 34.5, 40.75, 2), (60, 33, 41.2, 3.5)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("optimize-window-fixture");
}

QStringList Column(QTableWidget* g, int c) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
}

void DoubleClickRow(QTableWidget* g, int row) {
    g->setCurrentCell(row, 0);
    const QRect cell = g->visualItemRect(g->item(row, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

TEST(OptimizeWindow, FillsOnFromTheLastNumberUnderTheExactHeaders) {
    TestStation ts;
    Station& st = *ts;
    // A screen with room for the list, which opens where it is asked for when nothing is there.
    st.seams.LayoutScreenArea = QRect(0, 0, 1600, 1200);
    WriteThreeRows(st);
    ShowOptimizeResults(st, 100, 200, false);
    Auto_Form19* w = st.windows.Find<Auto_Form19>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Form1");
    EXPECT_EQ(w->pos(), QPoint(100, 200));
    const QStringList headers = {"Sr.No.", "Shape",  "carat",  "  Dia",  "Tothgt",
                                 "  Grd",  "CrnHgt", "BotAng", "CrnAng", " Table",
                                 "Length", "   Pos", "Tilt_Z", "Tilt_Y", "Tilt_X"};
    QStringList shown;
    for (int c = 0; c < w->Grid->columnCount(); ++c) shown << w->Grid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(shown, headers);
    EXPECT_EQ(w->BtnOpti->toolTip(), "Optimize your diamond ");
    // A double click with no row does nothing.
    const auto planBefore = st.stonemodel.Plans.BottomAngle[0];
    w->Grid_DblClick();
    EXPECT_EQ(st.stonemodel.Plans.BottomAngle[0], planBefore);
    // One plan added by hand, then the fill numbers on from 2.
    QTest::mouseClick(w->BtnAdd, Qt::LeftButton);
    QTest::mouseClick(w->BtnOpti, Qt::LeftButton);
    EXPECT_EQ(Column(w->Grid, 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(w->Grid->item(1, 6)->text(), "14.77");
    EXPECT_EQ(w->n, 5);
    EXPECT_TRUE(w->BtnAdd->isEnabled());
    // Delete removes exactly the selected row; numbers are not renumbered.
    w->Grid->setCurrentCell(1, 0);
    QTest::mouseClick(w->Btndel, Qt::LeftButton);
    EXPECT_EQ(Column(w->Grid, 0), (QStringList{"1", "3", "4"}));
    w->Grid->setCurrentCell(2, 0);
    QTest::keyClick(w->Grid, Qt::Key_Delete);
    EXPECT_EQ(Column(w->Grid, 0), (QStringList{"1", "3"}));
    // Hiding keeps the rows; closing loses them.
    QTest::mouseClick(w->BtnHide, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(st.core.AbortFlag, -1);
    ShowOptimizeResults(st, 100, 200, false);
    EXPECT_EQ(st.windows.Find<Auto_Form19>()->Grid->rowCount(), 2);
    QTest::mouseClick(w->BtnClose, Qt::LeftButton);
    EXPECT_FALSE(st.windows.Find<Auto_Form19>());
    ShowOptimizeResults(st, 100, 200, false);
    EXPECT_EQ(st.windows.Find<Auto_Form19>()->Grid->rowCount(), 0);
    EXPECT_EQ(st.windows.Find<Auto_Form19>()->n, 1);
}

TEST(OptimizeWindow, DoubleClickPutsTheRowIntoPlanZero) {
    TestStation ts;
    Station& st = *ts;
    WriteThreeRows(st);
    ShowOptimizeResults(st, 0, 0, true);
    Auto_Form19* w = st.windows.Find<Auto_Form19>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_EQ(w->Grid->rowCount(), 3);
    // The first row (T 57, C 34.5, P 40.8) back into plan 0 after the fill left the third.
    EXPECT_DOUBLE_EQ(st.stonemodel.Plans.BottomAngle[0], 41.2);
    DoubleClickRow(w->Grid, 0);
    EXPECT_DOUBLE_EQ(st.stonemodel.Plans.BottomAngle[0], 40.8);
    EXPECT_NEAR(st.stonemodel.Plans.CrownHeight[0], 14.77, 1e-9);
    // Clear blanks every cell and the headers; the rows stay.
    QTest::mouseClick(w->BtnClear, Qt::LeftButton);
    EXPECT_EQ(w->Grid->rowCount(), 3);
    EXPECT_EQ(Column(w->Grid, 0), (QStringList{"", "", ""}));
    EXPECT_EQ(w->Grid->horizontalHeaderItem(0)->text(), "");
}
