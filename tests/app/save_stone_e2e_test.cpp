// An operator types the stone's identity into the Entry Window, saves it with Ctrl+3 (report 0
// saves it first), and the next start-up continues with it.
#include <QLineEdit>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTime>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "records/auto_form7.h"
#include "test_support.h"

namespace {

QByteArray FieldOf(const QByteArray& record, int i) { return record.mid(i * 8, 8); }

// The operator clicks into a box, which comes up with its text selected, and types over it.
void TypeInto(QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->hasFocus());
    QCoreApplication::processEvents();
    QTest::keyClicks(box, text);
}

// Kapan, lot and serial of row n of the results database, as stored; empty when there is none.
QStringList StoredIdentity(Station& st, qint64 n) {
    QStringList row;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "save_e2e");
        db.setDatabaseName(st.FilePath("DBases/Out.Mdb"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(
                "SELECT \"KAPAN_NO\", \"lot_no\", \"SERIAL_NO\" FROM \"Values0\" WHERE \"RECORDNO\" = ?");
            q.addBindValue(n);
            if (q.exec() && q.next())
                row = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("save_e2e");
    return row;
}

}  // namespace

TEST(SaveStoneEndToEnd, CtrlThreeSavesTheStoneAsRecordOneAndTheRestartRestoresIt) {
    TestStation ts;
    ts.WriteFile("comp.cfg", QByteArray("STONES  ACME    JOHN    STD     .       ", 40));
    double savedDiameter = 0;
    {
        Station& st = *ts;
        ASSERT_TRUE(LoadMainWindow(st));
        st.core.DelayNanosPerCount = 0;
        st.stonemodel.Plans.Diameter[0] = 512;
        QTest::keyClick(&GetMain1(st), 'V');
        Auto_Form7* entry = st.windows.Find<Auto_Form7>();
        ASSERT_TRUE(entry && entry->isVisible());
        entry->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
        TypeInto(entry->TxtEntries[4], "k9");
        TypeInto(entry->TxtEntries[5], "l3");
        TypeInto(entry->TxtEntries[6], "12");
        auto& prompts = ts.Prompts();
        prompts.History.clear();
        prompts.Answers = {PromptAnswer::Yes};

        QTest::keyClick(&GetMain1(st), Qt::Key_3, Qt::ControlModifier);

        ASSERT_FALSE(prompts.History.empty());
        EXPECT_EQ(prompts.History[0].Text, "Save ?");
        EXPECT_EQ(prompts.History[0].Title, "Save");
        const QByteArray data = ts.ReadFile("STONES.dpf");
        ASSERT_EQ(data.size(), 2008);
        EXPECT_EQ(FieldOf(data, 92), "1       ");
        EXPECT_EQ(FieldOf(data, 0), "K9      ");
        EXPECT_EQ(FieldOf(data, 1), "L3      ");
        EXPECT_EQ(FieldOf(data, 2), "12      ");
        EXPECT_EQ(st.records.CurrentRecordNumber, 1);
        // The stone's row in the results database, with the boxes as typed.
        EXPECT_EQ(StoredIdentity(st, 1), QStringList({"k9", "l3", "12"}));
        // The data file's database twin is made from the shipped empty "DBF.MDB", and backed up.
        EXPECT_TRUE(ts.ReadFile("STONES.mdb").startsWith("SQLite format 3"));
        EXPECT_EQ(ts.ReadFile("zov/STONES.MDB"), ts.ReadFile("DBF.MDB"));
        const QByteArray handOff = ts.ReadFile("orvik.tmp");
        EXPECT_EQ(FieldOf(handOff, 0), "K9      ");
        EXPECT_EQ(FieldOf(handOff, 92), "1       ");
        savedDiameter = st.stonemodel.Plans.Diameter[0];
        UnloadMainWindow(st);
        // The unload hands the stone off once more, naming the record after it.
        EXPECT_EQ(FieldOf(ts.ReadFile("orvik.tmp"), 92), "2       ");
    }
    ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(*ts.St);
    Station& next = *ts;
    ASSERT_TRUE(LoadMainWindow(next));
    EXPECT_EQ(next.records.Particulars.Kapan, "K9      ");
    EXPECT_EQ(next.records.Particulars.Serial, "12");
    EXPECT_NEAR(next.stonemodel.Plans.Diameter[0], savedDiameter, 1e-6);
    UnloadMainWindow(next);
}

namespace {

// The first value of each name of the result text file.
QMap<QString, QString> ResultTextValues(const QByteArray& text) {
    QMap<QString, QString> values;
    for (const QByteArray& line : text.split('\n')) {
        const QString l = QString::fromLatin1(line).chopped(line.endsWith('\r') ? 1 : 0);
        const qsizetype hash = l.indexOf('#');
        if (hash > 0 && !values.contains(l.left(hash))) values[l.left(hash)] = l.mid(hash + 1);
    }
    return values;
}

}  // namespace

