// The stored frames: the silhouettes of an image set and of the measuring runs in 8-bit grey,
// the real photos in 24-bit colour.
#include <QImage>

#include "measurement/measurement_services.h"

namespace {

// Slots 0..80 hold the silhouettes of one revolution (and the measuring runs' views); the real
// photos follow from slot 81.
constexpr int FirstPhotoSlot = 81;

}  // namespace

QImage GreenLevels(const QImage& picture) {
    if (picture.isNull() || picture.format() == QImage::Format_Grayscale8) return picture;
    const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    QImage grey(rgb.size(), QImage::Format_Grayscale8);
    if (grey.isNull()) return grey;
    grey.setDotsPerMeterX(rgb.dotsPerMeterX());
    grey.setDotsPerMeterY(rgb.dotsPerMeterY());
    const int w = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* to = grey.scanLine(y);
        for (int x = 0; x < w; ++x) to[x] = static_cast<uchar>(qGreen(from[x]));
    }
    return grey;
}

void StorePicture(Station& st, int slot, const QImage& picture) {
    if (slot < 0) return;
    auto& frames = st.mapping3d.StoredFrames;
    if (static_cast<int>(frames.size()) <= slot) frames.resize(static_cast<size_t>(slot) + 1);
    QImage& kept = frames[static_cast<size_t>(slot)];
    if (picture.isNull())
        kept = QImage();
    else if (slot < FirstPhotoSlot)
        kept = GreenLevels(picture);
    else
        kept = picture.format() == QImage::Format_RGB888 ? picture
                                                         : picture.convertToFormat(QImage::Format_RGB888);
}
