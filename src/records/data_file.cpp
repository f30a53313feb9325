// The data file of saved stones: one result record per stone, and the save that adds or replaces
// one.
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/numeric.h"
#include "base/record_file.h"
#include "base/text_files.h"
#include "definitions/definitions_services.h"
#include "platform/sqlite_services.h"
#include "records/data_file_keys.h"
#include "records/database_services.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "records/station_name.h"
#include "stonemodel/stonemodel_services.h"

namespace {

const QString SaveTitle = QStringLiteral("Save");

QString DataFileName(const Station& st) { return st.definitions.FileDefinition.DataFileName.trimmed(); }

// A folder named in [records] of "station.ini"; a relative one lies in the program folder.
QString ConfiguredFolder(const Station& st, const QString& key) {
    const QString folder = st.platform.Ini.Value(key);
    return QDir::isAbsolutePath(folder) ? folder : st.FilePath(folder);
}

// The folder of the data file and its twin: the shared folder ("lan_folder", "co" of the program
// folder by default) when " \CO" is on, else the program folder.
QString DataFolder(const Station& st) {
    return Setting(st, GeneralSlot::DataFileInLanFolder) != 0
               ? ConfiguredFolder(st, QStringLiteral("records/lan_folder"))
               : st.ProgramFolder();
}

QString TwinPath(const Station& st) { return QDir(DataFolder(st)).filePath(DataFileName(st) + ".mdb"); }

// The backup folder: "backup_folder" of [records] in "station.ini", "zov" of the program folder by
// default.
QString BackupFolder(const Station& st) {
    return ConfiguredFolder(st, QStringLiteral("records/backup_folder"));
}

// Every sync the backup makes goes through here: the records appended to a copy (their data), a
// copy written aside before it is renamed into place, an owner file written again in place, and
// the folder once a name in it changed.
enum class BackupSync { AppendedRecords, AsideBeforeRename, OwnerInPlace, Folder };
bool SyncBackup(int fd, BackupSync what) {
    return (what == BackupSync::AppendedRecords ? ::fdatasync(fd) : ::fsync(fd)) == 0;
}

void SyncFolderOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    SyncBackup(fd, BackupSync::Folder);
    ::close(fd);
}

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString RandomTag() {
    return QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
}

// A new file beside `target` that a copy is written into before it is renamed over `target`: a
// name of its own ("<target>.part-<random>"), made with O_EXCL, so that two writers never share
// one and no pipe or other file standing there is opened. -1 (with why) when none could be made.
int CreateAside(const QString& target, QString& aside, QString& why) {
    for (int tries = 0; tries < 16; ++tries) {
        aside = target + QStringLiteral(".part-") + RandomTag();
        const int fd = textfile::OpenRegularFile(aside, O_WRONLY | O_CREAT | O_EXCL, &why);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Renames `from` to `to` only where nothing stands at `to` (errno EEXIST when something does).
bool RenameNoReplace(const QString& from, const QString& to) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without that rename: a second name, then the first one dropped.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat sb {};
    if (::lstat(t.constData(), &sb) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(f.constData(), t.constData()) == 0;
}

// The old copy at `copy` moved to a dated name of its own beside it ("<base>-yyyyMMdd-HHmmss"
// and its suffix), never over a file that stands; empty when it could not be moved.
QString KeepUnderDatedName(const QString& copy) {
    const QFileInfo fi(copy);
    for (int tries = 0; tries < 4; ++tries) {
        const QString path =
            records::FreeDatedPath(fi.dir().filePath(fi.completeBaseName() + QStringLiteral("-")),
                                   QStringLiteral(".") + fi.suffix());
        if (path.isEmpty()) return {};
        if (RenameNoReplace(copy, path)) return path;
        if (errno != EEXIST) return {};
    }
    return {};
}

// A write lock on the whole file `fd`, tried until waitMs have passed.
bool LockWholeFile(int fd, int waitMs) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
        if (waited.elapsed() >= waitMs) {
            errno = EAGAIN;
            return false;
        }
        QThread::msleep(5);
    }
}

// The place of a data file as the owner file of its copies in the backup folder names it: the
// computer and the file's own device and inode, which a copy of the file carries to no other
// place, and its path (its folder's, with the name, while the file is missing). A file that is
// missing has no mark.
struct DataFilePlace {
    records::StationPlace At;  // Folder: the file's path; FolderId: its "dev:ino"
    QString Mark;              // "MACHINE:DEV:INO"; empty when the file cannot be looked at
    // In an owner file: its copy as the station's last backup left it (CopyState), or "writing"
    // while a backup writes it; empty in an owner file that does not say.
    QString Copy;

    static DataFilePlace Of(const QString& dataPath, const QStringList& machineIdFiles) {
        const QFileInfo fi(dataPath);
        QString path = fi.canonicalFilePath();
        if (path.isEmpty()) {
            const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
            path = folder.isEmpty() ? fi.absoluteFilePath() : QDir(folder).filePath(fi.fileName());
        }
        DataFilePlace p;
        p.At = records::StationPlace::Of(path, machineIdFiles);
        p.At.Folder = path;
        p.Mark = records::PlaceMark(path, machineIdFiles);
        return p;
    }
    // What an owner file holds: the mark, then "path=" and the path, then "host=" and the host
    // name (read only where the machine's id is missing or changed: SameButForMachineId),
    // "machine_unsure=1" once that was told, and "copy=" and the copy's state after a backup.
    QByteArray OwnerText() const {
        return (Mark + QStringLiteral("\npath=") + At.Folder + QStringLiteral("\nhost=") + At.Host +
                QLatin1Char('\n') + (At.MachineUnsure ? QStringLiteral("machine_unsure=1\n") : QString()) +
                (Copy.isEmpty() ? QString() : QStringLiteral("copy=") + Copy + QLatin1Char('\n')))
            .toUtf8();
    }
    // The place an owner file's text names; none for a text of another form (an earlier version's
    // "host:path", which another computer installed from one image shares).
    static std::optional<DataFilePlace> FromOwnerText(const QByteArray& text) {
        const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
        const QString mark = lines.value(0), path = lines.value(1);
        if (mark.count(QLatin1Char(':')) < 2 || !path.startsWith(QLatin1String("path="))) return std::nullopt;
        DataFilePlace p;
        p.Mark = mark;
        const QString computer = mark.section(QLatin1Char(':'), 0, -3);
        if (computer.startsWith(QLatin1String("host=")))
            p.At.Host = computer.mid(5);
        else
            p.At.Machine = computer;
        p.At.FolderId = mark.section(QLatin1Char(':'), -2);
        p.At.Folder = path.mid(5);
        for (const QString& line : lines.mid(2)) {
            if (line.startsWith(QLatin1String("host=")) && p.At.Host.isEmpty()) p.At.Host = line.mid(5);
            if (line == QLatin1String("machine_unsure=1")) p.At.MachineUnsure = true;
            if (line.startsWith(QLatin1String("copy="))) p.Copy = line.mid(5);
        }
        return p;
    }
    // Whether the copies of an owner file naming `named` are this file's: the same computer and the
    // file's own inode, on the same device or at the same path (its file system mounted again); or
    // the same host name, path, device and inode, only the machine's id missing on one side or
    // changed (a computer whose id is new at each boot), which IdUnsure tells.
    bool Owns(const DataFilePlace& named) const {
        return !Mark.isEmpty() && (At.SameAs(named.At) || IdUnsure(named));
    }
    bool IdUnsure(const DataFilePlace& named) const {
        return !Mark.isEmpty() && !named.At.Host.isEmpty() && At.SameButForMachineId(named.At);
    }
    // Whether this file, now missing, is the one `named` was: the same computer and path.
    bool WasAt(const DataFilePlace& named) const {
        return At.SameMachine(named.At) && At.Folder == named.At.Folder;
    }
    // The place as an earlier version's owner file named it.
    QByteArray FormerText() const { return (At.Host + QLatin1Char(':') + At.Folder).toUtf8(); }
    // A digest of it that a remount, which numbers the device anew, leaves as it is.
    QString Tag() const {
        const QString computer = At.Machine.isEmpty() ? QStringLiteral("host=") + At.Host : At.Machine;
        const QString inode = At.FolderId.section(QLatin1Char(':'), 1);
        const QByteArray text = (computer + QLatin1Char('\n') + inode + QLatin1Char('\n') + At.Folder).toUtf8();
        return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(8));
    }
};

// What an owner file holds (its first 4 KB).
QByteArray OwnerFileText(int fd) {
    QByteArray text(4096, '\0');
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(got > 0 ? got : 0);
    return text;
}

// What the program folder remembers of the data files this station writes ("data_files.txt"), a
// line each:
// - "file MARK PATH": a data file the station has written, by its place (DataFilePlace::Mark) and
//   its path as the station names it, so that one missing later is asked about before a new one is
//   made, whichever folder holds its backup (a backup folder on the share of the data file is away
//   with it).
// - "replacing MARK NUMBER SUM PATH HOST": a record being replaced and the SHA-256 of the bytes it gets,
//   synced before the record is written and dropped once it is written whole or put back as it
//   was. One left standing names a record the station did not write whole (a machine stop or a
//   failed put-back cut the write short): the next backup keeps the copy that holds the record as
//   it was. PATH is the file's canonical path, and HOST the host name, as an owner file's.
// Marks and paths are percent-encoded. One station runs in a program folder at a time.
struct MemoryLine {
    bool Replacing = false;
    QString Mark;
    QString Path;
    int64_t Number = 0;
    QByteArray Sum;  // hexadecimal
    QString Host;    // of a replacing line; empty in a line written without it
    // The data file a replacing line names.
    std::optional<DataFilePlace> Place() const {
        return DataFilePlace::FromOwnerText(
            (Mark + QStringLiteral("\npath=") + Path + QStringLiteral("\nhost=") + Host).toUtf8());
    }
};

