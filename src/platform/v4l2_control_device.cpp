// The V4L2 control calls on a video device file.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "platform/video_controls.h"

namespace {

// Repeats a call that a signal interrupted. Other failures come back negative with errno
// untouched, which the callers turn into their reason text.
int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

QString ErrorText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

VideoControlInfo InfoOf(const v4l2_queryctrl& q) {
    VideoControlInfo info;
    info.Id = q.id;
    // The name is a fixed-size array, so the length is bounded by the array in case no terminating
    // zero is found in it.
    info.Name = QString::fromUtf8(reinterpret_cast<const char*>(q.name),
                                  static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(q.name),
                                                                 sizeof q.name)));
    info.Type = q.type;
    info.Minimum = q.minimum;
    info.Maximum = q.maximum;
    info.Step = q.step;
    info.Default = q.default_value;
    info.Flags = q.flags;
    return info;
}

class V4l2ControlDevice : public VideoControlDevice {
public:
    // Takes over the open descriptor; the destructor closes it, so nobody else may close it.
    V4l2ControlDevice(int fd, const QString& path) : fd_(fd), path_(path) {}
    ~V4l2ControlDevice() override { ::close(fd_); }

    QString Name() const override { return path_; }

    bool Query(uint32_t id, VideoControlInfo& info) override {
        v4l2_queryctrl q{};
        q.id = id;
        // On failure info keeps what the caller had in it.
        if (Ioctl(fd_, VIDIOC_QUERYCTRL, &q) < 0) return false;
        info = InfoOf(q);
        return true;
    }

    std::vector<VideoControlInfo> All() override {
        std::vector<VideoControlInfo> all;
        v4l2_queryctrl q{};
        // With this flag the driver answers with the first control whose id is above the one
        // given, here above 0, and fails when none is left, which ends the walk.
        q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
        // A bound on the walk, should a driver hand back the same control again.
        for (int i = 0; i < 1024 && Ioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0; ++i) {
            all.push_back(InfoOf(q));
            // The id just returned is the base for the next request: after 0x00980900 the driver
            // is asked with 0x80980900. The structure is cleared in between so that nothing of the
            // last answer goes back in.
            const uint32_t next = q.id | V4L2_CTRL_FLAG_NEXT_CTRL;
            q = v4l2_queryctrl{};
            q.id = next;
        }
        return all;
    }

    bool Get(uint32_t id, int32_t& value) override {
        v4l2_control c{};
        c.id = id;
        if (Ioctl(fd_, VIDIOC_G_CTRL, &c) < 0) return false;
        value = c.value;
        return true;
    }

    bool Set(uint32_t id, int32_t value, QString* why) override {
        v4l2_control c{};
        c.id = id;
        c.value = value;
        if (Ioctl(fd_, VIDIOC_S_CTRL, &c) == 0) return true;
        // errno is read at once, before another call can change it.
        if (why) *why = ErrorText(errno);
        return false;
    }

private:
    int fd_;
    QString path_;
};

}  // namespace

std::unique_ptr<VideoControlDevice> OpenV4l2ControlDevice(const QString& path, QString* why) {
    // Returns nullptr so that a failure path can set the reason and return in one statement; why
    // may be null.
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return nullptr;
    };
    // Non-blocking, so that nothing but a device can hold the station here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(path + ": " + ErrorText(errno));
    struct stat sb {};
    v4l2_capability cap{};
    // A regular file or a pipe can be opened too, so the file type is checked before the first
    // video call. No object owns the descriptor yet, hence the explicit close on these paths.
    if (fstat(fd, &sb) != 0 || !S_ISCHR(sb.st_mode)) {
        ::close(fd);
        return fail(path + " is no device");
    }
    if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) {
        // Saved before close, which may set errno itself.
        const int e = errno;
        ::close(fd);
        return fail(path + " is no video device (" + ErrorText(e) + ")");
    }
    return std::make_unique<V4l2ControlDevice>(fd, path);
}
