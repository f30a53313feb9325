// The price list files and the lookup: the index, the blocks of a price list and a discount
// file, range labels, the totals, and what a bad file or a weight in no block leaves.
#include <gtest/gtest.h>

#include "price_fixture.h"

namespace {

struct PriceStation {
    TestStation ts;
    Station& st = *ts;
    PriceCalculatorState& P = st.definitions.Price;
    explicit PriceStation(const QString& sideWeight = "0.4000") {
        CopyPriceSet(ts);
        st.stonemodel.Panel.Text["ScWeight"] = sideWeight;
        LoadPriceCalculator(st);
    }
    QStringList Told() {
        QStringList t;
        for (const auto& a : ts.Prompts().History) t << a.Text;
        return t;
    }
};

}  // namespace

TEST(PriceLists, TheIssueStoneIsPricedWithItsDiscount) {
    PriceStation s;
    ASSERT_EQ(s.P.Shapes.Entries, QStringList({"Round", "Round no discount"}));
    EXPECT_EQ(s.P.Colours.Entries, QStringList({"D", "E", "F", "G", "H", "I"}));
    EXPECT_EQ(s.P.Clarities.Entries, QStringList({"IF", "VVS1", "VVS2", "VS1"}));
    PriceStone(s.st, "0.40", "E", "VVS1", "VG");
    // E lies in the row "E-F": VVS1 70 x multiplier 100; 0.40 x 7000 = 2800, less 10 %.
    EXPECT_EQ(s.P.PricePerCarat, "7000");
    EXPECT_EQ(s.P.Discount, "10");
    EXPECT_EQ(s.P.Total, "2520");
    EXPECT_TRUE(s.Told().isEmpty()) << s.Told().join('\n').toStdString();
}

