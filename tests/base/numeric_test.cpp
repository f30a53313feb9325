#include <gtest/gtest.h>

#include "base/numeric.h"

TEST(Numeric, NearestHalvesToEven) {
    struct Case {
        double in, out;
    } cases[] = {{2.5, 2},    {3.5, 4},   {-2.5, -2}, {0.5, 0},    {1.5, 2},    {102.5, 102},
                 {99.5, 100}, {11.5, 12}, {12.5, 12}, {2.4999, 2}, {-0.4, -0.0}};
    for (const auto& c : cases) EXPECT_EQ(num::Nearest(c.in), c.out) << c.in;
}

TEST(Numeric, FixedFormatsRoundHalvesAwayOnTheDecimalValue) {
    struct Case {
        double in;
        const char* pattern;
        const char* out;
    } cases[] = {{0.125, "0.00", "0.13"},
                 {2.675, "0.00", "2.68"},
                 {1.005, "0.00", "1.01"},
                 {-0.125, "0.00", "-0.13"},
                 {-0.04, "0.0", "0.0"},
                 {-0.004, "0.00", "0.00"},
                 {9.995, "0.00", "10.00"},
                 {0.0005, "0.000", "0.001"},
                 {5.5, "000.00", "005.50"},
                 {123.456, "0", "123"},
                 {0.5, "0", "1"},
                 {2.5, "0", "3"},
                 {1e-20, "0.00", "0.00"},
                 {401.2345, "0.000", "401.235"},
                 {1234567.891, "0.00", "1234567.89"}};
    for (const auto& c : cases) EXPECT_EQ(num::Format(c.in, QString(c.pattern)), c.out) << c.in;
}

TEST(Numeric, LenientReader) {
    struct Case {
        const char* in;
        double out;
        bool ok;
    } cases[] = {{"  12.5abc", 12.5, true}, {"abc", 0, false},  {"", 0, false},     {"-3e2x", -300, true},
                 {"1e", 1, true},           {".5", 0.5, true},  {"5.", 5, true},    {"+7", 7, true},
                 {"-", 0, false},           {"12,5", 12, true}, {"\t42", 42, true}, {"1.2.3", 1.2, true}};
    for (const auto& c : cases) {
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(num::ReadNumber(QString(c.in), &ok), c.out) << c.in;
        EXPECT_EQ(ok, c.ok) << c.in;
    }
}

TEST(Numeric, IntegerArithmeticOfTheOriginalLanguage) {
    EXPECT_EQ(num::IntDiv(7, 2), 3);
    EXPECT_EQ(num::IntDiv(-7, 2), -3);
    EXPECT_EQ(num::IntDiv(2.5, 1), 2);  // operands rounded to even first
    EXPECT_EQ(num::IntDiv(3.5, 1), 4);
    EXPECT_EQ(num::IntDiv(5, 0), 0);
    EXPECT_EQ(num::Floor(-1.5), -2);
    EXPECT_EQ(num::Trunc(-1.5), -1);
    EXPECT_EQ(num::Mod(-7, 3), -1);
    bool ok = true;
    EXPECT_EQ(num::ToInt16(40000, &ok), 32767);
    EXPECT_FALSE(ok);
    EXPECT_EQ(num::ToInt16(-32768.4, &ok), -32768);
    EXPECT_TRUE(ok);
}

TEST(Numeric, GeneralText) {
    EXPECT_EQ(num::GeneralText(90), "90");
    EXPECT_EQ(num::GeneralText(12.34), "12.34");
    EXPECT_EQ(num::GeneralText(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(num::GeneralText(-0.5), "-0.5");
    EXPECT_EQ(num::GeneralText(1e20), "1E+20");
}