QString MemoryPath(const Station& st) { return st.FilePath(QStringLiteral("data_files.txt")); }

// The lines remembered; false (with why) when a file that stands cannot be read, so that it is
// never written anew without them.
bool ReadMemory(const Station& st, QList<MemoryLine>& lines, QString& why) {
    lines.clear();
    QByteArray bytes;
    if (!textfile::ReadRegularFile(MemoryPath(st), bytes, textfile::MaxTextFileBytes, &why)) {
        struct stat sb {};
        return ::lstat(QFile::encodeName(MemoryPath(st)).constData(), &sb) != 0 && errno == ENOENT;
    }
    auto text = [](const QByteArray& b) { return QString::fromUtf8(QByteArray::fromPercentEncoding(b)); };
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        MemoryLine l;
        bool ok = true;
        if (f.size() == 3 && f[0] == "file") {
            l.Path = text(f[2]);
        } else if ((f.size() == 5 || f.size() == 6) && f[0] == "replacing") {
            l.Replacing = true;
            l.Number = f[2].toLongLong(&ok);
            l.Sum = f[3];
            l.Path = text(f[4]);
            if (f.size() == 6) l.Host = text(f[5]);
        } else {
            continue;
        }
        l.Mark = text(f[1]);
        if (ok && !l.Mark.isEmpty() && !l.Path.isEmpty()) lines << l;
    }
    return true;
}

// Puts the lines in place whole: written aside, synced, renamed over the file, its folder synced.
bool WriteMemory(const Station& st, const QList<MemoryLine>& lines, QString& why) {
    QByteArray bytes;
    auto text = [](const QString& s) { return s.toUtf8().toPercentEncoding(); };
    for (const MemoryLine& l : lines)
        bytes += l.Replacing ? "replacing " + text(l.Mark) + ' ' + QByteArray::number(l.Number) + ' ' +
                                   l.Sum + ' ' + text(l.Path) + ' ' + text(l.Host) + '\n'
                             : "file " + text(l.Mark) + ' ' + text(l.Path) + '\n';
    const QString path = MemoryPath(st);
    QString aside;
    const int fd = CreateAside(path, aside, why);
    if (fd < 0) return false;
    bool ok = textfile::WriteAll(fd, bytes, why);
    if (ok && ::fsync(fd) != 0) {
        why = ErrnoText();
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = ErrnoText();
        ok = false;
    }
    if (ok && std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) != 0) {
        why = ErrnoText();
        ok = false;
    }
    if (!ok) {
        QFile::remove(aside);
        return false;
    }
    SyncFolderOf(path);
    return true;
}

// Remembers that this station has written the data file at `path`, whose place is `mark` now.
void RememberWrittenDataFile(const Station& st, const QString& path, const QString& mark) {
    QList<MemoryLine> lines;
    QString why;
    if (mark.isEmpty() || !ReadMemory(st, lines, why)) return;
    const auto named = std::find_if(lines.begin(), lines.end(),
                                    [&](const MemoryLine& l) { return !l.Replacing && l.Path == path; });
    if (named != lines.end() && named->Mark == mark) return;
    if (named != lines.end())
        named->Mark = mark;
    else
        lines << MemoryLine{false, mark, path, 0, {}, {}};
    if (!WriteMemory(st, lines, why))
        qCWarning(RecordsLog).noquote() << "the data file" << QDir::toNativeSeparators(path)
                                        << "could not be noted as written in" << MemoryPath(st) + ":" << why;
}

// Whether this station has written the data file at `path` (as it names it) in an earlier run.
bool WrittenBefore(const Station& st, const QString& path) {
    QList<MemoryLine> lines;
    QString why;
    ReadMemory(st, lines, why);
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&](const MemoryLine& l) { return !l.Replacing && l.Path == path; });
}

QByteArray RecordSum(const QByteArray& record) {
    return QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex();
}

// Notes, synced, that record `number` of the data file at `place` is replaced by `record`. False
// with why.
bool NoteReplacing(const Station& st, const DataFilePlace& place, int64_t number, const QByteArray& record,
                   QString& why) {
    QList<MemoryLine> lines;
    if (place.Mark.isEmpty()) {
        why = QStringLiteral("the data file's device and inode cannot be looked at");
        return false;
    }
    if (!ReadMemory(st, lines, why)) return false;
    lines << MemoryLine{true, place.Mark, place.At.Folder, number, RecordSum(record), place.At.Host};
    return WriteMemory(st, lines, why);
}

// Drops the replacing lines of the data file at `place`: every one, or those of record `number`
// (a record now written whole), or only the line of its write of `record` (a write put back: the
// record is as an earlier line found it).
void DropReplacing(const Station& st, const DataFilePlace& place, int64_t number = 0,
                   const QByteArray& record = {}) {
    QList<MemoryLine> lines;
    QString why;
    if (!ReadMemory(st, lines, why)) return;
    const QByteArray sum = record.isEmpty() ? QByteArray() : RecordSum(record);
    bool dropped = false;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const MemoryLine& l = lines[i];
        const std::optional<DataFilePlace> named = l.Place();
        if (!l.Replacing || (number != 0 && l.Number != number) || (!sum.isEmpty() && l.Sum != sum) ||
            !named || !place.Owns(*named))
            continue;
        lines.removeAt(i);
        dropped = true;
        if (!sum.isEmpty()) break;
    }
    if (dropped && !WriteMemory(st, lines, why))
        qCWarning(RecordsLog).noquote()
            << "the notes of records replaced could not be dropped from" << MemoryPath(st) + ":" << why;
}

// The records of the data file at `place` (open in `data`) that a replace left other than it
// wrote them: the station did not write them whole.
QSet<int64_t> RecordsNotWrittenWhole(const Station& st, const DataFilePlace& place, const RecordFile& data) {
    QSet<int64_t> numbers;
    QList<MemoryLine> lines;
    QString why;
    ReadMemory(st, lines, why);
    for (const MemoryLine& l : lines) {
        const std::optional<DataFilePlace> named = l.Place();
        if (!l.Replacing || !named || !place.Owns(*named) || l.Number < 1 || l.Number > data.Count())
            continue;
        QByteArray now;
        if (!data.ReadMany(l.Number, 1, now) || RecordSum(now) != l.Sum) numbers << l.Number;
    }
    return numbers;
}

// The records read, compared and written at a time (about 1 MB).
constexpr int64_t ChunkRecords = 512;

// How the first `held` records of the copy at `copy` stand to the data file's records at their
// places: the same byte for byte, the same stones (a record that differs holds the stone the
// file holds there: a replaced record keeps its key), other stones (also when either cannot be
// read whole), or a record that differs is one the station did not write whole (`notWhole`; its
// number in `torn`). `tick` runs before each chunk.
enum class CopyRecords { Same, SameStones, OtherStones, NotWrittenWhole };
CopyRecords CompareCopy(const QString& copy, const RecordFile& data, int64_t held,
                        const QSet<int64_t>& notWhole, int64_t& torn,
                        const std::function<void()>& tick = {}) {
    RecordFile kept;
    if (!kept.Open(copy, resultrec::RecordLength, RecordFile::Mode::ReadOnly))
        return CopyRecords::OtherStones;
    CopyRecords result = CopyRecords::Same;
    QByteArray inCopy, inData;
    for (int64_t first = 1; first <= held; first += ChunkRecords) {
        if (tick) tick();
        const int64_t n = std::min(ChunkRecords, held - first + 1);
        const qsizetype bytes = qsizetype(n) * resultrec::RecordLength;
        if (!kept.ReadMany(first, n, inCopy) || !data.ReadMany(first, n, inData) || inCopy.size() != bytes ||
            inData.size() != bytes)
            return CopyRecords::OtherStones;
        if (std::memcmp(inCopy.constData(), inData.constData(), size_t(bytes)) == 0) continue;
        result = CopyRecords::SameStones;
        for (int64_t i = 0; i < n; ++i) {
            const qsizetype at = qsizetype(i) * resultrec::RecordLength;
            const QByteArray a = QByteArray::fromRawData(inCopy.constData() + at, resultrec::RecordLength);
            const QByteArray b = QByteArray::fromRawData(inData.constData() + at, resultrec::RecordLength);
            if (a == b) continue;
            if (notWhole.contains(first + i)) {
                torn = first + i;
                return CopyRecords::NotWrittenWhole;
            }
            if (records::DataFileKeys::KeyOfRecord(a) != records::DataFileKeys::KeyOfRecord(b))
                return CopyRecords::OtherStones;
        }
    }
    return result;
}

