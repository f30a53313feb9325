/*
 * Checks port access without parallel-port hardware. Bytes written to the simulated latch come
 * back through its reads and its logs, and the home flags set on it show up in status reads, as a
 * whole byte at address 1 or as a nibble selected through 0x37A. The ppdev port is given devices
 * it cannot use, and the factory then picks between the two from PlatformConfig.
 */
#include <gtest/gtest.h>

#include <QTemporaryFile>

#include "platform/platform_services.h"
#include "platform/ppdev_port_io.h"
#include "platform/sim/sim_port_latch.h"

TEST(SimulatedPortLatch, LatchesAndLogsWrites) {
    SimulatedPortLatch p;
    EXPECT_TRUE(p.IsPresent());
    EXPECT_EQ(p.ReadByte(0x378), 0xFF);  // never written
    p.WriteByte(0x378, 0x12);
    p.WriteByte(0x37A, 0x06);
    p.WriteByte(0x378, 0x34);
    EXPECT_EQ(p.ReadByte(0x378), 0x34);
    EXPECT_EQ(p.ReadByte(0x37A), 0x06);
    using W = SimulatedPortLatch::Write;
    EXPECT_EQ(p.Writes, (std::vector<W>{{0x378, 0x12}, {0x37A, 0x06}, {0x378, 0x34}}));
    // Reads are logged in call order, including the first one, made before anything was written.
    EXPECT_EQ(p.Reads, (std::vector<uint16_t>{0x378, 0x378, 0x37A}));
}

TEST(SimulatedPortLatch, HomeSwitchesOnTheStatusRegister) {
    SimulatedPortLatch p;
    EXPECT_EQ(p.ReadByte(1), 0xFF);  // switches open: active low
    p.HeightHome = true;
    EXPECT_EQ(p.ReadByte(1), 0xFE);
    // Each closed switch clears one bit: height bit 0 (0xFF to 0xFE), focus bit 4 (0xFE to 0xEE).
    // Both halves of 0xEE are 0x0E, the nibble expected below for either selection.
    p.FocusHome = true;
    EXPECT_EQ(p.ReadByte(1), 0xEE);
    // The control register beside the status register picks a nibble, encoded on bits 4..7.
    p.WriteByte(0x37A, 6);
    EXPECT_EQ(p.ReadByte(0x379), SimulatedPortLatch::EncodeNibble(0x0E));
    p.WriteByte(0x37A, 0);
    EXPECT_EQ(p.ReadByte(0x379), SimulatedPortLatch::EncodeNibble(0x0E));
    p.StatusByte = 0x5A;
    EXPECT_EQ(p.ReadByte(0x379), 0x5A);
}

TEST(SimulatedPortLatch, NibbleEncodingCoversEveryNibble) {
    for (int n = 0; n < 16; ++n) {
        const uint8_t s = SimulatedPortLatch::EncodeNibble(static_cast<uint8_t>(n));
        // Bit 7 is inverted, the others are not. For 14 (8 + 4 + 2) bits 6 and 5 are set and bit 7
        // is clear, giving 0x60; 0 encodes as 0x80.
        const int decoded =
            ((s & 0x40) ? 8 : 0) + ((s & 0x80) ? 0 : 4) + ((s & 0x20) ? 2 : 0) + ((s & 0x10) ? 1 : 0);
        EXPECT_EQ(decoded, n);
        EXPECT_EQ(s & 0x0F, 0);
    }
}

TEST(PpdevPortIo, AbsentDeviceIsNotPresentAndHarmless) {
    QTemporaryFile notAPort;  // a plain file cannot be claimed as a parallel port
    ASSERT_TRUE(notAPort.open());
    for (const QString& device : {QString("/nonexistent/parport9"), notAPort.fileName()}) {
        PpdevPortIo p(device);
        EXPECT_FALSE(p.IsPresent()) << device.toStdString();
        EXPECT_FALSE(p.Problem().isEmpty());
        EXPECT_EQ(p.ReadByte(0x379), 0xFF);
        p.WriteByte(0x378, 0x55);  // dropped
    }
    // The file must still be empty, which shows that the write never reached it.
    notAPort.seek(0);
    EXPECT_TRUE(notAPort.readAll().isEmpty());
}

TEST(PortIoFactory, ChoosesTheImplementationFromTheSettings) {
    PlatformConfig c;
    c.Prompts = "scripted";
    {
        Platform p = Platform::Create(c);  // a new station: simulated
        ASSERT_NE(p.SimPort, nullptr);
        EXPECT_EQ(p.SimPort, p.Port.get());
    }
    c.PortIo = "ppdev";
    c.PortDevice = "/nonexistent/parport9";
    {
        Platform p = Platform::Create(c);
        EXPECT_EQ(p.SimPort, nullptr);
        // A device that cannot be opened still yields a ppdev port that reports itself absent; the
        // factory does not fall back to the simulated one.
        ASSERT_NE(p.Port, nullptr);
        EXPECT_NE(dynamic_cast<PpdevPortIo*>(p.Port.get()), nullptr);
        EXPECT_FALSE(p.Port->IsPresent());
    }
}
