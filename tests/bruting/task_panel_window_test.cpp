// The floating task panel and the sensor link checker, which nothing in the station opens.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include "bruting/form_udp.h"
#include "bruting/main16.h"
#include "bruting/side_panel_widgets.h"
#include "test_support.h"

namespace {

class TaskPanel : public ::testing::Test {
protected:
    void SetUp() override {
        st.core.MachineModel = 1;
        st.hooks.RunHooks.CommandKey = [this](int code) { keys.push_back({code, -1}); };
        st.hooks.RunHooks.ShortcutKey = [this](int code, int shift) { keys.push_back({code, shift}); };
        panel = &st.windows.Get<main16>(st);
        panel->show();
    }
    TestStation ts;
    Station& st = *ts;
    main16* panel = nullptr;
    std::vector<std::pair<int, int>> keys;  // code, shift (-1: the command keys)
};

TEST_F(TaskPanel, StartLabelHandsOnTheCommandOfTheStartMode) {
    struct Case {
        int mode;
        std::pair<int, int> key;
    } cases[] = {{1, {'S', -1}}, {2, {'C', -1}}, {3, {'C', 4}}, {4, {'U', 4}}, {5, {'U', -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        keys.clear();
        st.core.StartMode = static_cast<int16_t>(c.mode);
        QTest::mousePress(panel->Label8[1], Qt::LeftButton);
        EXPECT_EQ(panel->Label8[1]->text(), "CLICK to PAUSE");
        EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{c.key}));
    }
    // While a run is active, or on the analyser, it pauses with the space key.
    for (const auto& [active, model] : {std::pair{1, 1}, std::pair{0, 0}}) {
        keys.clear();
        st.bruting.Run = active ? RunState::Running : RunState::Reset;
        st.core.MachineModel = static_cast<int16_t>(model);
        QTest::mousePress(panel->Label8[1], Qt::LeftButton);
        EXPECT_EQ(panel->Label8[1]->text(), "CLICK to START");
        EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{' ', -1}}));
    }
}

TEST_F(TaskPanel, TimeLabelsStepOffAndZoetTimeByTheMoveStep) {
    st.core.MoveStepSize = 5;
    st.definitions.Calibration1[22] = 10;
    st.definitions.Calibration1[23] = 250;
    QTest::mousePress(panel->Label9[0], Qt::LeftButton);
    EXPECT_EQ(st.definitions.Calibration1[22], 15);
    EXPECT_EQ(st.core.EditState, 15);
    EXPECT_EQ(st.core.TaskPanelOptionFlag, 1);
    QTest::mousePress(panel->Label9[0], Qt::RightButton);
    QTest::mousePress(panel->Label9[0], Qt::RightButton);
    EXPECT_EQ(st.definitions.Calibration1[22], 5);
    QTest::mousePress(panel->Label9[1], Qt::LeftButton);
    EXPECT_EQ(st.definitions.Calibration1[23], 255);
    EXPECT_EQ(st.core.EditState, 16);
    // Each press ends with the refresh.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>(4, {1, -1})));
}

// A sensor on loopback that records the requests it gets and can answer.
class SensorLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sensor.bind(QHostAddress::LocalHost, 0));
        QObject::connect(&sensor, &QUdpSocket::readyRead, [this] {
            while (sensor.hasPendingDatagrams()) {
                QByteArray d(static_cast<int>(sensor.pendingDatagramSize()), '\0');
                sensor.readDatagram(d.data(), d.size(), &from, &fromPort);
                requests.push_back(d);
            }
        });
        form = &st.windows.Get<Form_UDP>(st);
        form->show();
        form->address->setText(" 127.0.0.1 ");
        form->port->setText(QString::number(sensor.localPort()));
    }
    void Start(const QString& loops) {
        form->loopcnt->setText(loops);
        QTest::mouseClick(form->Command1, Qt::LeftButton);
    }

    TestStation ts;
    Station& st = *ts;
    Form_UDP* form = nullptr;
    QUdpSocket sensor;
    QHostAddress from;
    quint16 fromPort = 0;
    std::vector<QByteArray> requests;
};

TEST_F(SensorLink, LoopCountSendsThatManyRequestsAndTakesOnlyThePeersReply) {
    EXPECT_EQ(form->text->text(), "M0");
    Start("3");
    ASSERT_TRUE(WaitUntil([&] { return requests.size() >= 3; }));
    ProcessEventsFor(50);
    EXPECT_EQ(requests, (std::vector<QByteArray>(3, "M0\r\n")));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(ts.Prompts().History.empty());

    // Another sender, even on the same host, is not the sensor.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    other.writeDatagram("M0 99999", from, fromPort);
    ProcessEventsFor(50);
    EXPECT_EQ(form->Text1->text(), "");
    // Nor is a reply longer than any the sensor sends.
    sensor.writeDatagram(QByteArray("M0 1") + QByteArray(Form_UDP::MaxReplyBytes, '1'), from, fromPort);
    ProcessEventsFor(50);
    EXPECT_EQ(form->Text1->text(), "");

    sensor.writeDatagram("M0 12345", from, fromPort);
    ASSERT_TRUE(WaitUntil([&] { return !form->Text1->text().isEmpty(); }));
    EXPECT_EQ(form->Text1->text(), "1.2345");
    EXPECT_TRUE(form->responce->toPlainText().startsWith("M0 12345"));
    QTest::mouseClick(form->Command3, Qt::LeftButton);
    EXPECT_EQ(form->responce->toPlainText(), "");
}

TEST_F(SensorLink, BadLoopCountOrPortSendsNothing) {
    const std::pair<const char*, const char*> cases[] = {{"0", nullptr},  {"x", nullptr}, {"", nullptr},
                                                         {"-2", nullptr}, {"2", "0"},     {"2", "70000"}};
    for (const auto& [loops, port] : cases) {
        SCOPED_TRACE(std::string(loops) + " " + (port ? port : ""));
        ts.Prompts().History.clear();
        if (port) form->port->setText(port);
        Start(loops);
        EXPECT_FALSE(form->Timer1->isActive());
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        EXPECT_TRUE(ts.Prompts().History[0].Text.endsWith("Nothing was sent."));
    }
    ProcessEventsFor(50);
    EXPECT_TRUE(requests.empty());
}

}  // namespace
