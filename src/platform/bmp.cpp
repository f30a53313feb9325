#include "platform/bmp.h"

#include <cstdint>

namespace {

void PutU16(char* p, uint16_t v) {
    p[0] = char(v & 0xff);
    p[1] = char(v >> 8);
}

void PutU32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xff);
}

}  // namespace

QByteArray EncodeBmp24(const QImage& image) {
    if (image.isNull()) return {};
    const QImage src =
        image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const int w = src.width();
    const int h = src.height();
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * uint32_t(h);
    constexpr uint32_t headers = 14 + 40;

    QByteArray out(int(headers + pixelBytes), '\0');
    char* d = out.data();
    // File header.
    d[0] = 'B';
    d[1] = 'M';
    PutU32(d + 2, headers + pixelBytes);  // file size
    PutU32(d + 10, headers);              // offset of the pixels
    // Info header.
    char* info = d + 14;
    PutU32(info + 0, 40);
    PutU32(info + 4, uint32_t(w));
    PutU32(info + 8, uint32_t(h));  // positive height: bottom-up rows
    PutU16(info + 12, 1);           // planes
    PutU16(info + 14, 24);          // bits per pixel
    PutU32(info + 16, 0);           // no compression
    PutU32(info + 20, pixelBytes);
    PutU32(info + 24, 2835);  // 72 dpi
    PutU32(info + 28, 2835);
    // colours used / important stay 0

    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        char* row = d + headers + stride * uint32_t(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            row[3 * x + 0] = char(qBlue(line[x]));
            row[3 * x + 1] = char(qGreen(line[x]));
            row[3 * x + 2] = char(qRed(line[x]));
        }
    }
    return out;
}
