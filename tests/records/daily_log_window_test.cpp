// The daily log of the bruting panel's buttons.
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <functional>

#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "records/database_services.h"
#include "test_support.h"
#include "core/register/register_services.h"

namespace {

struct DailyLog : ::testing::Test {
    TestStation ts;
    Station& st = *ts;

    DailyLog() {
        st.core.RegisterKeys.clear();
        st.core.RegisterValues.clear();
        for (int i = 0; i < 212; ++i) {
            st.core.RegisterKeys << QString("KEY%1").arg(i);
            st.core.RegisterValues << QString();
        }
    }
    QString LogName() const { return "INSP/" + QDate::currentDate().toString("ddMMyyyy") + ".txt"; }
    // The line of 212 items: those given, then empty ones, joined by "#".
    static QByteArray Line(QStringList items) {
        while (items.size() < 212) items << QString();
        return items.join('#').toLatin1();
    }
};

TEST_F(DailyLog, FirstActionWritesTheKeyLineAndLaterOnesAppend) {
    // The side panel shows the weight and the diameter; the value line holds the register as the
    // windows show it.
    QWidget* panel = RegisterHolderWindow(st, 'S');
    auto show = [&](const QString& weight, const QString& diameter) {
        panel->findChild<QLineEdit*>("ScWeight")->setText(weight);
        panel->findChild<QLineEdit*>("ScMainP(0)")->setText(diameter);
    };
    auto values = [&] { return textfile::EncodeCp1252(st.core.RegisterValues.mid(0, 212).join('#')); };
    show("0.1830", "6.50");
    st.bruting.Run = RunState::Paused;
    AppendDailyLog(st);
    ASSERT_EQ(st.core.RegisterValues.size(), 212);
    const QByteArray first =
        Line(st.core.RegisterKeys) + "\r\nWeight :#0.1830#Diameter :#6.50#Action :#PAUSE\r\n" + values();
    EXPECT_EQ(ts.ReadFile(LogName()), first);

    // An empty weight; a value with a Windows-1252 character.
    show("", "6.50");
    st.bruting.Run = RunState::Reset;
    RegisterHolderWindow(st, 'E')
        ->findChild<QLineEdit*>("TxtLastRecord")
        ->setText(QString::fromUtf8("caf\u00e9"));
    AppendDailyLog(st);
    EXPECT_TRUE(values().contains("#caf\xe9#"));
    EXPECT_EQ(ts.ReadFile(LogName()), first + "\r\nWeight :##Diameter :#6.50#Action :#RESET\r\n" + values());
    EXPECT_TRUE(ts.Prompts().History.empty());
}

TEST_F(DailyLog, ResetLogsItsRunState) {
    st.stonemodel.Panel.Text["ScWeight"] = "1.2000";
    st.core.StartupDoneFlag = true;  // the panel's RESET logs only once start-up is done
    BtnReset_Click(st);
    EXPECT_TRUE(ts.ReadFile(LogName()).contains("\r\nWeight :#1.2000#Diameter :##Action :#RESET\r\n"));
}

TEST(DailyLogFaults, UnwritableLogIsReportedOnceAndTheButtonGoesOn) {
    // What stands where the log should go; a named pipe is never opened for writing, so it cannot
    // hold the station.
    const QString log = "INSP/" + QDate::currentDate().toString("ddMMyyyy") + ".txt";
    struct Case {
        const char* Name;
        std::function<void(TestStation&)> Make;
        std::function<bool(TestStation&)> Kept;
    } cases[] = {
        {"a file where the folder should be", [](TestStation& ts) { ts.WriteFile("INSP", "plain"); },
         [](TestStation& ts) { return ts.ReadFile("INSP") == "plain"; }},
        {"a named pipe",
         [&](TestStation& ts) {
             QDir().mkpath(ts->FilePath("INSP"));
             ASSERT_EQ(mkfifo(QFile::encodeName(ts->FilePath(log)).constData(), 0644), 0);
         },
         [&](TestStation& ts) {
             const QFileInfo fi(ts->FilePath(log));
             return fi.exists() && !fi.isFile() && !fi.isDir();
         }},
        {"a folder", [&](TestStation& ts) { QDir().mkpath(ts->FilePath(log)); },
         [&](TestStation& ts) { return QFileInfo(ts->FilePath(log)).isDir(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestStation ts;
        Station& st = *ts;
        c.Make(ts);
        st.core.StartupDoneFlag = true;
        BtnReset_Click(st);
        BtnReset_Click(st);
        EXPECT_EQ(st.bruting.BrutingRunState(), "RESET");
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        EXPECT_TRUE(ts.Prompts().History[0].Text.contains("INSP"))
            << ts.Prompts().History[0].Text.toStdString();
        EXPECT_TRUE(c.Kept(ts));
    }
}

}  // namespace
