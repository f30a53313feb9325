// The price calculator's commands on a station without its window: opening, the weight steps,
// manual prices, and the tree of roots, plans and sub plans.
#include <gtest/gtest.h>

#include "price_fixture.h"

namespace {

struct Calculator {
    TestStation ts;
    Station& st = *ts;
    PriceCalculatorState& P = st.definitions.Price;
    explicit Calculator(const QString& sideWeight = "0.4000") {
        CopyPriceSet(ts);
        st.stonemodel.Panel.Text["ScWeight"] = sideWeight;
        LoadPriceCalculator(st);
    }
    PriceNode& Node(const QString& key) {
        PriceNode* n = FindPriceNode(st, key);
        EXPECT_TRUE(n) << key.toStdString();
        static PriceNode none;
        return n ? *n : none;
    }
    // Prices a stone (E, VVS1, no discount) at the weight and makes it current on the node.
    void Priced(const QString& weight) { PriceStone(st, weight, "E", "VVS1", "EX"); }
    void On(const QString& key) { P.CurrentNode = key; }
    QStringList Keys(const QString& key) {
        QStringList k;
        for (const PriceNode& c : Node(key).Children) k << c.Key;
        return k;
    }
};

}  // namespace

TEST(PriceCalculator, OpensWithTheSidePanelsWeightPriced) {
    Calculator c;
    EXPECT_EQ(c.P.Weight, "0.4000");
    EXPECT_EQ(c.P.Shapes.SelectedText(), "Round");
    // The first colour, clarity and cut class: D, IF, EX at 0.40 gives 90 x 100 a carat, and
    // the discount file raises D by 10 %: 3600 + 360.
    EXPECT_EQ(c.P.PricePerCarat, "9000");
    EXPECT_EQ(c.P.Discount, "-10");
    EXPECT_EQ(c.P.Total, "3960");
    EXPECT_EQ(c.P.Steps.SelectedText(), "0.1");
    ASSERT_EQ(c.P.Roots.size(), 1u);
    EXPECT_EQ(c.P.Roots[0].Key, "ROOT1");
    EXPECT_EQ(c.P.CurrentRoot, "ROOT1");

    Calculator zero("0.0000");
    EXPECT_EQ(zero.P.PricePerCarat, "");
    EXPECT_EQ(zero.P.Discount, "");
    EXPECT_EQ(zero.P.Total, "");
    EXPECT_FALSE(zero.P.CutClasses.HasSelection());
    // A weight typed in prices it.
    PriceWeightEdited(zero.st, "0.4");
    EXPECT_EQ(zero.P.Total, "3960");
    EXPECT_EQ(zero.P.CutClasses.SelectedText(), "EX");
}

TEST(PriceCalculator, WeightStepsAndManualPrices) {
    struct Step {
        const char *weight, *step;
        bool up;
        const char* result;
    };
    const Step steps[] = {
        {"0.05", "0.1", false, "0"},     {"0.4", "0.1", true, "0.5"}, {"0.7", "0.1", true, "0.8"},
        {"0.45", "0.01", false, "0.44"}, {"1", "1", false, "0"},      {"0.3", "1", true, "1.3"},
    };
    Calculator c;
    for (const Step& s : steps) {
        c.P.Weight = s.weight;
        PriceStepChosen(c.st, IndexOf(c.P.Steps, s.step));
        PriceWeightStep(c.st, s.up);
        EXPECT_EQ(c.P.Weight, s.result) << s.weight << (s.up ? " up " : " down ") << s.step;
    }
    // A manual price per carat: the total is not rounded; the next automatic pricing rounds.
    c.P.Weight = "0.5";
    PriceManualEdited(c.st, "5000", "10");
    EXPECT_EQ(c.P.Total, "2250");
    PriceManualEdited(c.st, "4999", "10");
    EXPECT_EQ(c.P.Total, "2249.55");
}

