// The marking window mark11 and the manual marking window frmMarkPanel driven by keys and clicks:
// the boxes and their limits, "\last.txt" and "Panel.txt", the close's port write, a key handed
// on once, and their pictures.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "marking/marking_windows.h"
#include "core/commands/commands_services.h"
#include "marking_fixture.h"

namespace {

// Records each key code and command that reaches the dispatcher, then passes it on to the handler
// the station had wired, so the windows still act as usual. A command is noted as the code of its
// key, which lets one list cover typed keys and clicked labels alike.
struct WindowStation : MarkingStation {
    std::vector<int> keys;
    WindowStation() {
        st.core.PortBase = 0x378;
        // 240 is 11110000 in binary: the laser bit 64 is set and the low bits are free for a phase
        // pattern. The expected port bytes of the closing test are worked out from this value.
        st.core.OutputPortByte = 240;
        SetLaserBit(st, false);
        // The dispatcher as the station wires it, counting what reaches it.
        auto& c = st.events.Commands;
        // Both handlers are copied before they are replaced, and the lambdas hold the copies by
        // value. Reading the member inside the lambda instead would make it call itself without
        // end.
        const auto press = c.KeyPressed;
        const auto command = c.CommandWanted;
        c.KeyPressed = [this, press](int16_t code) {
            keys.push_back(code);
            press(code);
        };
        c.CommandWanted = [this, command](KeyCommand k) {
            keys.push_back(KeyOf(k).Code);
            command(k);
        };
    }
};

// Selecting the old text first makes the typed text replace it. With enter false the text is only
// typed, and no Return asks the box to take it.
void Type(QLineEdit* box, const QString& text, bool enter) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    if (enter) QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

TEST(MarkingWindow, FocusOffsetBoxTakesOnlyValuesStrictlyInsideAThousand) {
    WindowStation ws;
    Station& st = ws.st;
    // Set before the window is made, because making it runs the load. No "last.txt" is written
    // here, so 12 is still the offset when the first case is typed.
    st.marking.FocusOffset = 12;
    mark11& w = st.windows.Get<mark11>(st);
    EXPECT_FALSE(w.Text4->isEnabled());
    QTest::mouseDClick(w.Label4, Qt::LeftButton);
    ASSERT_TRUE(w.Text4->isEnabled());
    // The cases run in order on one window, so each expected offset is the last one taken: 2000
    // leaves 12, -999.5 is taken, 1000 and "abc" leave -999.5, and 999 is taken. The limit 1000
    // itself is refused.
    const std::pair<QString, double> cases[] = {
        {"2000", 12}, {"-999.5", -999.5}, {"1000", -999.5}, {"abc", -999.5}, {"999", 999}};
    for (const auto& [text, offset] : cases) {
        Type(w.Text4, text, true);
        EXPECT_DOUBLE_EQ(st.marking.FocusOffset, offset) << text.toStdString();
        // A value not taken does not stay in the box.
        EXPECT_EQ(w.Text4->text().toDouble(), offset);
    }
}

TEST(MarkingWindow, DelayBoxesTakeTwoToFiveHundredOnEnter) {
    WindowStation ws;
    Station& st = ws.st;
    mark11& w = st.windows.Get<mark11>(st);
    QTest::mouseDClick(w.Label4, Qt::LeftButton);
    // The scroll bar gives the box its 30, to which the refused "1" must return. MarkingDelay is
    // still empty afterwards, so moving the bar stores no delay by itself.
    w.Vscr1->setValue(30);
    Type(w.Text5, "1", true);
    EXPECT_EQ(w.Text5->text(), "30");
    // The restored text is left selected, so the next typing replaces it.
    EXPECT_EQ(w.Text5->selectedText(), "30");
    EXPECT_FALSE(st.marking.MarkingDelay.has_value());
    Type(w.Text5, "250", true);
    EXPECT_EQ(st.marking.MarkingDelay, 250);
    EXPECT_EQ(w.Vscr1->value(), 250);
    // One above the upper limit: the motor delay must stay empty, not become 500.
    Type(w.Text6, "501", true);
    EXPECT_FALSE(st.marking.MotorDelay.has_value());
    Type(w.Text6, "7", true);
    EXPECT_EQ(st.marking.MotorDelay, 7);
}

TEST(MarkingWindow, BoxesStayEnabledOnlyWithAdjustEnable) {
    for (double adjust : {0.0, 1.0}) {
        WindowStation ws;
        Station& st = ws.st;
        st.marking.Parameters.AdjustEnable = adjust;
        mark11& w = st.windows.Get<mark11>(st);
        // The load read the parameters again: AdjustEnable stays as no "para.txt" gives it.
        st.marking.Parameters.AdjustEnable = adjust;
        // repaint() does nothing on a hidden widget, so the window has to be on screen before the
        // paint below can have an effect.
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The double-click asks for the boxes to be enabled. After the paint that holds only with
        // AdjustEnable at 1; with 0 the box must be disabled again.
        QTest::mouseDClick(w.Label4, Qt::LeftButton);
        w.repaint();
        EXPECT_EQ(w.Text5->isEnabled(), adjust == 1) << adjust;
    }
}

// The file holds three of the six values that a close writes: angle, height and focus. The values
// it lacks must keep what they had, so the offset stays 12 and the marking delay stays empty.
TEST(MarkingWindow, LoadReadsLastTxtValueByValue) {
    WindowStation ws;
    Station& st = ws.st;
    st.marking.FocusOffset = 12;
    // Written before the window is made, as the load reads it then.
    ws.ts.WriteFile("last.txt", " 90           -4000          6000 \r\n");
    mark11& w = st.windows.Get<mark11>(st);
    EXPECT_DOUBLE_EQ(st.marking.Position.MarkAngle, 90);
    EXPECT_DOUBLE_EQ(st.marking.Position.MarkHeight, -4000);
    EXPECT_DOUBLE_EQ(st.marking.Position.MarkFocus, 6000);
    EXPECT_DOUBLE_EQ(st.marking.FocusOffset, 12);
    EXPECT_FALSE(st.marking.MarkingDelay.has_value());
    EXPECT_EQ(w.Label1->text(), "90");
    EXPECT_EQ(w.Label2->text(), "-4000");
}

TEST(MarkingWindow, ClosingAfterLaserOnWritesTheLatchWithTheLaserOffAndLastTxt) {
    for (double polarity : {0.0, 1.0}) {
        WindowStation ws;
        Station& st = ws.st;
        // The same state that a click on Label8 leaves behind. It is set by hand here because the
        // laser is switched by the key '5' instead.
        st.core.EditState = EditStates::TwoClickDistance;
        st.core.PhaseIndex[0] = 2;  // phase pattern 6
        st.marking.FocusOffset = -20;
        st.marking.MarkingDelay = 30;
        st.marking.MotorDelay = 40;
        mark11& w = st.windows.Get<mark11>(st);
        // The polarity after the load's parameters.
        st.core.LaserPolarity = polarity;
        // The polarity decides which level of bit 64 means off, so the bit is put at its off level
        // again after the change. Otherwise '5' could start from a bit that already reads as on.
        SetLaserBit(st, false);
        QTest::keyClick(&w, '5');
        ASSERT_TRUE(LaserBitOn(st));
        EXPECT_EQ(w.Label8->text(), "STOP LASER");
        EXPECT_TRUE(w.Label6->isVisibleTo(&w));
        // Drops the writes made by the load and by '5', so that the comparison sees only those of
        // the close.
        st.platform.SimPort->Writes.clear();
        w.close();
        // 240 with the laser bit at its off level, with the phase pattern 6.
        const uint8_t off = polarity == 0 ? (240 & ~64) | 6 : 240 | 6;
        // Polarity 0 gives 240 without 64, which is 176, and with pattern 6 makes 182; polarity 1
        // gives 246. Each data byte at the base port is followed by a 0 at base + 2, and the close
        // writes that pair twice. The comparison checks the order and number of writes as well as
        // their values.
        const std::vector<SimulatedPortLatch::Write> expected = {
            {0x378, off}, {0x37A, 0}, {0x378, off}, {0x37A, 0}};
        EXPECT_EQ(st.platform.SimPort->Writes, expected);
        EXPECT_FALSE(LaserBitOn(st));
        // Print zones of 14 characters, a blank before a value that is not negative and after each.
        auto zone = [](const char* v) { return QByteArray(v).leftJustified(14); };
        // The order is angle, height, focus, focus offset, marking delay and motor delay. The last
        // value ends the line without being padded to a full zone.
        EXPECT_EQ(ws.ts.ReadFile("last.txt"),
                  zone(" 0 ") + zone("-5000 ") + zone(" 5000 ") + zone("-20 ") + zone(" 30 ") + " 40 \r\n");
        // The station gives up the window as part of the close, so a later Get makes a new one
        // that loads again.
        EXPECT_EQ(st.windows.Find<mark11>(), nullptr);
    }
}

// Qt passes a key that a button does not use on to its parent, so a window that also watches its
// buttons' keys could dispatch it twice. Comparing the whole list catches a doubled key as well as
// a lost one.
TEST(MarkingWindow, AKeyOnAButtonReachesTheDispatcherOnce) {
    WindowStation ws;
    Station& st = ws.st;
    mark11& w = st.windows.Get<mark11>(st);
    for (QPushButton* b : {w.Command1, w.Command3, w.Command4, w.Command6}) {
        ws.keys.clear();
        // Reset for each button, so that the -1 below comes from this button's Escape and not from
        // the one before.
        st.core.CancelFlag = 0;
        QTest::keyClick(b, Qt::Key_Escape);
        EXPECT_EQ(ws.keys, std::vector<int>{27}) << b->objectName().toStdString();
        EXPECT_EQ(st.core.CancelFlag, -1);
    }
    ws.keys.clear();
    QTest::keyClick(w.Command1, 'e');
    EXPECT_EQ(ws.keys, std::vector<int>{'e'});
}

TEST(MarkingWindow, LabelsSendTheirCommandsInTheTwoClickState) {
    WindowStation ws;
    Station& st = ws.st;
    mark11& w = st.windows.Get<mark11>(st);
    QTest::mouseClick(w.Label8, Qt::LeftButton);
    EXPECT_EQ(st.core.EditState, EditStates::TwoClickDistance);
    EXPECT_TRUE(LaserBitOn(st));
    QTest::mouseClick(w.Label8, Qt::LeftButton);
    EXPECT_FALSE(LaserBitOn(st));
    QTest::mouseClick(w.Label12, Qt::LeftButton);
    EXPECT_EQ(w.Label12->text(), "LIGHTS OFF");
    EXPECT_EQ(st.core.LightsFlag, 1);
    // The laser label sends the same '5' for on and for off, and the laser's present state decides
    // which it becomes.
    EXPECT_EQ(ws.keys, (std::vector<int>{'5', '5', '!'}));
}

TEST(MarkingWindow, TheLaserLabelIsGreenWithBlueTextWhileOnAndRedWithWhiteTextWhileOff) {
    WindowStation ws;
    Station& st = ws.st;
    mark11& w = st.windows.Get<mark11>(st);
    // The label's background beside its centred text, and whether a pixel of the text colour is
    // there.
    auto background = [&] {
        // The label is drawn afresh on every call, so the lambdas can be used again after each
        // click.
        const QImage picture = w.Label8->grab().toImage();
        return picture.pixelColor(5, picture.height() / 2);
    };
    auto shows = [&](QColor colour) {
        const QImage picture = w.Label8->grab().toImage();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor p = picture.pixelColor(x, y);
                // Smoothed letter edges seldom hit the exact colour, so the differences of the
                // three channels are added and must stay below 30. A pixel (10, 5, 140) is 27 away
                // from (0, 0, 128) and counts, while pure red is 510 away from white.
                if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                        std::abs(p.blue() - colour.blue()) <
                    30)
                    return true;
            }
        return false;
    };
    EXPECT_EQ(background(), QColor(255, 0, 0));
    EXPECT_TRUE(shows(Qt::white));
    QTest::mouseClick(w.Label8, Qt::LeftButton);
    ASSERT_TRUE(LaserBitOn(st));
    EXPECT_EQ(w.Label8->text(), "STOP LASER");
    EXPECT_EQ(background(), QColor(0, 255, 0));
    EXPECT_TRUE(shows(QColor(0, 0, 128)));
    QTest::mouseClick(w.Label8, Qt::LeftButton);
    EXPECT_EQ(w.Label8->text(), "START LASER");
    EXPECT_EQ(background(), QColor(255, 0, 0));
}