// Why no copy may be written into the backup folder `folder`: it is, or holds, a data file in
// use, which a copy of the same name would be written over. This station's own data file (`data`)
// is told by its device and inode, whatever name or path leads to it; another station's by its
// twin ("<name>.mdb", the name in any case) beside it or by a lock held on it. Empty when it holds
// none. (A data file that shows neither is never taken for a copy either: BackupPlace.)
QString LiveDataFileIn(const QString& folder, const RecordFile& data, const QString& dataPath) {
    RecordFile::Identity mine;
    if (!data.FileIdentity(mine)) return {};
    auto identity = [](const QString& path, RecordFile::Identity& id) {
        struct stat sb {};
        if (::stat(QFile::encodeName(path).constData(), &sb) != 0) return false;
        id = {uint64_t(sb.st_dev), uint64_t(sb.st_ino)};
        return S_ISREG(sb.st_mode);
    };
    const QString dataFile = QStringLiteral("\"") + QDir::toNativeSeparators(dataPath) + QStringLiteral("\"");
    if (RecordFile::Identity id; identity(folder, id) && id == mine)
        return QStringLiteral("it is the data file ") + dataFile;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!entry.endsWith(QStringLiteral(".dpf"), Qt::CaseInsensitive)) continue;
        const QString path = dir.filePath(entry);
        const QString named = QStringLiteral("\"") + QDir::toNativeSeparators(path) + QStringLiteral("\"");
        if (RecordFile::Identity id; identity(path, id) && id == mine)
            return QStringLiteral("it holds the data file ") + dataFile +
                   (QDir::cleanPath(path) == QDir::cleanPath(dataPath)
                        ? QString()
                        : QStringLiteral(" (as ") + named + QStringLiteral(")")) +
                   QStringLiteral(", and a backup there would be written over it");
        // A share that ignores case lists a data file and its twin each as it was first named.
        const auto twin = std::find_if(entries.cbegin(), entries.cend(), [&](const QString& e) {
            return e.size() == entry.size() && e.endsWith(QStringLiteral(".mdb")) &&
                   e.startsWith(entry.chopped(4), Qt::CaseInsensitive);
        });
        if (twin != entries.cend())
            return QStringLiteral("it holds ") + named + QStringLiteral(" with its twin \"") + *twin +
                   QStringLiteral(
                       "\" beside it, another station's data file, which a backup there could be "
                       "written over");
        const int fd = textfile::OpenRegularFile(path, O_RDONLY);
        if (fd < 0) continue;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        ::close(fd);
        if (locked)
            return QStringLiteral("it holds ") + named +
                   QStringLiteral(
                       ", a data file another station is writing into, which a backup there could "
                       "be written over");
    }
    return {};
}

// Where in the backup folder the copies of one data file lie: "<base>.dpf" and "<base>.MDB", with
// "<base>.owner" beside them naming the data file's place. The base is the data file's name for
// the first data file of that name to back up into the folder where nothing stands under it,
// "<name>-<host>-<8 hex digits>" for another. The owner file is held locked for the backup's
// length, so no two stations write one copy at once.
class BackupPlace {
public:
    BackupPlace() = default;
    BackupPlace(const BackupPlace&) = delete;
    BackupPlace& operator=(const BackupPlace&) = delete;
    ~BackupPlace() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Finds the base whose owner file names `place`, or claims a free one, and locks its owner
    // file, waiting at most waitMs for another holder. An owner file is read before anything is
    // opened for writing: one naming another place, or one this station may not read, is
    // another's, and the next name is tried. A file standing without an owner file is never
    // claimed, whatever it holds: it may be another station's data file (its twin missing, no lock
    // held this moment) or that of a share that ignores case, which a copy would be written into,
    // renamed over or renamed away. False with why.
    bool Take(const QString& folder, const QString& name, const DataFilePlace& place, int waitMs,
              QString& why) {
        if (place.Mark.isEmpty()) {
            why = QStringLiteral("the data file's device and inode cannot be looked at");
            return false;
        }
        const QDir dir(folder);
        QStringList bases = {name};
        const QString tag = name + QStringLiteral("-") + HostTag() + QStringLiteral("-") + place.Tag();
        bases << tag;
        for (int k = 2; k <= 9; ++k) bases << tag + QStringLiteral("-") + QString::number(k);
        for (const QString& base : bases) {
            const QString owner = dir.filePath(base + QStringLiteral(".owner"));
            for (int round = 0; round < 3; ++round) {
                const Owner whose = Look(owner, place, why);
                if (whose == Owner::Failed) return false;
                if (whose == Owner::Other) break;
                if (whose == Owner::Missing) {
                    QString standing;
                    if (StandsWithoutOwner(dir, base, standing)) {
                        if (leftAlone_.isEmpty()) leftAlone_ = standing;
                        break;
                    }
                    if (Claim(owner, place, why))
                        claimed_ = true;
                    else if (errno != EEXIST && errno != ENOENT)
                        return false;
                    continue;
                }
                if (!LockWholeFile(fd_, waitMs)) {
                    why = errno == EAGAIN || errno == EACCES
                              ? QStringLiteral("another station is copying into its backup \"") +
                                    QDir::toNativeSeparators(dir.filePath(base + QStringLiteral(".dpf"))) +
                                    QStringLiteral("\"; the next run tries again")
                              : QStringLiteral("its owner file \"") + QDir::toNativeSeparators(owner) +
                                    QStringLiteral("\" could not be locked: ") + ErrnoText();
                    return false;
                }
                const QString copy = dir.filePath(base + QStringLiteral(".dpf"));
                if (const QString now = CopyState(copy); !named_.Copy.isEmpty() && named_.Copy != Writing &&
                                                         !now.isEmpty() && now != named_.Copy) {
                    // Written since this station's last backup, by another program or station (a
                    // data file copied over it, in use now): not this data file's copy any more.
                    // (A backup of this station's that stopped part way left "writing": its copy
                    // is taken up again.)
                    ::close(fd_);
                    fd_ = -1;
                    if (leftAlone_.isEmpty()) leftAlone_ = copy;
                    changedSince_ = true;
                    break;
                }
                base_ = dir.filePath(base);
                RemoveLeftAsides(dir, base);
                if (idUnsure_) NoteIdUnsure(place);
                if (named_.Copy != Writing) {
                    named_.Copy = Writing;
                    Rewrite();
                }
                why.clear();
                return true;
            }
        }
        why = QStringLiteral("no name of its own is free there");
        return false;
    }
    // The copies' path without the suffix.
    const QString& Base() const { return base_; }
    // Notes in the owner file (held) the copy as the backup left it, so that one written by any
    // other since is known at the next backup. Until then the owner file says it is being written.
    void NoteCopyWritten() {
        const QString now = CopyState(base_ + QStringLiteral(".dpf"));
        if (fd_ < 0 || now == named_.Copy) return;
        named_.Copy = now;
        Rewrite();
    }
    // Whether the file LeftAlone names is a copy its owner file names as this data file's, written
    // by another since this station's last backup.
    bool LeftAloneChangedSince() const { return changedSince_; }
    // A file without an owner file that was left as it stands when this data file's copies took a
    // name of their own (only when they took it now, so that it is told once).
    QString LeftAlone() const { return claimed_ ? leftAlone_ : QString(); }
    // A copy whose owner file is an earlier version's naming this host and path, left as it stands
    // when this data file's copies took a name of their own (told once, as LeftAlone).
    QString FormerOwner() const { return claimed_ ? formerOwner_ : QString(); }
    // The copies were taken as this data file's though the machine's id is not the one their owner
    // file names (DataFilePlace::IdUnsure), and that is to be told now (once: the owner file keeps
    // that it was).
    bool IdUnsureToTell() const { return idUnsureToTell_; }

private:
    enum class Owner { Mine, Other, Missing, Failed };
    // What the owner file says of its copy while a backup writes it.
    static inline const QString Writing = QStringLiteral("writing");

