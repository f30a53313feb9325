// The Entry Window on the station of a new program folder, as the operator works it: "V" shows
// it, the stone's identity is typed, "&SAVE" saves, and the side panel pages back to the row.
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "records/auto_form7.h"
#include "records/records_services.h"
#include "test_support.h"

namespace {

// The kapan of row n of the results database, as stored.
QString StoredKapan(Station& st, qint64 n) {
    QString kapan;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "entry_e2e");
        db.setDatabaseName(st.FilePath("DBases/Out.Mdb"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare("SELECT \"KAPAN_NO\" FROM \"Values0\" WHERE \"RECORDNO\" = ?");
            q.addBindValue(n);
            if (q.exec() && q.next()) kapan = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("entry_e2e");
    return kapan;
}

void TypeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

}  // namespace

TEST(EntryWindowE2e, VShowsItSaveWritesRecordOneAndTheSidePanelPagesBack) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));  // the new folder's file definition names "STONES"
    main1& m = GetMain1(st);
    Auto_Form3& side = GetAuto_Form3(st);
    // The layout loaded the window and hid it.
    Auto_Form7* entry = st.windows.Find<Auto_Form7>();
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isVisible());

    QTest::keyClick(&m, 'V');
    ASSERT_TRUE(entry->isVisible());
    TypeInto(entry->TxtEntries[4], "K21");
    TypeInto(entry->TxtEntries[5], "7");
    TypeInto(entry->TxtEntries[6], "1");
    ts.Prompts().Default = PromptAnswer::Yes;  // "Save ?"
    QTest::mouseClick(entry->BtnSave, Qt::LeftButton);

    EXPECT_EQ(st.records.CurrentRecordNumber, 1);
    EXPECT_EQ(QFileInfo(ResultDataFilePath(st)).size(), 2008);
    EXPECT_EQ(StoredKapan(st, 1), "K21");
    EXPECT_EQ(entry->TxtRec->text(), "1");
    EXPECT_EQ(side.TxtRec->text(), "1");

    // Another kapan typed, then the side panel's "<" shows row 1 again.
    TypeInto(entry->TxtEntries[4], "OTHER");
    QTest::mouseClick(side.RecDirectPrv, Qt::LeftButton);
    EXPECT_EQ(entry->TxtEntries[4]->text(), "K21");
    EXPECT_EQ(entry->TxtEntries[5]->text(), "7");
    EXPECT_EQ(st.records.Entry.TxtEntries[4], "K21");
    UnloadMainWindow(st);
}