TEST(PriceCalculator, PlansAndSubPlansCarryTheirTotals) {
    Calculator c;
    c.Priced("0.40");
    ASSERT_EQ(c.P.Total, "2800");
    PriceNewPlan(c.st);
    PriceNode& plan = c.Node("ROOT1P1");
    EXPECT_EQ(plan.Text, "Plan 1(0.40 ct,$2800)");
    EXPECT_EQ(plan.Image, "plan");
    EXPECT_EQ(c.Keys("ROOT1P1"), QStringList({"ROOT1P1D1"}));
    EXPECT_EQ(c.Node("ROOT1P1D1").Text, "Round(0.40 ct,$2800)");

    // Two more sub plans, then the middle one deleted and one added: three distinct keys.
    c.On("ROOT1P1");
    c.Priced("0.50");  // 0.50 x 7500
    PriceAddSubPlan(c.st);
    c.Priced("0.60");  // 0.60 x 7500
    PriceAddSubPlan(c.st);
    EXPECT_EQ(c.Node("ROOT1P1").Text, "Plan 1(1.5 ct,$11050)");
    EXPECT_EQ(c.Node("ROOT1P1").Image, "plans");
    c.On("ROOT1P1D2");
    PriceDeleteNode(c.st);
    EXPECT_EQ(c.Node("ROOT1P1").Text, "Plan 1(1 ct,$7300)");
    c.On("ROOT1P1");
    c.Priced("0.30");  // 0.30 x 7000
    PriceAddSubPlan(c.st);
    EXPECT_EQ(c.Keys("ROOT1P1"), QStringList({"ROOT1P1D1", "ROOT1P1D3", "ROOT1P1D4"}));
    // "Update" on any sub plan puts the boxes into it and sums all three.
    c.On("ROOT1P1D3");
    c.Priced("0.40");
    PriceUpdate(c.st);
    EXPECT_EQ(c.Node("ROOT1P1D3").Text, "Round(0.40 ct,$2800)");
    EXPECT_EQ(c.Node("ROOT1P1").Text, "Plan 1(1.1 ct,$7700)");  // 0.40 + 0.40 + 0.30; 2800 + 2800 + 2100
    // With a total of 0 nothing is added.
    c.P.Total = "0";
    c.On("ROOT1P1");
    PriceAddSubPlan(c.st);
    PriceNewPlan(c.st);
    EXPECT_EQ(c.Keys("ROOT1P1").size(), 3u);
    EXPECT_EQ(c.Keys("ROOT1"), QStringList({"ROOT1P1"}));
}

TEST(PriceCalculator, PlanNumbersGoOnFromTheLastPlan) {
    Calculator c;
    c.Priced("0.40");
    for (int i = 0; i < 3; ++i) PriceNewPlan(c.st);
    c.On("ROOT1P2");
    PriceDeleteNode(c.st);
    PriceNewPlan(c.st);
    EXPECT_EQ(c.Keys("ROOT1"), QStringList({"ROOT1P1", "ROOT1P3", "ROOT1P4"}));
    EXPECT_EQ(c.Node("ROOT1P4").Text, "Plan 4(0.40 ct,$2800)");
    c.On("ROOT1P4");
    PriceDeleteNode(c.st);
    PriceNewPlan(c.st);
    EXPECT_EQ(c.Keys("ROOT1"), QStringList({"ROOT1P1", "ROOT1P3", "ROOT1P4"}));
}

