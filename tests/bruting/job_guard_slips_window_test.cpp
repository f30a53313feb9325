// Small rules of a running job that earlier tests left open: the bruting panel's Load refused
// before its file dialog, every key that would edit the read-only fed box refused and told, the
// AUTO step's feed size shown at each tick, and a bruting-log line for a PAUSE of a running job
// only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "bruting/bruting_test_station.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "definitions/general_slots.h"
#include "test_support.h"

namespace {

class JobGuardSlips : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenBrutingStation(st));
        s = &GetAuto_Form3(st);
        b = &GetAuto_Form5(st);
        for (auto [line, text] :
             std::initializer_list<std::pair<int, const char*>>{{RegisterLine::M3MoveSteps, "1"},
                                                                {RegisterLine::FeedMSteps, "4"},
                                                                {RegisterLine::FeedStepMulti, "2.5"},
                                                                {RegisterLine::AlwaysResetTime, "1"},
                                                                {RegisterLine::CutLift, "0"},
                                                                {RegisterLine::AutoLift, "0"},
                                                                {RegisterLine::M4Speed, "0"},
                                                                {RegisterLine::ShouldM2Stop, "0"}})
            SetHeldRegisterText(st, line, text);
        st.core.Cycle = SmallCycle();
        st.core.DelayNanosPerCount = 0;
        st.core.StartupDoneFlag = true;
        UseManualJobClock(st, ClockStart);
        st.bruting.JobStartTime = ClockStart;
        ASSERT_TRUE(QDir(ts.Folder.path()).mkpath("stone"));
        st.core.DataFolder = QDir(ts.Folder.path()).filePath("stone");
    }
    void SetJob(const char* target) {
        s->Mic11->setText(target);
        s->ZoetTimeVal_text->setText("20");
        TypeJobAmount(st.core.Job.Fed, "0");
        st.SidePanel().ShowJobAmounts();
        s->OfftimeVal->setText("30");
    }
    // Ticks the one mode box and presses START; the job's boxes are set again afterwards (START's
    // refresh fills them from the plan).
    void Start(QCheckBox* mode, const char* target = "1000") {
        for (QCheckBox* box : {b->ModeAuto, b->ModeCut, b->ModeZoet}) box->setChecked(box == mode);
        b->OpnCut->setCurrentIndex(1);
        SetJob(target);
        BtnStart_Click(st);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
        SetJob(target);
        ts.Prompts().History.clear();
    }
    int BrutingLogLines() const {
        QFile f(QDir(st.core.DataFolder).filePath("20260302.txt"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return f.readAll().count('\n');
    }

    TestStation ts;
    Station& st = *ts;
    Auto_Form3* s = nullptr;
    Auto_Form5* b = nullptr;
};

}  // namespace

TEST_F(JobGuardSlips, TheBrutingPanelsLoadIsRefusedBeforeItsFileDialogOpensWhileAJobPauses) {
    ASSERT_NO_FATAL_FAILURE(Start(b->ModeCut));
    BtnPause_Click(st);
    ASSERT_EQ(b->ScAlt3->text(), "PAUSE");
    ASSERT_TRUE(b->BtnLoad->isEnabled());
    ts.Prompts().History.clear();
    // A file dialog that opens is seen and closed unanswered.
    QString dialogTitle;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialogTitle = dialog->windowTitle();
            dialog->reject();
        }
    });
    watch.start(10);
    QTest::mouseClick(b->BtnLoad, Qt::LeftButton);
    EXPECT_EQ(dialogTitle, "") << "the file dialog opened";
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.startsWith("A bruting job is paused, so no register values are loaded"))
        << ts.Prompts().History[0].Text.toStdString();
    EXPECT_EQ(b->ScAlt3->text(), "PAUSE");
}

TEST_F(JobGuardSlips, EveryKeyThatWouldEditTheFedBoxDuringAJobIsRefusedAndTold) {
    ASSERT_NO_FATAL_FAILURE(Start(b->ModeCut));
    TypeJobAmount(st.core.Job.Fed, "25");
    st.SidePanel().ShowJobAmounts();
    ASSERT_TRUE(s->FeedMotorVal_text->isReadOnly());
    const QString shown = s->FeedMotorVal_text->text();
    // Every character from '.' to ';' that a number box takes, and the two keys that delete.
    std::vector<std::pair<Qt::Key, char>> keys;
    for (char c : QByteArray("./0123456789:;")) keys.push_back({Qt::Key(c), c});
    keys.push_back({Qt::Key_Backspace, 0});
    keys.push_back({Qt::Key_Delete, 0});
    for (auto [key, character] : keys) {
        SCOPED_TRACE(character ? std::string(1, character) : std::to_string(int(key)));
        ts.Prompts().History.clear();
        if (character)
            QTest::keyClick(s->FeedMotorVal_text, character);
        else
            QTest::keyClick(s->FeedMotorVal_text, key);
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        EXPECT_TRUE(ts.Prompts().History[0].Text.startsWith("A bruting job is running, so its feed counter takes no typing"))
            << ts.Prompts().History[0].Text.toStdString();
        EXPECT_EQ(s->FeedMotorVal_text->text(), shown);
        EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, 25);
        EXPECT_EQ(b->ScAlt3->text(), "RUNNING");
    }
}

TEST_F(JobGuardSlips, EachTickOfAnAutoJobShowsTheFeedItFeeds) {
    // The excess from the microns: (target - safety - fed) / PixelsPerMm = (2000 - 20) / 100,
    // between the last two rows' thresholds, so the job runs on with the register's feed: 4 feed
    // steps of 2.5 microns.
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;
    st.definitions.PixelsPerMm = 100;
    st.measurement.ViewDiameterStats.Maximum = 400;
    b->OpnAuto->setCurrentIndex(1);
    ASSERT_NO_FATAL_FAILURE(Start(b->ModeAuto, "2000"));
    ASSERT_EQ(st.bruting.BrutMode, 1);
    for (int tick = 1; tick <= 3; ++tick) {
        s->tmic->setText("0");
        AdvanceJobClockOnLine(st, 1);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << tick;
        EXPECT_EQ(s->tmic->text(), "10") << tick;
    }
}

TEST_F(JobGuardSlips, OnlyAPauseOfARunningJobWritesABrutingLogLine) {
    ASSERT_NO_FATAL_FAILURE(Start(b->ModeCut));
    AdvanceJobClockOnLine(st, 2);
    BtnPause_Click(st);
    ASSERT_EQ(b->ScAlt3->text(), "PAUSE");
    EXPECT_EQ(BrutingLogLines(), 2);  // the header and the PAUSE
    // PAUSE again while paused, by the button and by the main window's space: the job is open but
    // not running, and nothing is written.
    BtnPause_Click(st);
    HandleCommandKey(st, ' ');
    EXPECT_EQ(BrutingLogLines(), 2);
    // Resumed and paused: one more line; RESET ends the job with its own. (Space's refresh and
    // START's fill the target from the plan: the operator types it again.)
    s->Mic11->setText("1000");
    BtnStart_Click(st);
    ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
    s->Mic11->setText("1000");  // as START's refresh filled it from the plan
    AdvanceJobClockOnLine(st, 1);
    BtnPause_Click(st);
    EXPECT_EQ(BrutingLogLines(), 3);
    BtnReset_Click(st);
    EXPECT_EQ(BrutingLogLines(), 4);
    // A PAUSE with no job open writes nothing either.
    BtnPause_Click(st);
    EXPECT_EQ(BrutingLogLines(), 4);
}
