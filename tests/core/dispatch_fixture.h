#pragma once
// The station started as on the machine (simulated camera, a recording controller port), with
// keys typed into its main window.
#include <gtest/gtest.h>

#include <QTest>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"
#include "test_support_port.h"
#include "app/app_services.h"

struct DispatchFixture : ::testing::Test {
    TestStation ts;
    RecordingControllerPort* port = nullptr;

    void SetUp() override {
        port = UseRecordingPort(*ts);
        ASSERT_TRUE(LoadMainWindow(*ts));
        // Waits cost no time; the counts waited are still summed.
        ts->core.DelayNanosPerCount = 0;
        port->ClearWritten();
        ts.Prompts().History.clear();
    }

    Station& st() { return *ts; }
    main1& w() { return GetMain1(*ts); }
    PlanParameters& plans() { return ts->stonemodel.Plans; }
    int k() { return ts->stonemodel.PlanSlot; }
    int Refreshes() { return ts->stonemodel.RefreshCount; }

    // Characters typed on the keyboard, each pressed and released.
    void Type(const char* keys) {
        for (const char* c = keys; *c; ++c) QTest::keyClick(&w(), *c);
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&w(), key, modifiers);
    }
};
