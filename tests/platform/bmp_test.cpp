/*
 * Checks the 24-bit BMP encoder in two ways: byte by byte against the file layout, on a picture
 * small enough to work out by hand, and through Qt's own BMP reader, which must give the same
 * colours back. A frame captured from the simulated camera takes the second way at full size. A
 * null picture must encode to nothing.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>

#include "platform/bmp.h"
#include "platform/sim/sim_camera.h"

namespace {

// Little-endian. Each byte passes through uint8_t first: where char is signed, a byte of 0x80 or
// more would otherwise fill the higher bits with ones.
uint32_t U32(const QByteArray& b, int at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t U16(const QByteArray& b, int at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The mask drops alpha, which a 24-bit file does not hold.
bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff)) return false;
    return true;
}

}  // namespace

TEST(Bmp, HeadersRowsAndPadding) {
    // Width 5: 15 bytes a row, padded to 16.
    QImage img(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgb(10 * x + 1, 50 * y + 2, 200 + x + y));
    const QByteArray b = EncodeBmp24(img);
    ASSERT_EQ(b.size(), 54 + 16 * 3);
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(U32(b, 2), 54u + 48u);  // file size
    EXPECT_EQ(U32(b, 6), 0u);         // reserved
    EXPECT_EQ(U32(b, 10), 54u);       // pixel offset
    EXPECT_EQ(U32(b, 14), 40u);       // info header size
    EXPECT_EQ(U32(b, 18), 5u);
    EXPECT_EQ(U32(b, 22), 3u);  // positive: bottom-up
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), 24);
    EXPECT_EQ(U32(b, 30), 0u);
    EXPECT_EQ(U32(b, 34), 48u);
    // The first stored row is the bottom one, blue green red per pixel, then one zero byte.
    EXPECT_EQ(uint8_t(b[54]), 200 + 0 + 2);
    // Green of (0, 2): 50 * 2 + 2.
    EXPECT_EQ(uint8_t(b[55]), 102);
    EXPECT_EQ(uint8_t(b[56]), 1);
    EXPECT_EQ(uint8_t(b[54 + 15]), 0);
    EXPECT_EQ(uint8_t(b[54 + 16 + 2]), 1);  // red of (0, 1)

    const QImage back = QImage::fromData(b, "BMP");
    ASSERT_FALSE(back.isNull());
    EXPECT_TRUE(SamePixels(back, img));
}

TEST(Bmp, CapturedFrameDecodesToTheSamePicture) {
    SimulatedCamera cam;
    cam.SetAngle(30);
    StillCapture still;
    ASSERT_TRUE(cam.CaptureStill(still));
    // 768 * 3 = 2304 divides by 4, so these rows carry no padding.
    EXPECT_EQ(still.Bmp.size(), 54 + 768 * 3 * 576);
    const QImage back = QImage::fromData(still.Bmp, "BMP");
    EXPECT_TRUE(SamePixels(back, still.Image));
}

TEST(Bmp, NullPictureGivesNoBytes) { EXPECT_TRUE(EncodeBmp24(QImage()).isEmpty()); }
