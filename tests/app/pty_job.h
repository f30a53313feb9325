#pragma once
// A job set on a station whose controller is a pseudo-terminal's far end.
#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QScrollBar>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "core/core_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "stonemodel/stonemodel_services.h"

namespace ptyjob {

// A CUT (or AUTO) job of `toCut` microns with the default safety of 50 microns, the feed counters
// at 0 ("R"), on the side panel `side` and the bruting window `b`.
inline void SetJob(Station& st, Auto_Form3* side, Auto_Form5* b, int toCut, bool autoMode) {
    QTest::keyClick(&GetMain1(st), 'r');
    st.definitions.PixelsPerMm = 50;
    const auto& p = st.stonemodel.Plans;
    st.core.BrutLine = p.Obj_Pos_y[0] - p.Diameter[0] / 2 - (toCut + 50) * st.definitions.PixelsPerMm / 1000;
    RefreshProportions(st);
    ASSERT_EQ(side->Mic11->text(), QString::number(toCut + 50));
    for (QCheckBox* box : {b->ModeAuto, b->ModeCut, b->ModeZoet}) box->setChecked(false);
    if (autoMode) {
        QTest::mouseClick(b->ModeAuto, Qt::LeftButton);
        QTest::mouseClick(b->ModeZoet, Qt::LeftButton);
        SetHeldRegisterText(st, RegisterLine::FeedMSteps, "16");
    } else {
        QTest::mouseClick(b->ModeCut, Qt::LeftButton);
    }
}

// The repeat timer of a scroll bar whose arrow is held (0 when none runs).
inline int ScrollRepeatTimer(QScrollBar* bar) {
    for (const auto& t : QAbstractEventDispatcher::instance()->registeredTimers(bar)) return t.timerId;
    return 0;
}

// One repeat of the held arrow, as the bar's timer makes it (nothing once the bar's press ended).
inline void RepeatScroll(QScrollBar* bar, int timer) {
    QTimerEvent repeat(timer);
    QCoreApplication::sendEvent(bar, &repeat);
}

}  // namespace ptyjob
