#include "records/backup_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/checksum.h"
#include "base/record_file.h"
#include "base/result_record.h"
#include "base/text_files.h"
#include "core/station.h"
#include "platform/sqlite_services.h"
#include "records/backup_files.h"
#include "records/data_file_keys.h"

namespace records {

namespace {

uint32_t CrcOn(uint32_t crc, const QByteArray& bytes) { return checksum::Crc32(crc, bytes); }

const QString Writing = QStringLiteral("writing");

}  // namespace

QString CopyStatus(const QString& copy) {
    struct stat sb {};
    if (::lstat(QFile::encodeName(copy).constData(), &sb) != 0) return {};
    return QStringLiteral("%1:%2:%3.%4")
        .arg(qulonglong(sb.st_ino))
        .arg(qlonglong(sb.st_size))
        .arg(qlonglong(sb.st_ctim.tv_sec))
        .arg(qlonglong(sb.st_ctim.tv_nsec), 9, 10, QLatin1Char('0'));
}

std::optional<CopyContent> ContentOf(const QString& path, const std::function<void()>& tick) {
    const int fd = textfile::OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    CopyContent content;
    QByteArray block(ChunkRecords * resultrec::RecordLength, '\0');
    bool ok = true;
    for (;;) {
        if (tick) tick();
        const ssize_t got = ::read(fd, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        content.Crc = CrcOn(content.Crc, QByteArray::fromRawData(block.constData(), got));
        content.Size += got;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return content;
}

CopyIs WhoseCopy(const DataFilePlace& named, const CopyFound& found, QString& cause) {
    if (!found.Stands) return CopyIs::Own;
    const QString changed =
        QStringLiteral("it was written by another program or station since this station's last backup");
    if (!found.Regular) {
        cause = QStringLiteral("something other than a file stands there");
        return CopyIs::Anothers;
    }
    // It holds what the last backup left there: the data file's records at that length (a file of
    // those bytes is a copy of them, whoever made it), or else those very bytes.
    const auto holdsNoted = [&] {
        if (!named.Held || found.Size != named.Held->Size) return false;
        if (found.DataFilesFirstRecords) return true;
        const std::optional<CopyContent> now = found.Content ? found.Content() : std::nullopt;
        return now && *now == *named.Held;
    };
    if (named.Copy == Writing) {
        if (holdsNoted() || found.DataFilesFirstRecords) return CopyIs::Own;
        cause = QStringLiteral(
            "a backup of this station's stopped part way through it, and it now holds neither what it "
            "held before that backup nor the data file's records");
        return CopyIs::Anothers;
    }
    if (named.Held) {
        if (holdsNoted()) return CopyIs::Own;
        cause = changed;
        return CopyIs::Anothers;
    }
    if (!named.Copy.isEmpty()) {
        // An earlier version's owner file: the copy's status as it left it.
        const bool sameLength = named.Copy.section(QLatin1Char(':'), 1, 1) == QString::number(found.Size);
        if (named.Copy == found.Status || (sameLength && found.DataFilesFirstRecords)) return CopyIs::Own;
        cause = changed;
        return CopyIs::Anothers;
    }
    if (found.DataFilesFirstRecords) return CopyIs::Own;
    cause = changed;
    return CopyIs::Anothers;
}

CopyRecords CompareCopy(const QString& copy, const RecordFile& data, int64_t held,
                        const std::function<void()>& tick) {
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
            if (a != b && DataFileKeys::KeyOfRecord(a) != DataFileKeys::KeyOfRecord(b))
                return CopyRecords::OtherStones;
        }
    }
    return result;
}

DataFileBackup::DataFileBackup(Station& st, const RecordFile& data, const QString& copy,
                               const QList<TornRecord>& torn)
    : st_(st), data_(data), copy_(copy), torn_(torn) {
    clock_.start();
}

DataFileBackup::~DataFileBackup() {
    if (busy_) st_.View().ShowBusy(QString());
}

CopyIs DataFileBackup::Judge(const DataFilePlace& named, QString& cause) {
    records_ = data_.Count();
    CopyFound found;
    struct stat sb {};
    found.Stands = ::lstat(QFile::encodeName(copy_).constData(), &sb) == 0;
    found.Regular = !found.Stands || S_ISREG(sb.st_mode);
    found.Size = found.Stands ? int64_t(sb.st_size) : 0;
    found.Status = CopyStatus(copy_);
    held_ = found.Stands && found.Regular ? found.Size / resultrec::RecordLength : 0;
    if (held_ > records_)
        compare_ = CopyRecords::OtherStones;
    else if (held_ > 0)
        compare_ = CompareCopy(copy_, data_, held_, [this] { Tick(); });
    // A file that holds no whole record holds none of the data file's: another station's data file
    // made a moment ago is as empty as a copy of an empty one.
    found.DataFilesFirstRecords = held_ > 0 && held_ <= records_ && compare_ == CopyRecords::Same;
    std::optional<CopyContent> read;
    found.Content = [&] {
        if (!read) read = ContentOf(copy_, [this] { Tick(); });
        return read;
    };
    const CopyIs whose = WhoseCopy(named, found, cause);
    // What the copy's whole records hold, where that is known now: read, or as noted where the copy
    // holds the data file's records at the length noted (no more than whole records). Only a backup
    // that ended noted what the copy holds: one stopped part way ("writing") may have put a whole
    // copy of the same length in place, whose bytes its "held=" does not describe.
    const int64_t whole = held_ * resultrec::RecordLength;
    if (read && read->Size == whole)
        before_ = read;
    else if (!read && named.Copy != Writing && named.Held && named.Held->Size == whole && found.Size == whole &&
             found.DataFilesFirstRecords)
        before_ = named.Held;
    return whose;
}

bool DataFileBackup::Make() {
    FindTorn();
    if (compare_ == CopyRecords::OtherStones && held_ > 0) keepOld_ = true;
    const bool whole = held_ == 0 || compare_ != CopyRecords::Same || keepOld_;
    const bool made = whole ? WriteWhole() : Append();
    if (!made) return false;
    for (TornRecord& t : torn_)
        if (t.Held == TornHeld::AsItWas || t.Held == TornHeld::EarlierForm) t.KeptAs = keptAs_;
    // A note of an earlier form of this backup, telling that a record was replaced: the copy
    // made now holds the file as it stands either way.
    QFile::remove(copy_ + QStringLiteral(".replaced"));
    return true;
}

void DataFileBackup::FindTorn() {
    RecordFile kept;
    const bool open = held_ > 0 && kept.Open(copy_, resultrec::RecordLength, RecordFile::Mode::ReadOnly);
    for (TornRecord& t : torn_) {
        QByteArray inCopy, inData;
        t.Held = TornHeld::None;
        if (!open || t.Number > held_ || !kept.ReadMany(t.Number, 1, inCopy) ||
            !data_.ReadMany(t.Number, 1, inData) || inCopy == inData)
            continue;
        keepOld_ = true;
        t.Held = t.Was.isEmpty() || RecordSum(inCopy) == t.Was ? TornHeld::AsItWas : TornHeld::EarlierForm;
    }
}

void DataFileBackup::Tick(bool beforeSync) {
    if (busy_ || clock_.elapsed() * (beforeSync ? 2 : 1) < st_.records.BackupBusyAfterMs) return;
    busy_ = true;
    st_.View().ShowBusy(QStringLiteral("Copying the data file to the backup folder..."));
}

bool DataFileBackup::Failed(const QString& why) {
    if (why_.isEmpty()) why_ = why;
    return false;
}

bool DataFileBackup::WriteRecords(int fd, int64_t first, uint32_t& crc) {
    QByteArray chunk;
    for (; first <= records_; first += ChunkRecords) {
        Tick();
        const int64_t n = std::min(ChunkRecords, records_ - first + 1);
        if (!data_.ReadMany(first, n, chunk) || chunk.size() != qsizetype(n) * resultrec::RecordLength)
            return Failed(QStringLiteral("the data file could not be read"));
        if (QString why; !textfile::WriteAll(fd, chunk, why)) return Failed(why);
        crc = CrcOn(crc, chunk);
    }
    return true;
}

bool DataFileBackup::Append() {
    QString why;
    const int fd = textfile::OpenRegularFile(copy_, O_WRONLY, &why);
    if (fd < 0) return Failed(why);
    const off_t kept = off_t(held_) * resultrec::RecordLength;
    bool ok = ::ftruncate(fd, kept) == 0 && ::lseek(fd, kept, SEEK_SET) == kept;
    if (!ok) Failed(ErrnoText());
    // The copy's sum carried on over what is appended to the records it held.
    uint32_t crc = before_ ? before_->Crc : 0;
    ok = ok && WriteRecords(fd, held_ + 1, crc);
    if (ok && !SyncBackup(fd, BackupSync::AppendedRecords)) ok = Failed(ErrnoText());
    if (!ok && ::ftruncate(fd, kept) == 0) SyncBackup(fd, BackupSync::AppendedRecords);
    ::close(fd);
    if (!ok) return false;
    const int64_t addedBytes = (records_ - held_) * resultrec::RecordLength;
    if (before_) {
        content_.Size = before_->Size + addedBytes;
        content_.Crc = crc;
    } else if (const std::optional<CopyContent> now = ContentOf(copy_, [this] { Tick(); })) {
        content_ = *now;
    }
    return true;
}

bool DataFileBackup::WriteWhole() {
    QString part, why;
    const int fd = CreateAside(copy_, part, why);
    if (fd < 0) return Failed(why);
    uint32_t crc = 0;
    bool ok = WriteRecords(fd, 1, crc);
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
    content_ = {records_ * resultrec::RecordLength, crc};
    return true;
}

namespace {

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

}  // namespace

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

}  // namespace records
