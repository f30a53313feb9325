// The measuring view as an operator uses it on a new station: a key chooses the quantity, a drag
// on the view changes it, and the next key shows it in the side panel.
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "test_support.h"

TEST(MeasuringViewDrag, PavilionDragOnTheStartupOverlayReachesTheSidePanel) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    Auto_Form3& side = GetAuto_Form3(st);
    ASSERT_EQ(st.display.Overlay3D, 1);  // the start-up overlay is the 3D one
    ASSERT_EQ(st.stonemodel.PlanSlot, 0);

    QTest::keyClick(&w, 'B');
    ASSERT_EQ(st.core.EditState, EditStates::PavilionAngle);
    const double start = st.stonemodel.Plans.BottomAngle[0];

    // A press away from the X-line, then three moves 30 pixels left of it.
    QWidget* view = w.piicture1;
    const QPointF press(view->width() / 4.0, st.core.XLinePosition + 60);
    auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, view->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i) {
        send(QEvent::MouseMove, press - QPointF(30, 0), Qt::LeftButton);
        EXPECT_NEAR(st.stonemodel.Plans.BottomAngle[0], start + 0.2 * i, 1e-9) << i;
    }
    send(QEvent::MouseButtonRelease, press - QPointF(30, 0), Qt::NoButton);

    // The next key's change check shows the new angle.
    QTest::keyClick(&w, 'B');
    EXPECT_EQ(side.ScMainP[1]->text(), num::GeneralText(num::RoundTo(start + 0.6, 2)));
    UnloadMainWindow(st);
}
