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
#include <unistd.h>

#include "base/record_file.h"
#include "base/result_record.h"
#include "base/text_files.h"
#include "core/station.h"
#include "platform/sqlite_services.h"
#include "records/backup_files.h"
#include "records/data_file_keys.h"

namespace records {

CopyRecords CompareCopy(const QString& copy, const RecordFile& data, int64_t held,
                        const QSet<int64_t>& notWhole, int64_t& torn,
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

DataFileBackup::DataFileBackup(Station& st, const RecordFile& data, const QString& copy, const QSet<int64_t>& notWhole)
    : st_(st), data_(data), copy_(copy), notWhole_(notWhole) {
    clock_.start();
}

DataFileBackup::~DataFileBackup() {
    if (busy_) st_.View().ShowBusy(QString());
}

bool DataFileBackup::Make() {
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

void DataFileBackup::Tick(bool beforeSync) {
    if (busy_ || clock_.elapsed() * (beforeSync ? 2 : 1) < st_.records.BackupBusyAfterMs) return;
    busy_ = true;
    st_.View().ShowBusy(QStringLiteral("Copying the data file to the backup folder..."));
}

bool DataFileBackup::Failed(const QString& why) {
    if (why_.isEmpty()) why_ = why;
    return false;
}

bool DataFileBackup::Compare(int64_t held) {
    switch (CompareCopy(copy_, data_, held, notWhole_, torn_, [this] { Tick(); })) {
    case CopyRecords::Same: return true;
    case CopyRecords::SameStones: return false;
    case CopyRecords::OtherStones:
    case CopyRecords::NotWrittenWhole: break;
    }
    keepOld_ = true;
    return false;
}

bool DataFileBackup::WriteRecords(int fd, int64_t first) {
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

bool DataFileBackup::Append(int64_t held) {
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

bool DataFileBackup::WriteWhole() {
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
