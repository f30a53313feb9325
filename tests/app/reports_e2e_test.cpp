// On the running station after a measurement: Ctrl+3 shows the standard report of the measured
// stone, and Alt+J fills the optimize list from the program folder's database, whose row a
// double click puts into plan 0 for the side panel to show.
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "base/numeric.h"
#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "definitions/definitions_services.h"
#include "mapping3d/auto_form19.h"
#include "reports/report_windows.h"
#include "test_support.h"

TEST(ReportsEndToEnd, CtrlThreeShowsTheMeasuredStoneAndAltJListsItsPlans) {
    TestStation ts;
    Station& st = *ts;
    // Three proportion sets in the program folder's database.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "optimize-e2e");
        db.setDatabaseName(st.FilePath("DBases/Optimize.mdb"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("DROP TABLE IF EXISTS OPTIMIZE"));
        ASSERT_TRUE(q.exec("CREATE TABLE OPTIMIZE (\"table\" REAL, crown REAL, Pavilion REAL, Girdle REAL)"));
        ASSERT_TRUE(q.exec(
            "INSERT INTO OPTIMIZE VALUES (57, 34.5, 40.8, 3), (53, 34.5, 40.75, 2), (60, 33, 42.2, 3.5)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("optimize-e2e");
    ASSERT_TRUE(LoadMainWindow(st));
    st.core.DelayNanosPerCount = 0;
    main1& w = GetMain1(st);
    auto& prompts = ts.Prompts();
    prompts.Answers = {PromptAnswer::No, PromptAnswer::No};
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    const double K = st.definitions.PixelsPerMm;
    const double measured = st.measurement.Stats.Dia_Mean;
    ASSERT_GT(measured, 0);

    // Ctrl+3: report 0, the standard report of the measured stone.
    prompts.Answers = {PromptAnswer::No};
    QTest::keyClick(&w, Qt::Key_3, Qt::ControlModifier);
    solan1* report = st.windows.Find<solan1>();
    ASSERT_TRUE(report && report->isVisible());
    // It asks for 1500 twips right of and 600 twips below the main window (100 and 40 pixels); on
    // this full screen that place covers the camera panel, so it shows as low, moved left beside
    // the panel, over the main window only and off its run keys.
    const QRect outer = WindowOuterRect(report);
    EXPECT_EQ(outer.top(), w.geometry().top() + 40);
    EXPECT_LT(outer.left(), w.geometry().left() + 100);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(outer));
    EXPECT_FALSE(outer.intersects(WindowOuterRect(&GetAuto_Form3(st))));
    for (QLabel* key : {w.Label9[0], w.Label9[1], w.label10[0], w.label10[1]})
        EXPECT_FALSE(outer.intersects(QRect(key->mapTo(&w, QPoint(0, 0)) + w.geometry().topLeft(), key->size())));
    EXPECT_EQ(report->field[4]->text(), num::Format(measured / K, u"0.00"));
    EXPECT_NE(report->field[50]->text(), "---");
    report->exit->trigger();

    // Alt+J with the auto-plan setting not 1: the list at the bruting panel's place, filled.
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::KgJ)] = 0;
    QTest::keyClick(&w, Qt::Key_J, Qt::AltModifier);
    Auto_Form19* list = st.windows.Find<Auto_Form19>();
    ASSERT_TRUE(list && list->isVisible());
    ASSERT_EQ(list->Grid->rowCount(), 3);
    EXPECT_EQ(list->Grid->item(2, 0)->text(), "3");
    EXPECT_EQ(list->Grid->item(2, 7)->text(), "42.20");
    // A double click on the first row puts its pavilion angle into plan 0; the side panel shows it.
    list->Grid->setCurrentCell(0, 0);
    const QRect cell = list->Grid->visualItemRect(list->Grid->item(0, 0));
    QTest::mouseClick(list->Grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->Grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_DOUBLE_EQ(st.stonemodel.Plans.BottomAngle[0], 40.8);
    EXPECT_EQ(st.stonemodel.Panel.At("ScBotA"), "40.8");
    EXPECT_EQ(GetAuto_Form3(st).ScBotA->text(), "40.8");
}
