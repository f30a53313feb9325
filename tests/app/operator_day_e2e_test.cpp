// An operator's whole day on the station of a new program folder, through its real windows:
// measure, plan, look at the overlay, save two stones, step back to the first, run a CUT job and
// leave. Nothing but the Parts' own questions may be asked, and every store agrees.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "core/window/passw.h"
#include "definitions/definition_windows.h"
#include "definitions/definitions_services.h"
#include "platform/sim/sim_camera.h"
#include "platform/sim/sim_controller.h"
#include "records/auto_form7.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

QByteArray FieldOf(const QByteArray& record, int i) { return record.mid(i * 8, 8); }

// The first value of each name of the result text file.
QMap<QString, QString> ResultTextValues(const QByteArray& text) {
    QMap<QString, QString> values;
    for (const QByteArray& line : text.split('\n')) {
        const QString l = QString::fromLatin1(line.endsWith('\r') ? line.chopped(1) : line);
        const qsizetype hash = l.indexOf('#');
        if (hash > 0 && !values.contains(l.left(hash))) values[l.left(hash)] = l.mid(hash + 1);
    }
    return values;
}

void TypeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

}  // namespace

TEST(OperatorDay, ANewStationDoesAWholeDay) {
    TestStation ts;  // a new program folder, seeded from share/station
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    // A new folder holds no planning export: start-up's problem list says so, once, and nothing else.
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.endsWith(
        "Test.txt is absent !!! Please export from the outside planning program"));
    ts.Prompts().History.clear();
    st.core.DelayNanosPerCount = 0;
    auto& asked = ts.Prompts().History;
    main1& m = GetMain1(st);
    Auto_Form3& side = GetAuto_Form3(st);
    Auto_Form5& panel = GetAuto_Form5(st);
    const auto& p = st.stonemodel.Plans;

    // Ctrl+A measures the simulated stone; its automatic report offers to save it (declined).
    ts.Prompts().Default = PromptAnswer::No;
    QTest::keyClick(&m, Qt::Key_A, Qt::ControlModifier);
    EXPECT_NEAR(p.Diameter[0], st.platform.SimCamera->Stone().Diameter, 2);
    EXPECT_FALSE(side.findChild<QLineEdit*>("ScDiaMin")->text().isEmpty());

    // The hand-off that the main window's timer runs once a minute ("A&ctivate" runs it at once)
    // starts the new folder's "ORACLE.BAT", which hands the stone to nobody, and asks nothing.
    MainMenuItem(st, "mnuActivate")->trigger();
    EXPECT_EQ(ts.ReadFile("orvik.tmp").size(), 2008);

    // Value keys: "b" edits the pavilion angle, "8" raises it by a tenth of the move step.
    const double pavilion = p.BottomAngle[0];
    QTest::keyClick(&m, Qt::Key_B);
    QTest::keyClick(&m, Qt::Key_8);
    QTest::keyClick(&m, Qt::Key_8);
    EXPECT_GT(p.BottomAngle[0], pavilion);
    EXPECT_EQ(side.findChild<QLineEdit*>("ScBotA")->text(), QString::number(p.BottomAngle[0], 'f', 1));

    // The supervisor enters the settings password and switches "Fancy" on in the settings
    // window; F2 and F9 then plan a Marquise and a Triangle from their own tables.
    MainMenuItem(st, "mnuPassword")->trigger();
    passw* password = st.windows.Find<passw>();
    ASSERT_NE(password, nullptr);
    QTest::keyClicks(password->Text1, "973");
    QTest::keyClick(password->Text1, Qt::Key_Return);
    MainMenuItem(st, "mnuColorsDef")->trigger();
    auto* settings = st.windows.Find<CLRS>();
    ASSERT_NE(settings, nullptr);
    TypeInto(settings->FieldBoxes[SlotIndex(GeneralSlot::Fancy)], "1");
    settings->close();
    ASSERT_EQ(Setting(st, GeneralSlot::Fancy), 1);
    QTest::keyClick(&m, Qt::Key_F2);
    EXPECT_EQ(p.ShapeType[0], Shapes::Marquise);
    EXPECT_DOUBLE_EQ(p.BottomAngle[0], 41);
    EXPECT_DOUBLE_EQ(p.CrownHeight[0], 14.4);
    QTest::keyClick(&m, Qt::Key_F9);
    EXPECT_EQ(p.ShapeType[0], Shapes::Triangle);
    EXPECT_DOUBLE_EQ(p.BottomAngle[0], 41);
    EXPECT_DOUBLE_EQ(p.CrownHeight[0], 12);
    EXPECT_EQ(st.definitions.CurrentShapeName, "Triangle");

    // Ctrl+H through every style: the overlay draws something in each.
    const QColor key(255, 0, 255);
    for (int press = 0; press < 5; ++press) {
        QTest::keyClick(&m, Qt::Key_H, Qt::ControlModifier);
        const QImage overlay = st.display.Overlay.Image;
        int drawn = 0;
        for (int y = 0; y < overlay.height(); y += 2)
            for (int x = 0; x < overlay.width(); x += 2) drawn += overlay.pixelColor(x, y) != key;
        EXPECT_GT(drawn, 500) << "style " << st.core.OverlayStyle;
    }

    // Two stones through the Entry Window, each SAVE answered Yes.
    ts.Prompts().Default = PromptAnswer::Yes;
    QTest::keyClick(&m, 'V');
    Auto_Form7* entry = st.windows.Find<Auto_Form7>();
    ASSERT_TRUE(entry && entry->isVisible());
    TypeInto(entry->TxtEntries[4], "K38");
    TypeInto(entry->TxtEntries[5], "1");
    TypeInto(entry->TxtEntries[6], "1");
    QTest::mouseClick(entry->BtnSave, Qt::LeftButton);
    EXPECT_EQ(st.records.CurrentRecordNumber, 1);
    QTest::keyClick(&m, Qt::Key_F1);  // the second stone is a Brilliant
    TypeInto(entry->TxtEntries[6], "2");
    QTest::mouseClick(entry->BtnSave, Qt::LeftButton);
    EXPECT_EQ(st.records.CurrentRecordNumber, 2);

    const QByteArray data = ts.ReadFile("STONES.dpf");
    ASSERT_EQ(data.size(), 2 * 2008);
    const QMap<QString, QString> text = ResultTextValues(ts.ReadFile("out.txt"));
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const QByteArray record = data.mid((n - 1) * 2008, 2008);
        const QMap<QString, QString> row = ValuesRow(st, n);
        EXPECT_EQ(FieldOf(record, 0), "K38     ");
        EXPECT_EQ(FieldOf(record, 2), QByteArray::number(n).leftJustified(8, ' '));
        EXPECT_EQ(FieldOf(record, 3), n == 1 ? "9       " : "1       ");
        EXPECT_EQ(row.value("KAPAN_NO"), "K38");
        EXPECT_EQ(row.value("SERIAL_NO"), QString::number(n));
        EXPECT_EQ(row.value("SHAPE_ID").toInt(), n == 1 ? 9 : 1);
        // The plan as each store holds it; the result text file holds the second stone.
        const struct {
            int field;
            const char *column, *line;
        } same[] = {{7, "CROWN_HEIGHT_PC", "Crn_Height"},
                    {9, "PAVILION_ANGLE", "Pav_Angle"},
                    {10, "CROWN_ANGLE", "Crn_Angle"},
                    {11, "GIRDLE_PC", "Girdle_Bzl"},
                    {12, "TABLE_PC", "Table"},
                    {13, "TOTAL_HEIGHT_PC", "Tot_Hgt"},
                    {15, "Weight", "Weight"}};
        for (const auto& s : same) {
            const double stored = FieldOf(record, s.field).trimmed().toDouble();
            EXPECT_NEAR(row.value(s.column).toDouble(), stored, 0.00005) << s.column;
            if (n == 2) EXPECT_NEAR(text.value(s.line).toDouble(), stored, 0.00005) << s.line;
        }
    }
    // The first stone's row, as the Entry Window's first save put it.
    EXPECT_EQ(FieldOf(data, 92), "1       ");

    // Back to the first stone with the Entry Window's "<" under the data-file numbers, from
    // record 2: record 1 comes back with its Triangle, the Triangle's own tables and name, its
    // grades as stored, and no message.
    const size_t before = asked.size();
    TypeInto(entry->TxtRec1, "2");
    QTest::mouseClick(entry->RecDirectPrv[0], Qt::LeftButton);
    EXPECT_EQ(st.records.CurrentRecordNumber, 1);
    EXPECT_EQ(entry->TxtRec1->text(), "1");
    EXPECT_EQ(p.ShapeType[0], Shapes::Triangle);
    EXPECT_EQ(st.definitions.CurrentShapeName, "Triangle");
    EXPECT_EQ(QString::fromLatin1(FieldOf(data, 26)).trimmed(),
              st.core.ClassNames[st.stonemodel.OverallCutClass - 1].trimmed());
    EXPECT_EQ(asked.size(), before);
    // The side panel's ">" and "<" page the rows alone: the second stone's Brilliant, then the
    // Triangle again, each with its own shape's tables.
    QTest::mouseClick(side.RecDirectNxt, Qt::LeftButton);
    EXPECT_EQ(entry->TxtEntries[6]->text(), "2");
    EXPECT_EQ(st.definitions.CurrentShapeName, "Brilliant");
    QTest::mouseClick(side.RecDirectPrv, Qt::LeftButton);
    EXPECT_EQ(entry->TxtEntries[6]->text(), "1");
    EXPECT_EQ(st.definitions.CurrentShapeName, "Triangle");
    EXPECT_EQ(asked.size(), before);
    entry->hide();

    // A CUT job: START (the reset-time question answered No), space pauses, START resumes, "a"
    // resets.
    for (QCheckBox* box : {panel.ModeAuto, panel.ModeCut, panel.ModeZoet}) box->setChecked(false);
    QTest::mouseClick(panel.ModeCut, Qt::LeftButton);
    QObject operatorHand;  // its answer is given in this test, or never
    QTimer::singleShot(0, &operatorHand, [] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w->objectName() == "FrmMSG1")
            QTest::keyClick(w, Qt::Key_N);
    });
    QTest::mouseClick(panel.BtnStart, Qt::LeftButton);
    EXPECT_EQ(panel.ScAlt3->text(), "RUNNING");
    QTest::keyClick(&m, Qt::Key_Space);
    EXPECT_EQ(panel.ScAlt3->text(), "PAUSE");
    QTest::mouseClick(panel.BtnStart, Qt::LeftButton);
    EXPECT_EQ(panel.ScAlt3->text(), "RUNNING");
    QTest::keyClick(&m, Qt::Key_A);
    EXPECT_EQ(panel.ScAlt3->text(), "RESET");

    // Only the Parts' own questions were asked: the saves' "Save ?".
    for (const auto& a : asked) EXPECT_EQ(a.Text, "Save ?") << a.Text.toStdString();
    EXPECT_EQ(asked.size(), 3u);

    // "E&xit" ends the program; the stones stay stored.
    EXPECT_TRUE(RunsToQuit([&st] { MainMenuItem(st, "mnuExit")->trigger(); }));
    EXPECT_EQ(ts.ReadFile("STONES.dpf").size(), 2 * 2008);
    EXPECT_EQ(ValuesRow(st, 2).value("SERIAL_NO"), "2");
}
