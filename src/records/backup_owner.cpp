#include "records/backup_owner.h"

#include <unistd.h>

namespace records {

QByteArray OwnerFileText(int fd) {
    QByteArray text(4096, '\0');
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(got > 0 ? got : 0);
    return text;
}

}  // namespace records
