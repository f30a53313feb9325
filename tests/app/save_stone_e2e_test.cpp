// An operator types the stone's identity into the Entry Window, saves it with Ctrl+3 (report 0
// saves it first), and the next start-up continues with it.
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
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
    Station& next = *ts;
    ASSERT_TRUE(LoadMainWindow(next));
    EXPECT_EQ(next.records.Particulars.Kapan, "K9      ");
    EXPECT_EQ(next.records.Particulars.Serial, "12");
    EXPECT_NEAR(next.stonemodel.Plans.Diameter[0], savedDiameter, 1e-6);
    UnloadMainWindow(next);
}