    static QString HostTag() {
        QString host = QSysInfo::machineHostName().left(32);
        for (QChar& c : host)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
                c != QLatin1Char('_'))
                c = QLatin1Char('_');
        return host.isEmpty() ? QStringLiteral("host") : host;
    }

    // Whose the owner file says the copies are; Mine keeps it open for writing in fd_. It is read
    // first, so that another's is never opened for writing.
    Owner Look(const QString& owner, const DataFilePlace& place, QString& why) {
        const QString named = QStringLiteral("\"") + QDir::toNativeSeparators(owner) + QStringLiteral("\"");
        const int fd = textfile::OpenRegularFile(owner, O_RDONLY, &why);
        if (fd < 0) {
            if (errno == ENOENT) return Owner::Missing;
            // Something other than an owner file stands there (a folder, a pipe), or one this
            // station may not read: not this one's.
            if (errno == EISDIR || errno == ENXIO || errno == ELOOP || errno == EACCES || errno == EPERM)
                return Owner::Other;
            why = named + QStringLiteral(": ") + why;
            return Owner::Failed;
        }
        const QByteArray text = OwnerFileText(fd);
        ::close(fd);
        const std::optional<DataFilePlace> whose = DataFilePlace::FromOwnerText(text);
        if (!whose) {
            // An earlier version's owner file naming this host and path: perhaps this data file's
            // copies, perhaps those of another computer with that host name and path. Left as it
            // stands, and told.
            if (text.left(text.indexOf('\n')) == place.FormerText() && formerOwner_.isEmpty())
                formerOwner_ = owner.chopped(6) + QStringLiteral(".dpf");
            return Owner::Other;
        }
        if (!place.Owns(*whose)) return Owner::Other;
        const int held = textfile::OpenRegularFile(owner, O_RDWR, &why);
        if (held < 0) {
            if (errno == ENOENT) return Owner::Missing;
            why = QStringLiteral("its owner file ") + named +
                  QStringLiteral(" names this data file but cannot be opened for writing: ") + why;
            return Owner::Failed;
        }
        // Read again from what is held: another file may have taken the name meanwhile.
        const std::optional<DataFilePlace> heldNamed = DataFilePlace::FromOwnerText(OwnerFileText(held));
        if (!heldNamed || !place.Owns(*heldNamed)) {
            ::close(held);
            return Owner::Other;
        }
        fd_ = held;
        idUnsure_ = !place.At.SameAs(heldNamed->At);
        named_ = *heldNamed;
        return Owner::Mine;
    }

    // A copy's state: its inode, size and status change time, which any write into it changes and
    // no program can set back (the device is left out: a share mounted again numbers it anew).
    // Empty when it is missing.
    static QString CopyState(const QString& copy) {
        struct stat sb {};
        if (::lstat(QFile::encodeName(copy).constData(), &sb) != 0) return {};
        return QStringLiteral("%1:%2:%3.%4")
            .arg(qulonglong(sb.st_ino))
            .arg(qlonglong(sb.st_size))
            .arg(qlonglong(sb.st_ctim.tv_sec))
            .arg(qlonglong(sb.st_ctim.tv_nsec), 9, 10, QLatin1Char('0'));
    }

    // Writes what the owner file names (named_) into it again, in place, under its lock.
    void Rewrite() {
        const QByteArray text = named_.OwnerText();
        if (::pwrite(fd_, text.constData(), size_t(text.size()), 0) != text.size() ||
            ::ftruncate(fd_, text.size()) != 0 || !SyncBackup(fd_, BackupSync::OwnerInPlace))
            qCWarning(RecordsLog).noquote()
                << "the owner file" << QDir::toNativeSeparators(base_ + QStringLiteral(".owner"))
                << "could not be written:" << ErrnoText();
    }

    // The copies are taken though only the machine's id differs from what their owner file names:
    // logged at each run, and told once, which the owner file (held locked) then keeps.
    void NoteIdUnsure(const DataFilePlace& place) {
        const auto idText = [](const QString& id) {
            return id.isEmpty() ? QStringLiteral("none") : QStringLiteral("\"") + id + QStringLiteral("\"");
        };
        qCInfo(RecordsLog).noquote()
            << "the backup" << QDir::toNativeSeparators(base_ + QStringLiteral(".dpf"))
            << "was made with machine id" << idText(named_.At.Machine) << "and this computer's is"
            << idText(place.At.Machine) + QStringLiteral(";")
            << "the host name, the data file's path, device and inode are as its owner "
               "file names them, and the backup goes on in it";
        if (named_.At.MachineUnsure) return;
        idUnsureToTell_ = true;
        named_.At.MachineUnsure = true;
        Rewrite();
    }

    // Whether anything stands under `base` though no owner file names its data file; the first
    // such regular file goes into `standing`, to be told.
    static bool StandsWithoutOwner(const QDir& dir, const QString& base, QString& standing) {
        const QString dpf = dir.filePath(base + QStringLiteral(".dpf")),
                      mdb = dir.filePath(base + QStringLiteral(".MDB"));
        struct stat copy {};
        struct stat twin {};
        const bool copyStands = ::lstat(QFile::encodeName(dpf).constData(), &copy) == 0;
        const bool twinStands = ::lstat(QFile::encodeName(mdb).constData(), &twin) == 0;
        if (!copyStands && !twinStands) return false;
        if (copyStands && S_ISREG(copy.st_mode))
            standing = dpf;
        else if (twinStands && S_ISREG(twin.st_mode))
            standing = mdb;
        return true;
    }

    // Puts an owner file naming `place` in place whole (written aside, then given its name only
    // where none stands). False with errno EEXIST when another station put one there first.
    bool Claim(const QString& owner, const DataFilePlace& place, QString& why) {
        QString aside;
        const int fd = CreateAside(owner, aside, why);
        if (fd < 0) return false;
        bool ok = textfile::WriteAll(fd, place.OwnerText(), why);
        if (ok && !SyncBackup(fd, BackupSync::AsideBeforeRename)) {
            why = ErrnoText();
            ok = false;
        }
        ok = ::close(fd) == 0 && ok;
        if (ok && !RenameNoReplace(aside, owner)) {
            const int e = errno;
            why = ErrnoText();
            QFile::remove(aside);
            errno = e;
            return false;
        }
        if (!ok) {
            QFile::remove(aside);
            errno = EIO;
            return false;
        }
        SyncFolderOf(owner);
        return true;
    }

    // Files a run of this station left half made (it ended before it renamed them), found once
    // the owner file is held: no other station writes under this base.
    static void RemoveLeftAsides(const QDir& dir, const QString& base) {
        const QStringList starts = {base + QStringLiteral(".dpf.part-"), base + QStringLiteral(".MDB.part-"),
                                    base + QStringLiteral(".owner.part-")};
        for (const QString& entry : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
            for (const QString& start : starts)
                if (entry.startsWith(start) && entry.size() == start.size() + 8)
                    QFile::remove(dir.filePath(entry));
        }
    }

    QString base_;
    int fd_ = -1;
    bool claimed_ = false;
    bool idUnsure_ = false;
    bool idUnsureToTell_ = false;
    bool changedSince_ = false;
    DataFilePlace named_;  // what the held owner file names
    QString leftAlone_;
    QString formerOwner_;
};

// The run's backup of the data file, made under the file's lock just before the run's first write
// into it, so that no record is seen half written and the copy is the file as that save found it.
// The copy's records are compared byte for byte with the file's first records: where each is the
// same, only the records appended since are added to the copy (in place, synced); otherwise a
// whole new copy is written beside it, synced and renamed over it. Nothing else tells which
// records changed, so a record replaced by any station, or a write that a crash cut short, is
// found however it came. Where the file is shorter than the copy, or holds another stone's key
// where the copy holds a record (a replaced record keeps its key; a file cut short and grown
// again does not), or holds a record as it was before a replace the station did not write whole
// (`notWhole`), the old copy is first kept under a dated name.
class DataFileBackup {
public:
    DataFileBackup(Station& st, const RecordFile& data, const QString& copy, const QSet<int64_t>& notWhole)
        : st_(st), data_(data), copy_(copy), notWhole_(notWhole) {
        clock_.start();
    }
    ~DataFileBackup() {
        if (busy_) st_.View().ShowBusy(QString());
    }
    bool Make() {
        records_ = data_.Count();
        const int64_t held = QFileInfo(copy_).isFile() ? QFileInfo(copy_).size() / resultrec::RecordLength : 0;
        bool whole = held == 0;
        if (held > records_) {
            whole = keepOld_ = true;
        } else if (held > 0) {
            whole = !Compare(held);
        }
        const bool made = whole ? WriteWhole() : Append(held);
        // A note of an earlier form of this backup, telling that a record was replaced: the copy
        // made now holds the file as it stands either way.
        if (made) QFile::remove(copy_ + QStringLiteral(".replaced"));
        return made;
    }
    // The dated name the old copy is kept under, when it was.
    const QString& KeptAs() const { return keptAs_; }
    // The record the station did not write whole that the old copy was kept for; 0 when none.
    int64_t Torn() const { return torn_; }
    // Why the backup was not made.
    const QString& Why() const { return why_; }

private:
    // Shows that the backup is under way once it has taken longer than a moment; before a sync,
    // once it has taken half that (the sync of what was written takes about as long again).
    void Tick(bool beforeSync = false) {
        if (busy_ || clock_.elapsed() * (beforeSync ? 2 : 1) < st_.records.BackupBusyAfterMs) return;
        busy_ = true;
        st_.View().ShowBusy(QStringLiteral("Copying the data file to the backup folder..."));
    }

    bool Failed(const QString& why) {
        if (why_.isEmpty()) why_ = why;
        return false;
    }

    // Whether the copy's `held` records are the file's first records byte for byte; where one is
    // not, whether it still holds the same stone and the file's record was written whole (keepOld_
    // set when not: a copy that cannot be read is kept aside as it is, as one that differs).
    bool Compare(int64_t held) {
        switch (CompareCopy(copy_, data_, held, notWhole_, torn_, [this] { Tick(); })) {
        case CopyRecords::Same: return true;
        case CopyRecords::SameStones: return false;
        case CopyRecords::OtherStones:
        case CopyRecords::NotWrittenWhole: break;
        }
        keepOld_ = true;
        return false;
    }

    // Writes the file's records from `first` on to `fd`; false when one could not be read or
    // written.
    bool WriteRecords(int fd, int64_t first) {
        QByteArray chunk;
        for (; first <= records_; first += ChunkRecords) {
            Tick();
            const int64_t n = std::min(ChunkRecords, records_ - first + 1);
            if (!data_.ReadMany(first, n, chunk) || chunk.size() != qsizetype(n) * resultrec::RecordLength)
                return Failed(QStringLiteral("the data file could not be read"));
            if (QString why; !textfile::WriteAll(fd, chunk, why)) return Failed(why);
        }
        return true;
    }

    // The records appended since the copy was made, added to it and synced. The copy is first cut
    // back to its whole records (a run that ended while it appended may have left part of one),
    // and cut back to them again when the new ones cannot all be written.
    bool Append(int64_t held) {
        QString why;
        const int fd = textfile::OpenRegularFile(copy_, O_WRONLY, &why);
        if (fd < 0) return Failed(why);
        const off_t kept = off_t(held) * resultrec::RecordLength;
        bool ok = ::ftruncate(fd, kept) == 0 && ::lseek(fd, kept, SEEK_SET) == kept;
        if (!ok) Failed(ErrnoText());
        ok = ok && WriteRecords(fd, held + 1);
        if (ok && !SyncBackup(fd, BackupSync::AppendedRecords)) ok = Failed(ErrnoText());
        if (!ok && ::ftruncate(fd, kept) == 0) SyncBackup(fd, BackupSync::AppendedRecords);
        ::close(fd);
        return ok;
    }

