// The receive parser of the controller link, fed through a recording port.
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "test_support.h"
#include "test_support_port.h"
#include "core/machine/machine_services.h"

namespace {

class ControllerLink : public ::testing::Test {
protected:
    void SetUp() override {
        ts->core.CountsPerRevolution = 3600;
        port = OpenRecordingLink(*ts);
        ASSERT_NE(port, nullptr);
    }
    void Receive(const QByteArray& bytes) { port->Receive(bytes); }
    CoreState& core() { return ts->core; }
    int Refreshes() { return ts->stonemodel.RefreshCount; }

    TestStation ts;
    RecordingControllerPort* port = nullptr;
};

TEST_F(ControllerLink, NothingIsParsedBeforeFourteenCharacters) {
    Receive("<C>100</C>");  // 10 characters
    EXPECT_EQ(core().EncoderAngle, 0);
    Receive("abc");  // 13
    EXPECT_EQ(core().EncoderAngle, 0);
    EXPECT_EQ(Refreshes(), 0);
    Receive("d");  // 14
    EXPECT_EQ(core().EncoderAngle, 10);
    EXPECT_EQ(core().StoneAngle, 10);
    EXPECT_EQ(Refreshes(), 1);
}

TEST_F(ControllerLink, FramesSplitAcrossReadsAreJoined) {
    for (const char* piece : {"xx", "xx<", "C>9", "0", "0</", "C", ">"}) Receive(piece);
    EXPECT_EQ(core().EncoderAngle, 90);
    EXPECT_EQ(core().StoneAngle, 90);
    EXPECT_FLOAT_EQ(core().LastShownAngle, 90.f);
}

TEST_F(ControllerLink, OnlyTheLastFrameCountsAndWaitsForItsClosingTag) {
    Receive("<C>100</C><C>2");  // a complete frame, then an open one: 14 characters
    EXPECT_EQ(core().EncoderAngle, 0);
    EXPECT_EQ(Refreshes(), 0);
    Receive("00</C>");
    EXPECT_EQ(core().EncoderAngle, 20);
    EXPECT_EQ(Refreshes(), 1);
}

TEST_F(ControllerLink, AChangedAngleCutsTheBufferToTheFrameAndFourCharactersBefore) {
    Receive("0123456789<C>900</C>");
    EXPECT_EQ(core().ReceiveBuffer, "6789<C>900</C>");
    // Text after the frame shortens what is kept before it (the cut counts from the end).
    Receive("<C>450</C>abcd");
    EXPECT_EQ(core().EncoderAngle, 45);
    EXPECT_EQ(core().ReceiveBuffer, "<C>450</C>abcd");
}

TEST_F(ControllerLink, RefreshOnlyWhenTheSinglePrecisionAngleDiffers) {
    Receive("<C>900</C>abcd");
    EXPECT_EQ(Refreshes(), 1);
    const QString kept = core().ReceiveBuffer;
    Receive("<C>900</C>");  // 90 is exact in single precision: no refresh, no cut
    EXPECT_EQ(Refreshes(), 1);
    EXPECT_EQ(core().ReceiveBuffer, kept + "<C>900</C>");

    // 617 x 360 / 18000 = 12.34, which a single cannot hold: every such frame refreshes.
    core().CountsPerRevolution = 18000;
    Receive("<C>617</C>");
    EXPECT_EQ(core().StoneAngle, 12.34);
    EXPECT_EQ(Refreshes(), 2);
    Receive("<C>617</C>");
    EXPECT_EQ(Refreshes(), 3);
    EXPECT_EQ(core().StoneAngle, 12.34);
}

TEST_F(ControllerLink, AnglesAreRoundedToTwoDecimalsAndShownInTheSidePanel) {
    Auto_Form3& panel = GetAuto_Form3(*ts);
    core().CountsPerRevolution = 7;
    core().AngleOffset = 0.5;
    Receive("<C>1</C>abcdefgh");
    EXPECT_EQ(panel.label32->text(), "51.4285714285714");  // 360 / 7 to 15 digits
    EXPECT_DOUBLE_EQ(core().EncoderAngle, 51.43);
    EXPECT_DOUBLE_EQ(core().StoneAngle, 51.93);
    EXPECT_EQ(panel.Label5[1]->text(), "51.93");
    EXPECT_EQ(panel.Label5[1]->objectName(), "Label5(1)");
    EXPECT_EQ(panel.label31->text(), core().ReceiveBuffer);
    EXPECT_FALSE(panel.label31->isVisibleTo(&panel));
}

TEST_F(ControllerLink, TheRefreshAfterANewAngleTakesThePlainSumOfItsParts) {
    // The link keeps the angle to 2 decimals (90.125 would be 90.12); the refresh that the new
    // angle runs sets the stone angle to the sum of the encoder angle and its offset, unrounded.
    core().CountsPerRevolution = 3600;
    core().AngleOffset = 0.125;
    const int refreshes = Refreshes();
    Receive("<C>900</C>abcd");
    EXPECT_EQ(Refreshes(), refreshes + 1);
    EXPECT_DOUBLE_EQ(core().EncoderAngle, 90);
    EXPECT_DOUBLE_EQ(core().StoneAngle, 90.125);
}

TEST_F(ControllerLink, AStatusFrameSetsTheStatusAndEmptiesTheBuffer) {
    Receive("<C>900<U>READY</U>");  // uncut encoder text before it goes as well
    EXPECT_EQ(core().ControllerStatus, "READY");
    EXPECT_TRUE(core().ReceiveBuffer.isEmpty());

    Receive("<C>300</C><U>RUN</U>");  // a frame and a status in one read: both are taken
    EXPECT_EQ(core().EncoderAngle, 30);
    EXPECT_EQ(core().ControllerStatus, "RUN");
    EXPECT_TRUE(core().ReceiveBuffer.isEmpty());

    Receive("<U>OK</U>");  // 9 characters: below the gate
    EXPECT_EQ(core().ControllerStatus, "RUN");
}

TEST_F(ControllerLink, ZeroOrNegativeCountsPerRevolutionLeaveTheAngle) {
    Receive("<C>450</C>abcd");
    ASSERT_EQ(core().StoneAngle, 45);
    const int refreshes = Refreshes();
    for (int16_t cpr : {0, -3600}) {
        core().CountsPerRevolution = cpr;
        Receive("<C>900</C>abcd");
        EXPECT_EQ(core().EncoderAngle, 45) << cpr;
        EXPECT_EQ(core().StoneAngle, 45) << cpr;
        EXPECT_EQ(Refreshes(), refreshes) << cpr;
        // Nothing cuts the buffer: no angle changed.
        EXPECT_TRUE(core().ReceiveBuffer.startsWith("<C>450</C>abcd<C>900</C>abcd")) << cpr;
    }
    Receive("<U>READY</U>");
    EXPECT_EQ(core().ControllerStatus, "READY");
}

TEST_F(ControllerLink, OnlyWholeCountsMoveTheAngle) {
    struct Case {
        const char* frame;
        bool moves;
        double angle;
    } cases[] = {
        {"<C>-900</C>abcd", true, -90},
        {"<C> 900 </C>abcd", true, 90},
        {"<C>+450</C>abcd", true, 45},
        {"<C>abc</C>abcd", false, 0},
        {"<C>12x</C>abcd", false, 0},
        {"<C></C>abcdefg", false, 0},
        {"<C>1.5</C>abcd", false, 0},
        {"<C>--1</C>abcd", false, 0},
        {"<C>1e3</C>abcd", false, 0},
        // The controller's counter is 32 bits: a longer count is no count.
        {"<C>2147483648</C>abcd", false, 0},
        {"<C>999999999999999</C>abcd", false, 0},
        {"<C>-2147483649</C>abcd", false, 0},
    };
    for (const auto& c : cases) {
        core().ReceiveBuffer.clear();
        core().EncoderAngle = core().StoneAngle = 7;
        core().LastShownAngle = 7;
        Receive(c.frame);
        const double expected = c.moves ? c.angle : 7;
        EXPECT_EQ(core().StoneAngle, expected) << c.frame;
        EXPECT_EQ(core().EncoderAngle, expected) << c.frame;
    }
}

TEST_F(ControllerLink, TextWithoutFramesKeepsTheBufferBounded) {
    QByteArray junk;
    for (int i = 0; i < 10000; ++i) junk += static_cast<char>('a' + i % 26);
    Receive(junk);
    EXPECT_LE(core().ReceiveBuffer.size(), 4096);
    for (int i = 0; i < 200; ++i) {
        Receive(junk.left(97));
        ASSERT_LE(core().ReceiveBuffer.size(), 4096);
    }
    // Frames that repeat the same angle are never cut: the bound holds them too.
    Receive("<C>900</C>abcd");
    for (int i = 0; i < 2000; ++i) Receive("<C>900</C>xyz");
    EXPECT_LE(core().ReceiveBuffer.size(), 4096);
    EXPECT_EQ(core().StoneAngle, 90);
}

TEST_F(ControllerLink, TheBoundKeepsAFrameThatIsStillArriving) {
    Receive(QByteArray(5000, 'x') + "<C>9");
    EXPECT_EQ(core().ReceiveBuffer, "<C>9");
    Receive("00</C>abcd");
    EXPECT_EQ(core().StoneAngle, 90);

    Receive(QByteArray(5000, '<'));  // a flood of lone '<' leaves at most one
    EXPECT_LE(core().ReceiveBuffer.size(), 4096);
}

TEST_F(ControllerLink, NonLatinBytesAreReadAsWindows1252) {
    Receive(
        "\x80\xe9"
        "abc<U>caf\xe9</U>");
    EXPECT_EQ(core().ControllerStatus, QString::fromUtf8("café"));
}

TEST_F(ControllerLink, ALostLineClosesTheLinkAndIsReportedOnce) {
    port->open = false;
    port->OnError("device gone");
    port->OnError("device gone");
    EXPECT_FALSE(ControllerLinkOpen(*ts));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("controller was lost"));
    EXPECT_FALSE(SendMachineCommand(*ts, 'I'));
    EXPECT_TRUE(port->Written().isEmpty());

    // A new open of the line may report a new loss.
    ASSERT_TRUE(OpenControllerLink(*ts));
    port->OnError("device gone");
    EXPECT_EQ(ts.Prompts().History.size(), 2u);
}

TEST(ControllerLinkOpen, ANonexistentPortLeavesTheLinkClosedWithoutAMessage) {
    TestStation ts;  // the simulated controller
    ts->core.ControllerPort = 0;
    EXPECT_FALSE(OpenControllerLink(*ts));
    EXPECT_FALSE(SendMachineCommand(*ts, 'I'));
    ts->core.ControllerPort = 1;
    EXPECT_TRUE(OpenControllerLink(*ts));
    EXPECT_TRUE(SendMachineCommand(*ts, 'I'));
    EXPECT_TRUE(ts.Prompts().History.empty());
    CloseControllerLink(*ts);
    EXPECT_FALSE(ControllerLinkOpen(*ts));
}

}  // namespace