TEST(SaveStoneEndToEnd, TheSaveAfterCtrlAStoresOneStoneInTheDataFileTheRowTheTextFileAndTheScreen) {
    TestStation ts;  // a new folder: its file definition names the data file "STONES"
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    st.core.DelayNanosPerCount = 0;
    ts.Prompts().History.clear();
    ts.Prompts().Answers = {PromptAnswer::Yes};
    // Ctrl+A measures with the crown of plan 0 and puts its crown height back; its automatic
    // report (report 0) saves the stone.
    const double crownHeight = st.stonemodel.Plans.CrownHeight[0];
    QTest::keyClick(&GetMain1(st), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "Save ?");

    const QByteArray record = ts.ReadFile("STONES.dpf");
    ASSERT_EQ(record.size(), 2008);
    const QMap<QString, QString> row = ValuesRow(st, 1);
    ASSERT_FALSE(row.isEmpty());
    const QMap<QString, QString> text = ResultTextValues(ts.ReadFile("out.txt"));
    auto panel = [&st](const char* box) {
        const auto& t = st.stonemodel.Panel.Text;
        const auto it = t.find(QString::fromLatin1(box));
        return it == t.end() ? QString() : it->second;
    };

    // The crown height taken back from plan 0 (15.0 on a new station), and the table it gives with
    // the crown angle 34.5: 100 - 2 x 15 / tan 34.5 = 100 - 43.65 = 56.3.
    ASSERT_EQ(crownHeight, 15.0);
    ASSERT_FLOAT_EQ(st.stonemodel.Plans.TopAngle[0], 34.5f);
    EXPECT_EQ(FieldOf(record, 7), "15.0    ");
    EXPECT_EQ(FieldOf(record, 12), "56.3    ");

    struct Same {
        int field;
        const char *column, *line, *box;
        int decimals;  // the record's; -1 for a class name
    } same[] = {
        {7, "CROWN_HEIGHT_PC", "Crn_Height", "ScCrnH", 1},
        {9, "PAVILION_ANGLE", "Pav_Angle", "ScBotA", 1},
        {10, "CROWN_ANGLE", "Crn_Angle", "ScCrnA", 1},
        {11, "GIRDLE_PC", "Girdle_Bzl", "ScGrd", 1},
        {12, "TABLE_PC", "Table", "ScTbl", 1},
        {13, "TOTAL_HEIGHT_PC", "Tot_Hgt", "ScTht", 1},
        {15, "Weight", "Weight", "ScWeight", 4},
        {87, "Spread", "Spread", nullptr, 1},
        {21, "CLASS_PAVILION_ANGLE", "Bot_class", nullptr, -1},
        {22, "CLASS_CROWN_ANGLE", "Top_class", nullptr, -1},
        {23, "CLASS_GIRDLE", "Grd_class", nullptr, -1},
        {24, "CLASS_TABLE", "Hgt_class", nullptr, -1},
        {25, "CLASS_TOTAL_HEIGHT", "Tht_class", nullptr, -1},
        {26, "CLASS_OVER", "Ovr_class", nullptr, -1},
        {71, "CLASS_PAVILION_HEIGHT", "Pav_hgt_class", nullptr, -1},
        {72, "CLASS_CROWN_HEIGHT", "crn_hgt_class", nullptr, -1},
    };
    auto as = [](const QString& v, int decimals) {
        return (decimals < 0 ? v.trimmed() : QString::number(v.trimmed().toDouble(), 'f', decimals))
            .toStdString();
    };
    for (const Same& s : same) {
        SCOPED_TRACE(s.column);
        const std::string stored = as(QString::fromLatin1(FieldOf(record, s.field)), s.decimals);
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(as(row.value(s.column), s.decimals), stored);
        EXPECT_EQ(as(text.value(s.line), s.decimals), stored);
        if (s.box) EXPECT_EQ(as(panel(s.box), s.decimals), stored);
    }
    UnloadMainWindow(st);
}

// The save packs the stone before its write and again for the hand-off after it. A second that
// turns between the two must not give the text file and the hand-off another time than the record:
// the seam after the record's write waits for the clock's next second.
TEST(SaveStoneEndToEnd, ASaveThatASecondTurnsThroughStoresOneMomentEverywhere) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    st.core.DelayNanosPerCount = 0;
    ts.Prompts().History.clear();
    ts.Prompts().Answers = {PromptAnswer::Yes};
    bool waited = false;
    st.seams.SaveStepReached = [&](const QString& step) {
        if (step != "record written") return;
        const int second = QTime::currentTime().second();
        while (QTime::currentTime().second() == second) QThread::msleep(5);
        waited = true;
    };
    QTest::keyClick(&GetMain1(st), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(waited);

    const QString recorded = QString::fromLatin1(FieldOf(ts.ReadFile("STONES.dpf"), 28)).trimmed();
    ASSERT_EQ(recorded.size(), 6) << recorded.toStdString();
    EXPECT_EQ(ResultTextValues(ts.ReadFile("out.txt")).value("Time_1").trimmed(), recorded);
    EXPECT_EQ(QString::fromLatin1(FieldOf(ts.ReadFile("orvik.tmp"), 28)).trimmed(), recorded);
    UnloadMainWindow(st);
}
