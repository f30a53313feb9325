#pragma once
// Pictures as complete BMP file images: 24 bits per pixel, rows bottom-up, each row padded to a
// multiple of 4 bytes, after the 14-byte file header and the 40-byte info header.
#include <QByteArray>
#include <QImage>

// The BMP file bytes of the picture (an empty array for a null picture).
QByteArray EncodeBmp24(const QImage& image);
