/*
 * Serves picture files from disk as camera frames. Scan fills files_, and next_ picks the entry
 * that both the live frame and the next still load; only a still advances it. The list is read at
 * construction and again only while it is empty, so files added to a folder later go unnoticed
 * once any were found.
 */
#include "platform/file_camera.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/bmp.h"

namespace {

// Name order with runs of digits compared by their value, then case-insensitively.
bool NameBefore(const QString& a, const QString& b) {
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int i2 = i, j2 = j;
            while (i2 < a.size() && a[i2].isDigit()) ++i2;
            while (j2 < b.size() && b[j2].isDigit()) ++j2;
            QString da = a.mid(i, i2 - i), db = b.mid(j, j2 - j);
            while (da.size() > 1 && da[0] == '0') da.remove(0, 1);
            while (db.size() > 1 && db[0] == '0') db.remove(0, 1);
            // With leading zeros gone, the longer run is the larger number, so no conversion can
            // overflow: "2" goes before "10" because 1 digit < 2.
            if (da.size() != db.size()) return da.size() < db.size();
            if (da != db) return da < db;
            i = i2;
            j = j2;
            continue;
        }
        const QChar ca = a[i].toLower(), cb = b[j].toLower();
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    // Names that tie so far, such as "01.bmp" and "1.bmp", still get a fixed order: "01.bmp"
    // first.
    return a < b;
}

}  // namespace

FileCamera::FileCamera(const QString& path) : path_(path) { Scan(); }

void FileCamera::Scan() {
    // Another list of pictures is another frame.
    struct Turn {
        FileCamera& camera;
        const QStringList before;
        // Runs at every return from Scan, once files_ has its new content.
        ~Turn() {
            if (camera.files_ != before) ++camera.turns_;
        }
    } turn{*this, files_};
    files_.clear();
    next_ = 0;
    const QFileInfo info(path_);
    if (path_.isEmpty() || !info.exists()) return;
    // A single file is taken whatever its extension.
    if (info.isFile()) {
        files_ << info.absoluteFilePath();
        return;
    }
    const QDir dir(path_);
    // Name filters match regardless of case.
    QStringList names = dir.entryList({"*.bmp", "*.png", "*.jpg", "*.jpeg"}, QDir::Files | QDir::Readable);
    std::sort(names.begin(), names.end(), NameBefore);
    for (const QString& n : names) files_ << dir.absoluteFilePath(n);
}

bool FileCamera::IsAvailable() const { return !files_.isEmpty(); }

QImage FileCamera::LiveFrame() {
    if (files_.isEmpty()) Scan();
    if (files_.isEmpty()) return {};
    const QImage image(files_[next_ % files_.size()]);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

bool FileCamera::CaptureStill(StillCapture& out) {
    out = StillCapture{};
    if (files_.isEmpty()) Scan();
    if (files_.isEmpty()) return false;
    const QString file = files_[next_ % files_.size()];
    // Advances before decoding, so an unreadable picture fails one call and the next call tries
    // the following file; with three files, 2 wraps to 0.
    next_ = (next_ + 1) % files_.size();
    ++turns_;
    QImage image(file);
    if (image.isNull()) return false;
    out.Image = image.convertToFormat(QImage::Format_RGB32);
    out.Bmp = EncodeBmp24(out.Image);
    return true;
}