TEST(ManualMarkingWindow, TheMessageLineShowsTheMarkingWindowsStatusLine) {
    WindowStation ws;
    Station& st = ws.st;
    // Both home inputs already read as reached, so the homing can end with "Homing Done".
    st.platform.SimPort->HeightHome = st.platform.SimPort->FocusHome = true;
    // Both windows are open on one station: the buttons are pressed in the manual window, and the
    // text must appear in both.
    mark11& m = st.windows.Get<mark11>(st);
    frmMarkPanel& p = st.windows.Get<frmMarkPanel>(st);
    QTest::mouseClick(p.Command1, Qt::LeftButton);  // "&Home"
    EXPECT_EQ(m.Label7->text(), "Homing Done");
    EXPECT_EQ(p.Label5->text(), "Homing Done");
    QTest::mouseClick(p.Command3, Qt::LeftButton);  // "&Park"
    EXPECT_EQ(p.Label5->text(), "Motor Parked");
}

TEST(ManualMarkingWindow, OpensWithTheStartValuesAndAllChecksAndLocksTheGroups) {
    WindowStation ws;
    Station& st = ws.st;
    frmMarkPanel& w = st.windows.Get<frmMarkPanel>(st);
    EXPECT_TRUE(w.chkUpper->isChecked());
    EXPECT_FALSE(w.chktable->isChecked());
    EXPECT_EQ(w.txtFocus->text(), "0");
    EXPECT_EQ(w.cmbTrial->currentText(), "1");
    EXPECT_FALSE(w.txtFocus->isEnabled());
    // The first click checks every box and locks it. The second unlocks them and clears them, so
    // chkUpper ends unchecked although it was checked at the start.
    QTest::mouseClick(w.chkAll, Qt::LeftButton);
    for (QCheckBox* b : {w.chktable, w.chkLower, w.chkc16, w.chkc8M, w.chkUpper, w.chkp16, w.chkp8M,
                         w.chkCenter, w.chkTik, w.Chkwave, w.chkLine, w.chkMin}) {
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    QTest::mouseClick(w.chkAll, Qt::LeftButton);
    EXPECT_FALSE(w.chkUpper->isChecked());
    EXPECT_TRUE(w.chkUpper->isEnabled());
}

TEST(ManualMarkingWindow, AllowancesOutsideTheirLimitsAreRefusedWithTheirMessage) {
    WindowStation ws;
    Station& st = ws.st;
    frmMarkPanel& w = st.windows.Get<frmMarkPanel>(st);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The allowance boxes start disabled; this click unlocks them.
    QTest::mouseClick(w.Label3, Qt::LeftButton);
    ASSERT_TRUE(w.txtFocus->isEnabled());
    // Kept is what the box shows after Enter, and Message is the one prompt expected, or empty for
    // none.
    struct Case {
        QLineEdit* Box;
        QString Text;
        QString Kept;
        QString Message;
    };
    // The order matters: -3000 is taken first, so the refused 3001 falls back to it and not to 0.
    // The limit itself is allowed here, unlike in the marking window's offset box.
    const Case cases[] = {
        {w.txtFocus, "-3000", "-3000", ""},
        {w.txtFocus, "3001", "-3000", "Value Must Be Between -3000 & 3000"},
        {w.txtHeight_P, "x", "0", "Value Must Be Between -1000 & 1000"},
        {w.txtHeight_C, "-1000.5", "0", "Value Must Be Between -1000 & 1000"},
        {w.txtHeight_C, "250", "250", ""},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a message left from the case before cannot pass for this
        // one's.
        ws.Prompts().History.clear();
        Type(c.Box, c.Text, true);
        EXPECT_EQ(c.Box->text(), c.Kept) << c.Text.toStdString();
        EXPECT_EQ(ws.Messages(),
                  c.Message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.Message});
    }
    EXPECT_EQ(st.marking.Panel.Focus, "-3000");
    EXPECT_EQ(st.marking.Panel.HeightC, "250");
}