    // A whole copy written beside the old one under a name of its own, synced and renamed over
    // it; the old copy first moved to a dated name where it is kept.
    bool WriteWhole() {
        QString part, why;
        const int fd = CreateAside(copy_, part, why);
        if (fd < 0) return Failed(why);
        bool ok = WriteRecords(fd, 1);
        Tick(true);
        if (ok && !SyncBackup(fd, BackupSync::AsideBeforeRename)) ok = Failed(ErrnoText());
        if (::close(fd) != 0 && ok) ok = Failed(ErrnoText());
        if (ok && keepOld_) {
            keptAs_ = KeepUnderDatedName(copy_);
            if (keptAs_.isEmpty())
                ok = Failed(QStringLiteral("the old backup could not be kept under a dated name"));
        }
        if (ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy_).constData()) != 0)
            ok = Failed(ErrnoText());
        if (!ok) {
            QFile::remove(part);
            return false;
        }
        SyncFolderOf(copy_);
        return true;
    }

    Station& st_;
    const RecordFile& data_;
    const QString copy_;
    const QSet<int64_t> notWhole_;
    int64_t torn_ = 0;
    QElapsedTimer clock_;
    bool busy_ = false;
    int64_t records_ = 0;
    bool keepOld_ = false;
    QString keptAs_;
    QString why_;
};

// The rows of each table of a SQLite file (by the table's name in lower case); false when it
// cannot be read as one.
bool TableRows(const QString& path, QHash<QString, qint64>& rows) {
    SqliteFile db(path, SqliteFile::Access::ReadOnly);
    if (!db.IsOpen()) return false;
    QStringList tables;
    {
        QSqlQuery q(db.Db());
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) return false;
        while (q.next()) tables << q.value(0).toString();
    }
    for (const QString& table : tables) {
        if (sqlname::IsReserved(table)) continue;
        QSqlQuery q(db.Db());
        if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + sqlname::Quoted(table)) || !q.next())
            return false;
        rows[table.toLower()] = q.value(0).toLongLong();
    }
    return true;
}

// Whether the twin holds fewer rows of a table than the copy of it held (or cannot be read as a
// database where the copy can). A copy that is no database holds no rows that could be lost.
bool TwinLostRows(const QString& twin, const QString& copy) {
    QHash<QString, qint64> held, now;
    if (!TableRows(copy, held)) return false;
    if (!TableRows(twin, now)) return true;
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (now.value(it.key(), 0) < it.value()) return true;
    return false;
}

