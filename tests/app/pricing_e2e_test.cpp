// On the running station with a price set in its program folder: a measured marquise is priced
// by "&12. Price List", and "&10. Fancy Report" saves it and shows its facet guide; a second
// report 10 after a new measurement shows the new stone.
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "definitions/definitions_services.h"
#include "definitions/frm_price.h"
#include "definitions/marqu.h"
#include "definitions/price_fixture.h"
#include "platform/sim/sim_camera.h"
#include "test_support.h"

namespace {

QAction* ReportItem(Station& st, int n) {
    return GetMain1(st).findChild<QAction*>(QString("mnuReport_%1").arg(n));
}

// The side panel's weight priced by hand from tests/data/pricing for colour D, clarity IF and
// cut class EX: the price list's block and the discount file's block for D (0.30 to 0.99: 10 %
// more; no discount elsewhere).
struct HandPrice {
    double low, high, perCarat, discount;
};
const HandPrice HandPrices[] = {
    {0.30, 0.49, 9000, -10},  {0.50, 0.69, 9500, -10},  // 0.49 belongs to the first block
    {0.70, 0.99, 12000, -10}, {1.00, 5.00, 12000, 0},  {0.10, 0.29, 6000, 0},
};

}  // namespace

TEST(PricingEndToEnd, ReportsTwelveAndTenPriceTheMeasuredMarquiseAndShowItsFacetGuide) {
    TestStation ts;
    CopyPriceSet(ts);
    ts.WriteFile("comp.cfg", QByteArray("STONES  ACME    JOHN    STD     .       ", 40));
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    st.core.DelayNanosPerCount = 0;
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::Fancy)] = 1;
    main1& w = GetMain1(st);
    auto& prompts = ts.Prompts();
    prompts.Answers = {PromptAnswer::No};  // the automatic report's "Save ?"
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_F2);
    ASSERT_EQ(st.stonemodel.Plans.ShapeType[0], 2);
    const QString weightText = st.stonemodel.Panel.At("ScWeight");
    const double weight = weightText.toDouble();
    ASSERT_GT(weight, 0) << weightText.toStdString();

    // "&12. Price List": the calculator with the side panel's weight, priced.
    prompts.Answers = {PromptAnswer::No};
    ReportItem(st, 12)->trigger();
    FrmPrice* price = st.windows.Find<FrmPrice>();
    ASSERT_TRUE(price && price->isVisible());
    EXPECT_EQ(price->TxtWgt->text(), weightText);
    const double w2 = std::round(weight * 100) / 100;
    const HandPrice* hand = nullptr;
    for (const HandPrice& h : HandPrices)
        if (w2 >= h.low && w2 <= h.high) hand = &h;
    ASSERT_TRUE(hand) << "the fixture has no block for " << weight;
    EXPECT_EQ(price->TxtPPC->text().toDouble(), hand->perCarat);
    const double t = hand->perCarat * weight;
    EXPECT_EQ(price->TxtWithDisc->text().toDouble(), std::nearbyint(t - t * hand->discount / 100))
        << weightText.toStdString();

    // "&10. Fancy Report": saved, then the facet guide of the saved stone.
    st.records.Entry.TxtEntries[6] = "1";
    prompts.History.clear();
    prompts.Answers = {PromptAnswer::Yes};
    ReportItem(st, 10)->trigger();
    ASSERT_FALSE(prompts.History.empty());
    EXPECT_EQ(prompts.History[0].Text, "Save ?");
    EXPECT_EQ(st.records.CurrentRecordNumber, 1);
    Marqu* guide = st.windows.Find<Marqu>();
    ASSERT_TRUE(guide && guide->isVisible());
    EXPECT_EQ(guide->Items[31]->text(), "Rec=1");
    EXPECT_EQ(guide->ShapeName->text(), "Marquise");
    EXPECT_EQ(guide->Items[0]->text(), "ACME    ");
    const auto& p = st.stonemodel.Plans;
    const QString ca = QString::number(p.TopAngle[0], 'f', 1);
    EXPECT_EQ(guide->Facets[0]->text().left(24), "Top Curve Facet =  " + ca.rightJustified(4, '0') + " ");
    EXPECT_TRUE(guide->Facets[4]->isVisible());
    const QString firstDiameter = guide->Items[12]->text();

    // A new measurement of a larger stone, and report 10 again while the guide is open.
    SimStone stone = st.platform.SimCamera->Stone();
    stone.Diameter *= 1.2;
    st.platform.SimCamera->SetStone(stone);
    prompts.Answers = {PromptAnswer::No};
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_F2);
    st.records.Entry.TxtEntries[6] = "2";
    prompts.Answers = {PromptAnswer::Yes};
    ReportItem(st, 10)->trigger();
    EXPECT_EQ(st.windows.Find<Marqu>(), guide);
    EXPECT_EQ(guide->Items[31]->text(), "Rec=2");
    EXPECT_NE(guide->Items[12]->text(), firstDiameter);
    EXPECT_EQ(guide->Items[12]->text(),
              "Dia=" + QString::number(p.Diameter[0] / st.definitions.PixelsPerMm, 'f', 2) + " mm");
    UnloadMainWindow(st);
}