TEST(PriceLists, SqueezedWordsKeepALeadingEmptyWord) {
    struct Case {
        QString text, squeezed;
        QStringList words;
    };
    const Case cases[] = {
        {" D E F", "#D#E#F#", {"", "D", "E", "F"}},
        {"D E F", "D#E#F#", {"D", "E", "F"}},
        {"D \t  E#F#", "D#E#F#", {"D", "E", "F"}},
        {"", "#", {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveSpace(c.text), c.squeezed) << c.text.toStdString();
        PriceChoice list;
        FillDataCombo(RemoveSpace(c.text), list);
        EXPECT_EQ(list.Entries, c.words) << c.text.toStdString();
        EXPECT_FALSE(list.HasSelection());
    }
    // The colour line of the index: a blank after the colon gives four entries, the first empty.
    TestStation ts;
    ts.WriteFile("Price/Price.txt", "Color: D E F\r\nClarity:IF\r\nPrice Lists:\r\n");
    PriceFile(*ts);
    EXPECT_EQ(ts->definitions.Price.Colours.Entries, QStringList({"", "D", "E", "F"}));
}

TEST(PriceLists, TheWeightChoosesTheFirstBlockThatHoldsIt) {
    struct Case {
        const char* weight;
        const char* ppc;  // E, VVS1
    };
    const Case cases[] = {
        {"0.30", "7000"},   // the low bound belongs to the block
        {"0.49", "7000"},   // on the bound of two blocks: the first
        {"0.494", "7000"},  // tested as 0.49
        {"0.495", "7500"},  // 49.5 hundredths: the even neighbour 0.50, the second block (75 x 100)
        {"0.60", "7500"},  {"1", "9000"},  // "M:100" is a multiplier of 100 (E-I 90 x 100), not 10
        {"5.00", "9000"},
    };
    PriceStation s;
    for (const Case& c : cases) {
        PriceStone(s.st, c.weight, "E", "VVS1");
        EXPECT_EQ(s.P.PricePerCarat, c.ppc) << c.weight;
    }
    // 0.125 is tested as 0.12 and 0.135 as 0.14 (halves to the even hundredth).
    TestStation ts;
    ts.WriteFile("Price/Price.txt",
                 "Color:D\r\nClarity:IF\r\nPrice Lists:\r\nCut=A\r\nP=small.txt\r\nD=#\r\n");
    ts.WriteFile("small.txt",
                 "Mass 0.10 0.12\r\nM:1\r\nIF\r\nD 100\r\n\r\nMass 0.13 0.20\r\nM:1\r\nIF\r\nD 200\r\n");
    Station& st = *ts;
    LoadPriceCalculator(st);
    PriceWeightEdited(st, "0.125");
    EXPECT_EQ(st.definitions.Price.PricePerCarat, "100");
    PriceWeightEdited(st, "0.135");
    EXPECT_EQ(st.definitions.Price.PricePerCarat, "200");
}

TEST(PriceLists, RangeLabelsReachFromTheirFirstToTheirLastEntry) {
    PriceChoice colours{{"D", "E", "F", "G", "H", "I"}, -1};
    const PriceChoice clarity{{"IF"}, 0};
    struct Case {
        const char* label;
        const char* matched;  // the colours the row applies to
    };
    const Case cases[] = {
        {"E-H", "EFGH"},
        {"E-Z", "EFGHI"},  // an end not in the list: E and every colour after it
        {"H-E", ""},       // the start must come before the end
        {"E", "E"},
    };
    for (const Case& c : cases) {
        const PriceGrid grid{{"", "IF"}, {c.label, "42"}};
        QString matched;
        for (int i = 0; i < colours.Entries.size(); ++i) {
            colours.Selected = i;
            if (GetCellData(grid, colours, clarity) == "42") matched += colours.Entries[i];
        }
        EXPECT_EQ(matched, c.matched) << c.label;
    }
    // No matching row: the cell of row 0 is the column label, never a price.
    colours.Selected = 0;
    EXPECT_EQ(GetCellData({{"", "IF"}, {"E", "42"}}, colours, clarity), "IF");
}

TEST(PriceLists, TotalsRoundHalvesToEvenAndANegativeDiscountRaisesThePrice) {
    struct Case {
        const char* weight;
        const char* price;
        const char* discount;
        const char* total;
    };
    const Case cases[] = {
        {"1", "1000", "-10", "1100"},
        {"0.5", "5", "0", "2"},   // 2.5
        {"0.5", "7", "0", "4"},   // 3.5
        {"0.5", "7", "10", "3"},  // 3.15
    };
    for (const Case& c : cases) {
        TestStation ts;
        Station& st = *ts;
        auto& P = st.definitions.Price;
        P.Weight = c.weight;
        P.Colours = {{"D"}, 0};
        P.Clarities = {{"IF"}, 0};
        P.CutClasses = {{"EX"}, 0};
        P.PriceCells = {{"", "IF"}, {"D", c.price}};
        P.DiscountCells = {{"", "IF"}, {"EX", c.discount}};
        GetDPrice(st);
        EXPECT_EQ(P.Total, c.total) << c.weight << " " << c.price << " " << c.discount;
    }
}

TEST(PriceLists, DiscountFilesAndTheEntriesWithout) {
    PriceStation s;
    // A discount block for the colour D only ("VG-GD" a range of cut classes).
    PriceStone(s.st, "0.40", "D", "VVS2");
    EXPECT_EQ(s.P.CutClasses.Entries, QStringList({"EX", "VG", "GD"}));
    EXPECT_EQ(s.P.CutClasses.SelectedText(), "EX");
    EXPECT_EQ(s.P.Discount, "-10");
    EXPECT_EQ(s.P.Total, "3080");  // 0.40 x 7000 + 10 %
    PriceCutClassChosen(s.st, IndexOf(s.P.CutClasses, "GD"));
    EXPECT_EQ(s.P.Discount, "0");
    // No block for the colour G: no cut class and no discount.
    PriceColourChosen(s.st, IndexOf(s.P.Colours, "G"));
    EXPECT_TRUE(s.P.CutClasses.Entries.isEmpty());
    // A weight where no discount block holds the colour E.
    PriceStone(s.st, "0.60", "E", "VVS1");
    EXPECT_EQ(s.P.Discount, "0");
    EXPECT_EQ(s.P.Total, "4500");  // 0.60 x 75 x 100
    // An entry whose discount file is "#": no cut classes and discount "0".
    PriceStone(s.st, "0.40", "E", "VVS1", "VG");
    ASSERT_EQ(s.P.Discount, "10");
    PriceShapeChosen(s.st, IndexOf(s.P.Shapes, "Round no discount"));
    EXPECT_TRUE(s.P.CutClasses.Entries.isEmpty());
    EXPECT_EQ(s.P.Discount, "0");
    EXPECT_EQ(s.P.Total, "2800");
    // Back to the entry with a discount file: it is read again.
    PriceShapeChosen(s.st, IndexOf(s.P.Shapes, "Round"));
    EXPECT_EQ(s.P.CutClasses.Entries, QStringList({"EX", "VG", "GD"}));
}

TEST(PriceLists, ADiscountBlockForANumericColourRange) {
    // Colours 1 to 5, one price row for all of them (VVS1 70 x 100), a discount block for colours
    // 2-4 only: 10 % for the cut class EX.
    TestStation ts;
    ts.WriteFile("Price/Price.txt",
                 "Color:1 2 3 4 5\r\nClarity:IF VVS1\r\nPrice Lists:\r\nCut=Numbered\r\n"
                 "PriceFile=Price\\num.txt\r\nDiscFile=Price\\numdisc.txt\r\n");
    ts.WriteFile("Price/num.txt", "Mass 0.30 0.49\r\nMultiplier : 100\r\nIF VVS1\r\n1-5 80 70\r\n");
    auto discountFile = [&ts](const char* ex) {
        ts.WriteFile("Price/numdisc.txt", QByteArray("Cut:EX VG\r\nMass 0.30 0.49\r\nColor: 2-4\r\nIF VVS1\r\nEX ") +
                                              ex + " " + ex + "\r\nVG 5 5\r\n");
    };
    discountFile("10");
    Station& st = *ts;
    auto& P = st.definitions.Price;
    st.stonemodel.Panel.Text["ScWeight"] = "0.4000";
    LoadPriceCalculator(st);
    ASSERT_EQ(P.Colours.Entries, QStringList({"1", "2", "3", "4", "5"}));

    // From colour 1 (outside the block) to colour 4: 0.40 x 7000 = 2800, less 10 %.
    PriceStone(st, "0.40", "4", "VVS1");
    EXPECT_EQ(P.PricePerCarat, "7000");
    EXPECT_EQ(P.CutClasses.Entries, QStringList({"EX", "VG"}));
    EXPECT_EQ(P.Discount, "10");
    EXPECT_EQ(P.Total, "2520");
    // Colour 5 lies past the block: no discount.
    PriceColourChosen(st, IndexOf(P.Colours, "5"));
    EXPECT_TRUE(P.CutClasses.Entries.isEmpty());
    EXPECT_EQ(P.Discount, "0");
    EXPECT_EQ(P.Total, "2800");
    // Colour 3 reads the block; moving on to 4, inside it, does not read the file again (the
    // file changed on disk meanwhile still gives the 10 % read for 3).
    PriceColourChosen(st, IndexOf(P.Colours, "3"));
    EXPECT_EQ(P.Total, "2520");
    discountFile("20");
    PriceColourChosen(st, IndexOf(P.Colours, "4"));
    EXPECT_EQ(P.Discount, "10");
    EXPECT_EQ(P.Total, "2520");
    // Leaving the block and coming back reads it again.
    PriceColourChosen(st, IndexOf(P.Colours, "5"));
    PriceColourChosen(st, IndexOf(P.Colours, "2"));
    EXPECT_EQ(P.Discount, "20");
    EXPECT_EQ(P.Total, "2240");
    EXPECT_TRUE(ts.Prompts().History.empty());
}

TEST(PriceLists, NoEarlierPriceStandsForAWeightOrColourWithoutOne) {
    PriceStation s;
    PriceStone(s.st, "0.40", "E", "VVS1");
    ASSERT_EQ(s.P.PricePerCarat, "7000");
    // The first block has no row for I.
    PriceColourChosen(s.st, IndexOf(s.P.Colours, "I"));
    EXPECT_EQ(s.P.PricePerCarat, "");
    EXPECT_EQ(s.P.Total, "");
    PriceStone(s.st, "0.40", "E", "VVS1");
    ASSERT_EQ(s.P.Total, "2800");
    // A weight in no block.
    PriceWeightEdited(s.st, "0.05");
    EXPECT_TRUE(s.P.PriceCells.empty());
    EXPECT_EQ(s.P.PricePerCarat, "");
    EXPECT_EQ(s.P.Total, "");
    PriceWeightEdited(s.st, "6");
    EXPECT_EQ(s.P.PricePerCarat, "");
}

TEST(PriceLists, FilesOutsideTheProgramFolderOrMissingAreNamed) {
    struct Case {
        const char* priceFile;
        const char* discountFile;
        const char* told;  // a part of the message
        const char* ppc;
        const char* discount;
    };
    const Case cases[] = {
        {"../x", "#", "\"../x\" outside the program folder", "", "0"},
        {"..\\..\\x.txt", "#", "\"..\\..\\x.txt\" outside the program folder", "", "0"},
        {"/etc/hosts", "#", "\"/etc/hosts\" by an absolute path", "", "0"},
        {"C:\\price.txt", "#", "\"C:\\price.txt\" on a drive", "", "0"},
        {"Price\\round.txt", "Price\\gone.txt", "\"Price\\gone.txt\" cannot be read", "7000", "0"},
        // "\x" is the program folder's file x.
        {"\\Price\\round.txt", "#", "", "7000", "0"},
    };
    for (const Case& c : cases) {
        TestStation ts;
        CopyPriceSet(ts);
        ts.WriteFile("Price/Price.txt",
                     QString("Color:D E\r\nClarity:IF VVS1\r\nPrice Lists:\r\nCut=A\r\nP=%1\r\nD=%2\r\n")
                         .arg(c.priceFile, c.discountFile)
                         .toLatin1());
        Station& st = *ts;
        st.stonemodel.Panel.Text["ScWeight"] = "0.40";
        LoadPriceCalculator(st);
        PriceStone(st, "0.40", "E", "VVS1");
        PriceWeightEdited(st, "0.41");  // told once, not at every change
        const auto& told = ts.Prompts().History;
        if (*c.told) {
            ASSERT_EQ(told.size(), 1u) << c.priceFile;
            EXPECT_TRUE(told[0].Text.contains(c.told)) << told[0].Text.toStdString();
        } else {
            EXPECT_TRUE(told.empty()) << c.priceFile;
        }
        EXPECT_EQ(st.definitions.Price.PricePerCarat, c.ppc) << c.priceFile;
        EXPECT_EQ(st.definitions.Price.Discount, c.discount) << c.priceFile;
    }
    // A missing index: nothing to price, and it is named.
    TestStation ts;
    LoadPriceCalculator(*ts);
    EXPECT_TRUE(ts->definitions.Price.Shapes.Entries.isEmpty());
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("Price\\Price.txt"));
}