// The twin's copy: left as it is when it already holds the twin's bytes (nothing in the station
// writes into the twin, so it seldom changes); otherwise made anew beside it under a name of its
// own, synced and renamed over it. Where the twin lost rows the copy held, the old copy is first
// kept under a dated name (`keptAs`). Only regular files are opened, without blocking. False with
// why (the twin's own cause: the caller names the twin).
bool CopyTwin(const QString& from, const QString& to, QString& keptAs, QString& why) {
    QString whyNot;
    const int twin = textfile::OpenRegularFile(from, O_RDONLY, &whyNot);
    if (twin < 0) {
        if (errno == ENOENT) return true;  // no twin to back up
        why = whyNot;
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closeTwin{twin};
    auto readAll = [](int fd, QByteArray& bytes) {
        bytes.clear();
        char buffer[1 << 16];
        for (;;) {
            const ssize_t r = ::read(fd, buffer, sizeof buffer);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            if (r == 0) return true;
            bytes.append(buffer, r);
        }
    };
    QByteArray bytes;
    if (!readAll(twin, bytes)) {
        why = QStringLiteral("it could not be read: ") + ErrnoText();
        return false;
    }
    const int old = textfile::OpenRegularFile(to, O_RDONLY, &whyNot);
    const bool copyStands = old >= 0;
    if (copyStands) {
        QByteArray held;
        const bool same = readAll(old, held) && held == bytes;
        ::close(old);
        if (same) return true;
    }
    QString part;
    const int fd = CreateAside(to, part, why);
    if (fd < 0) return false;
    bool ok = textfile::WriteAll(fd, bytes, why);
    if (ok && !SyncBackup(fd, BackupSync::AsideBeforeRename)) {
        ok = false;
        why = ErrnoText();
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = ErrnoText();
    }
    if (ok && copyStands && TwinLostRows(part, to)) {
        keptAs = KeepUnderDatedName(to);
        if (keptAs.isEmpty()) {
            ok = false;
            why = QStringLiteral("the old backup of its twin could not be kept under a dated name");
        }
    }
    if (ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0) {
        ok = false;
        why = ErrnoText();
    }
    if (!ok) {
        QFile::remove(part);
        return false;
    }
    SyncFolderOf(to);
    return true;
}

// What the run's backup step came to, told once the data file's lock is let go.
struct BackupOutcome {
    QString Failed;      // why the backup was not made
    QString TwinFailed;  // why the twin's copy was not made (the data file's was)
    QString KeptAs;      // the old copy's dated name, when the file no longer holds what it held
    int64_t Torn = 0;    // the record not written whole that the old copy was kept for
    QString TwinKeptAs;  // the twin's old copy's dated name, when the twin lost rows it held
    QString LeftAlone;   // a file without an owner file, left as it stands
    bool LeftAloneChanged = false;  // LeftAlone: a copy of this data file's, written by another since
    QString FormerOwner;  // a copy an earlier version's owner file names by this host and path
    bool IdUnsure = false;  // the copies were taken though only the machine's id differs, told now
    QString Copy;        // the data file's copy in the backup folder
};

// The data file (open and locked in `data`) and its twin copied to the backup folder once a run,
// before this station first writes into the data file (a copy at every open made each save cost
// as much as the file). The copies are this data file's own, whoever else backs up into the
// folder, and locked while they are written. A backup folder that is, or holds, a data file in use
// takes no copy.
void BackUpDataFileOnce(Station& st, const QString& dataPath, const RecordFile& data, BackupOutcome& outcome) {
    auto& done = st.records.BackedUpDataFiles;
    if (dataPath.isEmpty() || done.contains(dataPath)) return;
    done << dataPath;
    const QString folder = BackupFolder(st);
    BackupPlace place;
    QString why;
    if (const QString live = LiveDataFileIn(folder, data, dataPath); !live.isEmpty()) {
        why = live + QStringLiteral("; name another folder as backup_folder in [records] of \"station.ini\"");
    } else if (!QDir().mkpath(folder)) {
        why = QStringLiteral("the folder cannot be made");
    } else if (const DataFilePlace dataPlace = DataFilePlace::Of(dataPath, st.seams.MachineIdFiles);
               place.Take(folder, DataFileName(st), dataPlace, st.records.LockWaitMs, why)) {
        outcome.Copy = place.Base() + QStringLiteral(".dpf");
        DataFileBackup backup(st, data, outcome.Copy, RecordsNotWrittenWhole(st, dataPlace, data));
        const bool made = backup.Make();
        place.NoteCopyWritten();
        if (!made) {
            why = backup.Why().isEmpty() ? QStringLiteral("the copy could not be written") : backup.Why();
        } else {
            // A record a replace left not whole is now kept as it was in the old copy (or no copy
            // held it): the notes of the file's replaces have served.
            DropReplacing(st, dataPlace);
            CopyTwin(TwinPath(st), place.Base() + QStringLiteral(".MDB"), outcome.TwinKeptAs,
                     outcome.TwinFailed);
        }
        outcome.KeptAs = backup.KeptAs();
        outcome.Torn = backup.Torn();
        outcome.LeftAlone = place.LeftAlone();
        outcome.LeftAloneChanged = place.LeftAloneChangedSince();
        outcome.FormerOwner = place.FormerOwner();
        outcome.IdUnsure = place.IdUnsureToTell();
    }
    outcome.Failed = why;
}

// Tells the operator what the backup step came to.
void TellBackupOutcome(Station& st, const BackupOutcome& outcome) {
    const QString dataName = QFileInfo(ResultDataFilePath(st)).fileName();
    auto tell = [&st](const QString& text, PromptIcon icon) {
        qCWarning(RecordsLog).noquote() << text;
        st.Ask().Message(text, SaveTitle, icon);
    };
    if (!outcome.LeftAlone.isEmpty() && outcome.LeftAloneChanged)
        tell(QStringLiteral("The backup folder holds \"") + QDir::toNativeSeparators(outcome.LeftAlone) +
                 QStringLiteral("\", which its owner file names as the backup of the data file \"") +
                 dataName +
                 QStringLiteral(
                     "\", but it was written by another program or station since this station's last "
                     "backup (or a run of this station stopped in the middle of it): it may now be another "
                     "station's data file. It is left as it stands; the backup of the data file is \"") +
                 QDir::toNativeSeparators(outcome.Copy) + QStringLiteral("\"."),
             PromptIcon::Warning);
    else if (!outcome.LeftAlone.isEmpty())
        tell(QStringLiteral("The backup folder holds \"") + QDir::toNativeSeparators(outcome.LeftAlone) +
                 QStringLiteral(
                     "\" without an owner file naming its data file: it may be another station's "
                     "data file or copy, whatever it holds. It is left as it stands; the backup of the "
                     "data file \"") +
                 dataName + QStringLiteral("\" is \"") + QDir::toNativeSeparators(outcome.Copy) +
                 QStringLiteral("\"."),
             PromptIcon::Information);
    if (!outcome.FormerOwner.isEmpty())
        tell(QStringLiteral("The backup folder holds \"") + QDir::toNativeSeparators(outcome.FormerOwner) +
                 QStringLiteral("\", whose owner file names this computer's host name and the data file's "
                                "path, as earlier versions did, but not the computer itself: another "
                                "computer with that host name and path may have made it. It is left as it "
                                "stands (remove it once it is known to be no other's); the data file's backup "
                                "is \"") +
                 QDir::toNativeSeparators(outcome.Copy) + QStringLiteral("\"."),
             PromptIcon::Information);
    if (outcome.IdUnsure)
        tell(
            QStringLiteral("This computer's machine id (/etc/machine-id) is not the one the backup \"") +
                QDir::toNativeSeparators(outcome.Copy) + QStringLiteral("\" of the data file \"") + dataName +
                QStringLiteral(
                    "\" was made with, while the host name and the data file's path, device and inode are as "
                    "they were. The backup goes on in that copy: the id may be made anew at each start. It "
                    "cannot tell this computer from another one whose disk is a copy of this one's (a cloned "
                    "image), whose station would back up into the same copy.\r\nGive each computer a machine "
                    "id of its own that stays. If this computer is such a copy, name a backup folder of its "
                    "own as backup_folder in [records] of \"station.ini\"."),
            PromptIcon::Information);
    if (!outcome.KeptAs.isEmpty() && outcome.Torn > 0)
        tell(QStringLiteral("Record ") + QString::number(outcome.Torn) +
                 QStringLiteral(" of the data file \"") + dataName +
                 QStringLiteral(
                     "\" was not written whole: a replace of it was cut short. The backup that holds "
                     "it as it was is kept as \"") +
                 QDir::toNativeSeparators(outcome.KeptAs) +
                 QStringLiteral("\", and a new backup of the data file as it stands was made."),
             PromptIcon::Warning);
    else if (!outcome.KeptAs.isEmpty())
        tell(QStringLiteral("The data file \"") + dataName +
                 QStringLiteral("\" no longer holds what its backup held (it is shorter, or holds other "
                                "stones in the place of some). The old backup is kept as \"") +
                 QDir::toNativeSeparators(outcome.KeptAs) +
                 QStringLiteral("\", and a new backup of the data file as it stands was made."),
             PromptIcon::Warning);
    if (!outcome.TwinKeptAs.isEmpty())
        tell(QStringLiteral("The database twin \"") + QFileInfo(TwinPath(st)).fileName() +
                 QStringLiteral("\" of the data file holds fewer rows than its backup held. The old "
                                "backup is kept as \"") +
                 QDir::toNativeSeparators(outcome.TwinKeptAs) +
                 QStringLiteral("\", and a new backup of the twin as it stands was made."),
             PromptIcon::Warning);
    QString failed;
    if (!outcome.Failed.isEmpty())
        failed = QStringLiteral("The data file could not be copied to the backup folder \"") +
                 QDir::toNativeSeparators(BackupFolder(st)) + QStringLiteral("\": ") + outcome.Failed +
                 QStringLiteral(".");
    else if (!outcome.TwinFailed.isEmpty())
        failed = QStringLiteral("The database twin \"") + QDir::toNativeSeparators(TwinPath(st)) +
                 QStringLiteral("\" of the data file could not be copied to the backup folder \"") +
                 QDir::toNativeSeparators(BackupFolder(st)) + QStringLiteral("\": ") + outcome.TwinFailed +
                 QStringLiteral(".");
    if (!failed.isEmpty()) {
        qCWarning(RecordsLog).noquote() << failed;
        if (!st.records.BackupErrorReported) {
            st.records.BackupErrorReported = true;
            st.Ask().Message(failed, SaveTitle, PromptIcon::Warning);
        }
    }
}

// The copy in the backup folder whose owner file names the data file at `dataPath` (the file
// itself; where it is missing, its path on this computer), found by reading only (nothing is
// locked or written); empty when none stands.
QString BackupCopyOf(const Station& st, const QString& dataPath) {
    const QDir dir(BackupFolder(st));
    const DataFilePlace place = DataFilePlace::Of(dataPath, st.seams.MachineIdFiles);
    for (const QString& owner :
         dir.entryList({QStringLiteral("*.owner")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const int fd = textfile::OpenRegularFile(dir.filePath(owner), O_RDONLY);
        if (fd < 0) continue;
        const std::optional<DataFilePlace> named = DataFilePlace::FromOwnerText(OwnerFileText(fd));
        ::close(fd);
        const bool names = named && (place.Mark.isEmpty() ? place.WasAt(*named) : place.Owns(*named));
        const QString copy = dir.filePath(owner.chopped(6) + QStringLiteral(".dpf"));
        if (names && QFileInfo(copy).isFile()) return copy;
    }
    return {};
}

// Yes and No; defaultNo puts Enter on No. A warning shows the critical icon, a plain question
// the question's.
bool Confirmed(Station& st, const QString& text, const QString& title, bool defaultNo = false,
               PromptIcon icon = PromptIcon::Critical) {
    const auto byDefault = defaultNo ? std::optional(PromptAnswer::No) : std::nullopt;
    return st.Ask().Ask(text, title, icon, PromptButtons::YesNo, byDefault) == PromptAnswer::Yes;
}

// The look-up for a save into the data file at `path`: a build of it under way since the file was
// opened is taken over, once it is ready.
records::DataFileKeys& Keys(Station& st, const QString& path) {
    auto& rec = st.records;
    if (const auto build = std::move(rec.DataFileKeysBuild); build && build->Path() == path) {
        if (!build->Ready()) Tell(st.seams.SaveStepReached, QStringLiteral("keys awaited"));
        if (auto built = build->Take()) rec.DataFileKeys = std::move(built);
    }
    if (!rec.DataFileKeys) rec.DataFileKeys = std::make_shared<records::DataFileKeys>();
    return *rec.DataFileKeys;
}

// The look-up of a data file that has none is built off the event loop from its opening on.
void StartBuildingKeys(Station& st, const QString& path) {
    auto& rec = st.records;
    if (rec.DataFileRecordCount < 2 || (rec.DataFileKeys && rec.DataFileKeys->Path() == path) ||
        (rec.DataFileKeysBuild && rec.DataFileKeysBuild->Path() == path))
        return;
    rec.DataFileKeysBuild = std::make_shared<records::DataFileKeysBuild>(path, st.seams.DataFileKeysBuildStarts);
}

// Puts the record `number` back as it was (`before`) after a write into it failed part way:
// only the bytes that differ now are written, so that the limit or the fault that cut the write
// short (a file-size limit, a share's error) does not cut this one. The caller holds the file's
// lock. False with why when it could not be.
bool PutRecordBack(RecordFile& file, int64_t number, const QByteArray& before, QString& why) {
    QByteArray now;
    int first = 0, last = int(before.size());
    if (file.ReadMany(number, 1, now) && now.size() == before.size()) {
        while (first < last && now[first] == before[first]) ++first;
        while (last > first && now[last - 1] == before[last - 1]) --last;
        if (first == last) return true;
    }
    return file.WritePart(number, first, before.mid(first, last - first), &why);
}

// What the save says of a record it could not put back after a failed write, and where the
// record's last copy is.
QString DamagedRecordText(const Station& st, const QString& path, int64_t number, const QString& why) {
    const QString copy = BackupCopyOf(st, path);
    const QString n = QString::number(number);
    QString text = QStringLiteral(". Record ") + n + QStringLiteral(" of \"") +
                   QDir::toNativeSeparators(path) +
                   QStringLiteral("\" may be damaged: it could not be written back as it was (") + why +
                   QStringLiteral(")");
    if (!copy.isEmpty() && QFileInfo(copy).size() >= number * resultrec::RecordLength)
        return text + QStringLiteral("; its last copy is record ") + n + QStringLiteral(" of the backup \"") +
               QDir::toNativeSeparators(copy) + QStringLiteral("\"");
    return text + QStringLiteral("; no backup holds a copy of it");
}

// How this station has used the data file at `path`, now that it is missing (a link to it
// included, whose target is missing): opened or written in this run, backed up (a copy in the
// backup folder names it), or written in an earlier run (the program folder remembers it). Empty
// when it is there, or was never seen: a new data file is then made without a question.
QString MissingDataFileSeen(const Station& st, const QString& path) {
    struct stat sb {};
    if (::stat(QFile::encodeName(path).constData(), &sb) == 0 || errno != ENOENT) return {};
    if (st.records.SeenDataFiles.contains(path))
        return QStringLiteral("this station has used it in this run");
    const QString copy = BackupCopyOf(st, path);
    if (copy.isEmpty())
        return WrittenBefore(st, path) ? QStringLiteral("this station has saved stones into it before")
                                       : QString();
    // A copy made while the file was empty holds no record to count.
    const qint64 held = QFileInfo(copy).size() / resultrec::RecordLength;
    if (held == 0)
        return QStringLiteral("this station has backed it up to \"") + QDir::toNativeSeparators(copy) +
               QStringLiteral("\"");
    return QStringLiteral("its backup \"") + QDir::toNativeSeparators(copy) + QStringLiteral("\" holds ") +
           QString::number(held) + QLatin1String(held == 1 ? " record of it" : " records of it");
}

// Asked before a data file this station has used, and that is missing now, is made anew: a shared
// folder that is away (an empty mount point) looks like a new installation, and a new file made
// there would hide the stones of the old one once it is back. Yes makes it.
bool NewDataFileWanted(Station& st, const QString& path, const QString& seen) {
    const QString target = QFileInfo(path).symLinkTarget();
    const QString text =
        QStringLiteral("The data file \"") + QDir::toNativeSeparators(path) + QStringLiteral("\"") +
        (target.isEmpty()
             ? QString()
             : QStringLiteral(" (a link to \"") + QDir::toNativeSeparators(target) + QStringLiteral("\")")) +
        QStringLiteral(" is missing, though ") + seen +
        QStringLiteral(
            ". Is the shared folder that holds it there? A shared folder that is away may look like an "
            "empty folder, and a new data file made there would hide the stones saved in the old one "
            "once it is back.\n\nMake a new, empty data file (for a new installation)?");
    const bool wanted = Confirmed(st, text, SaveTitle, true);
    qCWarning(RecordsLog).noquote() << "the data file" << QDir::toNativeSeparators(path) << "is missing:"
                                    << (wanted ? "a new one is asked for" : "no new one is made");
    return wanted;
}

// The data file's folder, and its twin made from "DBF.MDB" where it is missing.
void MakeDataFolderAndTwin(Station& st, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString twin = TwinPath(st);
    const QString templ = st.FilePath(QStringLiteral("DBF.MDB"));
    // Nothing stands there, not even a link whose target is missing.
    struct stat sb {};
    if (::lstat(QFile::encodeName(twin).constData(), &sb) != 0 && errno == ENOENT &&
        QFileInfo(templ).isFile())
        QFile::copy(templ, twin);
}

// How a stone is written into the data file: the save's way (Auto-In as set, the stone's row
// noted before the record is written) or the fancy report's (the serial as typed, no row).
struct StoneWrite {
    bool AutoSerial = false;
    bool NoteRow = false;
    // Asks whether the record of the same stone is replaced.
    std::function<bool()> Replace;
};

// The operator's answer to "Already Exists!!", and the record it was asked about.
struct ReplaceAnswer {
    int64_t Record = 0;
    bool Replace = false;
};

// The record number the stone goes to, 0 when nothing is written: the operator declined to
// replace its match. A match the operator was not asked about (`answered` names another record,
// or none) gives 0 with `askAbout` set to it. With Auto-In the serial box's text is raised past
// every stored serial of the kapan and lot. ResultReadBuffer is left holding the record matched,
// or else the last record.
int64_t ChooseRecordNumber(Station& st, RecordFile& file, const records::DataFileKeys& keys, QString& serial,
                           const StoneWrite& how, const std::optional<ReplaceAnswer>& answered,
                           int64_t& askAbout) {
    askAbout = 0;
    // A stone the operator chose not to write over its match stays unwritten, even where the match
    // is gone since.
    const bool declined = answered && !answered->Replace;
    const int64_t count = keys.Records();
    if (count == 0) return declined ? 0 : 1;
    const auto& boxes = st.records.Entry.TxtEntries;
    auto keyOf = [&](const QString& s) { return records::DataFileKeys::KeyOf(boxes[4], boxes[5], s); };
    auto readBack = [&](int64_t n) {
        QByteArray bytes;
        if (file.ReadMany(n, 1, bytes)) st.records.ResultReadBuffer.SetBytes(bytes);
    };
    if (how.AutoSerial) {
        // Raised until no record holds it, so the serial ends unused.
        serial = QStringLiteral("1");
        while (keys.Find(file, keyOf(serial)) > 0)
            serial = QString::number(num::Nearest(num::ReadNumber(serial)) + 1, 'f', 0);
    } else if (const int64_t n = keys.Find(file, keyOf(serial)); n > 0) {
        if (!answered || answered->Record != n) {
            askAbout = n;
            return 0;
        }
        readBack(n);
        return answered->Replace ? n : 0;
    } else if (declined) {
        return 0;
    }
    readBack(count);
    return count + 1;
}

// Why the stone cannot go into its record as it stands: its kapan, lot or serial (as typed; the
// serial that Auto-In gives is a number) or the data file name holds a character that Windows-1252
// has no code for. The record would store a "?" for it while the stone's row keeps the character,
// so the stone's key would never find its own record or row again. Empty when all can be stored.
// (The reports' saves have put kapan and lot in their stored form, blank-padded, before: the
// blanks at the end are not shown.)
QString UnstorableIdentity(const Station& st, const StoneWrite& how, const QString& serial) {
    const auto& boxes = st.records.Entry.TxtEntries;
    const std::pair<QString, QString> typed[] = {
        {QStringLiteral("kapan"), boxes[4]}, {QStringLiteral("lot"), boxes[5]}, {QStringLiteral("serial"), serial}};
    for (auto [field, text] : typed) {
        if (field == QLatin1String("serial") && how.AutoSerial) continue;
        const QString c = textfile::FirstWithoutCp1252Code(text);
        if (c.isEmpty()) continue;
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
        return QStringLiteral("the ") + field + QStringLiteral(" \"") + text + QStringLiteral("\" holds \"") + c +
               QStringLiteral("\", which the data file cannot store; type it without that character");
    }
    const QString name = DataFileName(st);
    if (const QString c = textfile::FirstWithoutCp1252Code(name); !c.isEmpty())
        return QStringLiteral("the data file name \"") + name + QStringLiteral("\" holds \"") + c +
               QStringLiteral("\", which the data file cannot store; give the file definition a name without "
                              "that character");
    return {};
}

// Backs the data file up (once a run), counts, checks and writes under one lock on the whole data
// file, waiting at most LockWaitMs for it; the stone's database row is noted before its record is
// written (`note`) when `how` says so. Whether a match is replaced is asked before the lock, never
// while it is held (other stations' reads and saves would wait on the question); under the lock
// the answer is taken only while the stone's first record is still the one asked about, and asked
// again otherwise. A record appended only in part is cut back under the same lock. An identity the
// record cannot store (UnstorableIdentity) is refused before anything else. Returns false (with
// why) when the record was not written; number is 0 when the operator declined.
bool WriteIntoDataFile(Station& st, const StoneWrite& how, int64_t& number, QString& serial,
                       const QString& rowSerial, QString& why, QByteArray& note) {
    const QString path = ResultDataFilePath(st);
    number = 0;
    // Refused before anything is asked, made or written.
    why = UnstorableIdentity(st, how, serial);
    if (!why.isEmpty()) return false;
    if (path.isEmpty()) {
        why = DataFileName(st).isEmpty() ? QStringLiteral("no data file name is set in the file definition")
                                         : QStringLiteral("the data file name \"") + DataFileName(st) +
                                               QStringLiteral("\" is not a plain file name");
        return false;
    }
    if (const QString seen = MissingDataFileSeen(st, path); !seen.isEmpty()) {
        if (!NewDataFileWanted(st, path, seen)) {
            why = QStringLiteral("the data file \"") + QDir::toNativeSeparators(path) +
                  QStringLiteral("\" is missing, and no new one was made (is its shared folder there?)");
            return false;
        }
        MakeDataFolderAndTwin(st, path);
    }
    RecordFile file;
    if (!file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadWrite, &why)) return false;
    auto& keys = Keys(st, path);
    // The stones already in the file are looked up before the lock, so that other stations wait
    // only for what was appended since, and the question (when there is one) is asked now.
    keys.Follow(path, file, false);
    int64_t ask = 0;
    if (!how.AutoSerial) {
        const auto& boxes = st.records.Entry.TxtEntries;
        ask = keys.Find(file, records::DataFileKeys::KeyOf(boxes[4], boxes[5], serial));
    }
    std::optional<ReplaceAnswer> answered;
    BackupOutcome backup;
    // A question asked again comes from another station's change while the first one stood; a
    // third such change ends the save.
    for (int round = 1; why.isEmpty(); ++round) {
        if (ask > 0) {
            answered = ReplaceAnswer{ask, how.Replace()};
            ask = 0;
        }
        // Backup, count, duplicate check and write under one lock, so two stations never take one
        // number and the backup is the file as this save found it.
        RecordFile::FileLock lock(file, st.records.LockWaitMs);
        if (!lock.Locked()) {
            why = QStringLiteral("another station holds the data file; try again");
            break;
        }
        BackUpDataFileOnce(st, path, file, backup);
        if (!keys.Follow(path, file)) {
            why = QStringLiteral("the data file could not be read");
        } else if (number = ChooseRecordNumber(st, file, keys, serial, how, answered, ask); ask > 0) {
            if (round < 3) continue;
            why = QStringLiteral(
                "another station kept changing the stone's record while the question stood; "
                "try again");
        } else if (number > 0) {
            const int64_t whole = file.Count();
            // The record replaced, as it stands: a write that fails part way puts it back.
            QByteArray replaced;
            if (number <= whole && !file.ReadMany(number, 1, replaced)) {
                why = QStringLiteral("the data file could not be read");
                number = -1;
                break;
            }
            auto& wb = st.records.ResultWriteBuffer;
            wb.SetCut7(92, QString::number(number));
            wb.SetCut7(2, serial);
            // A record replaced is noted first, so that one this write leaves not whole (a machine
            // stop, a failed put-back) is known to the next backup, which keeps its copy.
            const DataFilePlace place = DataFilePlace::Of(path, st.seams.MachineIdFiles);
            if (QString notNoted;
                number <= whole && !NoteReplacing(st, place, number, wb.Bytes(), notNoted)) {
                why = QStringLiteral("record ") + QString::number(number) +
                      QStringLiteral(" was not replaced, since the replace could not be noted in \"") +
                      QDir::toNativeSeparators(MemoryPath(st)) + QStringLiteral("\" first (") + notNoted +
                      QStringLiteral(")");
                number = -1;
                break;
            }
            if (how.NoteRow) note = records::NoteStoneRow(st, rowSerial, path, number, wb.Bytes());
            if (!file.Write(number, wb.Bytes(), &why)) {
                if (how.NoteRow) records::DropStoneRowNote(st, note);
                // What the failed write appended is cut back, and a replaced record put back as it
                // was, while the lock is held, so that no station (this one included) later finds
                // part of a record. One that cannot be put back keeps its note.
                if (number > whole)
                    file.Truncate(whole);
                else if (QString notBack; !PutRecordBack(file, number, replaced, notBack))
                    why += DamagedRecordText(st, path, number, notBack);
                else
                    DropReplacing(st, place, number, wb.Bytes());
                number = -1;
            } else {
                Tell(st.seams.SaveStepReached, QStringLiteral("record written"));
                if (number <= whole) DropReplacing(st, place, number);
                RememberWrittenDataFile(st, path, place.Mark);
                keys.Wrote(number, records::DataFileKeys::KeyOfRecord(wb.Bytes()));
                st.records.DataFilePath = path;
                st.records.DataFileRecordCount = file.Count();
                if (!st.records.SeenDataFiles.contains(path)) st.records.SeenDataFiles << path;
            }
        }
        break;
    }
    TellBackupOutcome(st, backup);
    if (number < 0 || !why.isEmpty()) {
        number = 0;
        return false;
    }
    return true;
}

// The data file's length once no station is writing into it. Another station may be writing a
// record this moment (under the file's lock), and its length then lies between two whole
// records; -1 when the lock did not come free in time.
qint64 SettledLength(Station& st, const QString& path) {
    RecordFile file;
    if (!file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadWrite)) return -1;
    RecordFile::FileLock lock(file, st.records.LockWaitMs);
    return lock.Locked() ? QFileInfo(path).size() : -1;
}

}  // namespace