TEST(PriceCalculator, CopyCutAndPaste) {
    Calculator c;
    c.Priced("0.40");
    PriceNewPlan(c.st);  // ROOT1P1: 0.40, 2800
    c.Priced("0.60");
    PriceNewPlan(c.st);  // ROOT1P2: 0.60, 4500
    // Copy pasted twice adds it twice; it stays held.
    c.On("ROOT1P1D1");
    PriceCopy(c.st);
    c.On("ROOT1P2");
    PricePaste(c.st);
    PricePaste(c.st);
    EXPECT_EQ(c.Node("ROOT1P2").Text, "Plan 2(1.4 ct,$10100)");
    EXPECT_EQ(c.Keys("ROOT1P2"), QStringList({"ROOT1P2D1", "ROOT1P2D2", "ROOT1P2D3"}));
    EXPECT_EQ(c.Node("ROOT1P2D3").Text, "Round(0.40 ct,$2800)");
    EXPECT_EQ(c.Node("ROOT1P1").Text, "Plan 1(0.40 ct,$2800)");
    // Cut and pasted into its own plan: the totals stay.
    c.On("ROOT1P2D2");
    PriceCut(c.st);
    c.On("ROOT1P2");
    PricePaste(c.st);
    EXPECT_EQ(c.Node("ROOT1P2").Text, "Plan 2(1.4 ct,$10100)");
    EXPECT_EQ(c.Keys("ROOT1P2"), QStringList({"ROOT1P2D1", "ROOT1P2D3", "ROOT1P2D4"}));
    EXPECT_TRUE(c.P.HeldNode.isEmpty());
    // Cut into another plan moves weight and price.
    c.On("ROOT1P2D1");
    PriceCut(c.st);
    c.On("ROOT1P1");
    PricePaste(c.st);
    EXPECT_EQ(c.Node("ROOT1P1").Text, "Plan 1(1 ct,$7300)");
    EXPECT_EQ(c.Node("ROOT1P2").Text, "Plan 2(0.8 ct,$5600)");
    // A held node that was deleted pastes nothing.
    c.On("ROOT1P1D1");
    PriceCopy(c.st);
    PriceDeleteNode(c.st);
    c.On("ROOT1P2");
    PricePaste(c.st);
    EXPECT_EQ(c.Keys("ROOT1P2").size(), 2u);
}

TEST(PriceCalculator, EntryNamesWithBracketsAndDollarsDoNoHarm) {
    TestStation ts;
    CopyPriceSet(ts);
    ts.WriteFile("Price/Price.txt",
                 "Color:D E F G H I\r\nClarity:IF VVS1 VVS2 VS1\r\nPrice Lists:\r\nCut=Round (a$1)\r\n"
                 "P=Price\\round.txt\r\nD=#\r\n");
    Station& st = *ts;
    st.stonemodel.Panel.Text["ScWeight"] = "0.40";
    LoadPriceCalculator(st);
    PriceNewPlan(st);  // D, IF: 3600
    st.definitions.Price.CurrentNode = "ROOT1P1";
    PriceAddSubPlan(st);
    EXPECT_EQ(FindPriceNode(st, "ROOT1P1D2")->Text, "Round (a$1)(0.40 ct,$3600)");
    EXPECT_EQ(FindPriceNode(st, "ROOT1P1")->Text, "Plan 1(0.8 ct,$7200)");
}

TEST(PriceCalculator, RootsAndRanking) {
    Calculator c;
    // Make Soft on a root with one plan marks it the best.
    c.Priced("0.40");
    PriceNewPlan(c.st);
    c.On("ROOT1");
    RankRootPlans(c.st);
    EXPECT_EQ(c.Node("ROOT1P1").Image, "good");
    // Three plans: the dearest good, the cheapest bad; equal dearest: the first in the tree.
    c.Priced("0.60");
    PriceNewPlan(c.st);  // 4500
    c.Priced("0.30");
    PriceNewPlan(c.st);  // 2100
    c.Priced("0.60");
    PriceNewPlan(c.st);  // 4500
    RankRootPlans(c.st);
    EXPECT_EQ(c.Node("ROOT1P1").Image, "plan");
    EXPECT_EQ(c.Node("ROOT1P2").Image, "good");
    EXPECT_EQ(c.Node("ROOT1P3").Image, "bad");
    EXPECT_EQ(c.Node("ROOT1P4").Image, "plan");

    // New roots follow the counter; the only root deleted, the next is ROOT1 again.
    PriceNewRoot(c.st);
    EXPECT_EQ(c.P.CurrentRoot, "ROOT2");
    c.On("ROOT1");
    PriceDeleteRoot(c.st);
    EXPECT_EQ(c.P.CurrentRoot, "ROOT2");
    c.On("ROOT2");
    PriceDeleteRoot(c.st);
    EXPECT_TRUE(c.P.Roots.empty());
    PriceNewPlan(c.st);  // no root: nothing
    PriceNewRoot(c.st);
    ASSERT_EQ(c.P.Roots.size(), 1u);
    EXPECT_EQ(c.P.Roots[0].Key, "ROOT1");
    EXPECT_EQ(c.P.CurrentNode, "ROOT1");
}
