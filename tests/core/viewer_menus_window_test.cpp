// The hidden "3D-Settin&gs" menu of the main window, its items triggered as a program would.
#include <QAction>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/window/main_menus.h"
#include "display/display_services.h"
#include "platform/platform_services.h"
#include "test_support.h"

using namespace viewer3d;

namespace {

struct ViewerMenus : ::testing::Test {
    TestStation ts;
    Station& st = *ts;
    Scene& s = st.display.Scene;

    void SetUp() override { ASSERT_TRUE(LoadMainWindow(st)); }
    void TearDown() override { UnloadMainWindow(st); }
    QAction* Item(const QString& name) {
        QAction* a = MainMenuItem(st, name);
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a;
    }
    void Click(const QString& name) {
        if (QAction* a = Item(name)) a->trigger();
    }
    QStringList Ticked() {
        QStringList names;
        for (int i = 0; i < 3; ++i)
            if (Item(QString("mnuDrawStyleOption_%1").arg(i))->isChecked()) names << QString::number(i);
        return names;
    }
};

}  // namespace

TEST_F(ViewerMenus, ItemsStartAsTheWindowMakesThem) {
    EXPECT_FALSE(Item("mnu3DSettings_item")->isVisible());
    const char* captions[] = {"Color White", "Color Random", "Color Gradient"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Item(QString("mnuColorOption_%1").arg(i))->text(), captions[i]);
    const char* modes[] = {"Double-Sided", "Metallic", "Atmosphere", "Color-Correct"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = Item(QString("mnuDrawModeOption_%1").arg(i));
        EXPECT_EQ(a->text(), modes[i]);
        EXPECT_FALSE(a->isChecked());
    }
    EXPECT_TRUE(Item("mnuLight")->isChecked());
    // "Shaded" is ticked when the window is made; start-up's overlay style 0 ticks "Wireframe".
    EXPECT_EQ(Ticked(), (QStringList{"0", "2"}));
    EXPECT_EQ(st.display.DrawStyle, 0);
    EXPECT_EQ(s.Lights[s.CurrentLight].enabled, On);
}

TEST_F(ViewerMenus, ColourItemsColourTheCurrentMesh) {
    ASSERT_EQ(s.CurrentMesh, 1);
    // In the 2D overlay style the repaint leaves the plan mesh as it is made here.
    st.display.Overlay3D = 0;
    SceneMesh& m = s.Meshes[1];
    // The plan mesh made to lie from y = -5 to 5; face 1's corners average y = 0.
    const int v = m.firstVertex, f = m.firstFace;
    s.VertexPool[v] = {0, -5, 0};
    s.VertexPool[v + 1] = {1, 5, 0};
    s.VertexPool[v + 2] = {2, 0, 0};
    s.VertexPool[v + 3] = {3, 5, 0};
    m.vertexCount = 4;
    s.FacePool[f] = {int16_t(v), int16_t(v + 1), int16_t(v + 2), {}, 0};
    s.FacePool[f + 1] = {int16_t(v + 1), int16_t(v + 2), int16_t(v + 3), {}, 0};
    m.faceCount = 2;

    Click("mnuColorOption_1");  // "Color Random"
    Click("mnuColorOption_0");  // "Color White"
    for (int k = f; k < f + 2; ++k) {
        EXPECT_EQ(s.FacePool[k].color.r, 255);
        EXPECT_EQ(s.FacePool[k].color.g, 255);
        EXPECT_EQ(s.FacePool[k].color.b, 255);
        EXPECT_FLOAT_EQ(s.FacePool[k].shade, 0.5f);
    }
    Click("mnuColorOption_2");              // "Color Gradient": red at y -5 to blue at y 5
    EXPECT_EQ(s.FacePool[f].color.r, 128);  // halfway: 127.5 to the even neighbour
    EXPECT_EQ(s.FacePool[f].color.g, 0);
    EXPECT_EQ(s.FacePool[f].color.b, 128);
}

TEST_F(ViewerMenus, LightAndDrawModesFlipTheirTicksAndFlags) {
    Click("mnuLight");
    EXPECT_FALSE(Item("mnuLight")->isChecked());
    EXPECT_EQ(s.Lights[s.CurrentLight].enabled, Off);
    Click("mnuLight");
    EXPECT_TRUE(Item("mnuLight")->isChecked());
    EXPECT_EQ(s.Lights[s.CurrentLight].enabled, On);

    const SceneCamera& c = s.Cameras[s.CurrentCamera];
    Click("mnuDrawModeOption_1");  // "Metallic"
    EXPECT_TRUE(Item("mnuDrawModeOption_1")->isChecked());
    EXPECT_EQ(c.metallic, On);
    EXPECT_EQ(c.doubleSided, Off);
    Click("mnuDrawModeOption_1");
    EXPECT_FALSE(Item("mnuDrawModeOption_1")->isChecked());
    EXPECT_EQ(c.metallic, Off);
    Click("mnuDrawModeOption_3");  // "Color-Correct"
    EXPECT_EQ(c.colorCorrect, On);
    EXPECT_EQ(c.atmosphere, Off);
}

TEST_F(ViewerMenus, DrawStylesMoveTheTick) {
    Click("mnuDrawStyleOption_1");  // "Solid": the tick leaves "Wireframe", the style 0 item
    EXPECT_EQ(st.display.DrawStyle, 1);
    EXPECT_EQ(Ticked(), (QStringList{"1", "2"}));
    Click("mnuDrawStyleOption_2");
    EXPECT_EQ(st.display.DrawStyle, 2);
    EXPECT_EQ(Ticked(), QStringList{"2"});

    // Style 3 by the display-style key has no item: "Wireframe" takes no tick away.
    st.core.OverlayStyle = 2;
    HandleCommandKey(st, 'i');
    ASSERT_EQ(st.display.DrawStyle, 3);
    ASSERT_EQ(Ticked(), QStringList{});
    Item("mnuDrawStyleOption_2")->setChecked(true);
    Click("mnuDrawStyleOption_0");
    EXPECT_EQ(st.display.DrawStyle, 0);
    EXPECT_EQ(Ticked(), (QStringList{"0", "2"}));
}

TEST_F(ViewerMenus, ViewerAboutGivesTheVersion) {
    ShowViewerAbout(st);
    const auto& asked = ts.Prompts().History;
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().Text, QCoreApplication::applicationName() + " version " +
                                     QString("%1.%2.%3")
                                         .arg(STATION_VERSION_MAJOR)
                                         .arg(STATION_VERSION_MINOR)
                                         .arg(STATION_VERSION_PATCH));
    EXPECT_EQ(asked.back().Title, "About");
    EXPECT_EQ(asked.back().Icon, PromptIcon::Information);
}

TEST(ViewerMenusMadeLater, ShowTheDrawStyleTicksAsTheStateHoldsThem) {
    // Ticks moved while no main window stands are in the state; the window made later shows them
    // (and start-up's overlay style 0 ticks "Wireframe" as ever).
    TestStation ts;
    Station& st = *ts;
    TickDrawStyleMenuItem(st, 2, false);
    TickDrawStyleMenuItem(st, 1, true);
    ASSERT_TRUE(LoadMainWindow(st));
    QStringList ticked;
    for (int i = 0; i < 3; ++i)
        if (QAction* a = MainMenuItem(st, QString("mnuDrawStyleOption_%1").arg(i)); a && a->isChecked())
            ticked << QString::number(i);
    EXPECT_EQ(ticked, (QStringList{"0", "1"}));
    UnloadMainWindow(st);
}