QString records::TwinDatabasePath(const Station& st) {
    return IsPlainFileName(DataFileName(st)) ? TwinPath(st) : QString();
}

QString ResultDataFilePath(const Station& st) {
    const QString name = DataFileName(st);
    if (!IsPlainFileName(name)) return QString();
    return QDir(DataFolder(st)).filePath(name + ".dpf");
}

bool WriteStoneIntoDataFile(Station& st, const std::function<bool()>& replace, int64_t& number, QString& why) {
    StoneWrite how;
    how.Replace = replace;
    QString serial = st.records.Entry.TxtEntries[6];
    QByteArray note;
    return WriteIntoDataFile(st, how, number, serial, serial, why, note);
}

void OpenResultDataFile(Station& st) {
    auto& rec = st.records;
    const QString path = ResultDataFilePath(st);
    if (path.isEmpty()) return;
    // A data file used before and missing now makes nothing beside it: the save asks first.
    if (MissingDataFileSeen(st, path).isEmpty()) MakeDataFolderAndTwin(st, path);
    rec.DataFilePath = path;
    const QFileInfo fi(path);
    if (fi.isFile() && !rec.SeenDataFiles.contains(path)) rec.SeenDataFiles << path;
    qint64 length = fi.isFile() ? fi.size() : 0;
    if (length % resultrec::RecordLength != 0) length = SettledLength(st, path);
    if (length < 0) return;
    rec.DataFileRecordCount = length / resultrec::RecordLength;
    StartBuildingKeys(st, path);
    if (length % resultrec::RecordLength != 0 && !rec.PartialTailReported) {
        rec.PartialTailReported = true;
        st.Ask().Message(QStringLiteral("The data file \"") + fi.fileName() +
                             QStringLiteral("\" ends in a partial record after record ") +
                             QString::number(rec.DataFileRecordCount) +
                             QStringLiteral("; the next stone is saved over it."),
                         SaveTitle, PromptIcon::Warning);
    }
}