TEST(ManualMarkingWindow, ClosingWritesPanelTxtAndOpeningRestoresIt) {
    WindowStation ws;
    Station& st = ws.st;
    {
        frmMarkPanel& w = st.windows.Get<frmMarkPanel>(st);
        QTest::mouseClick(w.chktable, Qt::LeftButton);
        QTest::mouseClick(w.chkc16, Qt::LeftButton);
        w.cmbTrial->setFocus();
        // Moves the choice from "1" to "2", which the file must show as Trial=2.
        QTest::keyClick(w.cmbTrial, Qt::Key_Down);
        w.close();
    }
    // Skipping empty parts drops the piece after the last line end, so the size is the number of
    // lines that hold text.
    const QStringList lines =
        QString::fromLatin1(ws.ts.ReadFile("Panel.txt")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[4], "Table=1");
    EXPECT_EQ(lines[9], "Trial=2");
    EXPECT_EQ(lines[14], "C16=1");
    // With the panel back at its defaults, the table and c16 checks and trial 2 can only come from
    // the file.
    st.marking.Panel = ManualMarkingPanel{};
    // No event loop runs in the test, so the closed window's pending deletion is carried out by
    // hand before the window is asked for again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmMarkPanel& again = st.windows.Get<frmMarkPanel>(st);
    EXPECT_TRUE(again.chktable->isChecked());
    EXPECT_TRUE(again.chkc16->isChecked());
    EXPECT_TRUE(again.chkUpper->isChecked());
    EXPECT_EQ(again.cmbTrial->currentText(), "2");
}

TEST(MarkingWindowPictures, BothWindowsMatchTheirBaselines) {
    WindowStation ws;
    Station& st = ws.st;
    st.marking.Position = {45, -4200, 5300};
    st.marking.StatusText = "Homing Done";
    st.marking.StatusShown = true;
    mark11& m = st.windows.Get<mark11>(st);
    // Set a second time because making the window loads the position. ShowState then brings the
    // labels up to date before the picture is taken.
    st.marking.Position = {45, -4200, 5300};
    m.ShowState();
    EXPECT_TRUE(MatchesBaseline(m.grab().toImage(), "marking_window", 40, 400));
    frmMarkPanel& p = st.windows.Get<frmMarkPanel>(st);
    // The panel is changed after the window is made, so its load cannot replace these values.
    st.marking.Panel.Message = "Marking Table";
    st.marking.Panel.Table = 1;
    p.ShowState();
    EXPECT_TRUE(MatchesBaseline(p.grab().toImage(), "manual_marking_window", 40, 400));
}
