#include "base/text_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {

namespace {
// Windows-1252 codes 0x80..0x9F; 0 marks the five undefined codes.
constexpr char16_t High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QString DecodeCp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0)
            out += QChar(High[b - 0x80] ? High[b - 0x80] : char16_t(b));
        else
            out += QChar(char16_t(b));
    }
    return out;
}

namespace {
// The Windows-1252 code of a UTF-16 unit; -1 where it has none (a surrogate included).
int Cp1252Code(char16_t u) {
    // The five undefined codes decode to themselves, so they are written back unchanged.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u < 0xA0 && High[u - 0x80] == 0)) return u;
    for (int i = 0; i < 32; ++i)
        if (High[i] == u) return 0x80 + i;
    return -1;
}

// The length of the character at text[k]: 2 for a surrogate pair, 1 otherwise.
qsizetype CharacterLength(const QString& text, qsizetype k) {
    return text[k].isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate() ? 2 : 1;
}
}  // namespace

QByteArray EncodeCp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype k = 0; k < text.size(); ++k) {
        const int code = Cp1252Code(text[k].unicode());
        out += static_cast<char>(code < 0 ? '?' : code);
        // A character outside the basic plane is one character: one "?".
        k += CharacterLength(text, k) - 1;
    }
    return out;
}

namespace {
// Whether a Windows-1252 text can hold the unit u: it has a code, and not one of the five codes
// without a character.
bool HoldsCp1252(char16_t u) { return Cp1252Code(u) >= 0 && !(u >= 0x80 && u < 0xA0 && High[u - 0x80] == 0); }
}  // namespace

QString FirstWithoutCp1252Code(const QString& text) {
    for (qsizetype k = 0; k < text.size(); k += CharacterLength(text, k))
        if (!HoldsCp1252(text[k].unicode())) return text.mid(k, CharacterLength(text, k));
    return {};
}

QString AsCp1252Text(const QString& text) {
    if (FirstWithoutCp1252Code(text).isEmpty()) return text;  // a null text stays null
    QString out;
    out.reserve(text.size());
    for (qsizetype k = 0; k < text.size(); k += CharacterLength(text, k))
        out += HoldsCp1252(text[k].unicode()) ? text[k] : QChar(u'?');
    return out;
}

qsizetype FirstNonUtf8Byte(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned c = b[i];
        int more = 0;
        unsigned low = 0x80, high = 0xBF;  // the bounds of the byte after the lead
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + more >= n || b[i + 1] < low || b[i + 1] > high) return i;
        for (int j = 2; j <= more; ++j)
            if (b[i + j] < 0x80 || b[i + j] > 0xBF) return i;
        i += more + 1;
    }
    return -1;
}

namespace {

// Opens path without blocking (a named pipe with no peer cannot hold the caller) and keeps the
// descriptor only for a regular file, then makes it blocking again. -1 with a reason the operator
// can read otherwise; sb receives the file's status.
int OpenRegular(const QString& path, int flags, struct stat& sb, QString& why) {
    const QByteArray p = QFile::encodeName(path);
    // A new file takes the rights the user's umask leaves (0644 under the usual 022; 0664 under
    // 002, so that a group sharing a program folder can write it).
    const int fd = ::open(p.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        // A pipe without a reader refuses a non-blocking open for writing.
        why = e == ENOENT   ? QStringLiteral("the file is missing")
              : e == EISDIR ? QStringLiteral("it is a folder, not a file")
              : e == ENXIO  ? QStringLiteral("it is not a regular file")
                            : QString::fromLocal8Bit(std::strerror(e));
        errno = e;
        return -1;
    }
    sb = {};
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(sb.st_mode) ? EISDIR : ENXIO;
        why = S_ISDIR(sb.st_mode) ? QStringLiteral("it is a folder, not a file")
                                  : QStringLiteral("it is not a regular file");
        return -1;
    }
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

}  // namespace

bool WriteAll(int fd, const QByteArray& bytes, QString& why) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            const int e = w < 0 ? errno : EIO;
            why = QString::fromLocal8Bit(std::strerror(e));
            errno = e;
            return false;
        }
        done += w;
    }
    return true;
}

int OpenRegularFile(const QString& path, int flags, QString* error) {
    struct stat sb {};
    QString why;
    const int fd = OpenRegular(path, flags, sb, why);
    if (fd < 0 && error) *error = why;
    return fd;
}

bool ReadRegularFile(const QString& path, QByteArray& bytes, qint64 maxBytes, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    struct stat sb {};
    QString why;
    const int fd = OpenRegular(path, O_RDONLY, sb, why);
    if (fd < 0) return fail(why);
    if (sb.st_size > maxBytes) {
        ::close(fd);
        return fail(QStringLiteral("the file is %1 bytes long, more than the %2 bytes a settings file can be")
                        .arg(static_cast<qint64>(sb.st_size))
                        .arg(maxBytes));
    }
    bytes.resize(static_cast<qsizetype>(sb.st_size));
    qsizetype got = 0;
    // The file may grow while it is read: never past the bound.
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= maxBytes + 1) break;
            bytes.resize(std::min<qsizetype>(maxBytes + 1, bytes.size() + 4096));
        }
        const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            const int e = errno;
            ::close(fd);
            bytes.clear();
            return fail(QString::fromLocal8Bit(std::strerror(e)));
        }
        if (r == 0) break;
        got += r;
    }
    ::close(fd);
    bytes.resize(got);
    if (got > maxBytes) {
        bytes.clear();
        return fail(QStringLiteral("the file is more than %1 bytes long").arg(maxBytes));
    }
    return true;
}