void SaveResultRecord(Station& st) {
    auto& rec = st.records;
    // An identity the record cannot store is refused before anything is asked, written or handed
    // off (the hand-off would carry a "?" in the character's place).
    StoneWrite typed;
    typed.AutoSerial = Setting(st, GeneralSlot::AutoSerial) == 1;
    if (const QString why = UnstorableIdentity(st, typed, rec.Entry.TxtEntries[6]); !why.isEmpty()) {
        rec.SaveAcceptedFlag = false;
        qCWarning(RecordsLog).noquote() << "the stone was not saved in the data file:" << why;
        st.Ask().Message(QStringLiteral("The stone was not saved in the data file: ") + why, SaveTitle,
                         PromptIcon::Critical);
        return;
    }
    rec.SaveAcceptedFlag = true;
    // After a picture report every save makes the report pictures, with "dbl-pht" in both views.
    if (st.reports.PictureReportFlag == 1) {
        Tell(st.events.ReportPicturesWanted);
        if (Setting(st, GeneralSlot::BothViewPictures) == 1) {
            Tell(st.events.Commands.CommandWanted, KeyCommand::ViewToggle);
            Tell(st.events.ReportPicturesWanted);
            Tell(st.events.Commands.CommandWanted, KeyCommand::ViewToggle);
        }
    }
    bool write = true;
    if (Setting(st, GeneralSlot::SaveWithoutAsking) != 1) {
        if (!Confirmed(st, QStringLiteral("Save ?"), SaveTitle, false, PromptIcon::Question)) {
            rec.SaveAcceptedFlag = false;
            write = false;
        }
    } else if (Setting(st, GeneralSlot::NoSaveWithoutAsking) == 1) {
        rec.SaveAcceptedFlag = false;
        write = false;
    }
    if (write && st.core.CriticalFlags[0] == 1)
        write = Confirmed(st, QStringLiteral("Critical!! Do you want to save ?"), QStringLiteral("Critical"),
                          true);

    if (write) {
        const QDate today = QDate::currentDate();
        rec.Particulars.DateText = today.toString(QStringLiteral("ddMMyy"));
        rec.Particulars.TimeText =
            QTime::currentTime().toString(QStringLiteral("HHmmss")).leftJustified(10, ' ');
        // "out.txt" is rewritten once, by the hand-off's pack below, which follows whether or not
        // the stone was written.
        PackResultRecord(st, PackStep::RecordBeforeSave);
        OpenResultDataFile(st);
        QString serial = rec.Entry.TxtEntries[6];
        // With Auto-In the serial box goes on by the step once the stone is written; the row
        // carries the box as it will show.
        auto& box = rec.Entry.TxtEntries[6];
        const QString rowSerial = Setting(st, GeneralSlot::AutoSerial) == 1
                                      ? num::GeneralText(num::ReadNumber(box) + Setting(st, GeneralSlot::SerialStep))
                                      : box;
        int64_t number = 0;
        QString why;
        QByteArray note;
        StoneWrite how;
        how.AutoSerial = Setting(st, GeneralSlot::AutoSerial) == 1;
        how.NoteRow = true;
        how.Replace = [&st] {
            return Confirmed(st, QStringLiteral("Already Exists!! Do you want to replace ?"),
                             QStringLiteral("already exists"), true);
        };
        if (!WriteIntoDataFile(st, how, number, serial, rowSerial, why, note)) {
            qCWarning(RecordsLog).noquote() << "the stone was not saved in the data file:" << why;
            st.Ask().Message(QStringLiteral("The stone was not saved in the data file: ") + why, SaveTitle,
                             PromptIcon::Critical);
        } else if (number > 0) {
            rec.CurrentRecordNumber = number;
            box = rowSerial;
            rec.ResultWriteBuffer.SetCut7(92, QString::number(rec.CurrentRecordNumber));
            rec.ResultWriteBuffer.SetCut7(2, rec.Entry.TxtEntries[6]);
            WriteResultDatabaseRow(st, note);
            const std::optional<int64_t> row = LastWrittenValuesRow(st);
            qCInfo(RecordsLog).noquote()
                << "stone saved: record" << number << "of" << QDir::toNativeSeparators(rec.DataFilePath) + ";"
                << "results database" << ValuesDatabaseName(st) + ":"
                << (row           ? "row " + QString::number(*row)
                    : note.isEmpty() ? QStringLiteral("no row, and none later (no note of it could be kept)")
                                     : "no row yet (it is written when the database takes it)");
        }
    }

    // The hand-off runs whether or not the stone was written; a saved stone's keeps its moment.
    PackResultRecord(st, write ? PackStep::AfterSave : PackStep::Whole);
    rec.ResultWriteBuffer.SetCut7(92, QString::number(rec.CurrentRecordNumber));
    rec.ResultWriteBuffer.SetCut7(2, rec.Entry.TxtEntries[6]);
    const bool handedOff = WriteHandOffFile(st);
    ApplyPlanShape(st);
    if (Setting(st, GeneralSlot::Oracle) == 1) {
        if (handedOff)
            StartHandOffBatch(st);
        else
            st.Ask().Message(
                QStringLiteral("\"ORACLE.BAT\" was not started: the hand-off file could not be written."),
                SaveTitle, PromptIcon::Warning);
    }
}
