// The running station: "C&ritical-Set" behind the settings password, the register editor's
// hot-key libraries and the emerald shape key's reading of "emr.txt".
#include <QAction>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/register/auto_form10.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "core/window/passw.h"
#include "definitions/crit.h"
#include "definitions/definitions_services.h"
#include "test_support.h"

namespace {

TEST(DefinitionsEndToEnd, CriticalSetOpensAfterThePasswordWithAllowAndSavesAPointerRow) {
    TestStation ts;
    // "Allow" (settings slot 24) 1 in the seeded settings record.
    QByteArray clrs = ts.ReadFile("CLRS");
    ASSERT_EQ(clrs.size(), 200);
    qToLittleEndian<qint16>(1, clrs.data() + 2 * 24);
    ts.WriteFile("CLRS", clrs);
    ASSERT_TRUE(LoadMainWindow(*ts));
    main1& w = GetMain1(*ts);
    QAction* item = MainMenuItem(*ts, "mnuCriticalSet");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "C&ritical-Set");
    EXPECT_FALSE(item->isEnabled());

    ShowPasswordWindow(*ts);
    passw* p = ts->windows.Find<passw>();
    ASSERT_NE(p, nullptr);
    QTest::keyClicks(p->Text1, "973");
    QTest::keyClick(p->Text1, Qt::Key_Return);
    QTest::keyClick(&w, 'u');
    ASSERT_TRUE(item->isEnabled());

    item->trigger();
    crit* c = ts->windows.Find<crit>();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->isVisible());
    const char* row[6] = {"0.25", "0.5", "4.1", "4.4", "2", "6"};
    for (int k = 0; k < 6; ++k) {
        c->Txt[k]->setFocus();
        QTest::keyClicks(c->Txt[k], row[k]);
        QTest::keyClick(c->Txt[k], Qt::Key_Return);
    }
    c->mnuSaveData->trigger();
    EXPECT_EQ(ts.ReadFile("Pointers/_57.pnt"), "0.25,0.5,4.1,4.4,2,6\r\n");

    // The register editor lists the seeded hot-key library.
    QAction* registry = MainMenuItem(*ts, "mnuOpenRegistry");
    ASSERT_TRUE(registry->isEnabled());
    registry->trigger();
    Auto_Form10* editor = ts->windows.Find<Auto_Form10>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(editor->CmbLibrary->count(), 1);
    EXPECT_EQ(editor->CmbLibrary->itemText(0), "ORVIK");
    EXPECT_EQ(editor->TxtLibrarySel->text(), "ORVIK");
    UnloadMainWindow(*ts);
}

TEST(DefinitionsEndToEnd, TheEmeraldKeyReadsEmrTxtAndLeavesItAsItIs) {
    TestStation ts;
    const QByteArray emr =
        "EMARALD-PARAMETERS\r\ndeg-%-deg-%-deg-%-deg-%\r\nB1-P1-B3-P3-T1-C1-T3-C3\r\n 41.04  30  50  40  35  "
        "25  45  40 \r\n";
    ts.WriteFile("emr.txt", emr);
    ASSERT_TRUE(LoadMainWindow(*ts));
    main1& w = GetMain1(*ts);
    ASSERT_TRUE(WaitUntil([&] { return w.isVisible(); }));
    ts->definitions.GeneralSettings[SlotIndex(GeneralSlot::Fancy)] = 1;  // the shape keys work
    // Start-up read the file; F8 reads it again as it stands then.
    EXPECT_DOUBLE_EQ(ts->stonemodel.EmeraldParameters.B1, 41.04);
    const QByteArray changed =
        "EMARALD-PARAMETERS\r\ndeg-%-deg-%-deg-%-deg-%\r\nB1-P1-B3-P3-T1-C1-T3-C3\r\n 42.5  30  50  40  35  "
        "25  45  38 \r\n";
    ts.WriteFile("emr.txt", changed);
    QTest::keyClick(&w, Qt::Key_F8);
    EXPECT_EQ(ts->stonemodel.Plans.ShapeType[ts->stonemodel.PlanSlot], 8);
    EXPECT_DOUBLE_EQ(ts->stonemodel.EmeraldParameters.B1, 42.5);
    EXPECT_FLOAT_EQ(ts->stonemodel.EmeraldParameters.C3, 38);
    EXPECT_EQ(ts.ReadFile("emr.txt"), changed);
    UnloadMainWindow(*ts);
}

}  // namespace