bool AppendRegularFile(const QString& path, const QByteArray& header, const QByteArray& bytes,
                       QString* error, bool synced) {
    struct stat sb {};
    QString why;
    const int fd = OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, sb, why);
    bool ok = fd >= 0 && WriteAll(fd, sb.st_size == 0 ? header + bytes : bytes, why);
    if (ok && synced && ::fdatasync(fd) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (!ok && error) *error = why;
    return ok;
}

namespace {
// The bytes written into `fd` (a file made aside as `aside`; -1 when it could not be made, `why`
// saying why), synced, and the file renamed over `path`; the file aside goes where any step failed.
bool PutAsideInPlace(int fd, const QByteArray& aside, const QString& path, const QByteArray& bytes, QString& why) {
    bool ok = fd >= 0 && WriteAll(fd, bytes, why);
    if (ok && ::fsync(fd) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (ok && ::rename(aside.constData(), QFile::encodeName(path).constData()) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    if (!ok && fd >= 0) ::unlink(aside.constData());
    return ok;
}

// The folder that holds `path`, synced: a name made, renamed or removed in it is on the disk.
bool SyncFolderOf(const QString& path, QString& why) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (!ok) why = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return ok;
}
}  // namespace

bool WriteOwnerOnlyAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    // The temporary file is made with mode 0600 before a byte goes into it, then renamed over the
    // old file: no moment shows the bytes to anyone but the owner.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    QString why;
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) why = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(temporary.constData());
        fd = -1;
    }
    const bool ok = PutAsideInPlace(fd, temporary, path, bytes, why);
    if (!ok && error) *error = why;
    return ok;
}

bool WriteFileDurably(const QString& path, const QByteArray& bytes, QString* error) {
    QString why, aside;
    struct stat sb {};
    // A name of its own beside the file, made new (a file or pipe standing there is never
    // opened); it takes the rights the umask leaves, as the station's other files do.
    int fd = -1;
    for (int tries = 0; tries < 16 && fd < 0; ++tries) {
        aside = path + QStringLiteral(".part-") +
                QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
        fd = OpenRegular(aside, O_WRONLY | O_CREAT | O_EXCL, sb, why);
        if (fd < 0 && errno != EEXIST) break;
    }
    const bool ok = PutAsideInPlace(fd, QFile::encodeName(aside), path, bytes, why) && SyncFolderOf(path, why);
    if (!ok && error) *error = why;
    return ok;
}

bool RemoveFileDurably(const QString& path, QString* error) {
    QString why;
    bool ok = ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
    if (!ok) why = QString::fromLocal8Bit(std::strerror(errno));
    ok = ok && SyncFolderOf(path, why);
    if (!ok && error) *error = why;
    return ok;
}

bool ReadText(const QString& path, QString& text, QString* error) {
    QByteArray bytes;
    if (!ReadRegularFile(path, bytes, MaxTextFileBytes, error)) return false;
    text = DecodeCp1252(bytes);
    return true;
}

bool ReadLines(const QString& path, QStringList& lines, QString* error) {
    QString text;
    if (!ReadText(path, text, error)) return false;
    lines.clear();
    QString cur;
    bool pending = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\r' || c == '\n') {
            lines << cur;
            cur.clear();
            pending = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
            pending = true;
        }
    }
    if (pending) lines << cur;
    return true;
}

bool WriteBytesAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error) *error = f.errorString();
        return false;
    }
    // Written unbuffered and on after a short write (a full disk, a file-size limit), so that the
    // write that fails says why: a short write of its own tells no error.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 w = f.write(bytes.constData() + done, bytes.size() - done);
        if (w <= 0) {
            if (error)
                *error = f.error() != QFileDevice::NoError ? f.errorString()
                                                           : QString::fromLocal8Bit(std::strerror(EIO));
            f.cancelWriting();
            return false;
        }
        done += w;
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

bool WriteLines(const QString& path, const QStringList& lines, QString* error) {
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += EncodeCp1252(l);
        bytes += "\r\n";
    }
    return WriteBytesAtomic(path, bytes, error);
}

QStringList SplitItems(const QString& line) {
    QStringList items;
    int i = 0;
    const int n = line.size();
    while (i <= n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        QString item;
        if (i < n && line[i] == '"') {
            ++i;
            while (i < n && line[i] != '"') item += line[i++];
            if (i < n) ++i;  // closing quote
            while (i < n && line[i] != ',') ++i;
        } else {
            while (i < n && line[i] != ',') item += line[i++];
            item = item.trimmed();
        }
        items << item;
        if (i >= n) break;
        ++i;  // the comma
        if (i == n) {
            items << QString();
            break;
        }
    }
    if (items.size() == 1 && items[0].isEmpty() && line.trimmed().isEmpty()) items.clear();
    return items;
}

bool ReadItems(const QString& path, QStringList& items, QString* error) {
    QStringList lines;
    if (!ReadLines(path, lines, error)) return false;
    items.clear();
    for (const QString& l : lines) items += SplitItems(l);
    return true;
}

QString PathInAnyCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return dir.filePath(name);
}

QString ReadIniValue(const QString& path, const QString& section, const QString& key) {
    constexpr qsizetype Delivered = 254;  // a buffer of 255 characters keeps its terminating zero
    QStringList lines;
    if (!ReadLines(path, lines)) return {};
    bool inSection = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith('[')) {
            inSection = line.endsWith(']') &&
                        line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                                  (value.startsWith('\'') && value.endsWith('\''))))
            value = value.mid(1, value.size() - 2);
        return value.left(Delivered);
    }
    return {};
}

}  // namespace textfile
